#include "addrbook/ListFill.h"

#include "platform/db/BackgroundRead.h"
#include "platform/db/BulkReader.h"
#include "platform/db/Database.h"

#include <QApplication>
#include <QSqlQuery>

bool ReadTextRows(const vl::db::ConnectInfo& source, vl::db::Database& db, const QString& columns, const QString& from,
                  const std::function<void(const QStringList&)>& row, QString* error)
{
    const QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columns, from);
    const int count = int(columns.count(QLatin1Char(','))) + 1;
    QStringList whole;   // keys of the rows read again
    {
        vl::db::BulkReader reader(count, 1024);
        bool read = reader.Open(source) && reader.Execute(sql);
        QStringList texts;
        for (int n = 0; read && (n = reader.Fetch()) != 0;) {
            read = n > 0;
            for (int r = 0; read && r < n; ++r) {
                texts.clear();
                bool cut = false;
                for (int c = 0; c < count && !cut; ++c) {
                    cut = reader.Truncated(r, c);
                    const std::string_view v = reader.Text(r, c);
                    texts << QString::fromUtf8(v.data(), qsizetype(v.size()));
                }
                if (!cut)
                    row(texts);
                else if (!whole.contains(texts[0]))
                    whole << texts[0];
            }
        }
        if (!read) {
            *error = reader.LastError();
            return false;
        }
    }
    const QString key = columns.section(QLatin1Char(','), 0, 0).trimmed();
    for (const QString& k : whole) {
        const bool read = db.Select(sql + QStringLiteral(" WHERE %1 = %2").arg(key).arg(k.toLongLong()), {}, [&](const QSqlQuery& q) {
            QStringList texts;
            for (int c = 0; c < count; ++c)
                texts << q.value(c).toString();
            row(texts);
            return true;
        });
        if (!read) {
            *error = db.LastError();
            return false;
        }
    }
    return true;
}

CListFill::CListFill(CAddrListModel* model, Read read, bool inPlace) : m_pModel(model)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_bCursor = true;
    m_read = vl::db::BackgroundRead::Start<std::vector<AddrListRow>>(
        &m_context, std::move(read),
        [this](std::vector<AddrListRow>& rows) {
            // A model takes any number of rows in one step: the view lays out only what it shows.
            m_pModel->Append(std::move(rows));
            End();
        },
        inPlace);
    m_read->WaitBriefly(0);   // hands a read made in place over now
}

CListFill::~CListFill()
{
    m_read.reset();
    if (m_bCursor)
        QApplication::restoreOverrideCursor();
}

void CListFill::End()
{
    if (m_bDone)
        return;
    m_bDone = true;
    if (m_bCursor) {
        QApplication::restoreOverrideCursor();
        m_bCursor = false;
    }
    // Taken out first: a step may end the fill's owner's use of it.
    const std::vector<std::function<void()>> then = std::move(m_then);
    for (const auto& f : then)
        f();
}

void CListFill::Finish() { m_read->WaitBriefly(-1); }

void CListFill::Then(std::function<void()> f)
{
    if (m_bDone)
        f();
    else
        m_then.push_back(std::move(f));
}
