#pragma once
// The main window as the program has it, against the real database of a fresh home, the default
// skin, the null sound device with the telephone's device names and an in-process simulated
// telephone linked to the program's report interpreter.
#include "DataFixture.h"
#include "DeviceFixture.h"
#include "Wait.h"
#include "controls/HintBalloon.h"
#include "core/GlobalEnv.h"
#include "core/VelmoraApp.h"
#include "device/DeviceReport.h"
#include "device/UsbDevice.h"
#include "mainwnd/BackMainWnd.h"
#include "platform/waveio/NullBackend.h"
#include "platform/waveio/PhoneSound.h"
#include "platform/waveio/WaveIo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <memory>
#include <vector>

namespace callwnd {

using velmora::test::PumpUntil;

// The window with the customer pop-up and the commands of other windows recorded.
class TestWnd : public CBackMainWnd {
public:
    // Customer IDs in the order asked for; a repeated request adds another entry.
    std::vector<LONG> popups;
    std::vector<UINT> stops;   // command 320 (the stop is the caller's)
    std::vector<UINT> listens;
    LRESULT OnShowCallerPopup(LONG id) override
    {
        popups.push_back(id);
        return 0;
    }

protected:
    void OnStopCommand() override
    {
        // The base handler is not called, so the recorder has to be stopped here. The entry is
        // added first, so it counts even when nothing was recording.
        stops.push_back(320);
        m_waveRecord.Stop();
    }
    void OnListenMode() override { listens.push_back(310); }
};

inline void CopyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    // One level only: subfolders are not entered, and a file already in the target stays as it is,
    // because QFile::copy does not overwrite.
    for (const QString& name : QDir(from).entryList(QDir::Files))
        QFile::copy(from + "/" + name, to + "/" + name);
}

class CallWindowTest : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        CopyFolder(QStringLiteral(VELMORA_BUILD_HOME "/Skin"), home->path("Skin"));
        auto null = vl::wave::NullBackend::instance();
        null->reset();
        null->setSpeed(50);
        null->setSignal(vl::wave::NullBackend::Tone(1000, 0.4));
        null->setDeviceNames({QString::fromUtf8(vl::wave::phonesound::kInputName)},
                             {QString::fromUtf8(vl::wave::phonesound::kOutputName)});
        vl::wave::SetEnabledBackends({"null"});
        ResetCallState();
        ResetCallRecord();
        LineState& l = g_env.m_line;
        l.m_chStatusP = 0;
        l.m_chStatusS = 0;
        l.m_chStatusI = 0;
        l.m_chCallerIdType = 0;
        l.nRingCount = 0;
        l.strDialName = QString();
        g_env.ClearCallerId();
        g_env.m_call.bIncoming = 0;
        g_env.m_call.bLogIncoming = 0;
        g_env.m_tel.strPrfix = QString();
        g_env.m_tel.fMonitoNotify = 0;
        g_env.m_strCallbackMethod = QString();
        theApp.m_strTodayWavePath = home->path("Wave/today");
        QDir().mkpath(theApp.m_strTodayWavePath);
        theApp.m_strWavePath = home->path("Wave");
        theApp.m_usb = nullptr;
        theApp.m_liveAudio = nullptr;
        theApp.m_fStatusWindow = 0;
        theApp.m_fAutomatic = 0;
        theApp.m_fCustomerWindow = 0;
        theApp.m_fRecWindow = 1;
        theApp.m_nModel = 1;   // no FTP agent
        theApp.m_nCodec = 0;
        // With 5, a 5 s recording gets no CallInfo row and a 6 s one does.
        theApp.m_nRecSec = 5;
        theApp.m_nPartialRec = 0;
        theApp.m_fUseBkCompression = 0;
        theApp.m_nLanguage = 18;
        theApp.m_dwNotifyThreadId = 0;
        theApp.m_nCallThreadId = 0;
        theApp.m_bRecording = 0;
    }
    void TearDown() override
    {
        theApp.m_liveAudio = nullptr;
        // Null when the test never got as far as Open. The recorder is a member of the window, so
        // it must have finished before the reset.
        if (window)
            window->m_waveRecord.StopAndWait();
        window.reset();
        g_hint.DestroyWindow();
        QCoreApplication::sendPostedEvents();
        // Outside an event loop the plain call above leaves deleteLater objects alive; they go
        // only when DeferredDelete is named.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        theApp.m_usb = nullptr;
        theApp.m_nCallThreadId = 0;
        vl::wave::NullBackend::instance()->reset();
        DataTest::TearDown();
    }

    void Open()
    {
        window = std::make_unique<TestWnd>();
        window->Create();
        window->show();
        // A failed wait returns from Open only, not from the test body.
        ASSERT_TRUE(PumpUntil([&] { return window->m_dialCombo.lineEdit()->maxLength() == 100; }, 5000));
    }

    std::unique_ptr<TestWnd> window;
};

}   // namespace callwnd
