/*
 * Links the address book to the rest of the program. The host class passes its calls straight on
 * to the main window's members. Change notices go through one shared handler to the receiver
 * installed at that moment, and the import function launches an outside program and reports a
 * failed start.
 */
#include "addrbook/AddrBookLink.h"

#include "core/Log.h"
#include "core/ProgramHome.h"
#include "core/VelmoraApp.h"
#include "mainwnd/BackMainWnd.h"
#include "platform/SharedHandler.h"
#include "platform/shell/Shell.h"
#include "core/StringIds.h"
#include "platform/strings/StringTable.h"

#include <QDir>
#include <QMetaObject>

QStringList CMainWndAddressBookHost::Prefixes() const { return m_wnd.m_arrPrefixes; }
QString CMainWndAddressBookHost::CurrentPrefix() const { return m_wnd.m_prefixCombo.currentText(); }
void CMainWndAddressBookHost::AddDialNumber(const QString& number) { m_wnd.m_dialCombo.AddNumber(number); }
void CMainWndAddressBookHost::ClearPopupPending() { m_wnd.m_bPopupPending = FALSE; }

namespace {
vl::SharedHandler<AddrBookChangedHandler> g_changed;
}   // namespace

void SetAddrBookChangedHandler(AddrBookChangedHandler handler)
{
    g_changed.Set(std::move(handler));
}

void NotifyAddrBookChanged(WPARAM wParam)
{
    // Calls a copy, so the receiver stays valid during the call even if it is replaced meanwhile.
    const AddrBookChangedHandler handler = g_changed.Get();
    if (theApp.m_pSearchFrame.load() && handler)
        handler(wParam, 0);
}

bool StartAddressImport(const QString& argument)
{
    const QString folder = theApp.m_strAppPath.get();
    const QString program = velmora::ProgramFile(folder, vl::strings::LoadString(IDS_ADDRIMPORT_PROGRAM));
    // By the Windows convention, results up to 32 are errors.
    if (vl::shell::ShellExecute(QStringLiteral("open"), program, argument, folder, vl::shell::SW_SHOWNORMAL) <= 32) {
        ShowMessageById(IDS_ADDRIMPORT_FAILED);
        return false;
    }
    return true;
}
