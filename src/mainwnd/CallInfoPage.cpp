#include "mainwnd/CallInfoPage.h"

#include "core/CallSteps.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/VelmoraApp.h"
#include "data/RecordingNames.h"
#include "mainwnd/BackMainWnd.h"
#include "platform/msg/Clock.h"
#include "platform/profile/Profile.h"
#include "platform/strings/FormatFill.h"
#include "core/StringIds.h"
#include "platform/strings/StringTable.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

using vl::strings::DialogText;
using vl::strings::ItemId;
using vl::strings::LabelId;

namespace {

// Texts of dialog 130 beside their boxes.
constexpr unsigned kNoHyphens = 2001, kBytes = 2002;

const QString kNoname = QStringLiteral("[Noname]");
const QString kSection = QStringLiteral("UI");

// Ignores case and outer spaces, so " [NONAME] " matches too. An empty name does not match;
// SaveCustomer tests for that separately.
bool IsNoname(const QString& name) { return name.trimmed().compare(kNoname, Qt::CaseInsensitive) == 0; }

std::function<void(WPARAM)>& AddrBookNotifier()
{
    // A function-local static is built on first use, so a notifier can be set even during static
    // initialisation. It stays empty until then, which NotifySearchWindow checks before calling
    // it.
    static std::function<void(WPARAM)> notifier;
    return notifier;
}

// The customer of a number as the call thread finds a caller; it fills the dial name and
// resident number.
LONG LookupCallCustomer(const QString& number)
{
    CCustomerSet set;
    const LONG id = set.FindNamedCustomerOfDialNumber(number, QStringLiteral("CCallInfoPage::LookupCustomer"));
    // With no match the call state keeps its earlier name and resident number, and 0 goes back as
    // the customer id.
    if (id != 0) {
        g_env.m_line.strDialName = set.m_Name;
        g_env.m_line.strDialJuminID = set.m_JuminID;
    }
    return id;
}

}   // namespace

void SetAddrBookChangedNotifier(std::function<void(WPARAM)> notifier) { AddrBookNotifier() = std::move(notifier); }

// Keeps the closing separator so that a file name can be appended directly: "rec/2024\a.wav" gives
// "rec/2024\". A path without a separator gives an empty string.
QString GetFolderOfPath(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return cut < 0 ? QString() : path.left(cut + 1);
}

CCallInfoPage::CCallInfoPage()
{
    setObjectName(QStringLiteral("CallInfoPage"));
    setWindowTitle(DialogText(IDD, 0));
    setModal(false);
}

CCallInfoPage::~CCallInfoPage() { DestroyWindow(); }

BOOL CCallInfoPage::Create(CBackMainWnd* owner)
{
    if (m_owner)
        return TRUE;
    setParent(owner, Qt::Dialog);
    BuildControls();
    m_owner = owner;
    // Both sets are opened on the one row they are needed for when it is known; until then on
    // none, so a large table is never read while the user waits.
    if (!OpenCallInfoRow(kNoRow))
        m_rsCallInfo.LogError(QStringLiteral("CCallInfoPage::Create"));
    m_rsCustomer.FindById(0);   // a failure is logged by the set
    return OnInitDialog();
}

// Does its work once per Create: the cleared m_owner turns later calls, such as the destructor's,
// into no-ops. The position saved here is the one OnInitDialog restores.
void CCallInfoPage::DestroyWindow()
{
    if (!m_owner)
        return;
    m_rsCallInfo.Close();
    m_rsCustomer.Close();
    vl::Profile& profile = vl::Profile::user();
    profile.WriteProfileInt(kSection, QStringLiteral("nCallInfoXPos"), pos().x());
    profile.WriteProfileInt(kSection, QStringLiteral("nCallInfoYPos"), pos().y());
    m_owner = nullptr;
}

void CCallInfoPage::BuildControls()
{
    auto edit = [this](int id, bool readOnly, int limit = 0) {
        auto* e = new QLineEdit(this);
        e->setReadOnly(readOnly);
        if (limit > 0)
            e->setMaxLength(limit);
        e->setObjectName(QString::number(id));
        return e;
    };
    m_editStartTime = edit(IDC_START_TIME, true);
    m_editName = edit(IDC_NAME, false, kNameLimit);
    m_editPhone = edit(IDC_PHONE, true);
    m_editJumin = edit(IDC_JUMIN, false, kJuminLimit);
    m_editSeconds = edit(IDC_SECONDS, true);
    m_editFile = edit(IDC_FILE, true);
    m_editSize = edit(IDC_SIZE, true);
    m_comboImportance = new QComboBox(this);
    for (unsigned n = 0; n < 5; ++n)
        m_comboImportance->addItem(DialogText(IDD, ItemId(IDC_IMPORTANCE, n)));
    m_editContent = new QPlainTextEdit(this);
    connect(m_editContent, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_editContent->toPlainText();
        if (text.size() > kContentLimit) {
            m_editContent->setPlainText(text.left(kContentLimit));
            m_editContent->moveCursor(QTextCursor::End);
        }
    });
    m_btnPartial = new QPushButton(DialogText(IDD, IDC_PARTIAL), this);
    connect(m_btnPartial, &QPushButton::clicked, this, [this] { OnPartialRecord(); });
    m_btnOK = new QPushButton(DialogText(IDD, IDOK), this);
    m_btnOK->setDefault(true);
    connect(m_btnOK, &QPushButton::clicked, this, [this] { OnOK(); });
    m_btnCancel = new QPushButton(DialogText(IDD, IDCANCEL), this);
    m_btnCancel->hide();
    connect(m_btnCancel, &QPushButton::clicked, this, [this] { OnCancel(); });

    // The template's hidden controls.
    m_comboJuminPick = new QComboBox(this);
    m_comboJumin = new QComboBox(this);
    m_editSubCode = edit(IDC_SUBCODE, false, kSubCodeLimit);
    m_editPlayer = edit(IDC_PLAYER_EDIT, true);
    m_btnPlayerIcon = new QPushButton(this);
    m_btnPlay = new QPushButton(this);
    m_btnRewind = new QPushButton(this);
    m_btnForward = new QPushButton(this);
    m_btnPause = new QPushButton(this);
    m_btnStop = new QPushButton(this);
    for (QWidget* w : std::initializer_list<QWidget*>{m_comboJuminPick, m_comboJumin, m_editSubCode, m_editPlayer,
                                                      m_btnPlayerIcon, m_btnPlay, m_btnRewind, m_btnForward, m_btnPause,
                                                      m_btnStop})
        w->hide();
    connect(m_comboJuminPick, qOverload<int>(&QComboBox::activated), this, [this](int) {
        QMetaObject::invokeMethod(
            this, [this] { WindowProc(WM_SELECTION_APPLY, 0, 0); }, Qt::QueuedConnection);
    });

    auto* form = new QFormLayout;
    form->addRow(DialogText(IDD, LabelId(IDC_START_TIME)), m_editStartTime);
    form->addRow(DialogText(IDD, LabelId(IDC_NAME)), m_editName);
    form->addRow(DialogText(IDD, LabelId(IDC_PHONE)), m_editPhone);
    auto* jumin = new QHBoxLayout;
    jumin->addWidget(m_editJumin);
    jumin->addWidget(new QLabel(DialogText(IDD, kNoHyphens), this));
    form->addRow(DialogText(IDD, LabelId(IDC_JUMIN)), jumin);
    form->addRow(DialogText(IDD, LabelId(IDC_SECONDS)), m_editSeconds);
    form->addRow(DialogText(IDD, LabelId(IDC_FILE)), m_editFile);
    auto* size = new QHBoxLayout;
    size->addWidget(m_editSize);
    size->addWidget(new QLabel(DialogText(IDD, kBytes), this));
    form->addRow(DialogText(IDD, LabelId(IDC_SIZE)), size);
    form->addRow(DialogText(IDD, LabelId(IDC_IMPORTANCE)), m_comboImportance);
    form->addRow(DialogText(IDD, LabelId(IDC_CONTENT)), m_editContent);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_btnPartial);
    buttons->addStretch();
    buttons->addWidget(m_btnOK);
    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addLayout(buttons);
}

BOOL CCallInfoPage::OnInitDialog()
{
    setWindowIcon(m_owner->windowIcon());
    m_btnPlayerIcon->setEnabled(false);
    m_comboJuminPick->clear();
    m_comboJumin->clear();
    m_editJumin->clear();
    m_editName->setFocus();
    m_rsCustomer.FindById(0);
    const vl::Profile& profile = vl::Profile::user();
    move(profile.GetProfileInt(kSection, QStringLiteral("nCallInfoXPos"), 100),
         profile.GetProfileInt(kSection, QStringLiteral("nCallInfoYPos"), 100));
    m_owner->m_bCallInfoShown = TRUE;
    return TRUE;
}

void CCallInfoPage::showEvent(QShowEvent* event)
{
    m_bPartial = FALSE;
    if (theApp.m_nPartialRec) {
        m_btnPartial->setText(vl::strings::LoadString(IDS_START_PARTIAL_RECORDING));
        m_btnPartial->show();
    } else {
        m_btnPartial->hide();
    }
    QDialog::showEvent(event);
}

void CCallInfoPage::SetMode(int mode)
{
    if (QThread::currentThread() == thread())
        WindowProc(WM_SET_RECORD_MODE, WPARAM(mode), 0);
    else
        QMetaObject::invokeMethod(
            this, [this, mode] { WindowProc(WM_SET_RECORD_MODE, WPARAM(mode), 0); },
            Qt::BlockingQueuedConnection);
}

// Unknown messages and modes other than the two below are ignored; the result is 0 throughout.
LRESULT CCallInfoPage::WindowProc(UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_SET_RECORD_MODE:
        if (wParam == kModeRecording)
            OnRecordStarted();
        else if (wParam == kModeStopped)
            OnRecordStopped();
        return 0;
    case WM_RECORD_FILE_READY:
        UpdateData(FALSE);
        SetPlayerState(kPlayerReady);
        return 0;
    // The two combo boxes are parallel lists: entry i of the first belongs to entry i of the
    // second, so they must be filled in the same order.
    case WM_SELECTION_APPLY: {
        const int i = m_comboJuminPick->currentIndex();
        m_strJuminPick = m_comboJuminPick->itemText(i);
        m_comboJumin->setCurrentIndex(i);
        m_strJuminID = m_comboJumin->currentText();
        UpdateData(FALSE);
        return 0;
    }
    default: return 0;
    }
}

// TRUE copies the controls into the members, FALSE the members into the controls. A member changed
// without a following FALSE is overwritten by the next TRUE if it has a control read there.
void CCallInfoPage::UpdateData(BOOL save)
{
    if (save) {
        m_strStartTime = m_editStartTime->text();
        m_strName = m_editName->text();
        m_strPhone = m_editPhone->text();
        m_strJuminID = m_editJumin->text();
        m_nRecordSeconds = m_editSeconds->text().toInt();
        m_strFileName = m_editFile->text();
        m_nFileSize = m_editSize->text().toInt();
        // A combo box without a selection reports -1, which becomes 0 to keep the index usable.
        m_nImportance = std::max(m_comboImportance->currentIndex(), 0);
        m_strContent = m_editContent->toPlainText().left(kContentLimit);
        m_strJuminPick = m_comboJuminPick->currentText();
        // An empty combo box keeps the earlier value, so a number that SaveCustomer put there
        // survives the next read.
        m_strJuminCombo = m_comboJumin->currentText().isEmpty() ? m_strJuminCombo : m_comboJumin->currentText();
        m_strSubCode = m_editSubCode->text();
        return;
    }
    m_editStartTime->setText(m_strStartTime);
    m_editName->setText(m_strName.left(kNameLimit));
    m_editPhone->setText(m_strPhone);
    m_editJumin->setText(m_strJuminID.left(kJuminLimit));
    m_editSeconds->setText(QString::number(m_nRecordSeconds));
    m_editFile->setText(m_strFileName);
    m_editSize->setText(QString::number(m_nFileSize));
    m_comboImportance->setCurrentIndex(std::clamp(m_nImportance, 0, 4));
    // Setting the text resets the cursor and the undo history, so it is done only when the text
    // really differs.
    if (m_editContent->toPlainText() != m_strContent)
        m_editContent->setPlainText(m_strContent);
    m_editSubCode->setText(m_strSubCode);
}

QString CCallInfoPage::FormatStartTime(const QDateTime& t, int language)
{
    const QDate d = t.date();
    const QTime h = t.time();
    if (language == 9 || language == 22)
        return vl::strings::FormatString(IDS_CALL_START_FORMAT, {d.month(), d.day(), d.year(), h.hour(), h.minute(), h.second()},
                                         QStringLiteral("%02d/%02d/%4d %02d:%02d:%02d"));
    return vl::strings::FormatString(IDS_CALL_START_FORMAT, {d.year(), d.month(), d.day(), h.hour(), h.minute(), h.second()});
}

QString CCallInfoPage::FormatStoredTime(const QString& date, const QString& time, int language)
{
    const QString y = date.left(4), mo = date.mid(4, 2), d = date.mid(6, 2);
    const QString h = time.left(2), mi = time.mid(2, 2), s = time.mid(4, 2);
    if (language == 9 || language == 22)
        return vl::strings::FormatString(IDS_STORED_TIME_FORMAT, {mo, d, y, h, mi, s}, QStringLiteral("%2s/%2s/%4s  %2s:%2s:%2s"));
    return vl::strings::FormatString(IDS_STORED_TIME_FORMAT, {y, mo, d, h, mi, s});
}

// Strips the outside-line prefix. With a comma the first two characters go: "9,5550100" gives
// "5550100". Without one, the prefix is compared with its commas removed, so prefix "9," turns
// "95550100" into "5550100". A number that does not start with the prefix stays whole.
QString CCallInfoPage::CallNumber(const QString& dialled, const QString& prefix)
{
    if (dialled.contains(u','))
        return dialled.mid(2);
    QString bare = prefix;
    bare.remove(u',');
    if (!bare.isEmpty() && dialled.startsWith(bare))
        return dialled.mid(bare.size());
    return dialled;
}

void CCallInfoPage::OnRecordStarted()
{
    m_strName.clear();
    m_comboJuminPick->clear();
    m_comboJumin->clear();
    m_strJuminID.clear();
    m_strJuminCombo.clear();
    UpdateData(FALSE);

    CallRecord& call = g_env.m_call;
    call.bLogIncoming = 0;
    call.tmStart = vl::currentClock().localNow();
    m_bCancelled = FALSE;
    m_strStartTime = FormatStartTime(m_owner->m_dtRecordStart, theApp.m_nLanguage);
    m_strContent.clear();
    m_strFileName.clear();
    m_nFileSize = 0;
    m_nRecordSeconds = 0;
    m_nImportance = 2;

    LineState& line = g_env.m_line;
    const QString dialName = line.strDialName.get();
    if (!dialName.isEmpty() && dialName != u" ") {
        m_strName = dialName;
        m_strJuminID = line.strDialJuminID.get();
    } else {
        m_strName.clear();
        m_strJuminID.clear();
    }
    m_strSubCode.clear();
    m_strPhone = line.strDialNumber.get();
    line.nDigitMode = DIGIT_MODE_DIAL;
    if (m_strPhone.contains(u','))
        m_strPhone = m_strPhone.mid(2);
    if (theApp.m_nPartialRec) {
        m_btnPartial->setEnabled(true);
        m_btnPartial->setText(vl::strings::LoadString(IDS_START_PARTIAL_RECORDING));
    }
    UpdateData(FALSE);
    m_editName->selectAll();
    m_btnPlayerIcon->setEnabled(false);
    m_btnOK->setEnabled(false);
    m_btnCancel->setEnabled(false);
}

void CCallInfoPage::OnRecordStopped()
{
    UpdateData(TRUE);
    m_strStartTime = FormatStartTime(m_owner->m_dtRecordStart, theApp.m_nLanguage);
    const QString dialled = g_env.m_line.strDialNumber.get();
    if (!dialled.isEmpty())
        m_strPhone = CallNumber(dialled, g_env.m_tel.strPrfix.get());
    const qint64 ms = m_owner->m_dtRecordStart.msecsTo(m_owner->m_dtRecordEnd);
    m_nRecordSeconds = int((double(ms) / 1000.0) + 0.5);
    m_nFileSize = int(QFileInfo(m_owner->m_waveRecord.m_Writer.m_strFileName).size());
    m_btnOK->setEnabled(true);
    m_btnCancel->setEnabled(true);
    if (theApp.m_nPartialRec) {
        m_bPartial = FALSE;
        m_btnPartial->setEnabled(false);
    }
    UpdateData(FALSE);

    CallRecord& call = g_env.m_call;
    call.tmEnd = vl::currentClock().localNow();
    call.lCustomerID = LookupCallCustomer(dialled);
    m_owner->RecordCallHistory();
    SaveCustomer(TRUE);
    if (m_nRecordSeconds > theApp.m_nRecSec)
        StoreCallInfo(TRUE);
    m_editPlayer->setFocus();
    QMetaObject::invokeMethod(
        this, [this] { WindowProc(WM_RECORD_FILE_READY, 0, 0); }, Qt::QueuedConnection);
    ResetCallState();
    ResetCallRecord();
}

// Rewind and forward work both while playing and when ready; pause and stop only while playing. An
// unknown state changes neither the buttons nor m_nPlayerState.
void CCallInfoPage::SetPlayerState(int state)
{
    bool play, seek, pause;
    switch (state) {
    case kPlayerPlaying: play = false, seek = true, pause = true; break;
    case kPlayerBusy: play = false, seek = false, pause = false; break;
    case kPlayerReady: play = true, seek = true, pause = false; break;
    default: return;
    }
    m_nPlayerState = state;
    m_btnPlay->setEnabled(play);
    m_btnRewind->setEnabled(seek);
    m_btnForward->setEnabled(seek);
    m_btnPause->setEnabled(pause);
    m_btnStop->setEnabled(pause);
}

// Saves the user's edits: the customer first, because the row takes its id, then the row itself.
// The page is hidden, not destroyed, and serves the next recording.
void CCallInfoPage::OnOK()
{
    UpdateData(TRUE);
    SaveCustomer(FALSE);
    if (m_nRecordSeconds > theApp.m_nRecSec) {
        StoreCallInfo(FALSE);
    } else {
        // A recording too short to keep: its file goes, so that its number can be handed out again.
        const QString file = m_owner->m_waveRecord.m_Writer.m_strFileName;
        // The number is given back only when the file is already absent or its removal succeeds.
        // If removal fails the number stays in use, so a new recording cannot get the name of a
        // file still on disk.
        if (!file.isEmpty() && (!QFileInfo::exists(file) || QFile::remove(file)))
            GiveBackWaveFileName(theApp, file);
    }
    m_bPartial = FALSE;
    hide();
    setResult(QDialog::Accepted);
    ResetCallState();
    ResetCallRecord();
}

void CCallInfoPage::OnCancel()
{
    UpdateData(TRUE);
    SaveCustomer(TRUE);
    m_strSubCode = m_strSubCode.trimmed();
    // StoreCallInfo reads this flag and then leaves the row's m_fCompressed as it is. The next
    // OnRecordStarted clears it.
    m_bCancelled = TRUE;
    SaveCustomer(TRUE);
    if (m_nRecordSeconds > theApp.m_nRecSec)
        StoreCallInfo(FALSE);
    hide();
    setResult(QDialog::Rejected);
}

void CCallInfoPage::OnPartialRecord()
{
    UpdateData(TRUE);
    CWaveFileWriter& writer = m_owner->m_waveRecord.m_Writer;
    const bool writing = m_owner->m_waveRecord.m_bRecording;
    if (!m_bPartial) {
        m_bPartial = TRUE;
        if (writing)
            writer.MarkStart();
        m_btnPartial->setText(vl::strings::LoadString(IDS_END_PARTIAL_RECORDING));
    } else {
        m_bPartial = FALSE;
        if (writing)
            writer.MarkEnd();
        m_btnPartial->setEnabled(false);
    }
    UpdateData(FALSE);
}

// Needs both an open search window and a registered notifier; otherwise nothing is sent.
void CCallInfoPage::NotifySearchWindow()
{
    if (theApp.m_pSearchFrame.load() && AddrBookNotifier())
        AddrBookNotifier()(3);
}

BOOL CCallInfoPage::SaveCustomer(BOOL afterStop)
{
    UpdateData(TRUE);
    if (!m_strJuminID.isEmpty())
        m_strJuminCombo = m_strJuminID;
    m_strPhone = m_strPhone.left(30);
    const QString name = m_strName;
    const QString jumin = m_strJuminCombo;

    if (m_strPhone.isEmpty()) {
        // An empty name is no name: only a typed one (or a resident number) makes a customer.
        if (!afterStop && ((!name.trimmed().isEmpty() && !IsNoname(name)) || !jumin.isEmpty())) {
            m_lCustomerID = CCustomerSet().AddCustomer(name, jumin, QString());
            NotifySearchWindow();
        } else {
            m_lCustomerID = 1;
        }
        return TRUE;
    }

    // The caller's customer as the main window found it: by the number's digits in any of the
    // customer's numbers. A text without digits (a withheld number's reason) is matched as it is.
    CCustomerSet set;
    const QString digits = CCustomerSet::StripNonDigits(m_strPhone);
    set.m_strFilter = digits.isEmpty() ? QStringLiteral("Phone = ?") : CCustomerSet::NumberDigitsFilter();
    set.m_params = {digits.isEmpty() ? m_strPhone : digits};
    set.m_strSort = QStringLiteral("CustomerID");
    const bool read = set.Open();
    if (!read)
        set.LogError(QStringLiteral("CCallInfoPage::SaveCustomer"));
    if (!read || set.IsEOF() || set.m_CustomerID == 1) {
        set.Close();
        m_lCustomerID = CCustomerSet().AddCustomer(name, jumin, m_strPhone);
        NotifySearchWindow();
        return TRUE;
    }
    // The first customer with a real name, else the first one.
    long chosen = 0;
    for (long i = 0; !set.IsEOF(); set.MoveNext(), ++i) {
        const QString stored = set.m_Name.trimmed();
        if (!stored.isEmpty() && !IsNoname(stored)) {
            chosen = i;
            break;
        }
    }
    set.MoveFirst();
    for (long i = 0; i < chosen; ++i)
        set.MoveNext();
    m_lCustomerID = set.m_CustomerID;
    BOOL ok = TRUE;
    if (!IsNoname(name) || !jumin.isEmpty()) {
        if (set.Edit()) {
            // A stored number with these digits stays as the user wrote it.
            if (digits.isEmpty())
                set.m_Phone = m_strPhone;
            if (!name.isEmpty() && name != set.m_Name)
                set.m_Name = name;
            else if (name.isEmpty())
                m_strName = set.m_Name.isEmpty() ? kNoname : set.m_Name;
            if (!jumin.isEmpty())   // no number typed leaves the stored one
                set.m_JuminID = jumin;
            if (!set.Update()) {
                set.LogError(QStringLiteral("CCallInfoPage::SaveCustomer"));
                set.CancelUpdate();
                ok = FALSE;
            }
        } else {
            ok = FALSE;
        }
        UpdateData(FALSE);
    }
    set.Close();
    return ok;
}

// Works on the current row of m_rsCallInfo while it is being added or edited; the caller's Update
// saves the new name. m_lCustomerID must already be settled.
void CCallInfoPage::RenameToElementName()
{
    // The file is named after the call's own customer.
    m_rsCustomer.FindById(m_lCustomerID);
    const QString old = m_rsCallInfo.m_WaveFile;
    const QString renamed = GetFolderOfPath(old) + theApp.MakeRecordFileName(m_rsCallInfo, m_rsCustomer);
    if (renamed == old)
        return;
    if (QFileInfo::exists(old)) {
        // An existing file is not overwritten. If the target is taken or the rename fails, the row
        // and the file both keep the old name and still belong together.
        if (QFileInfo::exists(renamed) || !QFile::rename(old, renamed))
            return;   // the row keeps the numbered name
    }
    m_rsCallInfo.m_WaveFile = renamed;
}

bool CCallInfoPage::OpenCallInfoRow(const QString& filter)
{
    m_rsCallInfo.Close();
    m_rsCallInfo.m_strFilter = filter;
    m_rsCallInfo.m_params.clear();
    m_rsCallInfo.m_strSort.clear();
    return m_rsCallInfo.Open();
}

BOOL CCallInfoPage::StoreCallInfo(BOOL isNew)
{
    UpdateData(FALSE);
    // The last recording stored, by anyone: the one that background compression marks.
    if (!OpenCallInfoRow(kLastRow)) {
        m_rsCallInfo.LogError(QStringLiteral("CCallInfoPage::StoreCallInfo"));
        return TRUE;
    }
    const bool background = theApp.m_fUseBkCompression != 0;
    if (!m_rsCallInfo.IsEOF()) {
        m_rsCallInfo.MoveLast();
        if (background && m_rsCallInfo.m_fCompressed == 0 && m_rsCallInfo.Edit()) {
            m_rsCallInfo.m_fCompressed = 1;
            if (!m_rsCallInfo.Update()) {
                m_rsCallInfo.LogError(QStringLiteral("CCallInfoPage::StoreCallInfo"));
                m_rsCallInfo.CancelUpdate();
            }
        }
    }

    bool editing = false;
    if (isNew) {
        editing = m_rsCallInfo.AddNew();
        if (editing) {
            const QDateTime start = m_owner->m_dtRecordStart, end = m_owner->m_dtRecordEnd;
            m_rsCallInfo.m_WaveFile = theApp.m_strRecordFile.get();
            m_rsCallInfo.m_WaveFileSize = m_nFileSize;
            m_rsCallInfo.m_StartDate = start.toString(QStringLiteral("yyyyMMdd"));
            m_rsCallInfo.m_StartTime = start.toString(QStringLiteral("HHmmss"));
            m_rsCallInfo.m_EndDate = end.toString(QStringLiteral("yyyyMMdd"));
            m_rsCallInfo.m_EndTime = end.toString(QStringLiteral("HHmmss"));
            m_rsCallInfo.m_Duration = m_nRecordSeconds;
            m_rsCallInfo.m_fCompressed = (!isVisible() && background) ? 1 : 0;
            RenameToElementName();
            m_strFileName = m_rsCallInfo.m_WaveFile;
            theApp.m_strRecordFile = m_rsCallInfo.m_WaveFile;
        }
    } else if (MoveToStoredRow()) {
        m_nFileSize = int(QFileInfo(m_rsCallInfo.m_WaveFile).size());
        editing = m_rsCallInfo.Edit();
        if (editing) {
            if (background && !m_bCancelled)
                m_rsCallInfo.m_fCompressed = 1;
            RenameToElementName();
            m_strFileName = m_rsCallInfo.m_WaveFile;
        }
    }
    if (editing) {
        m_rsCallInfo.m_CustomerID = m_lCustomerID;
        m_rsCallInfo.m_Contents = m_strContent;
        m_rsCallInfo.m_Priority = m_nImportance + 1;
        m_rsCallInfo.m_SubCode = m_strSubCode;
        if (isNew)
            m_rsCallInfo.m_CallTypeName = g_env.m_call.bIncoming ? QStringLiteral("수신") : QStringLiteral("발신");
        if (!m_rsCallInfo.Update()) {
            m_rsCallInfo.LogError(QStringLiteral("CCallInfoPage::StoreCallInfo"));
            m_rsCallInfo.Close();
        }
    }
    // The set shows the row it added at its end; after a failure it is read again.
    if (!m_rsCallInfo.IsOpen() && !OpenCallInfoRow(isNew ? kLastRow : StoredRowFilter()))
        m_rsCallInfo.LogError(QStringLiteral("CCallInfoPage::StoreCallInfo"));
    if (m_rsCallInfo.IsOpen() && !m_rsCallInfo.IsEOF()) {
        if (isNew) {
            m_rsCallInfo.MoveLast();
            m_lCallInfoID = m_rsCallInfo.m_CallInfoID;
            RefreshFromRow();
        } else if (MoveToStoredRow()) {
            RefreshFromRow();
        }
    }
    return TRUE;
}

QString CCallInfoPage::StoredRowFilter() const { return QStringLiteral("CallInfoID = %1").arg(m_lCallInfoID); }

bool CCallInfoPage::MoveToStoredRow()
{
    // The row this window added, even when another recording was stored after it.
    if (m_lCallInfoID == 0)
        return false;
    if (m_rsCallInfo.IsOpen())
        for (m_rsCallInfo.MoveLast(); !m_rsCallInfo.IsBOF(); m_rsCallInfo.MovePrev())
            if (m_rsCallInfo.m_CallInfoID == m_lCallInfoID)
                return true;
    return OpenCallInfoRow(StoredRowFilter()) && !m_rsCallInfo.IsEOF();
}

void CCallInfoPage::RefreshFromRow()
{
    m_strContent = m_rsCallInfo.m_Contents;
    m_strFileName = m_rsCallInfo.m_WaveFile;
    // Out-of-range priorities are pulled to the nearest level: 0 becomes index 0 and 9 becomes
    // index 4.
    m_nImportance = std::clamp(int(m_rsCallInfo.m_Priority) - 1, 0, 4);
    m_nFileSize = int(m_rsCallInfo.m_WaveFileSize);
    m_nRecordSeconds = int(m_rsCallInfo.m_Duration);
    m_strStartTime = FormatStoredTime(m_rsCallInfo.m_StartDate, m_rsCallInfo.m_StartTime, theApp.m_nLanguage);
    UpdateData(FALSE);
}
