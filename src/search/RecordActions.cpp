/*
 * Carries out the commands on a chosen recording and keeps four places in step: the file on disk,
 * the call's database row, the cells of the list and the detail bar. The record sets are borrowed
 * from the view; an operation opens the call set on one CallInfoID, works on that row, and
 * afterwards leaves the set open on no rows. A save also leaves its code and row number in the
 * view and posts a copy message, so that the row can be read once more from the query when it is
 * next copied into the detail bar.
 */
#include "search/RecordActions.h"
#include "search/DetailBar.h"
#include "search/SearchIds.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/VelmoraApp.h"
#include "data/CallInfoSet.h"
#include "data/CustomerSet.h"
#include "data/RecordingNames.h"
#include "mainwnd/DialWnd.h"
#include "messaging/SendMailDlg.h"
#include "platform/msg/Sync.h"
#include "core/StringIds.h"
#include "platform/strings/StringTable.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {
using vl::strings::LoadString;

QString withoutBlanks(QString s) { return s.remove(QLatin1Char(' ')); }

// The folders whose files a recording row may have removed or renamed.
QStringList recordingFolders() { return {theApp.m_strWavePath.get(), theApp.m_strVoiceMailPath.get()}; }

// Opens the recording set on one CallInfoID (closed first); false when there is no such row.
bool openCallInfo(CCallInfoSet& set, const QString& code)
{
    set.Close();
    set.m_strFilter = QStringLiteral("CallInfoID = ?");
    // The code comes from a list cell as text; text that is not a number converts to 0, so an
    // empty code looks for CallInfoID 0.
    set.m_params = {code.toLongLong()};
    if (!set.Open()) {
        set.LogError(QStringLiteral("CVelmoraView: recording"));
        return false;
    }
    // On true the set stands on the recording's row, which is what the Delete or Edit that follows
    // acts on.
    return !set.IsEOF();
}

// The set opened again after a change, on no rows (the next operation opens it on its row).
void reopen(vl::db::RecordSet* set)
{
    // Callers pass m_pQryAllInfoSet without testing it, so null is accepted here.
    if (!set)
        return;
    set->Close();
    // The filter has no placeholder, so the parameter of the previous open must go as well.
    set->m_strFilter = QStringLiteral("1 = 0");
    set->m_params.clear();
    set->Open();
}
}   // namespace

CRecordActions::CRecordActions() = default;
CRecordActions::~CRecordActions()
{
    // The standard actions are a static object destroyed at program exit, when the application
    // object can already be gone. If the window was destroyed earlier, the QPointer is null and
    // the delete does nothing.
    if (QCoreApplication::instance())
        delete m_pOwnDialWnd.data();
}

int CRecordActions::ActionRow(const CVelmoraView& view)
{
    // The mark can be left over from a longer list: mark 7 in a list of 5 rows fails the range
    // test, and the list's own mark is used instead.
    if (view.m_nSelMark >= 0 && view.m_nSelMark < view.RowCount())
        return view.m_nSelMark;
    return view.GetSelectionMark();
}

void CRecordActions::DeleteSelected(CVelmoraView& view)
{
    if (!view.m_pCallInfoSet)
        return;
    if (!CSearchView::ConfirmDelete(view.ItemText(ActionRow(view), CVelmoraView::kName, 99), IDS_ASK_DELETE_RECORDING))
        return;
    const QStringList folders = recordingFolders();
    // The function answers for one row at a time: Yes when its database row was deleted, No when
    // the recording stays, StopWalk to end the walk. The lock is taken anew for each row and
    // released when the function returns.
    const bool walked = view.DeleteSelectedRows([&](int row) {
        view.m_strCode = view.ItemText(row, CVelmoraView::kCode);
        const QString file = view.ItemText(row, CVelmoraView::kFile);
        vl::SingleLock lock(theApp.m_cs);
        // A row that names a file anywhere else must not have it removed: it stays as it is.
        if (!file.isEmpty() && !IsPathInsideFolders(file, folders)) {
            WriteLog(theApp.m_strAppPath, QStringLiteral("CVelmoraView: recording %1 is outside the recording folders, left alone: %2").arg(view.m_strCode, file));
            return CSearchView::RowDeleted::No;
        }
        // The result of the removal is not tested, so a file that has already vanished does not
        // keep its database row alive.
        if (!file.isEmpty())
            QFile::remove(file);
        if (!openCallInfo(*view.m_pCallInfoSet, view.m_strCode))
            return CSearchView::RowDeleted::StopWalk;   // the recording is gone: the rest of the walk too
        if (!view.m_pCallInfoSet->Delete()) {
            view.m_pCallInfoSet->LogError(QStringLiteral("CVelmoraView::DeleteSelected"));
            ShowMessageBox(QStringLiteral("error"));
            return CSearchView::RowDeleted::No;
        }
        return CSearchView::RowDeleted::Yes;
    });
    if (walked) {
        view.m_pCallInfoSet->m_strFilter.clear();
        view.m_pCallInfoSet->m_params.clear();
        reopen(view.m_pCallInfoSet);
        reopen(view.m_pQryAllInfoSet);
        view.setFocus();
    }
}

// The order matters. The customer comes first because the file name is made from the customer set,
// the file next because the database row stores the path really in use, and the list cells last
// because the comparisons above them need the old values.
void CRecordActions::SaveSelected(CVelmoraView& view, BOOL confirm)
{
    if (!view.m_pDetailBar || !view.m_pCallInfoSet || !view.m_pCustomerSet)
        return;
    CDetailBar& d = *view.m_pDetailBar;
    const int row = ActionRow(view);
    d.UpdateData(TRUE);
    if (confirm) {
        const QString ask = QStringLiteral("[ ") + view.ItemText(row, CVelmoraView::kName, 99) + QStringLiteral(" ]") + LoadString(IDS_ASK_SAVE_RECORDING);
        if (ShowMessageBox(ask, MB_OKCANCEL) != IDOK)
            return;
    }
    CCallInfoSet& call = *view.m_pCallInfoSet;
    CCustomerSet& customer = *view.m_pCustomerSet;
    if (!openCallInfo(call, view.m_strCode))
        return;

    // 0 means that no customer was added or renamed; ids count from 1.
    LONG namedId = 0;
    const bool changed = d.m_strName != view.ItemText(row, CVelmoraView::kName) ||
        d.m_strPhone != view.ItemText(row, CVelmoraView::kPhone);
    // Say the name was changed to "Lee". If one of the three numbers belongs to customer 12,
    // customer 12 is renamed; if none is known, a new customer is added with that name and phone.
    if (changed) {
        const LONG found = customer.FindIdByNumber(d.m_strPhone, d.m_strMobile, d.m_strHomePhone);
        namedId = found >= 1 ? customer.RenameCustomer(found, d.m_strName) : customer.AddCustomer(d.m_strName, QString(), d.m_strPhone);
    } else {
        // Nothing is looked up here; the set only receives the name and phone that
        // MakeRecordFileName is given below.
        customer.SetNameAndPhone(d.m_strName, d.m_strPhone);
    }

    // The folder still ends in its slash, as CopySelectedRow cut it, so the name is simply
    // appended.
    QString newPath = d.m_strFolder + theApp.MakeRecordFileName(call, customer);
    const QString oldPath = view.ItemText(row, CVelmoraView::kFile, 1023);
    if (newPath != oldPath) {
        // Only a file inside the recording folders is renamed; any other keeps its name.
        const bool inside = IsPathInsideFolders(oldPath, recordingFolders()) && IsPathInsideFolders(newPath, recordingFolders());
        // An existing file is not overwritten: if b.wav is already there, a.wav keeps its name.
        // After a refused or failed rename newPath goes back to the old path, so the database row
        // and the list name the file that exists.
        if (inside && !QFileInfo::exists(newPath) && QFile::rename(oldPath, newPath)) {
            d.m_strFileName = GetPathFileName(newPath);
        } else {
            d.m_strFileName = GetPathFileName(oldPath);
            newPath = oldPath;
        }
    }

    call.Edit();
    call.m_fCompressed = view.ItemText(row, CVelmoraView::kCompressed).toInt();
    call.m_Contents = d.m_strNotes;
    call.m_WaveFile = newPath;
    // With an empty name the recording keeps its CustomerID, whatever the numbers say.
    if (!d.m_strName.isEmpty()) {
        // Without a customer having any of the numbers the recording keeps the one it has, or
        // takes the customer just added or renamed.
        const LONG id = customer.FindIdByNumber(d.m_strPhone, d.m_strMobile, d.m_strHomePhone);
        if (id >= 1)
            call.m_CustomerID = id;
        else if (namedId >= 1)
            call.m_CustomerID = namedId;
    }
    // A saved recording counts as not sent again.
    call.m_fHaveSentToServer = 0;
    if (!call.Update()) {
        call.LogError(QStringLiteral("CVelmoraView::SaveSelected"));
        call.CancelUpdate();
    }
    call.m_strFilter.clear();
    call.m_params.clear();
    reopen(view.m_pCallInfoSet);
    reopen(view.m_pQryAllInfoSet);

    // The name is set here because RefreshRowFromQuery does not include it among its columns.
    view.SetItemText(row, CVelmoraView::kName, d.m_pName->currentText());
    view.SetItemText(row, CVelmoraView::kFile, d.m_strFolder + d.m_strFileName);
    view.SetItemText(row, CVelmoraView::kNotes, d.m_strNotes);
    RefreshRowFromQuery(view, view.m_strCode, row);

    // The message is posted, so the fields below are set before it is handled; CopySelectedRow
    // then finds m_bReselect and refreshes the saved row.
    view.PostMessage(search_ids::WM_LIST_UPDATE, search_ids::kListCopyRow);
    view.m_strSavedCode = view.m_strCode;
    view.m_nSavedSelMark = view.m_nSelMark;
    view.m_bReselect = TRUE;
}

// Uses the code and row kept by the save, since the user may have chosen another row in the
// meantime.
void CRecordActions::RefreshSavedRow(CVelmoraView& view) { RefreshRowFromQuery(view, view.m_strSavedCode, view.m_nSavedSelMark); }

void CRecordActions::RefreshRowFromQuery(CVelmoraView& view, const QString& code, int row)
{
    // The list may have become shorter since the row number was kept.
    if (row < 0 || row >= view.RowCount())
        return;
    // A set of its own, so the view's shared query set is not moved.
    CQryAllInfoSet q;
    q.m_strFilter = QStringLiteral("CallInfoID = ?");
    q.m_params = {code.toLongLong()};
    if (!q.Open()) {
        q.LogError(QStringLiteral("CVelmoraView: row refresh"));
        return;
    }
    // The query can give one row per group of the customer; only the first is read, so the group
    // shown is that row's.
    if (!q.IsEOF()) {
        // The pairs refer to the fields of q and do not copy them, so they are used before q is
        // closed.
        const std::pair<int, const QString&> columns[] = {{CVelmoraView::kPhone, q.m_Phone}, {CVelmoraView::kFax, q.m_Fax}, {CVelmoraView::kMobile, q.m_Mobile}, {CVelmoraView::kHomePhone, q.m_HomePhone}, {CVelmoraView::kEmail, q.m_Email}, {CVelmoraView::kGroup, q.m_GName}, {CVelmoraView::kAddress, q.m_Address}};
        for (const auto& [column, text] : columns)
            view.SetItemText(row, column, text);
    }
    q.Close();
}

void CRecordActions::PlaySelected(CVelmoraView& view)
{
    const QString path = view.ItemText(ActionRow(view), CVelmoraView::kFile, 1023);
    theApp.m_strPlayFile = path;
    // isFile is false for a missing path and for a folder alike.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        ShowMessageById(IDS_RECORDING_FILE_MISSING, MB_OK);
        return;
    }
    view.PlayWithTelephoneLetters();
}

void CRecordActions::MailSelected(CVelmoraView& view)
{
    if (!view.TestMailSelection())
        return;
    const int row = ActionRow(view);
    CSendMailDlg dlg;
    if (view.m_pDetailBar) {
        // Reads the bar's controls first, so the mail carries the notes as they stand on the
        // screen, saved or not.
        view.m_pDetailBar->UpdateData(TRUE);
        dlg.m_strBody = view.m_pDetailBar->m_strNotes;
        const QString email = view.m_pDetailBar->m_strEmail;
        // The semicolon closes an address; without one the field stays empty instead of holding a
        // lone semicolon.
        dlg.m_strTo = email.isEmpty() ? QString() : email + QLatin1Char(';');
    }
    dlg.m_strCc.clear();
    dlg.m_strAttachments = view.ItemText(row, CVelmoraView::kFile);
    dlg.m_nCompressed = view.ItemText(row, CVelmoraView::kCompressed).toInt();
    CSearchView::RunModal(dlg, [&] { return dlg.DoModal(); });
}

void CRecordActions::MailClientSelected(CVelmoraView& view)
{
    const int row = ActionRow(view);
    // All five values go into one arg call, which replaces the markers in a single pass, so a
    // customer name containing "%1" is left as it is.
    const QString note = QStringLiteral("%1\r\n%2\r\n%3\r\n%4 %5")
                             .arg(view.ItemText(row, CVelmoraView::kType), view.ItemText(row, CVelmoraView::kName),
                                  view.ItemText(row, CVelmoraView::kPhone), view.ItemText(row, CVelmoraView::kStartDate),
                                  view.ItemText(row, CVelmoraView::kStartTime));
    SendViaMailClient(&view, view.ItemText(row, CVelmoraView::kFile), QString(), note);
}

CDialWnd* CRecordActions::DialWindow()
{
    if (m_pDialWnd)
        return m_pDialWnd;
    // Created once and reused; if the window has been destroyed, the QPointer is null and a new
    // one is made.
    if (!m_pOwnDialWnd)
        m_pOwnDialWnd = new CDialWnd();
    return m_pOwnDialWnd.data();
}

void CRecordActions::DialSelected(CVelmoraView& view)
{
    if (!view.m_pDetailBar)
        return;
    CDetailBar& d = *view.m_pDetailBar;
    // Strips the bar's own members, "010 1234" becoming "0101234"; the controls keep their text
    // because nothing is written back to them here.
    d.m_strPhone = withoutBlanks(d.m_strPhone);
    d.m_strHomePhone = withoutBlanks(d.m_strHomePhone);
    d.m_strMobile = withoutBlanks(d.m_strMobile);
    QStringList numbers;
    const struct {
        unsigned label;
        const QString& number;
    } entries[] = {{IDS_FIELD_PHONE, d.m_strPhone}, {IDS_FIELD_HOME_PHONE, d.m_strHomePhone}, {IDS_FIELD_MOBILE, d.m_strMobile}};
    // The numbers keep the order phone, home phone, mobile. Empty ones are left out, so the list
    // may be empty and the window still opens.
    for (const auto& e : entries)
        if (!e.number.isEmpty())
            numbers << LoadString(e.label) + QLatin1Char(' ') + e.number;

    CDialWnd* wnd = DialWindow();
    if (!wnd->IsWindow())
        wnd->Create();
    // Tested again because Create may have failed.
    if (!wnd->IsWindow())
        return;
    wnd->m_dlg.SelectCustomer(view.ItemText(ActionRow(view), CVelmoraView::kName));
    wnd->m_dlg.SetNumberList(numbers);
    wnd->showNormal();
    wnd->raise();
    wnd->activateWindow();
}
