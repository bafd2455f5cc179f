#include "platform/profile/Profile.h"
#include "platform/profile/IniText.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>

namespace vl {

namespace {

std::unique_ptr<QSettings> openUserSettings()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // The file the native user scope names ($XDG_CONFIG_HOME/DRAV/Velmora Desk.conf), looked up
    // now: QSettings keeps the config folder of its first use for the rest of the process.
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/DRAV/Velmora Desk.conf");
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
#else
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("DRAV"), QStringLiteral("Velmora Desk"));
#endif
}

// The stored spelling of a name; null when none matches.
QString findName(const QStringList& names, const QString& wanted)
{
    // Holds the first match that differs only in case while the loop goes on looking for an exact
    // one. With "width" and "Width" stored, "Width" finds the second and "WIDTH" finds the first.
    QString other;
    for (const QString& name : names) {
        if (name == wanted)
            return name;
        if (other.isNull() && name.compare(wanted, Qt::CaseInsensitive) == 0)
            other = name;
    }
    return other;
}

// Where a section/key pair is stored, names matched without regard to case (an exact spelling
// wins). When nothing matches, the path to create, reusing the stored spelling of the section.
struct Location {
    QString path;
    bool found = false;
};

// With Window/Width stored, "window" and "WIDTH" give the path Window/Width and found = true,
// while "window" and "Height" give Window/Height and found = false. The search moves the current
// group of `s`, so even a plain lookup changes shared state and needs the lock.
Location locate(QSettings& s, const QString& section, const QString& key)
{
    Location loc;
    QString group = section;
    if (!section.isEmpty()) {
        const QString stored = findName(s.childGroups(), section);
        if (!stored.isNull())
            group = stored;
        s.beginGroup(group);
    }
    QString name = key;
    const QString stored = findName(s.childKeys(), key);
    if (!stored.isNull()) {
        name = stored;
        loc.found = true;
    }
    // Must pair with beginGroup() above; a group left open would be put in front of every later
    // path, including the one returned here.
    if (!section.isEmpty())
        s.endGroup();
    loc.path = group.isEmpty() ? name : group + QLatin1Char('/') + name;
    return loc;
}

// setValue() and remove() return nothing, so success is judged from the state of the settings
// object. True does not mean the change is on disk yet; Sync() forces that.
bool writable(const QSettings& s)
{
    return s.isWritable() && s.status() != QSettings::AccessError;
}

}   // namespace

struct Profile::Impl {
    // Mutable so that the const getters can lock it. It is not recursive: a method holding it must
    // not call another public method of the same Profile.
    mutable QMutex mutex;
    // resetUser() replaces this object, so the pointer too may only be used under the mutex.
    std::unique_ptr<QSettings> settings;

    QVariant raw(const QString& section, const QString& key) const
    {
        if (key.isEmpty())
            return {};
        const Location loc = locate(*settings, section, key);
        return loc.found ? settings->value(loc.path) : QVariant();
    }

    bool write(const QString& section, const QString& key, const QVariant& value)
    {
        if (key.isEmpty())
            return false;
        // Writing through the located path overwrites an entry stored in another case instead of
        // adding a second one beside it.
        settings->setValue(locate(*settings, section, key).path, value);
        return writable(*settings);
    }
};

Profile::Profile() : m_impl(std::make_unique<Impl>())
{
    m_impl->settings = openUserSettings();
}

Profile::Profile(const QString& iniPath) : m_impl(std::make_unique<Impl>())
{
    m_impl->settings = std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
}

Profile::~Profile() = default;

int Profile::GetProfileInt(const QString& section, const QString& key, int defaultValue) const
{
    QMutexLocker lock(&m_impl->mutex);
    const QVariant v = m_impl->raw(section, key);
    // The type depends on where the value came from: a number set in this process can still be an
    // Int, while one parsed from INI text arrives as a string. A missing value is invalid and ends
    // in the default branch.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        // Keeps the low 32 bits and reads them as signed, so an unsigned 4294967295 gives -1 and a
        // stored -1 stays -1.
        return static_cast<int>(static_cast<DWORD>(v.toULongLong()));
    case QMetaType::QString: {
        bool isNumber = false;
        const DWORD n = ini::leadingDecimal(v.toString(), &isNumber);
        return isNumber ? static_cast<int>(n) : defaultValue;
    }
    default:
        return defaultValue;
    }
}

QString Profile::GetProfileString(const QString& section, const QString& key, const QString& defaultValue) const
{
    QMutexLocker lock(&m_impl->mutex);
    const QVariant v = m_impl->raw(section, key);
    switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::QByteArray:   // binary values are no text
        return defaultValue;
    case QMetaType::QStringList:   // an unquoted comma in a hand-edited file
        return v.toStringList().join(QStringLiteral(", "));
    default:
        return v.toString();
    }
}

bool Profile::GetProfileBinary(const QString& section, const QString& key, QByteArray* out) const
{
    QMutexLocker lock(&m_impl->mutex);
    const QVariant v = m_impl->raw(section, key);
    // On a type mismatch or a missing value `out` is left untouched. A null `out` just asks
    // whether a binary value exists.
    if (v.typeId() != QMetaType::QByteArray)
        return false;
    if (out)
        *out = v.toByteArray();
    return true;
}

QVariant Profile::GetRaw(const QString& section, const QString& key) const
{
    QMutexLocker lock(&m_impl->mutex);
    return m_impl->raw(section, key);
}

bool Profile::HasValue(const QString& section, const QString& key) const
{
    QMutexLocker lock(&m_impl->mutex);
    return !key.isEmpty() && locate(*m_impl->settings, section, key).found;
}

bool Profile::WriteProfileInt(const QString& section, const QString& key, int value)
{
    QMutexLocker lock(&m_impl->mutex);
    return m_impl->write(section, key, value);
}

bool Profile::WriteProfileString(const QString& section, const QString& key, const QString& value)
{
    QMutexLocker lock(&m_impl->mutex);
    return m_impl->write(section, key, value);
}

bool Profile::WriteProfileBinary(const QString& section, const QString& key, const QByteArray& value)
{
    QMutexLocker lock(&m_impl->mutex);
    return m_impl->write(section, key, value);
}

// True when the value is gone afterwards (also when there was none).
bool Profile::DeleteValue(const QString& section, const QString& key)
{
    QMutexLocker lock(&m_impl->mutex);
    if (key.isEmpty())
        return false;
    const Location loc = locate(*m_impl->settings, section, key);
    // remove() also drops settings nested below the path, so it runs only for a key that was
    // really found.
    if (loc.found)
        m_impl->settings->remove(loc.path);
    return writable(*m_impl->settings);
}

bool Profile::Sync()
{
    QMutexLocker lock(&m_impl->mutex);
    // Works both ways: pending changes are written out and changes made by other processes are
    // read in.
    m_impl->settings->sync();
    return m_impl->settings->status() != QSettings::AccessError;
}

QString Profile::fileName() const
{
    QMutexLocker lock(&m_impl->mutex);
    return m_impl->settings->fileName();
}

Profile& Profile::user()
{
    static Profile instance;
    return instance;
}

void Profile::resetUser()
{
    Profile& p = user();
    QMutexLocker lock(&p.m_impl->mutex);
    // Pending writes go to the old location before the switch. Only the settings object is
    // exchanged; Impl has to stay, since it owns the mutex held here.
    p.m_impl->settings->sync();
    p.m_impl->settings = openUserSettings();
}

}   // namespace vl
