#include "search/StampMailView.h"
#include "search/CondPanels.h"
#include "search/MainFrame.h"
#include "search/SearchCondBar.h"
#include "search/SearchIds.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/VelmoraApp.h"
#include "data/MessageSets.h"
#include "messaging/SendMailDlg.h"
#include "messaging/VoiceMessageDlg.h"
#include "platform/strings/FormatFill.h"
#include "core/StringIds.h"
#include "platform/strings/StringTable.h"

#include <QComboBox>
#include <QFile>

namespace {
using vl::strings::LoadString;

RowHooks<CStampMailView>& rowActions() { return RowHooks<CStampMailView>::installed(); }
}   // namespace

void CStampMailView::SetRowActions(DetailsAction details, RowAction mail, RowAction dial)
{
    rowActions() = {std::move(details), std::move(mail), {}, std::move(dial)};
}

CStampMailView::CStampMailView(QWidget* parent) : CSearchView(parent)
{
    SetRowChosenMessage(0, 2);
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { PlaySelected(); });
}

CStampMailView::~CStampMailView() { StopFill(); }

void CStampMailView::OnInitialUpdate()
{
    CSearchView::OnInitialUpdate();
    const Qt::Alignment c = Qt::AlignCenter, l = Qt::AlignLeft | Qt::AlignVCenter;
    AddColumns({{LoadString(IDS_MAIL_COL_STATE), 50, c}, {LoadString(IDS_MAIL_COL_TO), 200, l}, {LoadString(IDS_MAIL_COL_SUBJECT), 200, l}, {LoadString(IDS_MAIL_COL_SCHEDULED), 150, l}, {LoadString(IDS_MAIL_COL_RESULT), 100, l}, {LoadString(IDS_MAIL_COL_ID), 0, c}, {QStringLiteral("filename"), 0, c}, {QStringLiteral("fsendkind"), 0, c}, {QStringLiteral("fCompressed"), 0, c}, {QStringLiteral("mailcc"), 0, c}, {QStringLiteral("memo"), 0, c}});
    if (m_pSearchBar) {
        m_pDatePanel = m_pSearchBar->m_pDatePanel;
        m_pEmailPanel = m_pSearchBar->m_pEmailPanel;
        m_pTitlePanel = m_pSearchBar->m_pTitlePanel;
        m_pSendStatusPanel = m_pSearchBar->m_pSendStatusPanel;
    }
    m_pStampMailSet = std::make_unique<CStampMailSet>();
    PostMessage(0, 1);
}

QComboBox* CStampMailView::CriterionCombo() const { return m_pSearchBar->m_cbQueue; }

void CStampMailView::OnViewMessage(UINT message, WPARAM)
{
    if (message == 0)
        Search();
}

// The columns the list reads, in the order LoadRow takes them.
static const char* const kListColumns =
    "ID, fto, ftitle, fsendtime, fresult, fsendflag, fattatchfile, fsendkind, fCompressed, fmailcc, ftext, fIsReply";
static constexpr int kListColumnCount = 12;

BOOL CStampMailView::BuildAndRun(int criterion)
{
    if (!m_pSearchBar || !m_pStampMailSet)
        return FALSE;
    const search::SearchCondition c = search::QueueCondition(search::ReadQueueCriteria(*m_pSearchBar, criterion));
    if (!c.valid)
        return FALSE;
    m_strSql = c.text;
    // The row buffer of the reader's thread.
    auto set = std::make_shared<CStampMailSet>();
    FillSteps steps;
    steps.what = QStringLiteral("queue search");
    steps.sql = QStringLiteral("SELECT %1 FROM VStampMail WHERE %2 ORDER BY fReplyID DESC, ID").arg(QLatin1String(kListColumns), c.text);
    steps.params = c.params;
    steps.columns = kListColumnCount;
    steps.row = [set](const ReadRow& q, search::ListRow& row, BlockTotals&) {
        LoadRow(*set, q);
        row = NewRow(*set);
        return true;
    };
    // A recipient list is kept whole, however long.
    set->m_strFilter = QStringLiteral("ID = ?");
    steps.rowByKeySql = set->SelectSql();
    steps.queryRow = [set](const QSqlQuery& q, search::ListRow& row, BlockTotals&) {
        set->LoadRow(q);
        row = NewRow(*set);
        return true;
    };
    return ListRows(std::move(steps));
}

void CStampMailView::LoadRow(CStampMailSet& r, const ReadRow& q)
{
    // As the message set takes them: texts cut to its lengths, yes/no as a number or a word.
    r.m_ID = LONG(q.Number(0));
    r.m_fto = q.Text(1);
    r.m_ftitle = q.Text(2).left(255);
    r.m_fsendtime = StoredTime(q.Text(3));
    r.m_fresult = LONG(q.Number(4));
    r.m_fsendflag = LONG(q.Number(5));
    r.m_fattatchfile = q.Text(6).left(255);
    r.m_fsendkind = LONG(q.Number(7));
    r.m_fCompressed = LONG(q.Number(8));
    r.m_fmailcc = q.Text(9);
    r.m_ftext = q.Text(10).left(1024);
    r.m_fIsReply = q.Text(11).trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || q.Number(11) != 0;
}

QDateTime CStampMailView::StoredTime(const QString& text)
{
    // "YYYY-MM-DD HH:MM:SS", perhaps with a fraction: read by position, which a long list needs.
    auto at = [&text](int from, int length) {
        int value = 0;
        for (int i = from; i < from + length; ++i) {
            const int digit = text.at(i).unicode() - '0';
            if (digit < 0 || digit > 9)
                return -1;
            value = value * 10 + digit;
        }
        return value;
    };
    if (text.size() >= 19 && text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-') && text.at(13) == QLatin1Char(':') && text.at(16) == QLatin1Char(':')) {
        const QDate date(at(0, 4), at(5, 2), at(8, 2));
        const QTime time(at(11, 2), at(14, 2), at(17, 2));
        if (date.isValid() && time.isValid())
            return QDateTime(date, time);
    }
    QDateTime t = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime(QDate::fromString(text.trimmed(), Qt::ISODate), QTime(0, 0));
    return t.isValid() ? t : QDateTime();
}

search::ListRow CStampMailView::NewRow(const CStampMailSet& r)
{
    int image = r.m_fCompressed == 0 ? 0 : r.m_fCompressed == 99 ? 4
                                                                 : 1;
    if (r.m_fIsReply)
        image = 5;
    QString state;
    if (r.m_fIsReply)
        state.clear();
    else if (r.m_fresult == 0 && r.m_fsendflag > 0)
        state = LoadString(IDS_MAIL_WAITING_SCHEDULED);
    else if (r.m_fresult == 0 && r.m_fsendflag == 0)
        state = LoadString(IDS_MAIL_WAITING_UNSCHEDULED);
    else if (r.m_fresult == 1)
        state = LoadString(IDS_MAIL_DONE);
    else if (r.m_fresult == 2)
        state = LoadString(IDS_MAIL_READ);
    else
        state = LoadString(IDS_MAIL_SEND_ERROR);
    const QString sendTime = r.m_fsendtime.isValid()
        ? vl::strings::FillTimeFormat(LoadString(IDS_PROGRAM_DATE_FORMAT), r.m_fsendtime) + QLatin1Char(' ') + vl::strings::FillTimeFormat(LoadString(IDS_PROGRAM_TIME_FORMAT), r.m_fsendtime)
        : QString();
    const QString texts[kColumnCount] = {QStringLiteral(" "), r.m_fto, r.m_ftitle, sendTime, state,
                                         QString::number(r.m_ID), r.m_fattatchfile, QString::number(r.m_fsendkind),
                                         QString::number(r.m_fCompressed), r.m_fmailcc, r.m_ftext};
    return search::ListRow::Make(texts, kColumnCount, image);
}

void CStampMailView::DeleteSelected()
{
    if (!TestSelection(search_ids::kDeleteCaption))
        return;
    m_nSelMark = GetSelectionMark();
    if (!ConfirmDelete(ItemText(m_nSelMark, kTo), IDS_ASK_DELETE_ITEM))
        return;
    DeleteSelectedRows([this](int row) {
        const QString id = ItemText(row, kId), file = ItemText(row, kFile);
        if (ItemText(row, kSendKind) == QLatin1String("1")) {
            // Telephone messages can share one recording: it goes with the last of them.
            CStampMailSet users;
            users.m_strFilter = QStringLiteral("fattatchfile = ?");
            users.m_params = {file};
            if (!users.Open()) {
                ShowMessageBox(QStringLiteral("Database open error!!"));
                return RowDeleted::No;
            }
            const long count = users.GetRecordCount();
            users.Close();
            if (count == 0)
                return RowDeleted::StopWalk;
            if (count == 1)
                QFile::remove(file);
        } else {
            QFile::remove(file);
        }
        CStampMailSet& set = *m_pStampMailSet;
        set.Close();
        set.m_strFilter = QStringLiteral("ID = ?");
        set.m_params = {id.toLongLong()};
        if (!set.Open() || set.GetRecordCount() == 0)
            return RowDeleted::No;
        if (!set.Delete()) {
            ShowMessageBox(QStringLiteral("delete error"));
            return RowDeleted::No;
        }
        return RowDeleted::Yes;
    });
    m_pStampMailSet->Close();
    setFocus();
}

void CStampMailView::ShowDetails()
{
    if (!HasSelection()) {
        ShowMessageById(IDS_NO_ITEM_SELECTED, MB_OK);
        return;
    }
    m_nSelMark = GetSelectionMark();
    const int openMode = ItemText(m_nSelMark, kSendKind).toInt() + 1;
    const QString id = ItemText(m_nSelMark, kId);
    if (rowActions().details) {
        if (rowActions().details(*this, id, openMode))
            Search();
        return;
    }
    CVoiceMessageDlg dlg;
    dlg.m_strRowId = id;
    dlg.m_nOpenMode = openMode;
    if (RunModal(dlg, [&] { return dlg.DoModal(); }) != IDCANCEL)
        Search();
}

void CStampMailView::PlaySelected()
{
    if (!TestSelection(search_ids::kPlayCaption))
        return;
    m_nSelMark = GetSelectionMark();
    // The file column can hold several names separated by semicolons; only the first is played, so
    // "a.wav;b.wav" gives "a.wav". The text is cut to 199 characters before it is split.
    theApp.m_strPlayFile = ItemText(m_nSelMark, kFile, 199).section(QLatin1Char(';'), 0, 0);
    PlayWithTelephoneLetters();
}

void CStampMailView::MailSelected()
{
    if (!TestMailSelection())
        return;
    m_nSelMark = GetSelectionMark();
    if (rowActions().mail) {
        rowActions().mail(*this);
        return;
    }
    const int row = m_nSelMark;
    CSendMailDlg dlg;
    dlg.m_strBody = ItemText(row, kMemo);
    dlg.m_strSubject = ItemText(row, kTitle);
    dlg.m_strTo = ItemText(row, kSendKind) == QLatin1String("0") ? ItemText(row, kTo) : QString();
    dlg.m_strCc = ItemText(row, kMailCc);
    dlg.m_strAttachments = ItemText(row, kFile);
    dlg.m_nCompressed = ItemText(row, kCompressed).toInt();
    RunModal(dlg, [&] { return dlg.DoModal(); });
}

void CStampMailView::DialSelected()
{
    // The current item can outlive the selection, so the mark is set to -1 explicitly. The dial
    // action still runs then and must accept -1.
    m_nSelMark = HasSelection() ? GetSelectionMark() : -1;
    if (rowActions().dial)
        rowActions().dial(*this);
}
