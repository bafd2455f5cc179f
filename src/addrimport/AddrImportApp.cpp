/*
 * Turns the command line into options, loads the language pack and carries one import from the
 * file to the closing message. Import reads the contacts, plans them against the address book,
 * lets the user confirm a preview and only then writes, and each early return skips the steps
 * after it. Run wraps Import so that the address book window is notified on whichever path the
 * import ends, and a flag shared by both keeps that to one message.
 */
#include "addrimport/AddrImportApp.h"

#include "addrimport/ContactFileReader.h"
#include "addrimport/CustomerImport.h"
#include "addrimport/ImportPreviewDlg.h"
#include "addrimport/ImportTexts.h"
#include "core/AddrImportNotice.h"
#include "core/Log.h"
#include "platform/ipc/Ipc.h"
#include "platform/profile/Profile.h"
#include "platform/strings/StringTable.h"

#include <QDir>
#include <QFileDialog>

using namespace addrimport;
using vl::strings::LoadString;

// The first argument made of digits becomes the window handle, and a second one can still be the
// file: "123 456" gives handle 123 and file "456". Once both are set, further arguments are
// ignored.
AddrImportOptions ParseAddrImportArguments(const QStringList& arguments)
{
    AddrImportOptions options;
    for (const QString& a : arguments) {
        bool number = !a.isEmpty();
        for (QChar c : a)
            number = number && c >= u'0' && c <= u'9';
        if (a == QLatin1String("--yes"))
            options.noPreview = true;
        else if (number && options.addressBook == 0)
            options.addressBook = a.toULongLong();
        else if (options.file.isEmpty())
            options.file = a;
    }
    return options;
}

void LoadAddrImportLanguage(const QString& home, const QString& executableFolder)
{
    // Any value but 9 or 22, the default 18 included, loads no pack.
    const int language = vl::Profile::user().GetProfileInt(QString(), QStringLiteral("Language"), 18);
    if (language != 9 && language != 22)
        return;
    const QString pack = language == 9 ? QStringLiteral("RcEng") : QStringLiteral("RcBra");
    if (!vl::strings::LoadLanguagePack(home, pack) && !vl::strings::LoadLanguagePack(executableFolder, pack))
        ShowMessageBox(QStringLiteral("LoadLibrary Error!!"));
}

void CAddrImportApp::TellAddressBook()
{
    if (m_bTold)
        return;
    // Set even when there is no handle, so after Import has told the window early, the call in Run
    // does nothing.
    m_bTold = true;
    if (m_options.addressBook)
        vl::ipc::PostMessage(m_options.addressBook, WM_COMMAND, ID_ADDRIMPORT_DONE, 0);
}

int CAddrImportApp::Run()
{
    const int code = Import();
    TellAddressBook();
    return code;
}

int CAddrImportApp::Import()
{
    QString path = m_options.file;
    if (path.isEmpty()) {
        // A run without preview opens no file dialog either, so a missing file counts as a
        // failure, while a dialog the user cancels ends with 0.
        if (m_options.noPreview)
            return 1;
        path = QFileDialog::getOpenFileName(nullptr, LoadString(IDS_OPEN_CAPTION), QDir::homePath(),
                                            LoadString(IDS_OPEN_FILTER));
        if (path.isEmpty())
            return 0;
    }
    const ContactFile file = ReadContactFile(path);
    if (!file.ok) {
        ShowMessageBox(file.error.Message(), MB_ICONEXCLAMATION);
        return 1;
    }
    CCustomerImport importer;
    ImportPlan plan;
    if (!importer.Plan(file.contacts, &plan)) {
        ShowMessageBox(LoadString(IDS_DB_READ).arg(importer.GetLastError()), MB_ICONSTOP);
        return 1;
    }
    if (plan.Count(ImportAction::Add) + plan.Count(ImportAction::Name) == 0) {
        ShowMessageBox(LoadString(IDS_NOTHING_NEW), MB_ICONINFORMATION);
        return 0;
    }
    if (!m_options.noPreview) {
        CImportPreviewDlg preview(path, file.contacts, plan);
        if (preview.exec() != QDialog::Accepted)
            return 0;
    }
    // Import plans anew, so the counts reported below come from `done` and may differ from the
    // plan that was previewed.
    ImportPlan done;
    const bool ok = importer.Import(file.contacts, &done);
    // The address book lists the new customers while the user reads the result.
    TellAddressBook();
    if (!ok) {
        ShowMessageBox(LoadString(IDS_DB_FAILED).arg(importer.GetLastError()), MB_ICONSTOP);
        return 1;
    }
    QString text = LoadString(IDS_DONE).arg(done.Count(ImportAction::Add));
    if (const int named = done.Count(ImportAction::Name))
        text += QLatin1Char('\n') + LoadString(IDS_DONE_NAMED).arg(named);
    ShowMessageBox(text, MB_ICONINFORMATION);
    return 0;
}
