#pragma once
// The main window's pieces against the real database of a fresh home, with a recording main
// window in g_env and a fresh call state.
#include "DataFixture.h"
#include "Wait.h"
#include "core/GlobalEnv.h"
#include "core/MainWindowLink.h"
#include "core/VelmoraApp.h"

#include <QCoreApplication>
#include <vector>

namespace mwtest {

class RecordingMainWindow : public IMainWindow {
public:
    void SetPhoneText(const QString&) override {}
    QString GetPhoneText() const override { return {}; }
    void SetModeText(const QString&) override {}
    void SetMessageCount(int) override {}
    void OnCallerID(const QString&, const QString&, const QString&) override {}
    void PostCommand(UINT id) override { commands.push_back(id); }
    // Shares one list with PostCommand, so tests see call order but not which way an id came.
    void SendCommand(UINT id) override { commands.push_back(id); }
    void PostWindowMessage(UINT, WPARAM, LPARAM) override {}
    void SetTimer(UINT, UINT) override {}
    void KillTimer(UINT) override {}
    void SetPrefixes(const QStringList& list) override { prefixes = list; }
    void FocusNumberBox() override { ++focusCalls; }

    std::vector<UINT> commands;
    // The placeholder tells a list that was never set from one set to empty.
    QStringList prefixes{QStringLiteral("never set")};
    int focusCalls = 0;
};

// Resets only these five fields; other LineState values a test changes stay as they are.
inline void ResetLine()
{
    LineState& l = g_env.m_line;
    l.m_chStatusP = 0;
    l.m_chStatusS = 0;
    l.m_chStatusI = 0;
    l.nLineState = 0;
    l.nRingCount = 0;
}

class MainWndTest : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        ResetLine();
        g_env.m_tel.strPrfix = QString();
        theApp.m_fIButton = 0;
        theApp.m_usb = nullptr;
        g_env.m_pBackMainWnd = &window;
    }
    void TearDown() override
    {
        // The stub dies with the fixture, so the global pointer must not outlive it.
        g_env.m_pBackMainWnd = nullptr;
        theApp.m_usb = nullptr;
        ResetLine();
        // Delivers leftover events after the pointers are cleared but before the base teardown.
        QCoreApplication::sendPostedEvents();
        DataTest::TearDown();
    }

    // Highest MruID first; prefix rows (Flag 2) are left out.
    QStringList dialRows()
    {
        QStringList out;
        for (const QVariantList& r : rows("SELECT MruDialNo FROM MRUInfo WHERE Flag = 1 ORDER BY MruID DESC"))
            out << r[0].toString();
        return out;
    }
    // The default param is stored as NULL, which for a prefix means no use count.
    void addRow(const QString& text, int flag, const QVariant& param = QVariant(), const QString& content = QString())
    {
        exec("INSERT INTO MRUInfo (MruDialNo, Flag, Param, Content) VALUES (?, ?, ?, ?)", {text, flag, param, content});
    }

    RecordingMainWindow window;
};

}   // namespace mwtest
