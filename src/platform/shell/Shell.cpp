#include "platform/shell/Shell.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>
#include <sys/stat.h>
#include <unistd.h>

namespace vl::shell {

namespace {

// "scheme:" with a scheme of two or more characters; a bare "C:" is not a URL.
bool looksLikeUrl(const QString& file)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(file).hasMatch();
}

int openWithDesktop(const QUrl& url)
{
    // The desktop's handlers are reached through the GUI application; without one there is none.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return SE_ERR_NOASSOC;
    return QDesktopServices::openUrl(url) ? SE_OK : SE_ERR_NOASSOC;
}

}   // namespace

int ShellExecute(const QString& verb, const QString& file, const QString& parameters,
                 const QString& directory, int showCommand)
{
    Q_UNUSED(showCommand);   // a started program places its own windows
    if (!verb.isEmpty() && verb.compare(QLatin1String("open"), Qt::CaseInsensitive) != 0)
        return SE_ERR_NOASSOC;
    if (file.isEmpty())
        return SE_ERR_FNF;

    // A file that exists is a file, even with a colon in its name.
    const bool isUrl = looksLikeUrl(file) && !QFileInfo::exists(file);
    if (isUrl) {
        const QUrl url(file);
        if (!url.isValid())
            return SE_ERR_FNF;
        if (!url.isLocalFile())
            return openWithDesktop(url);
    }

    QString path = file;
    if (isUrl)
        path = QUrl(file).toLocalFile();
    else if (!file.contains(QLatin1Char('/'))) {
        const QString found = QStandardPaths::findExecutable(file);
        if (!found.isEmpty())
            path = found;
    }

    const QFileInfo info(path);
    const QByteArray native = QFile::encodeName(info.absoluteFilePath());
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) {
        struct stat parent {};
        const QByteArray folder = QFile::encodeName(info.absolutePath());
        if (::stat(folder.constData(), &parent) != 0 || !S_ISDIR(parent.st_mode))
            return SE_ERR_PNF;
        return SE_ERR_FNF;
    }

    if (S_ISDIR(st.st_mode))
        return openWithDesktop(QUrl::fromLocalFile(info.absoluteFilePath()));
    if (!S_ISREG(st.st_mode))
        return SE_ERR_ACCESSDENIED;

    if (::access(native.constData(), X_OK) == 0) {
        if (!directory.isEmpty() && !QFileInfo(directory).isDir())
            return SE_ERR_PNF;
        // The program itself, its arguments as they stand: no shell ever sees them.
        const bool started = QProcess::startDetached(info.absoluteFilePath(), SplitCommandLine(parameters), directory);
        return started ? SE_OK : SE_ERR_ACCESSDENIED;
    }
    if (::access(native.constData(), R_OK) != 0)
        return SE_ERR_ACCESSDENIED;
    return openWithDesktop(QUrl::fromLocalFile(info.absoluteFilePath()));
}

QStringList SplitCommandLine(const QString& parameters)
{
    QStringList args;
    QString current;
    bool inArgument = false;   // "" makes an empty argument, so emptiness alone does not tell
    bool quoted = false;
    const qsizetype n = parameters.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = parameters.at(i);
        if (c == QLatin1Char('\\')) {
            qsizetype run = 0;
            while (i + run < n && parameters.at(i + run) == QLatin1Char('\\'))
                ++run;
            inArgument = true;
            if (i + run < n && parameters.at(i + run) == QLatin1Char('"')) {
                current += QString(run / 2, QLatin1Char('\\'));
                if (run % 2 == 1) {
                    current += QLatin1Char('"');
                    i += run + 1;
                } else {
                    i += run;   // the quote is handled below as a quote
                }
            } else {
                current += QString(run, QLatin1Char('\\'));
                i += run;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            inArgument = true;
            ++i;
            continue;
        }
        if (!quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            if (inArgument) {
                args << current;
                current.clear();
                inArgument = false;
            }
            ++i;
            continue;
        }
        current += c;
        inArgument = true;
        ++i;
    }
    if (inArgument)
        args << current;
    return args;
}

}   // namespace vl::shell
