/*
 * Completes the main window with the parts that need other modules: settings, voice messages,
 * search, address book and dialling. The constructor hangs row actions and links to this window on
 * static hooks of the view and dialog classes, and the destructor takes them off again.
 * InstallProgramLinks does the same for the whole program with factories and handlers, so the
 * messaging and address book code reach each other through interfaces. Settings flow one way, from
 * the accepted sheet into theApp and g_env, then to storage, and last to the windows that depend
 * on them.
 */
#include "app/ProgramMainWnd.h"

#include "addrbook/RecipientsDlg.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/ThreadMessages.h"
#include "core/VelmoraApp.h"
#include "core/StringIds.h"
#include "mainwnd/CallInfoPage.h"
#include "mainwnd/PurgeProgressDlg.h"
#include "messaging/ComposeSupport.h"
#include "messaging/VoiceMessageDlg.h"
#include "search/MainFrame.h"
#include "search/StampMailView.h"
#include "search/VoiceMailView.h"
#include "settings/PasswordDlg.h"
#include "settings/SettingsSheet.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <limits>

CProgramMainWnd::CProgramMainWnd(QWidget* parent) : CBackMainWnd(parent)
{
    // Of the messages other programs post, only the agent's notice is taken: the window's own
    // messages are not for outside senders.
    m_endpoint.onMessage = [this](UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_UPDATER_NOTIFY)
            PostWindowMessage(message, wParam, lParam);
    };
    // A failure is logged and the window goes on without messages from other programs.
    QString error;
    if (!m_endpoint.open(&error))
        WriteLog(theApp.m_strAppPath, QStringLiteral("main window endpoint: %1").arg(error));
    // These hooks are static and point into this window, so the destructor has to clear them.
    CCustomerInfoDlg::SetLink(&m_popupLink);

    // The information search's lists dial in this window's dial window.
    m_recordActions.SetDialWindow(&m_dialWnd);
    CVelmoraView::SetActions(&m_recordActions);
    CStampMailView::SetRowActions({}, {}, [this](CStampMailView& view) {
        // A telephone message's recipient is a number; an e-mail message leaves the box empty.
        const int row = view.m_nSelMark;
        // No row opens the window and leaves its number box alone, while an empty text clears the
        // box; OpenDialWindow tells the two apart by the optional.
        if (row < 0)
            OpenDialWindow(std::nullopt);
        else
            OpenDialWindow(view.ItemText(row, CStampMailView::kSendKind) == QLatin1String("1")
                               ? view.ItemText(row, CStampMailView::kTo)
                               : QString());
    });
    CVoiceMailView::SetRowActions({}, {}, [this](CVoiceMailView& view) {
        if (!view.HasSelection()) {
            OpenDialWindow(std::nullopt);
            return;
        }
        // The marked row has precedence; without one the list's selection mark is used.
        const int row = view.m_nSelMark >= 0 ? view.m_nSelMark : view.GetSelectionMark();
        OpenDialWindow(view.ItemText(row, CVoiceMailView::kNumber));
    });
}

// The row actions capture this and the two links point to members, so they are cleared while the
// members still exist.
CProgramMainWnd::~CProgramMainWnd()
{
    CStampMailView::SetRowActions({}, {}, {});
    CVoiceMailView::SetRowActions({}, {}, {});
    CVelmoraView::SetActions(nullptr);
    CCustomerInfoDlg::SetLink(nullptr);
    // The search window goes with the main window.
    delete theApp.m_pSearchFrame.load();
    // The pointer is shared through theApp, so it must not keep the address of the deleted window.
    theApp.m_pSearchFrame = nullptr;
}

// Opens the voice message dialog, or brings the open one to the front. Refused while a recording
// or playback runs.
void CProgramMainWnd::OnVoiceMessages()
{
    if (m_nRecordState == kRecording || m_bPlaying) {
        ShowNotice(IDS_VOICE_MAIL_WHILE_RECORDING);
        return;
    }
    // The dialog runs inside this method, so a second call can arrive before the first returns; it
    // must not open a second dialog.
    if (m_pVoiceMessageDlg) {
        m_pVoiceMessageDlg->showNormal();
        m_pVoiceMessageDlg->raise();
        m_pVoiceMessageDlg->activateWindow();
        return;
    }
    CVoiceMessageDlg dlg;
    // Points to a local object, so it is valid just while the dialog runs and is reset right
    // after.
    m_pVoiceMessageDlg = &dlg;
    RunVoiceMessageDialog(dlg);
    m_pVoiceMessageDlg = nullptr;
}

int CProgramMainWnd::RunVoiceMessageDialog(CVoiceMessageDlg& dlg) { return dlg.DoModal(); }

bool CProgramMainWnd::MayOpenSettings() { return CPasswordDlg::MayOpenSettings(theApp.m_nLanguage, this); }

int CProgramMainWnd::RunSettingsSheet(CSettingsSheet& sheet) { return sheet.DoModal(); }

// Refuses during recording or playback, then asks for permission, and changes nothing unless the
// sheet ends with OK.
void CProgramMainWnd::OnSettings()
{
    if (m_nRecordState == kRecording || m_bPlaying) {
        ShowNotice(IDS_FINISH_RECORDING_FIRST);
        return;
    }
    if (!MayOpenSettings())
        return;
    {
        CSettingsSheet sheet(IDS_SETTINGS_CAPTION, this, 0);
        if (RunSettingsSheet(sheet) == IDOK) {
            ApplySettings(sheet);
            // ApplySettings has just put the new password into g_env, so saving has to follow it.
            g_env.SaveAdminPassword();
        }
    }
    ShowButton(QStringLiteral("BTN_UPDATE"), SW_HIDE);
    // m_nModel serves as the show command; 0 equals SW_HIDE and leaves the button hidden.
    ShowButton(QStringLiteral("BTN_UPDATE"), theApp.m_nModel);
    setEnabled(true);
}

// Copies the two pages into the program's state first, since the calls further down (SetAutoRun,
// SetFormat, SaveSettings) take their values from there and not from the sheet.
void CProgramMainWnd::ApplySettings(CSettingsSheet& sheet)
{
    const CSettings1& general = sheet.m_page1;
    theApp.m_fAutomatic = general.m_fAutomatic;
    theApp.m_fRecWindow = general.m_fRecWindow;
    theApp.m_fAutomaticRun = general.m_fAutomaticRun;
    theApp.m_fStatusWindow = general.m_fStatusWindow;
    theApp.m_fIButton = general.m_fIButton;
    theApp.m_nPartialRec = general.m_nPartialRec;
    // A partial recording is chosen in the call-recording window.
    if (general.m_nPartialRec != 0)
        theApp.m_fRecWindow = 1;
    theApp.m_nAutoUpdate = general.m_nAutoUpdate;
    // The browser and the site are taken over for languages 9 and 22 only; otherwise the old
    // values stay.
    if (theApp.m_nLanguage == 9 || theApp.m_nLanguage == 22) {
        theApp.m_strBrowser = general.m_strBrowser;
        QString site = general.m_strSite;
        // Blanks inside the address go too, not just those at its ends.
        site.remove(u' ');
        theApp.m_strSite = site;
    }
    theApp.m_fCustomerWindow = general.m_fCustomerWindow;
    g_env.m_strAdminPassword = general.m_strAdminPassword;
    theApp.SetAutoRun();

    const CSettings2& recording = sheet.m_page2;
    theApp.m_nCodec = recording.m_nCodec;
    theApp.m_fUseBkCompression = recording.m_fUseBkCompression;
    theApp.m_strWavePath = recording.m_strWavePath;
    // Recordings of a day lie in a folder named by m_strToday below the wave path, so a new path
    // needs today's folder at once. mkdir makes this last level only and leaves an existing folder
    // as it is.
    const QString today = recording.m_strWavePath + u'/' + theApp.m_strToday.get();
    theApp.m_strTodayWavePath = today;
    QDir().mkdir(today);
    theApp.m_strVoiceMailPath = recording.m_strVoiceMailPath;
    theApp.m_fRemoveWave = recording.m_fRemoveWave;
    theApp.m_fUseRecorder = recording.m_fUseRecorder;
    theApp.m_strPlayerPath = recording.m_strPlayerPath;
    theApp.m_nAutoDeleteMonth = recording.m_nAutoDeleteMonth;
    theApp.m_nRecSec = recording.m_nRecSec;
    theApp.m_fAutoRemove = recording.m_fAutoRemove;

    // A format that is refused brings a message, but the settings are saved all the same.
    if (!m_wavePlay.SetFormat(theApp.m_nCodec, 1500))
        ShowMessageById(IDS_NO_DRIVER_SELECTED, MB_OK);
    theApp.SaveSettings();

    // Brings the status window in line with the setting: closed when switched off, made when
    // switched on and not there yet. Each step is skipped if the window is already in that state.
    if (!theApp.m_fStatusWindow) {
        if (m_statusDlg.IsWindow())
            m_statusDlg.DestroyWindow();
    } else if (!m_statusDlg.IsWindow() && !m_statusDlg.Create(this)) {
        return;
    }
    if (!m_bHookOff)
        SetRecordControls(18);
    // Loaded again so that the prefix box is filled anew after a settings change.
    m_prefixCombo.LoadList();
}

void CProgramMainWnd::OnAddressBook() { m_addressBook.Open(); }

// Makes the dial window on first use and brings it to the front. Without a number the text in its
// box stays; a given one, even empty, replaces it.
void CProgramMainWnd::OpenDialWindow(const std::optional<QString>& number)
{
    if (!m_dialWnd.IsWindow())
        m_dialWnd.Create();
    // Tested again because Create may have failed; then nothing is shown.
    if (!m_dialWnd.IsWindow())
        return;
    m_dialWnd.showNormal();
    m_dialWnd.raise();
    m_dialWnd.activateWindow();
    if (number)
        m_dialWnd.m_dlg.NumberCombo()->setEditText(*number);
}

void CProgramMainWnd::OnSearch() { search::OpenSearchFrame(); }

// ---- the links

namespace {

// The address book's recipient box behind the message dialogs' box interface.
class AddressComboBox : public IRecipientBox {
public:
    // The parent widget owns the combo box, so destroying this wrapper leaves the box in place.
    // The wrapper in turn must not be used after the parent is gone.
    AddressComboBox(QWidget* parent, int mode) : m_box(new CAddressCombo(parent)) { m_box->m_nMode = mode; }
    QWidget* Widget() override { return m_box; }
    int AddEntry(const QString& text, const QString& value, char kind) override
    {
        return m_box->AddEntry(text, value, BYTE(kind));
    }
    void CommitTypedText() override { m_box->CommitTypedText(); }
    void RemoveAll() override { m_box->RemoveAllEntries(); }
    QList<RecipientEntry> Entries() const override { return EntriesOf(m_box); }
    QString EditText() const override { return m_box->currentText(); }
    void SetEditText(const QString& text) override { m_box->setEditText(text); }

    // The box keeps texts, values and kinds in separate lists by index. An entry without a value
    // uses its text as the value, and one without a kind gets '?'.
    static QList<RecipientEntry> EntriesOf(const CAddressCombo* box)
    {
        QList<RecipientEntry> out;
        for (int i = 0; i < box->count(); ++i) {
            RecipientEntry e;
            e.text = box->itemText(i);
            e.value = box->m_arrValues.value(i, e.text);
            e.kind = i < box->m_arrKinds.size() ? box->m_arrKinds.at(i) : '?';
            out << e;
        }
        return out;
    }
    static void Fill(CAddressCombo* box, const QList<RecipientEntry>& entries)
    {
        for (const RecipientEntry& e : entries)
            box->AddEntry(e.text, e.value, BYTE(e.kind));
    }

private:
    CAddressCombo* m_box;   // owned by its parent widget
};

// Runs the recipient dialog on copies of the caller's lists. They are written back only after OK,
// so Cancel leaves them unchanged. Either list may be null; a null cc also gives the dialog no cc
// box.
bool RunAddressBookPicker(QWidget* caller, int mode, QList<RecipientEntry>* to, QList<RecipientEntry>* cc)
{
    // The picker reads and fills boxes of its caller: stand-ins carry the entries both ways.
    CAddressCombo toBox, ccBox;
    toBox.m_nMode = mode == CRecipientsDlg::kPhone ? CAddressCombo::kPhone : CAddressCombo::kMailTo;
    ccBox.m_nMode = CAddressCombo::kMailCc;
    if (to)
        AddressComboBox::Fill(&toBox, *to);
    if (cc)
        AddressComboBox::Fill(&ccBox, *cc);
    CRecipientsDlg dlg(caller);
    dlg.m_nMode = mode;
    dlg.SetCallerBoxes(&toBox, cc ? &ccBox : nullptr);
    if (dlg.DoModal() != IDOK)
        return false;
    dlg.ApplyTo(&toBox, cc ? &ccBox : nullptr);
    if (to)
        *to = AddressComboBox::EntriesOf(&toBox);
    if (cc)
        *cc = AddressComboBox::EntriesOf(&ccBox);
    return true;
}

}   // namespace

// Registers the functions through which separate modules reach each other. What depends on a
// window is looked up when a hook is called, not here.
void InstallProgramLinks()
{
    SetRecipientBoxFactory([](QWidget* parent, int mode) -> std::unique_ptr<IRecipientBox> {
        return std::make_unique<AddressComboBox>(parent, mode);
    });
    SetRecipientPickerHandler(&RunAddressBookPicker);
    SetOutsideLinePrefixSource([]() -> QStringList {
        // With no main window the cast gives null, and the answer is a single empty prefix, so the
        // caller's list has an entry.
        if (auto* wnd = dynamic_cast<CBackMainWnd*>(g_env.m_pBackMainWnd.load()))
            return wnd->m_arrPrefixes;
        return {QString()};
    });
    SetAddrBookChangedNotifier(&search::PostAddrBookChanged);
    SetAddrBookChangedHandler([](WPARAM wParam, LPARAM) { search::PostAddrBookChanged(wParam); });
    // Mode and recipient are set before the dialog runs, and it lives just for this call.
    CAddressBookDlg::SetMailSheetRunner([](const QString& kind, const QString& name, const QString& email) {
        CVoiceMessageDlg sheet;
        sheet.m_nMode = CVoiceMessageDlg::kFromAddressBook;
        sheet.m_addrSelection = {kind, name, email};
        sheet.DoModal();
    });
    // folder is the start folder going in and the choice coming out; Cancel gives an empty text
    // and the answer false.
    SetBrowseForFolderHandler([](const QString& title, QString* folder) {
        *folder = QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, *folder);
        return !folder->isEmpty();
    });
    SetPurgeProgressFactory([]() -> std::unique_ptr<IPurgeProgress> { return std::make_unique<CPurgeProgressDlg>(); });
}

LRESULT CProgramMainWnd::OnShowCallerPopup(LONG customerId)
{
    CCustomerInfoDlg::ShowCallerPopup(this, customerId);
    return 0;
}

bool CProgramMainWnd::IsCallerPopupShown(const QString& number) const
{
    return CCustomerInfoDlg::FindCallerPopup(number) != nullptr;
}

void CProgramMainWnd::PopupLink::PostAddrBookChanged(WPARAM wParam) { search::PostAddrBookChanged(wParam); }

void CProgramMainWnd::PopupLink::MarkCustomerChanged() { m_window.m_addressBook.m_bChanged = TRUE; }

// Adds a new customer to the open address book's list without reloading it. Nothing happens when
// the book is closed or there are no columns, which also keeps columns[0] valid.
void CProgramMainWnd::PopupLink::AppendCustomer(const QStringList& columns)
{
    CAddressBookDlg& book = m_window.m_addressBook;
    if (!book.IsWindowOpen() || columns.isEmpty())
        return;
    // The first column makes the row, asked for at the highest possible index; the row number that
    // comes back takes the other texts. With three columns, columns 1 and 2 follow in the loop.
    const int row = book.SetListItem(std::numeric_limits<int>::max(), 0, columns[0], FALSE, TRUE);
    for (int column = 1; column < columns.size(); ++column)
        book.SetListItem(row, column, columns[column], FALSE, FALSE);
}
