#include "core/Log.h"

#include "platform/SharedHandler.h"
#include "platform/msg/Clock.h"
#include "platform/strings/StringTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <memory>
#include <mutex>

namespace {
std::mutex g_csLog;
vl::SharedHandler<MessageBoxHandler> g_messageBox;
vl::SharedHandler<BrowseForFolderHandler> g_browse;
std::atomic<bool> g_boxWaitsEnded{false};
}   // namespace

QString EscapeLogText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == '\r')
            out += QLatin1String("\\r");
        else if (c == '\n')
            out += QLatin1String("\\n");
        else if (c.unicode() < 0x20 && c != '\t')
            out += QString("\\x%1").arg(c.unicode(), 2, 16, QChar('0'));
        else
            out += c;
    }
    return out;
}

void WriteLog(const QString& folder, const QString& text)
{
    // One reading of the clock gives both the file name and the stamp, so a line written around
    // midnight lands in the file of its own date.
    const QDateTime now = vl::currentClock().localNow();
    const QString dir = folder + "/Log";
    const QByteArray line =
        (now.toString("yyyy-MM-dd HH:mm:ss") + " >> " + EscapeLogText(text) + "\n").toUtf8();

    // Held from open to write so that lines from two threads do not mix. The file is declared
    // after the lock, so it is closed before the lock is released.
    std::lock_guard<std::mutex> lock(g_csLog);
    QFile file(dir + "/VLD_" + now.toString("yyyy-MM-dd") + ".log");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        // The log is where failures are reported, so its folder is made rather than lose lines.
        QDir().mkpath(dir);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
    }
    file.write(line);
}

QString FormatLogEntry(unsigned modeId, unsigned statusId, const QStringList& texts)
{
    const QString mode = modeId ? vl::strings::LoadString(modeId) : QString();
    const QString status = statusId ? vl::strings::LoadString(statusId) : QString();
    QStringList joined;
    for (const QString& t : texts) {
        if (t.isEmpty())
            break;
        joined << t;
    }
    // Padding only fills up: a mode of 4 characters gets 16 spaces, while one of 25 is kept whole
    // and pushes the later columns right.
    return mode.leftJustified(20, ' ') + ' ' + status.leftJustified(10, ' ') + ' ' + joined.join(" | ");
}

void WriteLogEntry(const QString& folder, unsigned modeId, unsigned statusId, const QStringList& texts)
{
    WriteLog(folder, FormatLogEntry(modeId, statusId, texts));
}

void SetMessageBoxHandler(MessageBoxHandler handler)
{
    g_messageBox.Set(std::move(handler));
}

int ShowMessageBox(const QString& text, UINT style)
{
    const MessageBoxHandler handler = g_messageBox.Get();
    if (handler)
        return handler(text, style);
    qWarning("%s", qPrintable(EscapeLogText(text)));
    return IDOK;
}

void SetMessageBoxWaitsEnded(bool ended) { g_boxWaitsEnded = ended; }

MessageBoxHandler UiThreadMessageBoxHandler(MessageBoxHandler show)
{
    return [show](const QString& text, UINT style) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() == app->thread())
            return show(text, style);
        // Shared by the waiting thread and the queued call: if the waiter leaves early, the late
        // call still has a valid object to write to.
        struct Call {
            QSemaphore done;
            std::atomic<int> result{IDOK};
        };
        auto call = std::make_shared<Call>();
        if (!g_boxWaitsEnded) {
            QMetaObject::invokeMethod(
                app,
                [call, show, text, style] {
                    if (!g_boxWaitsEnded)
                        call->result = show(text, style);
                    call->done.release();
                },
                Qt::QueuedConnection);
            // Wakes every 100 ms to look at the flag, because nothing releases the semaphore while
            // the UI thread is not handling its queue.
            while (!call->done.tryAcquire(1, 100)) {
                if (g_boxWaitsEnded)
                    break;
            }
            if (!g_boxWaitsEnded)
                return call->result.load();
        }
        qWarning("message box dropped at shutdown: %s", qPrintable(EscapeLogText(text)));
        return IDOK;
    };
}

int ShowMessageById(unsigned stringId, UINT style, UINT /*helpId*/)
{
    return ShowMessageBox(vl::strings::LoadString(stringId), style);
}

void SetBrowseForFolderHandler(BrowseForFolderHandler handler)
{
    g_browse.Set(std::move(handler));
}

bool BrowseForFolder(const QString& title, QString* folder)
{
    const BrowseForFolderHandler handler = g_browse.Get();
    if (!handler)
        return false;
    QString chosen;
    if (!handler(title, &chosen) || chosen.isEmpty() || !QDir::isAbsolutePath(chosen))
        return false;
    *folder = chosen;   // whole: a cut path would name another folder
    return true;
}
