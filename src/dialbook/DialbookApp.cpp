/*
 * Starts and ends the viewer. InitInstance prepares the program folder, chooses the texts, gives
 * way to a viewer that is already running, then builds the document and the frame and shows it.
 * Later steps use what earlier ones set, so their order matters. ExitInstance takes the frame down
 * again, and the two profile methods keep the viewer's settings under a sub-key of their own.
 */
#include "dialbook/DialbookApp.h"

#include "core/Log.h"
#include "core/ProgramHome.h"
#include "core/ProgramLanguage.h"
#include "dialbook/DialbookDoc.h"
#include "dialbook/DialbookIds.h"
#include "dialbook/MainFrame.h"
#include "platform/ipc/Ipc.h"
#include "platform/profile/Profile.h"
#include "platform/strings/StringTable.h"

#include <QCoreApplication>
#include <QPrinter>

using namespace dialbook;

namespace {

CDialbookApp* g_app = nullptr;

const QString kOwnKey = QStringLiteral("Dialbook");

}   // namespace

CDialbookApp* AfxGetDialbookApp() { return g_app; }

CDialbookApp::CDialbookApp()
{
    g_app = this;
}

CDialbookApp::~CDialbookApp()
{
    // g_app is still set here, so code run by the frame's teardown can reach the application.
    // After an explicit ExitInstance this second call finds no frame to destroy.
    ExitInstance();
    if (g_app == this)
        g_app = nullptr;
}

HWND CDialbookApp::ParseWindowHandle(const QString& commandLine)
{
    HWND value = 0;
    qsizetype i = 0;
    while (i < commandLine.size() && commandLine[i].isSpace())
        ++i;
    for (; i < commandLine.size() && commandLine[i] >= u'0' && commandLine[i] <= u'9'; ++i) {
        const HWND digit = commandLine[i].unicode() - u'0';
        // Tested before the multiplication, because an unsigned value would wrap silently. In an
        // 8-bit type, 25 could still take a 5 (255), but not a 6, since (255 - 6) / 10 is 24.
        if (value > (~HWND(0) - digit) / 10)
            return 0;   // no handle is that large
        value = value * 10 + digit;
    }
    // Without digits this is 0, which InitInstance takes as "no handle given"; " 42" gives 42.
    return value;
}

QString CDialbookApp::WindowTitle(int direction)
{
    return vl::strings::LoadString(IDS_TITLE) + QStringLiteral(" - ") +
        vl::strings::LoadString(direction == 1 ? IDS_INCOMING : IDS_OUTGOING);
}

QString CDialbookApp::MainProgramTitle()
{
    return vl::strings::LoadString(IDS_PRODUCT) + QLatin1Char('.');
}

int CDialbookApp::ReadLanguage()
{
    // The main program's own key, HKCU\Software\DRAV\Velmora Desk.
    return vl::Profile::user().GetProfileInt(QString(), QStringLiteral("Language"), 0);
}

void CDialbookApp::LoadResourceLibrary(int language)
{
    LoadProgramLanguage(language, m_strAppPath, QStringLiteral("RcDialbook"));
}

int CDialbookApp::GetProfileInt(const QString& section, const QString& key, int defaultValue) const
{
    return vl::Profile::user().GetProfileInt(kOwnKey + QLatin1Char('/') + section, key, defaultValue);
}

bool CDialbookApp::WriteProfileInt(const QString& section, const QString& key, int value)
{
    vl::Profile& profile = vl::Profile::user();
    // Sync runs only after a successful write, so true means that both steps worked.
    return profile.WriteProfileInt(kOwnKey + QLatin1Char('/') + section, key, value) && profile.Sync();
}

QPrinter& CDialbookApp::GetPrinter()
{
    // Created on first use and then kept, so what the page setup dialog changes still holds for
    // later printing through this object.
    if (!m_pPrinter)
        m_pPrinter = std::make_unique<QPrinter>();
    return *m_pPrinter;
}

BOOL CDialbookApp::InitInstance(const QString& commandLine)
{
    m_bQuitPosted = false;
    m_strAppPath = velmora::ProgramFolder(QCoreApplication::applicationDirPath());
    QString homeError;
    if (!velmora::PrepareProgramFolder(QCoreApplication::applicationDirPath(), m_strAppPath, &homeError)) {
        ShowMessageBox(QStringLiteral("Dialbook: ") + homeError);
        return FALSE;
    }
    // The data layer finds Velmora.ini (the database log-in) and the daily log through it.
    velmora::CurrentHome() = m_strAppPath;

    // 2. The profile: company and product words.
    vl::strings::SelectBuiltinTable(vl::strings::Table::Dialbook);
    // Needs the table selected just above. The language pack is loaded later, so these words are
    // the built-in ones in every language.
    m_strRegistryKey = vl::strings::LoadString(IDS_COMPANY) + QLatin1Char('\\') + vl::strings::LoadString(IDS_PRODUCT);

    // 3. The main program's language.
    m_nLanguage = ReadLanguage();
    // Must come before the window searches: the titles compared there are texts of the language in
    // use.
    LoadResourceLibrary(m_nLanguage);

    // 4. One viewer per desktop: a running one comes forward instead.
    if (HWND running = vl::ipc::FindWindow(WindowTitle(0))) {
        // A running viewer carries the title of the list it shows, so both titles have to be
        // tried.
        vl::ipc::PostMessage(running, WM_SHOWWINDOW, TRUE, 0);
        return FALSE;
    }
    if (HWND running = vl::ipc::FindWindow(WindowTitle(1))) {
        vl::ipc::PostMessage(running, dialbook::WM_ACTIVATE, 1, 0);
        return FALSE;
    }

    // 5. The main program's window; the dial request looks it up by its title again.
    m_hMainWnd = ParseWindowHandle(commandLine);
    if (m_hMainWnd == 0)
        m_hMainWnd = vl::ipc::FindWindow(MainProgramTitle());

    // 6. The document and the frame.
    m_pDocument = std::make_unique<CDialbookDoc>();
    auto frame = std::make_unique<CMainFrame>(*this, *m_pDocument);
    frame->PreCreateWindow();
    // OnCreate sets m_pMainWnd only when it succeeds. On failure the local frame is destroyed on
    // return and m_pFrame stays empty.
    if (frame->OnCreate() == -1) {
        m_pMainWnd = nullptr;
        return FALSE;
    }
    m_pFrame = std::move(frame);

    // 7. Shown with the outgoing list's title.
    m_pFrame->show();
    // Showing the frame has already set this title through OnShowWindow; with an open endpoint of
    // that name the call changes nothing.
    m_pFrame->SetWindowText(WindowTitle(0));
    return TRUE;
}

void CDialbookApp::PostQuitMessage(int code)
{
    m_bQuitPosted = true;
    QCoreApplication::exit(code);
}

int CDialbookApp::ExitInstance()
{
    if (m_pFrame)
        m_pFrame->DestroyWindow();
    // The frame goes before the document, to which it holds a reference.
    m_pFrame.reset();
    m_pMainWnd = nullptr;
    return 0;
}
