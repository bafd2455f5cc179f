#pragma once
// Qt runs a queued call after the code that queued it, but orders the two through a lock inside Qt,
// which ThreadSanitizer cannot see (Qt is not built with it). A queued call that uses state its
// poster made just before marks the hand-over with the state's address: HandOver before queueing,
// TakeOver first thing in the call. Outside ThreadSanitizer builds both do nothing.

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace vl {

inline void HandOver([[maybe_unused]] const void* state)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void*>(state));
#endif
}

inline void TakeOver([[maybe_unused]] const void* state)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void*>(state));
#endif
}

}   // namespace vl
