#include "Wait.h"

#include "platform/msg/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace velmora::test {

bool WaitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(10);
    }
    return true;
}

bool PumpUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return done();
}

bool JumpUntil(vl::JumpClock& clock, const std::function<bool()>& done, int stepMs, int ms,
               const std::function<long long()>& ticks, int paceMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        const long long before = ticks ? ticks() : 0;
        clock.jump(std::uint32_t(stepMs));
        QElapsedTimer pace;
        pace.start();
        while (pace.elapsed() < paceMs && !(ticks && ticks() != before) && !done())
            QThread::msleep(1);
    }
    return true;
}

}   // namespace velmora::test
