#include "search/SearchView.h"
#include "search/MainFrame.h"
#include "search/SearchCondBar.h"
#include "search/SearchIds.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/VelmoraApp.h"
#include "data/DataSet.h"
#include "platform/db/BulkReader.h"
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
#include <QThread>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <limits>
#include <condition_variable>
#include <deque>
#include <mutex>

const QEvent::Type CViewMessageEvent::kType = static_cast<QEvent::Type>(QEvent::registerEventType());

namespace {
const QEvent::Type kFillMoreEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

const QList<QIcon>& rowIcons()
{
    static const QList<QIcon> icons = [] {
        static const QColor colours[] = {Qt::darkGreen, Qt::darkBlue, Qt::darkCyan, Qt::darkMagenta, Qt::darkRed, Qt::darkYellow};
        QList<QIcon> made;
        for (const QColor& colour : colours) {
            QPixmap pm(16, 16);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setBrush(colour);
            p.setPen(Qt::NoPen);
            p.drawEllipse(3, 3, 10, 10);
            p.end();
            made << QIcon(pm);
        }
        return made;
    }();
    return icons;
}
}   // namespace

// A search's read on a thread and a connection of its own. The rows come to the view a block at a
// time: each block is queued here and the view told by an event, which takes the blocks one at a
// time. A stopped read ends at its next row (or once the driver has its result); its blocks are
// never taken.
class CSearchView::Reader {
public:
    struct Block {
        std::vector<search::ListRow> rows;
        BlockTotals totals;
    };

    Reader(QObject* view, vl::db::ConnectInfo info, FillSteps& steps) : m_view(view), m_info(std::move(info))
    {
        m_sql = steps.sql;
        m_nColumns = steps.columns;
        m_params = steps.params;
        m_row = std::move(steps.row);
        m_queryRow = std::move(steps.queryRow);
        m_rowByKeySql = steps.rowByKeySql;
        m_nKeyColumn = steps.keyColumn;
        m_nBlockRows = s_nFillBlockRows;
        m_nFirstRows = m_nBlockRows > 0 ? std::min(m_nBlockRows, int(kFirstBlockRows)) : kFirstBlockRows;
        m_thread.reset(QThread::create([this] { Run(); }));
        m_thread->setObjectName(QStringLiteral("search reader"));
        m_thread->start();
    }
    ~Reader()
    {
        Stop();
        m_thread->wait();
    }
    void Stop() { m_stop = true; }
    bool IsOver() const { return m_thread->isFinished(); }

    // The next block, waiting up to `waitMs` for one; `ended` when the read is over and no block
    // is left, with the database's error text if it failed. `more` when another block waits.
    bool Take(int waitMs, Block* block, bool* ended, bool* more, QString* error)
    {
        std::unique_lock lock(m_lock);
        if (waitMs > 0)
            m_ready.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return !m_blocks.empty() || m_bOver; });
        const bool got = !m_blocks.empty();
        if (got) {
            *block = std::move(m_blocks.front());
            m_blocks.pop_front();
        }
        *more = !m_blocks.empty();
        if (!*more)
            m_bPosted = false;   // the next block tells the view again
        *ended = m_bOver && m_blocks.empty();
        *error = m_strError;
        return got;
    }

private:
    void Run()
    {
        // Straight through the driver manager, a few rows at a time, the values of a long list
        // cost little more than the database's own reading of them; Qt's query costs more a
        // value but holds any length.
        std::optional<vl::db::BulkReader> bulk;
        std::optional<vl::db::Database> db;
        if (m_row)
            bulk.emplace(m_nColumns, kColumnBytes, kFetchRows);
        if (!m_row || m_queryRow)
            db.emplace();
        QString error;
        Block block;
        if (bulk && !bulk->Open(m_info)) {
            Queue(std::move(block), bulk->LastError(), true);
            return;
        }
        if (db && !db->Open(m_info)) {
            Queue(std::move(block), db->LastError(), true);
            return;
        }
        // A row with a value cut short, read whole by its key.
        auto wholeRow = [&](const ReadRow& cut, search::ListRow& row, BlockTotals& totals) {
            std::optional<QSqlQuery> q = db->OpenQuery(m_rowByKeySql, {cut.Number(m_nKeyColumn)});
            return q && q->next() && m_queryRow(*q, row, totals);
        };
        QElapsedTimer since;
        since.start();
        bool first = true;
        // Takes the row read `read`-th, made by `make`.
        auto take = [&](qint64 read, const std::function<bool(search::ListRow&, BlockTotals&)>& make) {
            search::ListRow row;
            if (make(row, block.totals))
                block.rows.push_back(std::move(row));
            const size_t n = block.rows.size();
            const bool full = n > 0 &&
                ((m_nBlockRows > 0 && n >= size_t(m_nBlockRows)) || (first && n >= size_t(m_nFirstRows)) ||
                 ((read & 63) == 0 && since.elapsed() >= kFillBlockMs));
            if (full) {
                Queue(std::exchange(block, {}), {}, false);
                since.restart();
                first = false;
            }
        };
        // Reads `sql`; the rows it gave in `read`.
        auto readAll = [&](const QString& sql, qint64* read) {
            if (bulk) {
                if (!bulk->Execute(sql, m_params)) {
                    error = bulk->LastError();
                    return false;
                }
                int fetched = 0;
                while (!m_stop && (fetched = bulk->Fetch()) > 0) {
                    for (int i = 0; i < fetched && !m_stop; ++i)
                        take(++*read, [&](search::ListRow& row, BlockTotals& totals) {
                            const ReadRow read(*bulk, i);
                            return m_queryRow && read.Truncated() ? wholeRow(read, row, totals) : m_row(read, row, totals);
                        });
                }
                bulk->Finish();
                if (fetched < 0) {
                    error = bulk->LastError();
                    return false;
                }
                return true;
            }
            std::optional<QSqlQuery> q = db->OpenQuery(sql, m_params);
            if (!q) {
                error = db->LastError();
                return false;
            }
            while (!m_stop && q->next())
                take(++*read, [&](search::ListRow& row, BlockTotals& totals) { return m_queryRow(*q, row, totals); });
            if (q->lastError().isValid()) {
                error = vl::db::ErrorText(q->lastError());
                return false;
            }
            return true;
        };
        qint64 read = 0;
        if (m_params.isEmpty()) {
            readAll(m_sql, &read);
        } else if (readAll(m_sql + QStringLiteral(" LIMIT %1").arg(m_nFirstRows), &read) && read == m_nFirstRows && !m_stop) {
            // The driver reads the whole result of a statement with bound values before its first
            // row: a screen's rows first, then the rest.
            if (!block.rows.empty())
                Queue(std::exchange(block, {}), {}, false);
            first = false;
            qint64 rest = 0;
            readAll(m_sql + QStringLiteral(" LIMIT %1 OFFSET %2").arg(std::numeric_limits<qint64>::max()).arg(m_nFirstRows), &rest);
        }
        Queue(std::move(block), error, true);
    }

    void Queue(Block block, const QString& error, bool over)
    {
        std::lock_guard lock(m_lock);
        if (m_stop)
            return;
        if (!block.rows.empty())
            m_blocks.push_back(std::move(block));
        if (over) {
            m_bOver = true;
            m_strError = error;
        }
        if (!m_bPosted) {
            m_bPosted = true;
            QCoreApplication::postEvent(m_view, new QEvent(kFillMoreEvent));
        }
        m_ready.notify_all();
    }

    QObject* m_view;
    const vl::db::ConnectInfo m_info;
    QString m_sql;
    QVariantList m_params;
    std::function<bool(const ReadRow&, search::ListRow&, BlockTotals&)> m_row;
    std::function<bool(const QSqlQuery&, search::ListRow&, BlockTotals&)> m_queryRow;
    QString m_rowByKeySql;
    int m_nKeyColumn = 0;
    static constexpr int kFetchRows = 32;
    int m_nColumns = 0, m_nBlockRows = 0, m_nFirstRows = 0;
    std::atomic<bool> m_stop{false};
    std::unique_ptr<QThread> m_thread;

    std::mutex m_lock;   // guards what follows
    std::condition_variable m_ready;
    std::deque<Block> m_blocks;
    bool m_bOver = false;
    bool m_bPosted = false;   // an event telling of blocks is on its way
    QString m_strError;
};

QString CSearchView::ReadRow::Text(int column) const
{
    const std::string_view text = m_reader.Text(m_nRow, column);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

qint64 CSearchView::ReadRow::Number(int column) const
{
    const std::string_view text = m_reader.Text(m_nRow, column);
    qint64 value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

bool CSearchView::ReadRow::Truncated() const
{
    for (int column = 0; column < m_reader.Columns(); ++column)
        if (m_reader.Truncated(m_nRow, column))
            return true;
    return false;
}

struct CSearchView::Fill {
    std::unique_ptr<Reader> reader;
    FillSteps steps;
    bool waitCursor = false;
    bool listed = false;   // the search has returned: a read that finds nothing says so itself
};

CSearchView::CSearchView(QWidget* parent) : QTreeView(parent)
{
    m_model.SetImages(rowIcons());
    setModel(&m_model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &CSearchView::ShowContextMenu);
    connect(this, &QAbstractItemView::clicked, this, &CSearchView::PostRowChosen);
    connect(this, &QWidget::customContextMenuRequested, this, &CSearchView::PostRowChosen);
}

std::vector<std::unique_ptr<CSearchView::Reader>>& CSearchView::StoppedReads()
{
    static std::vector<std::unique_ptr<Reader>> reads;
    return reads;
}

CSearchView::~CSearchView() { StopFill(); }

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
    m_model.Clear();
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

BOOL CSearchView::ListRows(FillSteps steps)
{
    StopFill();
    std::erase_if(StoppedReads(), [](const std::unique_ptr<Reader>& r) { return r->IsOver(); });
    m_fill = std::make_unique<Fill>();
    m_fill->reader = std::make_unique<Reader>(this, ::GetDefaultConnect(), steps);
    m_fill->steps = std::move(steps);
    if (!TakeBlock(s_nFirstRowsWaitMs) && m_model.RowCount() == 0)
        return FALSE;
    if (m_fill) {
        m_fill->listed = true;
        QApplication::setOverrideCursor(Qt::BusyCursor);
        m_fill->waitCursor = true;
    }
    return TRUE;
}

BOOL CSearchView::ListRows(std::shared_ptr<vl::db::RecordSet> set, const search::SearchCondition& condition, FillSteps steps)
{
    set->m_strFilter = condition.text;
    set->m_params.clear();
    steps.sql = set->SelectSql();
    steps.params = condition.params;
    return ListRows(std::move(steps));
}

bool CSearchView::ConfirmDelete(const QString& name, unsigned questionId)
{
    return ShowMessageBox(QStringLiteral("[ ") + name + QStringLiteral(" ]") + vl::strings::LoadString(questionId), MB_OKCANCEL) == IDOK;
}

std::vector<int> CSearchView::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool CSearchView::DeleteSelectedRows(const std::function<RowDeleted(int row)>& deleteRow)
{
    const std::vector<int> selected = SelectedRows();
    std::vector<int> deleted;
    bool walked = true;
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        const RowDeleted done = deleteRow(*it);
        if (done == RowDeleted::StopWalk) {
            walked = false;
            break;
        }
        if (done == RowDeleted::Yes)
            deleted.push_back(*it);
    }
    m_model.RemoveRows(std::move(deleted));
    return walked;
}

void CSearchView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        DeleteSelected();
        return;
    }
    QTreeView::keyPressEvent(event);
    PostRowChosen();
}

void CSearchView::PostMessage(UINT message, WPARAM wParam)
{
    // Qt takes ownership of the posted event and deletes it after delivery, so it must be on the
    // heap. The caller finishes before OnViewMessage() runs.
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
    return QTreeView::event(e);
}

void CSearchView::FillBlock()
{
    if (m_fill)
        TakeBlock(0);
}

bool CSearchView::TakeBlock(int waitMs)
{
    Reader::Block block;
    bool ended = false, more = false;
    QString error;
    if (m_fill->reader->Take(waitMs, &block, &ended, &more, &error)) {
        m_model.Append(std::move(block.rows));
        if (m_fill->steps.blockDone)
            m_fill->steps.blockDone(block.totals);
    }
    if (!ended) {
        if (more)
            QCoreApplication::postEvent(this, new QEvent(kFillMoreEvent));
        return true;
    }
    if (!error.isEmpty())
        LogDatabaseError(m_fill->steps.what, error);
    const bool listed = m_fill->listed;
    const std::function<void()> finished = std::move(m_fill->steps.finished);
    StopFill();
    if (finished)
        finished();
    if (listed && m_model.RowCount() == 0)
        ShowMessageById(search_ids::kNotFound, MB_OK);
    return false;
}

void CSearchView::StopFill()
{
    if (!m_fill)
        return;
    if (m_fill->waitCursor)
        QApplication::restoreOverrideCursor();
    m_fill->reader->Stop();
    if (!m_fill->reader->IsOver()) {
        static const bool waitAtExit = [] {
            qAddPostRoutine([] { StoppedReads().clear(); });
            return true;
        }();
        (void)waitAtExit;
        StoppedReads().push_back(std::move(m_fill->reader));
    }
    m_fill.reset();
}

int CSearchView::GetSelectionMark() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

QString CSearchView::ItemText(int row, int column, int maxLength) const
{
    const QString text = m_model.Text(row, column);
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

QIcon CSearchView::RowIcon(int index) { return rowIcons()[qBound(0, index, 5)]; }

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
    QList<search::CSearchListModel::Column> model;
    for (const auto& c : columns)
        model.push_back({std::get<0>(c), std::get<2>(c)});
    m_model.SetColumns(model);
    for (int i = 0; i < columns.size(); ++i) {
        const int width = std::get<1>(columns[i]);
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
    // A replacement runner supplies the result itself and doModal is then not called.
    return modalRunner() ? modalRunner()(dialog) : doModal();
}

void CSearchView::SetPlayerRunner(PlayerRunner runner) { playerRunner() = std::move(runner); }

void CSearchView::PlayWithTelephoneLetters()
{
    // A reference, not a copy: the test after the modal player sees the line status as it is by
    // then, and 'i' goes out only if it reads 'I' at that moment.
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
