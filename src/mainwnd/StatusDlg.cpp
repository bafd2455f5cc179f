#include "mainwnd/StatusDlg.h"

#include "platform/msg/Clock.h"
#include "core/StringIds.h"
#include "platform/strings/StringTable.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QThread>
#include <QTreeWidget>

namespace {

constexpr QSize kTemplateSize(289, 103);

struct Column {
    UINT heading;
    int width;
    Qt::Alignment align;
};
const Column kColumns[] = {
    {IDS_STATUS_COL_MODE, 100, Qt::AlignLeft},
    {IDS_STATUS_COL_STATUS, 80, Qt::AlignHCenter},
    {IDS_STATUS_COL_DETAILS, 250, Qt::AlignLeft},
    {IDS_STATUS_COL_TIME, 100, Qt::AlignHCenter},
};

QString TextOf(UINT id) { return id ? vl::strings::LoadString(id) : QString(); }

}   // namespace

QString JoinStatusTexts(const QStringList& texts)
{
    QString content;
    // The separator goes in front of a text only once something precedes it: "a", "b", "", "c"
    // gives "a | b".
    for (const QString& t : texts) {
        if (t.isEmpty())
            break;
        if (!content.isEmpty())
            content += QLatin1String(" | ");
        content += t;
    }
    return content;
}

StatusRow MakeStatusRow(const QString& mode, const QString& status, const QStringList& texts, const QDateTime& now)
{
    return {mode, status, JoinStatusTexts(texts), now.toString(QStringLiteral("HH:mm:ss"))};
}

StatusRow MakeStatusRow(UINT modeId, UINT statusId, const QStringList& texts, const QDateTime& now)
{
    return MakeStatusRow(TextOf(modeId), TextOf(statusId), texts, now);
}

QSize DialogUnitsToPixels(QSize units, const QFont& font)
{
    const QFontMetrics fm(font);
    // The average width of the Latin letters, rounded, as the dialog manager measures it.
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Dividing by 26 rather than 52 keeps twice the average, so adding 1 and halving rounds it: an
    // advance of 312 gives 12, then 13 / 2 = 6.
    const int baseX = (fm.horizontalAdvance(letters) / 26 + 1) / 2;
    const int baseY = fm.height();
    // Adding half the divisor rounds to nearest. With bases 6 and 14, 289 x 103 units become 1736
    // / 4 = 434 by 1446 / 8 = 180 pixels.
    return QSize((units.width() * baseX + 2) / 4, (units.height() * baseY + 4) / 8);
}

// ---- window

CStatusWnd::CStatusWnd(CStatusDlg& owner, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_owner(owner)
{
    setObjectName(QStringLiteral("StatusDlg"));
    setWindowTitle(vl::strings::DialogText(IDD, 0));
    setFont(QFont(QStringLiteral("Tahoma"), 9));
    setSizeGripEnabled(false);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("list%1").arg(IDC_LIST));
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);   // whole-row selection
    m_list->setAllColumnsShowFocus(true);
    m_list->setFrameShape(QFrame::Box);
    m_list->setColumnCount(int(std::size(kColumns)));
    QStringList headings;
    for (const Column& c : kColumns)
        headings << vl::strings::LoadString(c.heading);
    m_list->setHeaderLabels(headings);
    m_list->header()->setStretchLastSection(false);
    for (int i = 0; i < int(std::size(kColumns)); ++i) {
        m_list->setColumnWidth(i, kColumns[i].width);
        m_list->headerItem()->setTextAlignment(i, kColumns[i].align | Qt::AlignVCenter);
    }

    resize(DialogUnitsToPixels(kTemplateSize, font()));
    m_list->setGeometry(rect());
}

CStatusWnd::~CStatusWnd() { m_owner.WindowGone(this); }

void CStatusWnd::AppendRow(const StatusRow& row)
{
    auto* item = new QTreeWidgetItem({row.mode, row.status, row.content, row.time});
    for (int i = 0; i < int(std::size(kColumns)); ++i)
        item->setTextAlignment(i, kColumns[i].align | Qt::AlignVCenter);
    m_list->addTopLevelItem(item);
    m_list->setCurrentItem(item);   // the selection mark, selected
    m_list->scrollToItem(item, QAbstractItemView::EnsureVisible);
}

void CStatusWnd::keyPressEvent(QKeyEvent* event)
{
    // Enter and Escape do nothing here (no default button, no closing).
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void CStatusWnd::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (m_list)
        m_list->setGeometry(rect());
}

// ---- owner

CStatusDlg::~CStatusDlg() { DestroyWindow(); }

BOOL CStatusDlg::Create(QWidget* parent)
{
    // Widgets may only be created on the application's own thread.
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread())
        return FALSE;
    std::lock_guard<std::mutex> g(m_lock);
    if (m_wnd)
        return FALSE;
    m_wnd = new CStatusWnd(*this, parent);
    // Top-left corner of the screen, at the top of the others, whatever place it had before.
    m_wnd->move(0, 0);
    m_wnd->show();
    m_wnd->raise();
    // Set last: until then AddEvent returns early, so an event raised on this thread while the
    // window is being shown does not try to take the held lock again.
    m_bWindow = true;
    return TRUE;
}

BOOL CStatusDlg::DestroyWindow()
{
    CStatusWnd* wnd = nullptr;
    {
        std::lock_guard<std::mutex> g(m_lock);
        wnd = m_wnd;
        if (!wnd)
            return FALSE;
        m_bWindow = false;
    }
    // Deleted outside the locked block because the mutex is not recursive; WindowGone would
    // otherwise deadlock on it.
    delete wnd;   // takes the lock again in WindowGone
    return TRUE;
}

void CStatusDlg::WindowGone(CStatusWnd* wnd)
{
    std::lock_guard<std::mutex> g(m_lock);
    // Also reached when a Qt parent deletes the window; clearing the pointer then keeps
    // DestroyWindow from deleting it twice.
    if (m_wnd == wnd) {
        m_wnd = nullptr;
        m_bWindow = false;
    }
}

void CStatusDlg::AddEvent(UINT modeId, UINT statusId, const QStringList& texts)
{
    // A cheap test without the lock that saves loading strings; Post checks the pointer again
    // under the lock.
    if (!m_bWindow)
        return;
    Post(MakeStatusRow(modeId, statusId, texts, vl::currentClock().localNow()));
}

void CStatusDlg::AddEventTexts(const QString& mode, const QString& status, const QStringList& texts)
{
    if (!m_bWindow)
        return;
    Post(MakeStatusRow(mode, status, texts, vl::currentClock().localNow()));
}

void CStatusDlg::Post(const StatusRow& row)
{
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_wnd)
        return;
    if (QThread::currentThread() == m_wnd->thread()) {
        m_wnd->AppendRow(row);
        return;
    }
    // Queued to the window itself: a row that is still queued when the window goes is dropped.
    CStatusWnd* wnd = m_wnd;
    QMetaObject::invokeMethod(
        wnd, [wnd, row] { wnd->AppendRow(row); }, Qt::QueuedConnection);
}
