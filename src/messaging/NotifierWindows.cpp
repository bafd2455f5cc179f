// The notifier thread's windows as a pair: made by TM_NOTIFIER_START, destroyed on their own
// thread (their record sets' connections and timers belong to it) when its loop ends.
#include "messaging/NotifierWindows.h"

#include <QThread>

namespace {

struct NotifierWindows {
    std::unique_ptr<CStampMailNotifyWnd> sender;
    std::unique_ptr<CVmsNotifyWnd> notifier;
    QThread* thread = nullptr;
    QMetaObject::Connection atEnd;
};

// Used on the notifier thread only (made, checked and destroyed there).
std::mutex g_lock;
std::unique_ptr<NotifierWindows> g_windows;

}   // namespace

void CreateNotifierWindows()
{
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if (g_windows)
            return;
        g_windows = std::make_unique<NotifierWindows>();
        g_windows->thread = QThread::currentThread();
        g_windows->sender = std::make_unique<CStampMailNotifyWnd>();
        g_windows->notifier = std::make_unique<CVmsNotifyWnd>();
        // Emitted on the ending thread itself, after its loop has returned.
        g_windows->atEnd = QObject::connect(g_windows->thread, &QThread::finished, &DestroyNotifierWindows);
    }
    // Outside the lock: the checks may take a while (e-mail) and call back into nothing here.
    CStampMailNotifyWnd* sender;
    CVmsNotifyWnd* notifier;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        sender = g_windows->sender.get();
        notifier = g_windows->notifier.get();
    }
    sender->Create();
    notifier->Create();
}

void DestroyNotifierWindows()
{
    std::unique_ptr<NotifierWindows> windows;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        windows = std::move(g_windows);
    }
    if (!windows)
        return;
    QObject::disconnect(windows->atEnd);
    windows->notifier.reset();
    windows->sender.reset();
}
