#include "addrbook/ListFill.h"

#include "platform/db/BackgroundRead.h"
#include "platform/db/Database.h"

#include <QApplication>

CListFill::CListFill(CAddrListModel* model, Read read, bool inPlace) : m_pModel(model)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_bCursor = true;
    m_read = vl::db::BackgroundRead::Start<std::vector<AddrListRow>>(
        &m_context, HeldApart(std::move(read), inPlace),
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

bool CListFill::FewRows(const vl::db::ConnectInfo& source, const QString& countSql, qint64 limit)
{
    QVariant rows;
    vl::db::Database db;
    return db.Open(source) && db.QueryValue(countSql, {}, &rows) && rows.toLongLong() <= limit;
}
