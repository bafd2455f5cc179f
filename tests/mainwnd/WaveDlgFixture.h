#pragma once
// The recorder and player dialogs on the null sound device (fast, with the telephone's device
// names), a fresh home per test, a recorded message box, answered file dialogs and a plain widget
// as the application's main window.
#include "Wait.h"
#include "TestHome.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/VelmoraApp.h"
#include "mainwnd/WaveDialogSupport.h"
#include "platform/waveio/NullBackend.h"
#include "platform/waveio/PhoneSound.h"
#include "platform/waveio/WaveIo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>

namespace wavedlgtest {

inline bool PumpUntil(const std::function<bool()>& done, int ms = 15000) { return velmora::test::PumpUntil(done, ms); }

// A 16-bit 8 kHz mono PCM file of `dataBytes` bytes of a tone, with the recording format's "info"
// chunk holding the two marks (byte offsets).
inline void WriteTestWave(const QString& path, quint32 dataBytes, quint32 markStart = 0, quint32 markEnd = 0)
{
    QByteArray b;
    auto u32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF)); };
    auto u16 = [&](quint16 v) { b.append(char(v & 0xFF)); b.append(char(v >> 8)); };
    b.append("RIFF");
    u32(4 + (8 + 16) + (8 + 8) + (8 + dataBytes));
    b.append("WAVE");
    b.append("fmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    b.append("info");
    u32(8);
    u32(markStart);
    u32(markEnd);
    b.append("data");
    u32(dataBytes);
    for (quint32 i = 0; i < dataBytes / 2; ++i)
        u16(quint16(qint16(8000 * std::sin(2 * M_PI * 440 * i / 8000.0))));
    if (dataBytes % 2)
        b.append('\0');
    velmora::test::writeFile(path, b);
}

struct ProbeResult {
    QString codec;
    int sampleRate = 0;
    double duration = -1;
};

// What FFmpeg's ffprobe reads from a file.
inline ProbeResult Probe(const QString& file)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries", "stream=codec_name,sample_rate:format=duration", "-of", "default=noprint_wrappers=1", file});
    ProbeResult r;
    if (!p.waitForFinished(60000))
        return r;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        const QString key = line.section('=', 0, 0), value = line.section('=', 1);
        if (key == "codec_name")
            r.codec = value;
        else if (key == "sample_rate")
            r.sampleRate = value.toInt();
        else if (key == "duration")
            r.duration = value.toDouble();
    }
    return r;
}

// g_env lives as long as the process, so this runs before and after each test to keep one test's
// line state out of the next.
inline void ResetLine()
{
    g_env.m_line.m_chStatusP = 0;
    g_env.m_line.m_chStatusI = 0;
    g_env.m_line.nMailVol = 0;
    g_env.m_line.nMailMicVol = 0;
    g_env.m_bUsePrimarySound = 0;
}

class WaveDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = std::make_unique<velmora::test::TestHome>();
        theApp.m_strAppPath = home->home();
        auto null = vl::wave::NullBackend::instance();
        // The backend is one shared instance, so settings left by an earlier test are cleared
        // before this test's own are made.
        null->reset();
        null->setSpeed(50);
        null->setSignal(vl::wave::NullBackend::Tone(1000, 0.4));
        null->setDeviceNames({QString::fromUtf8(vl::wave::phonesound::kInputName)},
                             {QString::fromUtf8(vl::wave::phonesound::kOutputName)});
        vl::wave::SetEnabledBackends({"null"});
        vl::wave::waveOutSetVolume(0, 0xFFFFFFFFu);
        // The lambda captures the fixture, so it must not stay installed after TearDown. Answering
        // IDOK at once keeps a message box from blocking the test.
        SetMessageBoxHandler([this](const QString& text, UINT) {
            messages << text;
            return IDOK;
        });
        SetWaveFileDialogHandler([this](QWidget*, const WaveFileRequest& request, QString* path) {
            requests.push_back(request);
            // The request is recorded even when no answer is queued. An empty queue cancels and
            // leaves `*path` alone; a queued "" also cancels, but sets `*path` to empty.
            if (answers.empty())
                return false;
            *path = answers.front();
            answers.pop_front();
            return !path->isEmpty();
        });
        ResetLine();
        theApp.m_usb = nullptr;
        theApp.m_nLanguage = 18;
        theApp.m_strPlayDevice = QString();
        theApp.m_pMainWnd = &mainWindow;
    }
    void TearDown() override
    {
        theApp.m_pMainWnd = nullptr;
        theApp.m_usb = nullptr;
        SetWaveFileDialogHandler(nullptr);
        SetMessageBoxHandler(nullptr);
        ResetLine();
        // Delivers what the dialogs left queued while the home directory still exists, so it does
        // not run during the next test.
        QCoreApplication::sendPostedEvents();
        vl::wave::NullBackend::instance()->reset();
        home.reset();
    }
    QString path(const QString& name) const { return home->path(name); }

    std::unique_ptr<velmora::test::TestHome> home;
    // A real widget, so a QApplication must exist before the fixture is constructed.
    QWidget mainWindow;
    QStringList messages;
    std::deque<QString> answers;   // the file dialogs' choices in order ("" cancels)
    std::vector<WaveFileRequest> requests;
};

}   // namespace wavedlgtest
