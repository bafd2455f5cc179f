#include "search/SearchView.h"
#include "search/MainFrame.h"
#include "search/SearchCondBar.h"
#include "search/SearchIds.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/VelmoraApp.h"
#include "data/DataSet.h"
#include "device/UsbDevice.h"
#include "mainwnd/PlayerDlg.h"
#include "core/StringIds.h"
#include "platform/strings/StringTable.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QSqlError>

#include <algorithm>

const QEvent::Type CViewMessageEvent::kType = static_cast<QEvent::Type>(QEvent::registerEventType());

namespace {
const QEvent::Type kFillMoreEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
}   // namespace

CSearchView::CSearchView(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &CSearchView::ShowContextMenu);
    connect(this, &QTreeWidget::itemClicked, this, &CSearchView::PostRowChosen);
    connect(this, &QWidget::customContextMenuRequested, this, &CSearchView::PostRowChosen);
}

void CSearchView::SetRowChosenMessage(UINT message, WPARAM wParam)
{
    m_nRowChosenMessage = message;
    m_nRowChosenParam = wParam;
    m_bRowChosenSet = true;
}

void CSearchView::PostRowChosen()
{
    if (m_bRowChosenSet)
        PostMessage(m_nRowChosenMessage, m_nRowChosenParam);
}

void CSearchView::OnInitialUpdate()
{
    if (search::CMainFrame* frame = theApp.m_pSearchFrame.load())
        m_pSearchBar = frame->m_pSearchBar;
}

void CSearchView::ClearResults()
{
    StopFill();
    clear();
}

BOOL CSearchView::Search()
{
    ClearResults();
    QComboBox* criteria = m_pSearchBar ? CriterionCombo() : nullptr;
    if (!criteria || !BuildAndRun(criteria->currentIndex())) {
        ShowMessageById(search_ids::kNotFound, MB_OK);
        return FALSE;
    }
    return TRUE;
}

BOOL CSearchView::ListRows(std::optional<QSqlQuery> rows, const QString& error, FillSteps steps)
{
    if (!rows) {
        LogDatabaseError(steps.what, error);
        return FALSE;
    }
    StartFill(std::move(*rows), std::move(steps));
    if (topLevelItemCount() == 0) {
        StopFill();
        return FALSE;
    }
    return TRUE;
}

BOOL CSearchView::ListRows(vl::db::RecordSet& set, const search::SearchCondition& condition, FillSteps steps)
{
    set.m_strFilter = condition.text;
    set.m_params = condition.params;
    std::optional<QSqlQuery> rows = set.OpenForward();
    return ListRows(std::move(rows), set.GetLastError(), std::move(steps));
}

bool CSearchView::ConfirmDelete(const QString& name, unsigned questionId)
{
    return ShowMessageBox(QStringLiteral("[ ") + name + QStringLiteral(" ]") + vl::strings::LoadString(questionId), MB_OKCANCEL) == IDOK;
}

bool CSearchView::DeleteSelectedRows(const std::function<RowDeleted(int row)>& deleteRow)
{
    setUpdatesEnabled(false);
    bool walked = true;
    for (int row = topLevelItemCount() - 1; row >= 0; --row) {
        if (!topLevelItem(row)->isSelected())
            continue;
        const RowDeleted done = deleteRow(row);
        if (done == RowDeleted::StopWalk) {
            walked = false;
            break;
        }
        if (done == RowDeleted::Yes)
            delete takeTopLevelItem(row);
    }
    // Redrawing goes back on in every case, or the list would stay frozen.
    setUpdatesEnabled(true);
    return walked;
}

void CSearchView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        DeleteSelected();
        return;
    }
    QTreeWidget::keyPressEvent(event);
    PostRowChosen();
}

void CSearchView::PostMessage(UINT message, WPARAM wParam)
{
    QCoreApplication::postEvent(this, new CViewMessageEvent(message, wParam));
}

bool CSearchView::event(QEvent* e)
{
    if (e->type() == CViewMessageEvent::kType) {
        auto* m = static_cast<CViewMessageEvent*>(e);
        if (m_bRowChosenSet && m->m_message == m_nRowChosenMessage && m->m_wParam == m_nRowChosenParam)
            OnRowChosen();
        else
            OnViewMessage(m->m_message, m->m_wParam);
        return true;
    }
    if (e->type() == kFillMoreEvent) {
        FillBlock();
        return true;
    }
    return QTreeWidget::event(e);
}

void CSearchView::StartFill(QSqlQuery query, FillSteps steps)
{
    StopFill();
    m_fill = std::make_unique<Fill>();
    m_fill->query = std::move(query);
    m_fill->steps = std::move(steps);
    FillBlock();
}

void CSearchView::FillBlock()
{
    if (!m_fill)
        return;
    QSqlQuery& q = m_fill->query;
    // The list lays out all its rows again after each block, which takes longer the more rows
    // it has: a block gets what that leaves of the window's turn. The first, which follows the
    // query's own start, is a screen or so.
    const qint64 layout = m_fill->sinceBlock.isValid() ? m_fill->sinceBlock.elapsed() : kFillTurnMs;
    const qint64 budget = std::clamp<qint64>(kFillTurnMs - layout, kFillBlockMinMs, kFillBlockMs);
    QElapsedTimer spent;
    spent.start();
    bool more = true;
    QList<QTreeWidgetItem*> block;   // made apart from the list, which takes them at once
    for (int n = 1; (more = q.next()); ++n) {
        if (QTreeWidgetItem* item = m_fill->steps.row(q))
            block << item;
        if ((s_nFillBlockRows > 0 && n >= s_nFillBlockRows) || ((n & 63) == 0 && spent.elapsed() >= budget))
            break;
    }
    addTopLevelItems(block);
    m_fill->sinceBlock.start();
    if (m_fill->steps.blockDone)
        m_fill->steps.blockDone();
    if (more) {
        if (!m_fill->waitCursor) {
            QApplication::setOverrideCursor(Qt::BusyCursor);
            m_fill->waitCursor = true;
        }
        QCoreApplication::postEvent(this, new QEvent(kFillMoreEvent));
        return;
    }
    if (q.lastError().isValid())
        LogDatabaseError(m_fill->steps.what, vl::db::ErrorText(q.lastError()));
    const std::function<void()> finished = std::move(m_fill->steps.finished);
    StopFill();
    if (finished)
        finished();
}

void CSearchView::StopFill()
{
    if (m_fill && m_fill->waitCursor)
        QApplication::restoreOverrideCursor();
    m_fill.reset();
}

int CSearchView::GetSelectionMark() const
{
    QTreeWidgetItem* item = currentItem();
    return item ? indexOfTopLevelItem(item) : -1;
}

QString CSearchView::ItemText(int row, int column, int maxLength) const
{
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return {};
    const QString text = item->text(column);
    return maxLength >= 0 ? text.left(maxLength) : text;
}

bool CSearchView::TestSelection(unsigned captionId) const
{
    if (HasSelection())
        return true;
    (void)captionId;   // the message box shows no caption of its own
    ShowMessageById(IDS_NO_ITEM_SELECTED, MB_OK);
    return false;
}

bool CSearchView::TestMailSelection() const
{
    // The empty mail-server message comes before the selection test.
    if (g_env.m_mail.SMTPAddr.get().isEmpty()) {
        ShowMessageById(IDS_NO_MAIL_SERVER, MB_OK);
        return false;
    }
    return TestSelection(search_ids::kMailCaption);
}

QIcon CSearchView::RowIcon(int index)
{
    static const QColor colours[] = {Qt::darkGreen, Qt::darkBlue, Qt::darkCyan, Qt::darkMagenta, Qt::darkRed, Qt::darkYellow};
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setBrush(colours[qBound(0, index, 5)]);
    p.setPen(Qt::NoPen);
    p.drawEllipse(3, 3, 10, 10);
    return QIcon(pm);
}

QString CSearchView::DateText(const QString& d)
{
    auto S = vl::strings::LoadString;
    if (theApp.m_nLanguage == 18)
        return d.left(4) + S(IDS_AFTER_YEAR) + d.mid(4, 2) + S(IDS_AFTER_MONTH) + d.right(2) + S(IDS_AFTER_DAY);
    return d.mid(4, 2) + S(IDS_AFTER_MONTH) + d.right(2) + S(IDS_AFTER_DAY) + d.left(4) + S(IDS_AFTER_YEAR);
}

QString CSearchView::TimeText(const QString& t)
{
    auto S = vl::strings::LoadString;
    return t.left(2) + S(IDS_AFTER_HOUR) + t.mid(2, 2) + S(IDS_AFTER_MINUTE) + t.right(2) + S(IDS_AFTER_SECOND);
}

QString CSearchView::LengthText(qint64 seconds)
{
    return QString::asprintf("%d:%02d:%02d", int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
}

void CSearchView::AddColumns(const QList<std::tuple<QString, int, Qt::Alignment>>& columns)
{
    setColumnCount(columns.size());
    QStringList headers;
    for (const auto& c : columns)
        headers << std::get<0>(c);
    setHeaderLabels(headers);
    for (int i = 0; i < columns.size(); ++i) {
        const int width = std::get<1>(columns[i]);
        headerItem()->setTextAlignment(i, std::get<2>(columns[i]));
        if (width == 0)
            setColumnHidden(i, true);   // holds values the detail bar and the operations read
        else                            // never narrower than its heading, which is longer in some languages
            setColumnWidth(i, std::max(width, header()->sectionSizeHint(i)));
    }
}

void CSearchView::ShowContextMenu(const QPoint& pos)
{
    if (!HasSelection())
        return;
    if (search::CMainFrame* frame = theApp.m_pSearchFrame.load())
        frame->ShowContextMenu(viewport()->mapToGlobal(pos));
}

namespace {
CSearchView::PlayerRunner& playerRunner()
{
    static CSearchView::PlayerRunner runner;
    return runner;
}

void sendLetter(char letter)
{
    if (theApp.m_usb)
        theApp.m_usb->SendCommand(letter, 1);
}
}   // namespace

CSearchView::ModalRunner& modalRunner()
{
    static CSearchView::ModalRunner runner;
    return runner;
}

void CSearchView::SetModalRunner(ModalRunner runner) { modalRunner() = std::move(runner); }

int CSearchView::RunModal(QWidget& dialog, const std::function<int()>& doModal)
{
    return modalRunner() ? modalRunner()(dialog) : doModal();
}

void CSearchView::SetPlayerRunner(PlayerRunner runner) { playerRunner() = std::move(runner); }

void CSearchView::PlayWithTelephoneLetters()
{
    const auto& line = g_env.m_line;
    if (line.m_chStatusP != 'P' && line.m_chStatusI != 'I')
        sendLetter('I');
    if (playerRunner()) {
        playerRunner()(this);
    } else {
        CPlayerDlg player(this);
        player.DoModal();
    }
    if (line.m_chStatusP != 'P' && line.m_chStatusI == 'I')
        sendLetter('i');
}
