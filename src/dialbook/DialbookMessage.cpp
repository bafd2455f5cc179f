#include "dialbook/DialbookMessage.h"

#include <mutex>

namespace dialbook {

namespace {

std::mutex g_lock;
CaptionedMessageHandler g_handler;

}   // namespace

void SetCaptionedMessageHandler(CaptionedMessageHandler handler)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_handler = std::move(handler);
}

int MessageBox(const QString& text, const QString& caption, UINT style)
{
    CaptionedMessageHandler handler;
    {
        std::lock_guard<std::mutex> g(g_lock);
        handler = g_handler;
    }
    return handler ? handler(text, caption, style) : ShowMessageBox(text, style);
}

}   // namespace dialbook
