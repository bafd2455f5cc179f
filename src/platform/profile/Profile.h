#pragma once
#include "platform/WinTypes.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class QSettings;

namespace vl {

// The user's registry profile HKCU\Software\DRAV\Velmora Desk\<section>\<key>: a QSettings in
// native format (organisation "DRAV", application "Velmora Desk"). Semantics of the framework's
// profile functions: a missing key gives the default; section and key names compare without
// regard to case; an empty section is the application key itself. Safe to use from any thread.
class Profile {
public:
    Profile();                                  // the user's own profile
    explicit Profile(const QString& iniPath);   // a profile file of its own (tests, tools)
    ~Profile();

    int GetProfileInt(const QString& section, const QString& key, int defaultValue) const;
    QString GetProfileString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    bool GetProfileBinary(const QString& section, const QString& key, QByteArray* out) const;
    QVariant GetRaw(const QString& section, const QString& key) const;   // invalid when missing
    bool HasValue(const QString& section, const QString& key) const;

    bool WriteProfileInt(const QString& section, const QString& key, int value);
    bool WriteProfileString(const QString& section, const QString& key, const QString& value);
    bool WriteProfileBinary(const QString& section, const QString& key, const QByteArray& value);
    bool DeleteValue(const QString& section, const QString& key);
    bool Sync();   // flushes to disk; false when the file cannot be written

    QString fileName() const;

    // The process-wide user profile, opened on first use.
    static Profile& user();
    // Reopens the process-wide profile at the location the environment gives now (tests that
    // change XDG_CONFIG_HOME). References to user() stay valid.
    static void resetUser();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Private-profile (ini) files with the Windows semantics: section and key names compare without
// regard to case, keys with spaces stand as written, values are read up to `size - 1`
// characters (255 by default), surrounding blanks and one pair of quotes are removed, ';' starts
// a comment line. No list splitting and no escapes. UTF-8 text.
DWORD GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                              QString* out, DWORD size, const QString& file);
// Leading optionally signed decimal number of the value; a value that does not start with one is 0;
// a missing key gives the default.
UINT GetPrivateProfileInt(const QString& section, const QString& key, int defaultValue, const QString& file);
// Writes (creating file and section as needed). A null value deletes the key; a null key deletes
// the section. False when the file cannot be written.
BOOL WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& file);
// Several writes to one file, in order, with one read and one write of the file.
struct PrivateProfileWrite {
    QString section, key, value;
};
BOOL WritePrivateProfileStrings(const QList<PrivateProfileWrite>& writes, const QString& file);
// The same handed to a writer thread of this process, for callers that must not wait on the disk
// (a synced write can take seconds on a busy disk). Writes to one file keep their order, and
// every read or write of a file in this process first waits for what was posted to it before.
void PostPrivateProfileStrings(const QList<PrivateProfileWrite>& writes, const QString& file);
// Waits until everything posted so far is written.
void FlushPrivateProfileWrites();
QStringList GetPrivateProfileSectionNames(const QString& file);
QStringList GetPrivateProfileKeys(const QString& section, const QString& file);

// Run-at-logon: the per-user XDG autostart entry ~/.config/autostart/<name>.desktop.
// enable writes it (Exec = program, quoted as the desktop-entry format wants), disable removes it.
// False when it cannot be written or removed; `error` says why.
bool SetAutostart(bool enable, const QString& name, const QString& displayName, const QString& program,
                  QString* error = nullptr);
// The same with the entry's icon (a theme icon name or a file; "" for none).
bool SetAutostart(bool enable, const QString& name, const QString& displayName, const QString& program,
                  const QString& icon, QString* error);
QString AutostartFile(const QString& name);

}   // namespace vl
