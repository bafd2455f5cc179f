/*
 * Lists the rows of VmsInfo that match the search bar's criteria and lets the user play, delete,
 * mail or dial them. BuildAndRun turns the criteria into a query, NewRow converts each record on
 * the search's reader, and FillEnded runs when the list is complete. The row actions take their
 * row from m_nSelMark and read its file name, ID and flags back from hidden list columns. They
 * share one record set, m_pVmsInfoSet, which is closed and given a new filter before each use.
 * Playing, deleting and the first load's marking refresh the main window's message count.
 */
#include "search/VoiceMailView.h"
#include "search/CondPanels.h"
#include "search/MainFrame.h"
#include "search/SearchCondBar.h"
#include "search/SearchIds.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/MainWindowLink.h"
#include "core/VelmoraApp.h"
#include "data/MessageSets.h"
#include "messaging/SendMailDlg.h"
#include "platform/strings/FormatFill.h"
#include "core/StringIds.h"
#include "platform/strings/StringTable.h"

#include <QComboBox>
#include <QFile>

namespace {
using vl::strings::LoadString;

RowHooks<CVoiceMailView>& rowActions() { return RowHooks<CVoiceMailView>::installed(); }
}   // namespace

void CVoiceMailView::SetRowActions(RowAction mail, RowAction mailClient, RowAction dial)
{
    // The empty first slot keeps the three actions in line with the fields of RowHooks; this list
    // installs nothing there.
    rowActions() = {{}, std::move(mail), std::move(mailClient), std::move(dial)};
}

CVoiceMailView::CVoiceMailView(QWidget* parent) : CSearchView(parent)
{
    SetRowChosenMessage(0, 2);
    // Only a voice row plays on a double click. The flag comes from OnRowChosen, so it describes
    // the row chosen last.
    connect(this, &QAbstractItemView::doubleClicked, this, [this] {
        if (m_bSelectedIsVoice)
            PlaySelected();
    });
}

// The fill must stop here, while this class's members still exist: its finished step calls
// FillEnded on this object.
CVoiceMailView::~CVoiceMailView() { StopFill(); }

void CVoiceMailView::OnInitialUpdate()
{
    CSearchView::OnInitialUpdate();
    const Qt::Alignment c = Qt::AlignCenter, l = Qt::AlignLeft | Qt::AlignVCenter;
    // The order must match enum Column, because ItemText is called with those values. The columns
    // of width 0 are not for the user: they carry the file name, ID, voice flag and compression
    // value that the row actions read back.
    AddColumns({{LoadString(IDS_VOICE_COL_COMPRESSED), 50, c}, {LoadString(IDS_VOICE_COL_VOICE), 50, c}, {LoadString(IDS_VOICE_COL_RECEIVED), 200, c}, {LoadString(IDS_VOICE_COL_LENGTH), 100, c}, {LoadString(IDS_VOICE_COL_CONTACT), 200, l}, {QStringLiteral("filename"), 0, l}, {QStringLiteral("ID"), 0, l}, {LoadString(IDS_VOICE_COL_STATE), 100, c}, {QStringLiteral("IsVoice"), 0, c}, {QStringLiteral("fCompressed"), 0, c}});
    if (m_pSearchBar) {
        m_pDatePanel = m_pSearchBar->m_pDatePanel;
        m_pMsgKindPanel = m_pSearchBar->m_pMsgKindPanel;
    }
    m_pVmsInfoSet = std::make_unique<CVMSInfoSet>();
    // The first search is posted rather than run here, so it starts from OnViewMessage after the
    // initial update has returned.
    PostMessage(0, 1);
}

QComboBox* CVoiceMailView::CriterionCombo() const { return m_pSearchBar->m_cbVoice; }

void CVoiceMailView::OnRowChosen()
{
    m_nSelMark = GetSelectionMark();
    // NewRow writes this column as "1" or "0". The flag must be set before UpdateCommandUI, which
    // may ask SelectedIsVoice.
    m_bSelectedIsVoice = ItemText(m_nSelMark, kIsVoice).startsWith(QLatin1Char('1'));
    if (search::CMainFrame* frame = theApp.m_pSearchFrame.load())
        frame->UpdateCommandUI();
}

void CVoiceMailView::OnViewMessage(UINT message, WPARAM)
{
    if (message != 0)
        return;
    // The first load lists the rows as they were and marks the contact numbers read once they
    // are all listed.
    m_bMarkAfterFill = TRUE;
    Search();
    // When the search did not start, its finished step never runs, so the marking is done from
    // here. If the fill has already ended, FillEnded has cleared the flag and this call does
    // nothing.
    if (!IsFilling())
        FillEnded();
}

void CVoiceMailView::ClearResults()
{
    // With the flag set but no fill running there is nothing to cut short, and the marking is left
    // to FillEnded.
    if (m_bMarkAfterFill && IsFilling()) {
        StopFill();   // the first load's marking is not left out by a search that replaces it
        MarkContactNumbersRead();
    }
    CSearchView::ClearResults();
}

// The columns the list reads, in the order NewRow takes them.
static const char* const kListColumns =
    "CallInfoID, fVoice, StartDate, StartTime, Duration, WaveFile, fCompressed, NotifiedTel, NotifiedEmail, DialNumber";
// Must equal the number of names in kListColumns; NewRow reads them by index 0 to 9.
static constexpr int kListColumnCount = 10;

BOOL CVoiceMailView::BuildAndRun(int criterion)
{
    if (!m_pSearchBar || !m_pVmsInfoSet)
        return FALSE;
    const search::SearchCondition c = search::VoiceMailCondition(search::ReadVoiceMailCriteria(*m_pSearchBar, criterion));
    if (!c.valid)
        return FALSE;
    m_strSql = c.text;
    FillSteps steps;
    steps.what = QStringLiteral("voice-mail search");
    // Both texts go into one arg call, so a percent sign inside the condition is not taken for a
    // place marker. The values themselves are bound through steps.params. The highest CallInfoID
    // is listed first.
    steps.sql = QStringLiteral("SELECT %1 FROM VmsInfo WHERE %2 ORDER BY CallInfoID DESC").arg(QLatin1String(kListColumns), c.text);
    steps.params = c.params;
    steps.columns = kListColumnCount;
    // Captures nothing and calls a static method, because it runs on the search's reader and must
    // not touch the view.
    steps.row = [](const ReadRow& q, search::ListRow& row, BlockTotals&) {
        row = NewRow(q);
        return true;
    };
    steps.finished = [this] { FillEnded(); };
    return ListRows(std::move(steps));
}

void CVoiceMailView::FillEnded()
{
    if (!m_bMarkAfterFill)
        return;
    // Cleared before marking, so that later searches only list rows and do not mark them.
    m_bMarkAfterFill = FALSE;
    MarkContactNumbersRead();
}

QString CVoiceMailView::ReceivedText(const QString& d, const QString& t)
{
    // Takes the date as yyyymmdd and the time as hhmmss and passes month, day, year, hour, minute,
    // second. "20240315" and "143005" give 03, 15, 2024, 14, 30, 05; the string table's format
    // decides how they are laid out.
    return vl::strings::FormatString(IDS_STORED_TIME_FORMAT, {d.mid(4, 2), d.right(2), d.left(4), t.left(2), t.mid(2, 2), t.right(2)});
}

search::ListRow CVoiceMailView::NewRow(const ReadRow& r)
{
    // The values as the message set holds them: texts of at most 255 characters, yes/no as a
    // number or a word.
    auto text = [&r](int column) { return r.Text(column).left(255); };
    const QString voiceText = r.Text(1).trimmed();
    // The flag may arrive as a word or a number: "True", 1 and -1 all count as voice.
    const int voice = voiceText.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || r.Number(1) != 0 ? 1 : 0;
    const qint64 compressed = r.Number(6), tel = r.Number(7), email = r.Number(8);
    const int image = compressed == 0 ? 0 : compressed == 99 ? 4
                                                             : 1;
    QString state;
    // Heard is tested before error, so a row with tel 3 and email 101 shows as heard. An email
    // value of 3 counts for voice rows only: a contact number with email 3 and tel 0 still shows
    // as not heard.
    if ((voice && email == 3) || tel == 3)
        state = LoadString(IDS_VOICE_HEARD);
    else if (email == 101 || tel == 101)
        state = LoadString(IDS_VOICE_ERROR);
    else
        state = LoadString(IDS_VOICE_NOT_HEARD);
    // Same order as enum Column. The last two texts are raw values for OnRowChosen and
    // MailSelected.
    const QString texts[kColumnCount] = {
        QStringLiteral(" "), LoadString(voice ? IDS_VOICE_YES : IDS_VOICE_NO),
        ReceivedText(text(2), text(3)),
        LengthText(LONG(r.Number(4))),
        text(9), text(5), QString::number(LONG(r.Number(0))), state, QString::number(voice),
        QString::number(LONG(compressed))};
    return search::ListRow::Make(texts, kColumnCount, image);
}

void CVoiceMailView::UpdateMessageCount()
{
    if (IMainWindow* main = g_env.m_pBackMainWnd.load()) {
        // A set of its own, so counting does not disturb the filter or position of m_pVmsInfoSet.
        CVMSInfoSet pending;
        main->SetMessageCount(pending.CountPending());
    }
}

void CVoiceMailView::MarkContactNumbersRead()
{
    CVMSInfoSet& set = *m_pVmsInfoSet;
    set.Close();
    set.m_strFilter = QStringLiteral("fVoice = 0");
    // OpenById leaves a parameter behind; this filter has no place for one, so it must be cleared.
    set.m_params.clear();
    set.m_strSort.clear();
    if (!set.Open(vl::db::OpenType::Dynaset) || set.GetRecordCount() == 0) {
        set.Close();
        return;
    }
    for (set.MoveFirst(); !set.IsEOF(); set.MoveNext())
        MarkHeard();
    set.Close();
    UpdateMessageCount();
}

QString CVoiceMailView::MessageFile(int row) const
{
    return theApp.GetVoiceMailPath() + QLatin1Char('/') + ItemText(row, kFile, 199);
}

// Needs the set open on the row to change. The value 3 in both fields makes NewRow show voice rows
// and contact numbers alike as heard. A failed update is cancelled so that the set does not stay
// in edit mode.
void CVoiceMailView::MarkHeard()
{
    CVMSInfoSet& set = *m_pVmsInfoSet;
    set.Edit();
    set.m_NotifiedTel = 3;
    set.m_NotifiedEmail = 3;
    if (!set.Update()) {
        set.CancelUpdate();
        ShowMessageBox(QStringLiteral("edit error"));
    }
}

// On success the set stays open on the found row for MarkHeard or Delete, and the caller closes
// it.
bool CVoiceMailView::OpenById(const QString& id)
{
    CVMSInfoSet& set = *m_pVmsInfoSet;
    set.Close();
    set.m_strFilter = QStringLiteral("CallInfoID = ?");
    set.m_params = {id.toLongLong()};
    set.m_strSort.clear();
    return set.Open() && set.GetRecordCount() > 0;
}

void CVoiceMailView::DeleteSelected()
{
    if (!TestSelection(search_ids::kDeleteCaption))
        return;
    m_nSelMark = GetSelectionMark();
    if (!ConfirmDelete(ItemText(m_nSelMark, kReceived), IDS_ASK_DELETE_ITEM))
        return;
    DeleteSelectedRows([this](int row) {
        // The result is not checked, so a recording that no longer exists does not keep its record
        // from being deleted.
        QFile::remove(MessageFile(row));
        if (!OpenById(ItemText(row, kId)))
            return RowDeleted::No;   // the row is gone already: the list row stays
        if (!m_pVmsInfoSet->Delete()) {
            ShowMessageBox(QStringLiteral("delete error"));
            return RowDeleted::No;
        }
        return RowDeleted::Yes;
    });
    m_pVmsInfoSet->Close();
    setFocus();
    UpdateMessageCount();
}

void CVoiceMailView::PlaySelected()
{
    if (!TestSelection(search_ids::kPlayCaption))
        return;
    m_nSelMark = GetSelectionMark();
    if (m_nSelMark < 0)
        return;
    // The player takes its file from this application-wide field, so it must be set before the
    // call below.
    theApp.m_strPlayFile = MessageFile(m_nSelMark);
    PlayWithTelephoneLetters();

    if (OpenById(ItemText(m_nSelMark, kId)))
        MarkHeard();
    m_pVmsInfoSet->Close();
    setFocus();
    UpdateMessageCount();
}

void CVoiceMailView::MailSelected()
{
    if (!TestMailSelection())
        return;
    m_nSelMark = GetSelectionMark();
    // An installed hook replaces the dialog. It receives only the view, so m_nSelMark must be
    // current before it is called.
    if (rowActions().mail) {
        rowActions().mail(*this);
        return;
    }
    CSendMailDlg dlg;
    dlg.m_strAttachments = MessageFile(m_nSelMark);
    dlg.m_nCompressed = ItemText(m_nSelMark, kCompressedValue).toInt();
    RunModal(dlg, [&] { return dlg.DoModal(); });
}

void CVoiceMailView::MailClientSelected()
{
    if (!TestSelection(search_ids::kMailCaption))
        return;
    m_nSelMark = GetSelectionMark();
    if (rowActions().mailClient) {
        rowActions().mailClient(*this);
        return;
    }
    SendViaMailClient(this, MessageFile(m_nSelMark), QString(),
                      ItemText(m_nSelMark, kReceived) + QStringLiteral("\r\n") + ItemText(m_nSelMark, kNumber));
}

void CVoiceMailView::DialSelected()
{
    // There is no built-in fallback as there is for mail: without a hook nothing happens. The row
    // is whatever m_nSelMark holds from the last choice or action.
    if (rowActions().dial)
        rowActions().dial(*this);
}
