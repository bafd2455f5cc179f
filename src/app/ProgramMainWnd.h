#pragma once
// The program's main window: the commands that open the windows of the address book, the
// information search, the voice messages and the settings, which live above the main window.
#include "addrbook/AddrBookLink.h"
#include "addrbook/AddressBookDlg.h"
#include "mainwnd/BackMainWnd.h"
#include "mainwnd/CustomerInfoDlg.h"
#include "mainwnd/DialRequests.h"
#include "platform/ipc/Ipc.h"
#include "search/RecordActions.h"

#include <optional>

class CSettingsSheet;
class CVoiceMessageDlg;

class CProgramMainWnd : public CBackMainWnd {
    Q_OBJECT
public:
    explicit CProgramMainWnd(QWidget* parent = nullptr);
    ~CProgramMainWnd() override;

    // The settings of the sheet's general and recording pages into the program's holders,
    // saved, then the status window, the record buttons and the prefix list follow them.
    void ApplySettings(CSettingsSheet& sheet);

    CMainWndAddressBookHost m_addressBookHost{*this};
    CAddressBookDlg m_addressBook{&m_addressBookHost};
    CVoiceMessageDlg* m_pVoiceMessageDlg = nullptr;   // while command 322 runs it

    // The window other programs find by its title: the viewer's dial requests and the FTP agent's
    // notices arrive here.
    vl::ipc::IpcWindow m_endpoint{QStringLiteral("Velmora Desk.")};
    CDialBoxesTarget m_dialTarget{m_prefixCombo, m_dialCombo, *this};
    CDialRequestReceiver m_dialRequests{m_endpoint, m_dialTarget};

    // The call-recording list's row operations, dialling in this window's dial window.
    CRecordActions m_recordActions;

    // The dial window opened from a list of the information search: made when it has no window,
    // shown and brought forward; with a number, that number stands in its number box.
    void OpenDialWindow(const std::optional<QString>& number);

private:
    // What a customer pop-up tells the address book and the search window after a save.
    class PopupLink final : public ICallerPopupLink {
    public:
        explicit PopupLink(CProgramMainWnd& window) : m_window(window) {}
        void PostAddrBookChanged(WPARAM wParam) override;
        void MarkCustomerChanged() override;
        void AppendCustomer(const QStringList& columns) override;

    private:
        CProgramMainWnd& m_window;
    };
    PopupLink m_popupLink{*this};

protected:
    void OnVoiceMessages() override;   // 322
    void OnSettings() override;        // 323
    void OnAddressBook() override;     // 324
    void OnSearch() override;          // 326
    LRESULT OnShowCallerPopup(LONG customerId) override;
    bool IsCallerPopupShown(const QString& number) const override;

    // The modal steps of the commands (tests answer them without a modal loop).
    virtual bool MayOpenSettings();
    virtual int RunSettingsSheet(CSettingsSheet& sheet);
    virtual int RunVoiceMessageDialog(CVoiceMessageDlg& dlg);
};

// The links between the program's modules, made once at start-up before anything runs: the
// message dialogs' recipient boxes and picker from the address book, their outside-line prefixes
// from the main window, the address book's change notices to the open information-search window,
// the address book's message sheet, the folder picker of the settings pages and the clean-up's
// progress window. The main window links the search lists' dialling to its dial window itself.
void InstallProgramLinks();
