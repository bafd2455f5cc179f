#include "addrbook/ListFill.h"

#include "addrbook/RecipientsDlg.h"
#include "platform/db/BackgroundRead.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

CListFill::CListFill(QTreeWidget* list, Read read, bool inPlace, std::function<void()> blockDone)
    : m_pList(list), m_blockDone(std::move(blockDone))
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_bCursor = true;
    m_read = vl::db::BackgroundRead::Start<std::vector<AddrListRow>>(
        &m_timers, std::move(read),
        [this, inPlace](std::vector<AddrListRow>& rows) {
            m_rows = std::move(rows);
            m_bListing = true;
            m_bWhole = inPlace;   // a few rows are listed at once
            ListBlock();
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

void CListFill::ListBlock()
{
    if (!m_bListing || m_bDone)
        return;
    // The list lays out all its rows again after each block, which takes longer the more rows it
    // has: a block gets what that leaves of the window's turn.
    const qint64 layout = m_sinceBlock.isValid() ? m_sinceBlock.elapsed() : 0;
    const qint64 budget = std::clamp<qint64>(kTurnMs - layout, kBlockMinMs, kBlockMs);
    QElapsedTimer spent;
    spent.start();
    QList<QTreeWidgetItem*> items;
    while (m_nNext < m_rows.size()) {
        const AddrListRow& r = m_rows[m_nNext++];
        auto* item = new QTreeWidgetItem(r.texts);
        item->setIcon(0, AddrBookIcon(r.image));
        items << item;
        if (m_bWhole)
            continue;
        if ((s_nBlockRows > 0 && items.size() >= s_nBlockRows) || ((items.size() & 255) == 0 && spent.elapsed() >= budget))
            break;
    }
    m_pList->addTopLevelItems(items);
    m_sinceBlock.start();
    if (m_blockDone)
        m_blockDone();
    if (m_nNext < m_rows.size())
        QTimer::singleShot(0, &m_timers, [this] { ListBlock(); });
    else if (m_bWhole)
        End();
    else   // what follows the last block (fitting the columns, say) gets a turn of its own
        QTimer::singleShot(0, &m_timers, [this] { End(); });
}

void CListFill::End()
{
    if (m_bDone)
        return;
    m_bDone = true;
    m_rows = {};
    if (m_bCursor) {
        QApplication::restoreOverrideCursor();
        m_bCursor = false;
    }
    // Taken out first: a step may end the fill's owner's use of it.
    const std::vector<std::function<void()>> then = std::move(m_then);
    for (const auto& f : then)
        f();
}

void CListFill::Finish()
{
    m_read->WaitBriefly(-1);
    m_bWhole = true;
    ListBlock();
}

void CListFill::Then(std::function<void()> f)
{
    if (m_bDone)
        f();
    else
        m_then.push_back(std::move(f));
}
