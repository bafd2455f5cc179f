/*
 * Runs Qt's event loop in short slices until a condition holds or the time is up.
 */
#include "Pump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace velmora::test {

bool PumpUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    // Asked once more, so a condition met during the last slice still counts.
    return done();
}

}   // namespace velmora::test
