// ThreadSanitizer builds only. Qt starts programs with clone(CLONE_VM | CLONE_VFORK): the child
// runs on our memory until it executes the program. The sanitizer's clone wrapper (gcc 12) then
// runs its after-fork bookkeeping twice on the one shared thread state, and from then on that
// thread's locks go unseen: every later access made under a lock is reported as a race. Without
// those two flags the child is an ordinary fork with its own copy of the memory, which the
// sanitizer handles; the program started and its result stay the same.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <sched.h>
#include <stdarg.h>
#include <sys/types.h>

typedef int (*CloneFn)(int (*)(void*), void*, int, void*, ...);

int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...)
{
    va_list ap;
    va_start(ap, arg);
    pid_t* parentTid = va_arg(ap, pid_t*);
    void* tls = va_arg(ap, void*);
    pid_t* childTid = va_arg(ap, pid_t*);
    va_end(ap);
    static CloneFn next;
    if (!next)
        next = (CloneFn)dlsym(RTLD_NEXT, "clone");
    if ((flags & (CLONE_VM | CLONE_VFORK)) == (CLONE_VM | CLONE_VFORK))
        flags &= ~(CLONE_VM | CLONE_VFORK);
    return next(fn, stack, flags, arg, parentTid, tls, childTid);
}
