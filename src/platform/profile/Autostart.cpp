// Run-at-logon through the XDG autostart folder ($XDG_CONFIG_HOME/autostart).
#include "platform/profile/Profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace vl {

namespace {

// A string value of a desktop entry: backslash, line breaks and tabs escaped, a leading blank
// kept as \s.
QString entryValue(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    // One pass over the source text, so a backslash added for one character is not escaped again
    // by a later step. A blank followed by a\b becomes \sa\\b; blanks further in stay as they are.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u' ' && i == 0)
            out += QStringLiteral("\\s");
        else
            out += c;
    }
    return out;
}

// One argument of an Exec line: always in double quotes, with ", `, $ and \ escaped inside,
// and % doubled so that it is not taken for a field code.
QString execArgument(const QString& arg)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : arg) {
        // The path /opt/a$b 5% comes out as "/opt/a\$b 5%%", quotes included.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            out += u'\\';
        if (c == u'%')
            out += u'%';
        out += c;
    }
    out += u'"';
    return out;
}

// The name becomes a single file name in the autostart folder, so a slash, which would lead into
// another folder, is refused.
bool validName(const QString& name)
{
    return !name.isEmpty() && !name.contains(u'/') && name != QLatin1String(".") && name != QLatin1String("..");
}

// Callers may pass a null error pointer when they don't want the text.
void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

}   // namespace

QString AutostartFile(const QString& name)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart/") + name + QStringLiteral(".desktop");
}

bool SetAutostart(bool enable, const QString& name, const QString& displayName, const QString& program,
                  QString* error)
{
    return SetAutostart(enable, name, displayName, program, QString(), error);
}

bool SetAutostart(bool enable, const QString& name, const QString& displayName, const QString& program,
                  const QString& icon, QString* error)
{
    if (!validName(name)) {
        setError(error, QStringLiteral("invalid autostart entry name \"%1\"").arg(name));
        return false;
    }
    const QString path = AutostartFile(name);
    if (!enable) {
        QFile f(path);
        if (!f.exists() && !QFileInfo(path).isSymLink())
            return true;
        if (!f.remove()) {
            setError(error, QStringLiteral("cannot remove %1: %2").arg(path, f.errorString()));
            return false;
        }
        return true;
    }
    if (program.isEmpty()) {
        setError(error, QStringLiteral("no program for the autostart entry"));
        return false;
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        setError(error, QStringLiteral("cannot create the folder %1").arg(folder));
        return false;
    }
    QString entry = QStringLiteral("[Desktop Entry]\n"
                                   "Type=Application\n"
                                   "Name=%1\n"
                                   "Exec=%2\n")
                        .arg(entryValue(displayName.isEmpty() ? name : displayName),
                             entryValue(execArgument(program)));
    if (!icon.isEmpty())
        entry += QStringLiteral("Icon=") + entryValue(icon) + QLatin1Char('\n');
    entry += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        setError(error, QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
        return false;
    }
    f.write(entry.toUtf8());
    if (!f.commit()) {
        setError(error, QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
        return false;
    }
    return true;
}

}   // namespace vl
