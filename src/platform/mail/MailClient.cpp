#include "platform/mail/MailClient.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <mutex>

namespace vl::mail {

namespace {

constexpr int kStartMs = 30000;

std::mutex g_lock;
QString g_program;
QStringList g_arguments;

// A name with a slash is taken as a path, relative ones against the current folder; a bare name is
// searched for in PATH. An empty result means nothing runnable was found. The isFile test matters
// because folders can carry execute bits too.
QString ResolveProgram(const QString& program)
{
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(program);
}

}   // namespace

void SetMailClientCommand(const QString& program, const QStringList& arguments)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_program = program;
    // An empty program restores the default, which must not inherit arguments meant for another
    // one.
    g_arguments = program.isEmpty() ? QStringList() : arguments;
}

QString MailClientProgram()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_program.isEmpty() ? QStringLiteral("xdg-email") : g_program;
}

ULONG SendMailViaClient(const ClientMessage& message, int waitMs)
{
    // Checked before anything is launched; a folder counts as not found.
    for (const QString& file : message.attachments)
        if (!QFileInfo(file).isFile())
            return MAPI_E_ATTACHMENT_NOT_FOUND;

    QStringList args;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        args = g_arguments;
    }
    const QString program = ResolveProgram(MailClientProgram());
    if (program.isEmpty())
        return MAPI_E_FAILURE;

    args << QStringLiteral("--utf8");
    if (!message.subject.isEmpty())
        args << QStringLiteral("--subject") << message.subject;
    if (!message.noteText.isEmpty())
        args << QStringLiteral("--body") << message.noteText;
    // Absolute paths also start with a slash, so a file named "-x" cannot pass for an option.
    for (const QString& file : message.attachments)
        args << QStringLiteral("--attach") << QFileInfo(file).absoluteFilePath();
    for (const QString& address : message.recipients)
        if (!address.startsWith(QLatin1Char('-')))   // never read as an option
            args << address;

    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments(args);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // A program that reads its input gets end of file at once instead of waiting.
    process->setStandardInputFile(QProcess::nullDevice());
    process->start();
    // waitMs can only lengthen the start limit: 1000 still allows 30000, 60000 allows 60000.
    if (!process->waitForStarted(std::max(waitMs, kStartMs))) {
        delete process;
        return MAPI_E_FAILURE;
    }
    if (!process->waitForFinished(waitMs)) {
        // Some mail programs keep the starter until their window closes: leave it running.
        // The object is not deleted at exit either, which would kill the program.
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return SUCCESS_SUCCESS;
    }
    // The exit code means something only after a normal exit, and both must be read before the
    // delete.
    const bool normal = process->exitStatus() == QProcess::NormalExit;
    const int code = process->exitCode();
    delete process;
    if (!normal)
        return MAPI_E_FAILURE;
    switch (code) {
    case 0:
        return SUCCESS_SUCCESS;
    case 2:
        return MAPI_E_ATTACHMENT_NOT_FOUND;
    case 5:
        return MAPI_E_ATTACHMENT_OPEN_FAILURE;
    default:
        return MAPI_E_FAILURE;
    }
}

}   // namespace vl::mail
