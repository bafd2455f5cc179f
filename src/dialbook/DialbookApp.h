#pragma once
#include "platform/WinTypes.h"

#include <QString>
#include <QStringList>
#include <memory>

class CDialbookDoc;
namespace dialbook {
class CMainFrame;
}
class QPrinter;

// The call-history viewer's application object: language, single instance, the main program's
// window, the document and the main frame. One per process; the lists reach it through
// AfxGetDialbookApp().
class CDialbookApp {
public:
    CDialbookApp();
    ~CDialbookApp();
    CDialbookApp(const CDialbookApp&) = delete;
    CDialbookApp& operator=(const CDialbookApp&) = delete;

    // Start-up; `commandLine` is what follows the program's name. FALSE ends the program.
    BOOL InitInstance(const QString& commandLine);
    // Destroys the frame (its position is written, its sets closed).
    int ExitInstance();
    // Ends the event loop with `code`; the frame goes in ExitInstance.
    void PostQuitMessage(int code);
    bool IsQuitPosted() const { return m_bQuitPosted; }

    // The main program's window handle from the command line: leading blanks, then decimal
    // digits; anything else is 0.
    static HWND ParseWindowHandle(const QString& commandLine);
    // The frame's title: IDS_TITLE + " - " + IDS_OUTGOING (direction 0) or IDS_INCOMING (1).
    static QString WindowTitle(int direction);
    // The main program's window title, IDS_PRODUCT + ".".
    static QString MainProgramTitle();
    // "Language" of the main program's profile; 0 when missing.
    static int ReadLanguage();
    // Loads the language pack of a code (9 English, 22 Portuguese); "LoadLibrary Error!!" and
    // the built-in texts when it cannot be loaded. Other codes keep the built-in texts.
    void LoadResourceLibrary(int language);

    // The viewer's own profile, HKCU\Software\DRAV\Velmora Desk\Dialbook\<section>.
    int GetProfileInt(const QString& section, const QString& key, int defaultValue) const;
    bool WriteProfileInt(const QString& section, const QString& key, int value);

    QPrinter& GetPrinter();
    CDialbookDoc* GetDocument() const { return m_pDocument.get(); }

    QString m_strAppPath;       // the program home
    QString m_strRegistryKey;   // IDS_COMPANY + "\" + IDS_PRODUCT
    HWND m_hMainWnd = 0;        // the main program's window
    dialbook::CMainFrame* m_pMainWnd = nullptr;
    int m_nLanguage = 0;

private:
    std::unique_ptr<CDialbookDoc> m_pDocument;
    std::unique_ptr<dialbook::CMainFrame> m_pFrame;
    std::unique_ptr<QPrinter> m_pPrinter;
    bool m_bQuitPosted = false;
};

CDialbookApp* AfxGetDialbookApp();
