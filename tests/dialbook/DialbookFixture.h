#pragma once
#include "DataFixture.h"
#include "Wait.h"
#include "dialbook/DialbookApp.h"
#include "dialbook/MainFrame.h"
#include "platform/strings/StringTable.h"

#include <QDir>
#include <QFile>
#include <QTimer>

// A home with its own database and data source, the viewer's built-in Korean texts, and the
// viewer started in this process on request.
class DialbookTest : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        resetTexts();
    }
    void TearDown() override
    {
        const bool quit = viewer && viewer->IsQuitPosted();
        viewer.reset();
        if (quit)
            clearQuit();
        resetTexts();
        DataTest::TearDown();
    }

    // A viewer that posted its quit has told every event loop of this process to end at once,
    // the nested waits of later tests too; an application loop run to its end takes that back.
    static void clearQuit()
    {
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }

    static void resetTexts()
    {
        vl::strings::UnloadLanguagePack();
        vl::strings::SelectBuiltinTable(vl::strings::Table::Dialbook);
    }

    // The language packs of both programs beside the test's home.
    void copyPacks()
    {
        const QDir source(QStringLiteral(VELMORA_SOURCE_DIR "/resources/strings"));
        for (const QString& name : source.entryList({"*.lang"}, QDir::Files))
            ASSERT_TRUE(QFile::copy(source.filePath(name), home->path(name))) << name.toStdString();
    }

    // The main program's "Language" value; < 0 removes it.
    void setLanguage(int code)
    {
        if (code < 0)
            vl::Profile::user().DeleteValue(QString(), "Language");
        else
            vl::Profile::user().WriteProfileInt(QString(), "Language", code);
        ASSERT_TRUE(vl::Profile::user().Sync());
    }

    // Starts the viewer in this process; null when it ended at start-up.
    dialbook::CMainFrame* startViewer(const QString& commandLine = {})
    {
        viewer = std::make_unique<CDialbookApp>();
        started = viewer->InitInstance(commandLine);
        return started ? viewer->m_pMainWnd : nullptr;
    }

    // Runs the events until the condition holds (generous limit for loaded machines).
    static bool waitFor(const std::function<bool()>& done, int ms = 30000)
    {
        return velmora::test::PumpUntil(done, ms);
    }

    std::unique_ptr<CDialbookApp> viewer;
    BOOL started = FALSE;
};
