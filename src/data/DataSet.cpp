#include "data/DataSet.h"

#include "core/Log.h"
#include "core/ProgramHome.h"
#include "platform/profile/Profile.h"
#include "platform/secret/Secret.h"

vl::db::ConnectInfo GetDefaultConnect()
{
    vl::db::ConnectInfo info;
    info.dsn = QStringLiteral("VelmoraID");
    info.uid = QStringLiteral("Admin");
    info.pwd = QStringLiteral("KZWP");
    if (!velmora::CurrentHome().get().isEmpty()) {
        const QString ini = velmora::IniPath();
        QString value;
        vl::GetPrivateProfileString(QStringLiteral("Install"), QStringLiteral("Database UID"), info.uid, &value, 256, ini);
        info.uid = value;
        vl::GetPrivateProfileString(QStringLiteral("Install"), QStringLiteral("Database PWD"), info.pwd, &value, 256, ini);
        info.pwd = vl::secret::Unprotect(value);
    }
    return info;
}

void LogDatabaseError(const QString& what, const QString& message)
{
    WriteLog(velmora::CurrentHome(), what + QStringLiteral(": ") + message.left(255));
}

void CDataSet::LogError(const QString& what) const { LogDatabaseError(what, GetLastError()); }

bool CDataSet::OpenFiltered(const QString& filter, const QVariantList& params, const QString& what)
{
    // Filter and parameters are set before the call below, which reads the rows by them.
    m_strFilter = filter;
    m_params = params;
    if (IsOpen() ? Requery() : Open())
        return true;
    LogError(what);
    return false;
}

bool CDataSet::FindWhereEquals(const char* column, LONG id, const QString& what)
{
    const QString filter = QStringLiteral("%1 = %2").arg(QLatin1String(column)).arg(id);
    return OpenFiltered(filter, {}, what) && !IsEOF();
}

bool CDataSet::UpdateOrCancel(const QString& what)
{
    if (Update())
        return true;
    // Logged before the cancel, so that nothing the cancel does can replace the error message.
    LogError(what);
    CancelUpdate();
    return false;
}

QString EscapeLike(const QString& text)
{
    QString out;
    for (QChar ch : text) {
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('%') || ch == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += ch;
    }
    return out;
}

bool ExecuteDirectSQL(const QString& what, const QString& sql, const QVariantList& params)
{
    QString error;
    if (vl::db::ExecuteDirect(::GetDefaultConnect(), vl::db::RecordSet::NormalizeNames(sql), params, &error))
        return true;
    LogDatabaseError(what, error);
    return false;
}
