/*
 * Test base that drives a settings sheet without user input. SetUp puts the application state at
 * known values and installs handlers that answer the folder and recorder requests from queues the
 * test fills. A test then calls open, changes controls through ctl, and ends with ok or cancel.
 * TearDown undoes the global hooks, because the handlers capture the fixture and must not outlive
 * it.
 */
#pragma once
// A fresh home with its database and profile per test, the settings holders at their defaults,
// recorded message boxes and folder pickers, the null sound device and a recording call thread.
#include "DataFixture.h"
#include "DeviceFixture.h"
#include "core/Log.h"
#include "settings/SettingsSheet.h"
#include "platform/waveio/NullBackend.h"
#include "platform/waveio/WaveIo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include "controls/HeaderStatic.h"
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <deque>
#include <memory>

class SettingsTest : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        theApp.m_nLanguage = 18;
        theApp.m_nModel = 0;
        theApp.m_usb = nullptr;
        theApp.LoadSettings();
        theApp.LoadElementTable();
        theApp.SetSelectedElements(theApp.m_strFileNameElement);
        g_env.m_strAdminPassword = CGlobalEnv::DefaultAdminPassword();
        g_env.m_device.strDtmfGain = QString();
        calls = std::make_unique<devtest::RecordingThread>();
        theApp.m_nCallThreadId = calls->id();
        auto null = vl::wave::NullBackend::instance();
        null->reset();
        vl::wave::SetEnabledBackends({"null"});
        // With folders holding "/a" and "", the first request yields "/a" and true, the second
        // consumes the empty entry and returns false, and a third returns false with the output
        // untouched.
        SetBrowseForFolderHandler([this](const QString& title, QString* folder) {
            browseTitles << title;
            if (folders.empty())
                return false;
            *folder = folders.front();
            folders.pop_front();
            return !folder->isEmpty();
        });
        SetSettingsRecorderRunner([this](QWidget*, QString* file) {
            // Logged before the overwrite below, so the list holds the path passed in, even when
            // no answer is queued.
            recorded << *file;
            if (recorderAnswers.empty())
                return false;
            *file = recorderAnswers.front();
            recorderAnswers.pop_front();
            return true;
        });
    }
    void TearDown() override
    {
        // The sheet goes first, while the handlers and call thread it may use still exist.
        sheet.reset();
        SetSettingsRecorderRunner(nullptr);
        SetBrowseForFolderHandler(nullptr);
        CSettings5::s_runPrefixDialog = nullptr;
        // Cleared before the thread object is destroyed, so the id never refers to a dead one.
        theApp.m_nCallThreadId = 0;
        calls.reset();
        theApp.m_usb = nullptr;
        vl::wave::NullBackend::instance()->reset();
        QCoreApplication::sendPostedEvents();
        DataTest::TearDown();
    }

    // Builds the sheet and opens it at `page` (a position among its tabs).
    CSettingsSheet& open(int page = 0)
    {
        // The new sheet is built before the previous one is destroyed; until then a closed sheet's
        // result and pages stay readable.
        sheet = std::make_unique<CSettingsSheet>(61205u);
        sheet->OnInitDialog();
        EXPECT_TRUE(sheet->SetActivePage(page));
        return *sheet;
    }
    // A page that fails its check keeps the sheet open, so tests look at result() afterwards.
    void ok() { sheet->accept(); }
    void cancel() { sheet->reject(); }

    template <class T>
    T* ctl(CSettingsPage& page, int id)
    {
        T* w = page.Control<T>(id);
        // Not fatal: a wrong id or type still returns null to the caller.
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
    // Flag 2 marks prefix rows; a higher param lists earlier, so 5 comes before 1.
    void addPrefix(const QString& text, int param)
    {
        exec("INSERT INTO MRUInfo (MruDialNo, Flag, Param, Content) VALUES (?, 2, ?, '')", {text, param});
    }

    std::unique_ptr<CSettingsSheet> sheet;
    std::unique_ptr<devtest::RecordingThread> calls;
    QStringList browseTitles, recorded;
    std::deque<QString> folders, recorderAnswers;
};
