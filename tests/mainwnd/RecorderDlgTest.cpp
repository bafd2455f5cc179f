#include "DeviceFixture.h"
#include "MainWndFixture.h"
#include "WaveDlgFixture.h"
#include "audio/WaveFileReader.h"
#include "controls/HintBalloon.h"
#include "controls/InfoLabel.h"
#include "controls/ScopeCtrl.h"
#include "controls/Sliders.h"
#include "device/DeviceReport.h"
#include "device/UsbDevice.h"
#include "mainwnd/RecorderDlg.h"
#include "mainwnd/WaveDialogLogic.h"
#include "platform/riff/Riff.h"
#include "platform/strings/StringTable.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

using namespace wavedlgtest;

namespace {

velmora::audio::WaveFileInfo ReadHeader(const QString& file)
{
    vl::riff::FileSource source;
    velmora::audio::WaveFileInfo info;
    std::string reason;
    EXPECT_TRUE(source.open(QFile::encodeName(file).toStdString())) << file.toStdString();
    EXPECT_TRUE(velmora::audio::ReadWaveHeader(source, &info, &reason)) << reason;
    return info;
}

class RecorderDlgTest : public WaveDlgTest {
protected:
    void TearDown() override
    {
        dlg.reset();
        WaveDlgTest::TearDown();
    }
    // A dialog as a caller opens it (modal callers open it the same way before running it).
    CRecorderDlg& open(const QString& file = QString(), bool allowRecord = true)
    {
        dlg = std::make_unique<CRecorderDlg>();
        dlg->SetFileName(file);
        dlg->m_bAllowRecord = allowRecord ? TRUE : FALSE;
        dlg->Create(nullptr);
        dlg->show();
        return *dlg;
    }
    void click(int id) { QTest::mouseClick(dlg->Button(id), Qt::LeftButton); }
    RecorderButtons shown() const
    {
        return {dlg->Button(CRecorderDlg::IDC_PLAY)->isEnabled(), dlg->Button(CRecorderDlg::IDC_PAUSE)->isEnabled(),
                dlg->Button(CRecorderDlg::IDC_STOP)->isEnabled(), dlg->Button(CRecorderDlg::IDC_RECORD)->isEnabled(),
                dlg->Button(CRecorderDlg::IDC_MIXER)->isEnabled()};
    }
    // RECORD, about `pcmBytes` of sound, STOP, and the recording loaded for playing.
    void record(qint64 pcmBytes = 16000, int recordButton = CRecorderDlg::IDC_RECORD)
    {
        click(recordButton);
        ASSERT_EQ(dlg->m_nButtonState, kRecorderRecording);
        // The recorded buffers are drawn in the level plot as they come.
        ASSERT_TRUE(PumpUntil([&] { return plotPixels() > 0; }));
        ASSERT_TRUE(PumpUntil([&] { return dlg->m_waveRecorder.m_Writer.m_dwBytesWritten >= pcmBytes / (dlg->m_waveRecorder.m_Writer.m_bCompress ? 10 : 1); }));
        click(CRecorderDlg::IDC_STOP);
        EXPECT_FALSE(dlg->m_bRecordStarted);
        ASSERT_TRUE(PumpUntil([&] { return dlg->m_nButtonState == kRecorderLoaded; }));
        EXPECT_EQ(plotPixels(), 0) << "the plot is cleared when the recording is done";
    }
    // Pixels of the plot colour (white) in the level plot.
    int plotPixels() const
    {
        const QImage image = dlg->Scope()->ClientImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
        return n;
    }

    std::unique_ptr<CRecorderDlg> dlg;
};

// The buttons each state enables; without permission to record, RECORD and MIXER stay off.
TEST(RecorderLogic, ButtonStatesTable)
{
    struct Case {
        int state;
        RecorderButtons allowed;
    } cases[] = {
        {kRecorderPlaying, {false, true, true, false, false}},
        {kRecorderLoaded, {true, false, false, true, true}},
        {kRecorderStopped, {true, false, false, true, true}},
        {kRecorderRecording, {false, false, true, false, false}},
        {kRecorderNoFile, {false, false, false, true, true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RecorderButtonsFor(c.state, true), c.allowed) << c.state;
        RecorderButtons denied = c.allowed;
        denied.record = denied.mixer = false;
        EXPECT_EQ(RecorderButtonsFor(c.state, false), denied) << c.state;
    }
}

TEST(RecorderLogic, NamesTextsAndLevels)
{
    EXPECT_EQ(CutAtSemicolon("/h/g.wav;Customer"), "/h/g.wav");
    EXPECT_EQ(CutAtSemicolon(";x"), ";x");
    EXPECT_EQ(CutAtSemicolon("/h/g.wav"), "/h/g.wav");
    EXPECT_EQ(WithWaveExtension("/h/greeting"), "/h/greeting.wav");
    EXPECT_EQ(WithWaveExtension("/h/greeting.snd"), "/h/greeting.snd");
    EXPECT_EQ(WithWaveExtension(".hidden"), ".hidden.wav");   // a '.' only at the start is no extension
    EXPECT_EQ(RecorderTempFile("/run/u", "/prog"), "/run/u/Velmora_temp.wav");
    EXPECT_EQ(RecorderTempFile("", "/prog"), "/prog/Velmora_temp.wav");
    EXPECT_EQ(RecorderSecondsText(159200, 16000), "9.9");
    EXPECT_EQ(RecorderSecondsText(24000, 16000), "1.5");
    EXPECT_EQ(RecorderSecondsText(100, 0), "0.0");
    EXPECT_EQ(SpeakerVolume(0), 0u);
    EXPECT_EQ(SpeakerVolume(10), 65530u);
    EXPECT_EQ(MicrophoneLevel(1000, 0), 1000u);
    EXPECT_EQ(MicrophoneLevel(1000, 10), 0u);
    EXPECT_EQ(MicrophoneLevel(1000, 3), 700u);
}

// A copy either replaces the target whole or leaves it as it was.
TEST_F(WaveDlgTest, CopyOverReplacesOrLeavesTheTarget)
{
    velmora::test::writeFile(path("a.wav"), "new sound");
    velmora::test::writeFile(path("b.wav"), "old sound");
    EXPECT_TRUE(CopyFileOver(path("a.wav"), path("b.wav")));
    EXPECT_EQ(velmora::test::readFile(path("b.wav")), "new sound");
    EXPECT_FALSE(CopyFileOver(path("missing.wav"), path("b.wav")));
    EXPECT_EQ(velmora::test::readFile(path("b.wav")), "new sound");
    // Targets that cannot be written whatever the rights: a folder, a name under a plain file.
    QDir().mkpath(path("folder.wav"));
    EXPECT_FALSE(CopyFileOver(path("a.wav"), path("folder.wav")));
    EXPECT_TRUE(QFileInfo(path("folder.wav")).isDir());
    EXPECT_FALSE(CopyFileOver(path("a.wav"), path("b.wav/c.wav")));
    EXPECT_EQ(velmora::test::readFile(path("b.wav")), "new sound");
}

// WHEN the caller's file is missing or not given THEN the dialog waits for a recording: only
// RECORD and MIXER, no position bar. A caller's ';' and what follows it are cut off.
TEST_F(RecorderDlgTest, OpensWithoutAFileReadyToRecord)
{
    for (const QString& file : {QString(), path("GreetingWave/none.wav") + ";김철수"}) {
        open(file);
        EXPECT_EQ(dlg->m_nButtonState, kRecorderNoFile);
        EXPECT_EQ(shown(), (RecorderButtons{false, false, false, true, true}));
        EXPECT_FALSE(dlg->PositionBar()->isEnabled());
        EXPECT_EQ(dlg->GetFileName(), CutAtSemicolon(file));
        EXPECT_EQ(dlg->FileLabel()->m_strLine1 + dlg->FileLabel()->m_strLine2, CutAtSemicolon(file));
        EXPECT_EQ(dlg->QualityBox()->currentIndex(), 0);
        EXPECT_EQ(dlg->QualityBox()->currentText(), "High");
        EXPECT_FALSE(mainWindow.isEnabled()) << "the main window waits while the recorder is open";
        EXPECT_TRUE(messages.isEmpty());
        dlg->DestroyWindow();
        EXPECT_TRUE(mainWindow.isEnabled());
    }
}

// WHEN the caller's file exists but is no wave file THEN the sound layer reports it and the
// buttons stay as they were; recording still works.
TEST_F(RecorderDlgTest, DamagedFileLeavesTheButtons)
{
    velmora::test::writeFile(path("damaged.wav"), "RIFF\x04\x00\x00\x00WAVE");
    open(path("damaged.wav"));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(dlg->m_strLoadedFile.isEmpty());
    EXPECT_TRUE(dlg->Button(CRecorderDlg::IDC_RECORD)->isEnabled());
    record();
    EXPECT_EQ(dlg->m_strLoadedFile, dlg->m_strTempFile);
}

// WHEN the caller's file exists THEN it is loaded: length in tenths of seconds, the bar in blocks.
TEST_F(RecorderDlgTest, OpensAnExistingFileForPlaying)
{
    WriteTestWave(path("ring.wav"), 159200);   // 9.95 s
    open(path("ring.wav"));
    EXPECT_EQ(dlg->m_nButtonState, kRecorderLoaded);
    EXPECT_EQ(shown(), (RecorderButtons{true, false, false, true, true}));
    EXPECT_TRUE(dlg->PositionBar()->isEnabled());
    EXPECT_EQ(dlg->PositionBar()->maximum(), 99);
    EXPECT_EQ(dlg->PositionEdit()->text(), "0.0");
    EXPECT_EQ(dlg->LengthEdit()->text(), "9.9");
    EXPECT_EQ(dlg->m_strLoadedFile, path("ring.wav"));
    EXPECT_EQ(dlg->Button(CRecorderDlg::IDC_PLAY)->toolTip(), QString::fromUtf8("재생"));
    EXPECT_EQ(dlg->PositionBar()->toolTip(), QString::fromUtf8("재생 위치 조절바"));
    EXPECT_TRUE(dlg->Button(CRecorderDlg::IDC_PLAY)->HasBitmaps());
    EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8("Velmora 녹음/재생"));
}

// WHEN a greeting is recorded, stopped and confirmed with OK THEN the caller's file holds the
// recording (plain PCM for "High", GSM 6.10 for "Low"), its length as the dialog showed it, and
// GetFileName is the caller's own name.
TEST_F(RecorderDlgTest, RecordStopOkReplacesTheCallersFile)
{
    struct Case {
        int quality;
        int button;
        const char* codec;
        int tag;
    } cases[] = {{0, CRecorderDlg::IDC_RECORD, "pcm_s16le", 1}, {1, CRecorderDlg::IDC_MIXER, "gsm_ms", 0x31}};
    for (const Case& c : cases) {
        const QString target = path(QStringLiteral("GreetingWave/greeting%1.wav").arg(c.quality));
        WriteTestWave(target, 800);
        open(target + ";고객");
        dlg->QualityBox()->setCurrentIndex(c.quality);
        record(24000, c.button);
        EXPECT_EQ(dlg->m_strLoadedFile, dlg->m_strTempFile);
        const QString shownLength = dlg->LengthEdit()->text();
        EXPECT_GE(shownLength.toDouble(), 1.4);
        QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
        EXPECT_EQ(dlg->result(), QDialog::Accepted);
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(dlg->GetFileName(), target);

        const velmora::audio::WaveFileInfo info = ReadHeader(target);
        EXPECT_EQ(info.format.wFormatTag, c.tag);
        EXPECT_EQ(info.format.nSamplesPerSec, 8000u);
        EXPECT_EQ(RecorderSecondsText(info.dataSize, info.format.nAvgBytesPerSec), shownLength);
        const ProbeResult probe = Probe(target);
        EXPECT_EQ(probe.codec, c.codec);
        EXPECT_EQ(probe.sampleRate, 8000);
        EXPECT_NEAR(probe.duration, shownLength.toDouble(), 0.1);
        EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
        dlg->DestroyWindow();
    }
}

// The modal use: DoModal runs the dialog; OK ends it with IDOK and the window's end puts the
// sliders' positions back into the settings for the next opening.
TEST_F(RecorderDlgTest, ModalRunAndVolumesSurviveToTheNextOpening)
{
    g_env.m_line.nMailVol = 3;
    g_env.m_line.nMailMicVol = 7;
    CRecorderDlg modal;
    modal.SetFileName(path("alarm.wav"));
    QTimer::singleShot(0, &modal, [&] {
        EXPECT_EQ(modal.SpeakerSlider()->value(), 3);
        EXPECT_EQ(modal.MicrophoneSlider()->value(), 7);
        EXPECT_FALSE(mainWindow.isEnabled());
        modal.SpeakerSlider()->setValue(8);
        modal.MicrophoneSlider()->setValue(2);
        QTest::mouseClick(modal.OkButton(), Qt::LeftButton);
    });
    EXPECT_EQ(modal.DoModal(), IDOK);
    EXPECT_EQ(modal.GetFileName(), path("alarm.wav"));
    EXPECT_FALSE(QFileInfo::exists(path("alarm.wav"))) << "nothing recorded, nothing written";
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_EQ(g_env.m_line.nMailVol, 8);
    EXPECT_EQ(g_env.m_line.nMailMicVol, 2);
    open();
    EXPECT_EQ(dlg->SpeakerSlider()->value(), 8);
    EXPECT_EQ(dlg->MicrophoneSlider()->value(), 2);
}

// WHEN the main window's recorder (no file name) records and OK is pressed THEN Save As asks for
// a name; one without an extension gets ".wav". The window is only hidden and shows the same
// state when opened again.
TEST_F(RecorderDlgTest, ModelessOkAsksForANameAndKeepsTheWindow)
{
    open();
    record();
    answers.push_back(path("my message"));
    QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].save);
    EXPECT_EQ(requests[0].initialName, "*.wav");
    EXPECT_EQ(dlg->GetFileName(), path("my message.wav"));
    EXPECT_EQ(velmora::test::readFile(path("my message.wav")), velmora::test::readFile(dlg->m_strTempFile));
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(mainWindow.isEnabled()) << "hiding the window gives the main window back";
    EXPECT_TRUE(dlg->IsWindow());

    // The main window's command shows the same window again, without a new opening.
    EXPECT_TRUE(dlg->Create(nullptr));
    dlg->show();
    EXPECT_EQ(dlg->GetFileName(), path("my message.wav"));
    EXPECT_EQ(dlg->m_nButtonState, kRecorderLoaded);

    // Save As from the menu copies what is loaded; Cancel of the file dialog changes nothing.
    QAction* saveAs = dlg->MenuBar()->findChild<QAction*>(QStringLiteral("action%1").arg(CRecorderDlg::ID_FILE_SAVE_AS));
    ASSERT_NE(saveAs, nullptr);
    answers.push_back(QString());
    saveAs->trigger();
    EXPECT_EQ(dlg->GetFileName(), path("my message.wav"));
    answers.push_back(path("copy.wav"));
    saveAs->trigger();
    EXPECT_EQ(dlg->GetFileName(), path("copy.wav"));
    EXPECT_EQ(velmora::test::readFile(path("copy.wav")), velmora::test::readFile(path("my message.wav")));
}

// The main window's own recorder is a window under the main window: disabling the main window
// while it is open leaves the recorder usable.
TEST_F(RecorderDlgTest, RecorderUnderTheMainWindowStaysUsable)
{
    mainWindow.show();
    dlg = std::make_unique<CRecorderDlg>();
    dlg->Create(&mainWindow);
    dlg->show();
    EXPECT_FALSE(mainWindow.isEnabled());
    EXPECT_TRUE(dlg->isEnabled());
    EXPECT_TRUE(dlg->Button(CRecorderDlg::IDC_RECORD)->isEnabled());
    click(CRecorderDlg::IDC_RECORD);
    EXPECT_EQ(dlg->m_nButtonState, kRecorderRecording);
    click(CRecorderDlg::IDC_STOP);
    ASSERT_TRUE(PumpUntil([&] { return dlg->m_nButtonState == kRecorderLoaded; }));
    QTest::mouseClick(dlg->CancelButton(), Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(mainWindow.isEnabled());
}

// The speaker slider sets the telephone's output volume (or the default device's with the primary
// sound setting) when released; PLAYER starts the media player of the settings.
TEST_F(RecorderDlgTest, SpeakerVolumeAndMediaPlayer)
{
    open();
    for (bool primary : {false, true}) {
        g_env.m_bUsePrimarySound = primary;
        const UINT device = primary ? vl::wave::WAVE_MAPPER : 0u;
        vl::wave::waveOutSetVolume(device, 0xFFFFFFFFu);
        dlg->SpeakerSlider()->setSliderDown(true);
        dlg->SpeakerSlider()->setValue(4);
        dlg->SpeakerSlider()->setSliderDown(false);
        DWORD volume = 0;
        ASSERT_EQ(vl::wave::waveOutGetVolume(device, &volume), vl::wave::MMSYSERR_NOERROR);
        EXPECT_EQ(volume & 0xFFFF, 4u * 6553 + 1) << primary;
        EXPECT_EQ(volume >> 16, 4u * 6553 + 1) << primary;
    }
    g_env.m_bUsePrimarySound = 0;

    const QString player = path("player.sh");
    velmora::test::writeFile(player, "#!/bin/sh\ntouch \"$0.started\"\n");
    QFile::setPermissions(player, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    theApp.m_strPlayerPath = player;
    click(CRecorderDlg::IDC_PLAYER);
    EXPECT_TRUE(PumpUntil([&] { return QFileInfo::exists(player + ".started"); }));
    theApp.m_strPlayerPath = QString();
}

// WHEN a file is chosen with "..." and OK is pressed THEN that file is delivered unchanged and the
// caller's file is not touched.
TEST_F(RecorderDlgTest, ChosenFileIsDeliveredUnchanged)
{
    WriteTestWave(path("caller.wav"), 1600);
    WriteTestWave(path("chosen.wav"), 32000);
    const QByteArray caller = velmora::test::readFile(path("caller.wav"));
    const QByteArray chosen = velmora::test::readFile(path("chosen.wav"));
    open(path("caller.wav"));
    record();   // a recording first: the chosen file replaces it
    dlg->QualityBox()->setCurrentIndex(1);
    answers.push_back(path("chosen.wav"));
    click(CRecorderDlg::IDC_OPEN);
    EXPECT_FALSE(requests.at(0).save);
    EXPECT_EQ(dlg->m_nButtonState, kRecorderLoaded);
    EXPECT_EQ(dlg->QualityBox()->currentIndex(), 0);
    EXPECT_EQ(dlg->LengthEdit()->text(), "2.0");
    EXPECT_EQ(dlg->PositionBar()->maximum(), 20);
    EXPECT_TRUE(dlg->m_strTempFile.isEmpty());
    QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(dlg->GetFileName(), path("chosen.wav"));
    EXPECT_EQ(velmora::test::readFile(path("chosen.wav")), chosen);
    EXPECT_EQ(velmora::test::readFile(path("caller.wav")), caller);

    // A chosen name that does not exist: nothing to play, ready to record.
    open(path("caller.wav"));
    answers.push_back(path("gone.wav"));
    click(CRecorderDlg::IDC_OPEN);
    EXPECT_EQ(dlg->m_nButtonState, kRecorderNoFile);
    EXPECT_FALSE(dlg->PositionBar()->isEnabled());
    EXPECT_EQ(dlg->GetFileName(), path("gone.wav"));
}

// OK and Cancel do nothing while recording; Cancel does nothing while playing.
TEST_F(RecorderDlgTest, OkAndCancelWaitForRecordingAndPlaying)
{
    WriteTestWave(path("g.wav"), 160000);
    open(path("g.wav"));
    vl::wave::NullBackend::instance()->setSpeed(1);   // a 10 s file plays long enough
    click(CRecorderDlg::IDC_PLAY);
    ASSERT_EQ(dlg->m_nButtonState, kRecorderPlaying);
    EXPECT_EQ(shown(), (RecorderButtons{false, true, true, false, false}));
    QTest::mouseClick(dlg->CancelButton(), Qt::LeftButton);
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_TRUE(dlg->isVisible());
    click(CRecorderDlg::IDC_STOP);
    EXPECT_EQ(dlg->m_nButtonState, kRecorderStopped);
    ASSERT_TRUE(PumpUntil([&] { return dlg->m_wavePlayer.m_nPlayBuffers == 0; }));

    vl::wave::NullBackend::instance()->setSpeed(50);
    click(CRecorderDlg::IDC_RECORD);
    ASSERT_EQ(dlg->m_nButtonState, kRecorderRecording);
    EXPECT_EQ(shown(), (RecorderButtons{false, false, true, false, false}));
    QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    QTest::mouseClick(dlg->CancelButton(), Qt::LeftButton);
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_TRUE(dlg->isVisible());
    click(CRecorderDlg::IDC_STOP);
    ASSERT_TRUE(PumpUntil([&] { return dlg->m_nButtonState == kRecorderLoaded; }));
    QTest::mouseClick(dlg->CancelButton(), Qt::LeftButton);
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(velmora::test::readFile(path("g.wav")).size(), 8 + 4 + 24 + 16 + 8 + 160000) << "Cancel copies nothing";
}

// PLAY runs from the read position with the bar following; PAUSE keeps the position; STOP and
// the bar's release move it.
TEST_F(RecorderDlgTest, PlayPauseStopAndThePositionBar)
{
    WriteTestWave(path("g.wav"), 160000);   // 100 blocks
    open(path("g.wav"));
    auto null = vl::wave::NullBackend::instance();
    null->setSpeed(5);
    click(CRecorderDlg::IDC_PLAY);
    ASSERT_TRUE(PumpUntil([&] { return dlg->PositionBar()->value() >= 10; }));
    click(CRecorderDlg::IDC_PAUSE);
    EXPECT_EQ(dlg->m_nButtonState, kRecorderStopped);
    ASSERT_TRUE(PumpUntil([&] { return dlg->m_wavePlayer.m_nPlayBuffers == 0; }));
    EXPECT_EQ(dlg->m_nButtonState, kRecorderLoaded);
    const DWORD paused = dlg->m_wavePlayer.m_stream.dwReadPos;
    EXPECT_GE(paused, 10u * 1600);

    // PLAY goes on from where the pause left the stream, to the end.
    null->clearPlayed();
    null->setSpeed(50);
    click(CRecorderDlg::IDC_PLAY);
    ASSERT_TRUE(PumpUntil([&] { return dlg->m_nButtonState == kRecorderLoaded; }));
    EXPECT_EQ(null->played(0).size(), qsizetype(160000 - paused));

    // The user drags the bar to block 90 and lets go: playing starts there.
    dlg->PositionBar()->setSliderDown(true);
    dlg->PositionBar()->setValue(90);
    dlg->PositionBar()->setSliderDown(false);
    EXPECT_EQ(dlg->m_wavePlayer.m_stream.dwReadPos, 90u * 1600);
    null->clearPlayed();
    click(CRecorderDlg::IDC_PLAY);
    ASSERT_TRUE(PumpUntil([&] { return dlg->m_nButtonState == kRecorderLoaded; }));
    EXPECT_EQ(null->played(0).size(), 10 * 1600);

    // STOP while playing: back to the start.
    dlg->PositionBar()->setSliderDown(true);
    dlg->PositionBar()->setValue(0);
    dlg->PositionBar()->setSliderDown(false);
    null->setSpeed(5);
    click(CRecorderDlg::IDC_PLAY);
    ASSERT_TRUE(PumpUntil([&] { return dlg->PositionBar()->value() >= 10; }));
    click(CRecorderDlg::IDC_STOP);
    EXPECT_EQ(dlg->m_nButtonState, kRecorderStopped);
    EXPECT_EQ(dlg->PositionBar()->value(), 0);
    EXPECT_EQ(dlg->m_wavePlayer.m_stream.dwReadPos, 0u);
    ASSERT_TRUE(PumpUntil([&] { return dlg->m_wavePlayer.m_nPlayBuffers == 0; }));
    EXPECT_EQ(dlg->m_wavePlayer.m_stream.dwReadPos, 0u);
}

// Without permission to record, RECORD, MIXER, the quality box and Cancel stay off.
TEST_F(RecorderDlgTest, RecordingNotAllowed)
{
    WriteTestWave(path("g.wav"), 16000);
    open(path("g.wav"), false);
    EXPECT_EQ(shown(), (RecorderButtons{true, false, false, false, false}));
    EXPECT_FALSE(dlg->QualityBox()->isEnabled());
    EXPECT_FALSE(dlg->CancelButton()->isEnabled());
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_TRUE(dlg->isVisible()) << "Esc does what the disabled Cancel would";
}

// WHEN there is no telephone sound device THEN RECORD starts nothing (the sound layer reports it),
// the state stays, and OK does not deliver an old temporary file in place of the caller's.
TEST_F(RecorderDlgTest, NoSoundDeviceRecordsNothing)
{
    vl::wave::NullBackend::instance()->setDeviceNames({"Built-in Microphone"}, {"Built-in Speakers"});
    WriteTestWave(path("caller.wav"), 1600);
    const QByteArray caller = velmora::test::readFile(path("caller.wav"));
    open(path("caller.wav"));
    velmora::test::writeFile(RecorderTempFile(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), {}),
                             "a stale recording of another day");
    click(CRecorderDlg::IDC_RECORD);
    EXPECT_EQ(dlg->m_nButtonState, kRecorderLoaded);
    EXPECT_FALSE(dlg->m_bRecordStarted);
    EXPECT_FALSE(dlg->m_strTempFile.isEmpty());
    EXPECT_EQ(messages.size(), 1);
    QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(velmora::test::readFile(path("caller.wav")), caller);
}

// WHEN the caller's file cannot be written THEN OK keeps the dialog open with the recording still
// loaded (it can be saved elsewhere), and the caller's file stays as it was.
TEST_F(RecorderDlgTest, UnwritableTargetKeepsTheRecording)
{
    velmora::test::writeFile(path("GreetingWave"), "a plain file where the folder should be");
    open(path("GreetingWave/caller.wav"));
    record();
    QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->m_nButtonState, kRecorderLoaded);
    EXPECT_EQ(dlg->m_strLoadedFile, dlg->m_strTempFile);
    EXPECT_EQ(velmora::test::readFile(path("GreetingWave")), "a plain file where the folder should be");

    answers.push_back(path("elsewhere"));
    dlg->OnSaveAs();
    EXPECT_EQ(dlg->GetFileName(), path("elsewhere.wav"));
    QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    const QByteArray saved = velmora::test::readFile(path("elsewhere.wav"));
    EXPECT_GT(saved.size(), 44);
    EXPECT_EQ(saved, velmora::test::readFile(dlg->m_strTempFile));
}

// The telephone is switched to PC sound on opening when the line is free and it is not in that
// mode; closing gives back the letter it had, only when the line is free and it is in that mode.
TEST_F(RecorderDlgTest, TelephoneModeLetterAtOpeningAndClosing)
{
    const QString socket = home->runtimeDir() + "/velmora-phone.sock";
    devtest::InProcessPhone phone(socket);
    ASSERT_TRUE(phone.listening());
    qputenv("VELMORA_PHONE", socket.toUtf8());
    struct ModeTextCounter : mwtest::RecordingMainWindow {
        void SetModeText(const QString&) override { ++modeTexts; }
        std::atomic<int> modeTexts{0};
    } modeTexts;
    g_env.m_pBackMainWnd = &modeTexts;
    int answered = 0;
    CUsbDevice usb;
    CDeviceReport report{g_env};
    ASSERT_TRUE(usb.Open(&report));
    theApp.m_usb = &usb;
    using Bytes = std::vector<std::uint8_t>;
    auto lettersSince = [&] {
        const BYTE marker = 'M';
        usb.SendData(&marker, 1, DEVCMD_LETTER);
        EXPECT_TRUE(devtest::WaitFor([&] {
            auto f = phone.model.receivedFrames();
            return !f.empty() && f.back() == Bytes{1, 1, 'M'};
        }));
        std::string letters;
        auto frames = phone.model.receivedFrames();
        frames.pop_back();
        for (const Bytes& f : frames)
            if (f.size() == 3 && f[0] == 1)
                letters += char(f[2]);
        phone.model.clearReceived();
        // The telephone answers each mode letter with its new status (and a mode text): wait for
        // those answers, so that none lands in the next case.
        answered += int(letters.size());
        EXPECT_TRUE(devtest::WaitFor([&] { return modeTexts.modeTexts == answered; })) << letters;
        return letters;
    };
    lettersSince();

    struct Case {
        char p, iAtOpening, iAtClosing;
        const char* atOpening;
        const char* atClosing;
    } cases[] = {
        {'p', 'i', 'I', "I", "i"},   // switched and put back
        {'p', 'i', 'i', "I", ""},    // the telephone did not switch: nothing to put back
        {'p', 'I', 'I', "", "I"},    // already in that mode: its own letter again
        {'P', 'i', 'i', "", ""},     // the line is taken: left alone
        {'p', 'i', 'I', "I", ""},    // taken by the time the dialog closes (p changed below)
    };
    int n = 0;
    for (const Case& c : cases) {
        g_env.m_line.m_chStatusP = c.p;
        g_env.m_line.m_chStatusI = c.iAtOpening;
        open();
        EXPECT_EQ(dlg->m_chSavedModeLetter, c.iAtOpening);
        EXPECT_EQ(lettersSince(), c.atOpening) << n;
        g_env.m_line.m_chStatusI = c.iAtClosing;
        if (n == 4)
            g_env.m_line.m_chStatusP = 'P';
        QTest::mouseClick(dlg->CancelButton(), Qt::LeftButton);
        dlg->DestroyWindow();
        EXPECT_EQ(lettersSince(), c.atClosing) << n;
        ++n;
    }
    dlg.reset();
    theApp.m_usb = nullptr;
    usb.Close();
    g_env.m_pBackMainWnd = nullptr;
}

// RECORD when the telephone is not in PC-sound mode shows the hint and records all the same.
TEST_F(RecorderDlgTest, RecordOutsidePcSoundModeShowsTheHint)
{
    g_env.m_line.m_chStatusI = 'i';
    open();
    click(CRecorderDlg::IDC_RECORD);
    EXPECT_EQ(dlg->m_nButtonState, kRecorderRecording);
    ASSERT_TRUE(PumpUntil([] { return g_hint.IsWindow() && g_hint.GetWindow(); }));
    EXPECT_EQ(g_hint.GetText(), vl::strings::LoadString(CRecorderDlg::kHintNotWebTel));
    click(CRecorderDlg::IDC_STOP);
    ASSERT_TRUE(PumpUntil([&] { return dlg->m_nButtonState == kRecorderLoaded; }));
    g_hint.DestroyWindow();
    QCoreApplication::sendPostedEvents();
}

}   // namespace
