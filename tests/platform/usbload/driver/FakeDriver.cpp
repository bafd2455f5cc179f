// A vendor driver stand-in: sends a version report from a thread of its own after init, keeps the
// frames it is given, and can be told to report once more (to check nothing arrives after deinit).
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {
struct Params {
    unsigned char event, length, data[255];
};
using Callback = void (*)(Params*);
std::mutex g_lock;
Callback g_callback = nullptr;
std::vector<std::vector<unsigned char>> g_frames;
int g_deinits = 0;

void Fire(unsigned char event, const char* text)
{
    Callback cb;
    {
        std::lock_guard<std::mutex> g(g_lock);
        cb = g_callback;
    }
    std::thread([cb, event, text] {
        Params p{};
        p.event = event;
        p.length = static_cast<unsigned char>(std::strlen(text) + 1);
        std::memcpy(p.data, text, p.length);
        if (cb)
            cb(&p);
    }).join();
}
}   // namespace

extern "C" {
int CPIPERInit(void*, Callback callback)
{
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_callback = callback;
    }
    Fire(6, "VLMR0802");
    return 0;
}
void CPIPERDeinit(void*)
{
    std::lock_guard<std::mutex> g(g_lock);
    ++g_deinits;
}
int CPIPERSetDeviceState(const unsigned char* frame, unsigned size)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_frames.emplace_back(frame, frame + size);
    return 7;
}
// Test hooks.
void FakeDriverFire() { Fire(1, "R"); }
int FakeDriverDeinits()
{
    std::lock_guard<std::mutex> g(g_lock);
    return g_deinits;
}
int FakeDriverFrameCount()
{
    std::lock_guard<std::mutex> g(g_lock);
    return static_cast<int>(g_frames.size());
}
}
