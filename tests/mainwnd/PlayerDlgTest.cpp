#include "WaveDlgFixture.h"
#include "controls/Buttons.h"
#include "controls/Sliders.h"
#include "mainwnd/PlayerDlg.h"
#include "mainwnd/WaveDialogLogic.h"
#include "platform/strings/StringTable.h"

#include <QLabel>
#include <QTest>
#include <QTimer>

using namespace wavedlgtest;

namespace {

constexpr quint32 kBlock = 1600;   // a tenth of a second of 8 kHz 16-bit sound

class PlayerDlgTest : public WaveDlgTest {
protected:
    void TearDown() override
    {
        dlg.reset();
        WaveDlgTest::TearDown();
    }
    // The dialog as the search views run it, opened on `file`.
    CPlayerDlg& open(const QString& file)
    {
        theApp.m_strPlayFile = file;
        dlg = std::make_unique<CPlayerDlg>();
        dlg->OnInitDialog();
        dlg->show();
        return *dlg;
    }
    void click(int id) { QTest::mouseClick(dlg->Button(id), Qt::LeftButton); }
    void releaseBarAt(int value)
    {
        dlg->PositionBar()->setSliderDown(true);
        dlg->PositionBar()->setValue(value);
        dlg->PositionBar()->setSliderDown(false);
    }
    PlayerButtons shown() const
    {
        return {dlg->Button(CPlayerDlg::IDC_LOAD)->isEnabled(), dlg->Button(CPlayerDlg::IDC_PLAY)->isEnabled(),
                dlg->Button(CPlayerDlg::IDC_TO_START)->isEnabled(), dlg->Button(CPlayerDlg::IDC_TO_END)->isEnabled(),
                dlg->PositionBar()->isEnabled(), dlg->Button(CPlayerDlg::IDC_PAUSE)->isEnabled(),
                dlg->Button(CPlayerDlg::IDC_STOP)->isEnabled(), dlg->Button(CPlayerDlg::IDC_CLOSE)->isEnabled()};
    }
    // PLAY and wait until playing has ended; what the device was given.
    QByteArray playToEnd()
    {
        auto null = vl::wave::NullBackend::instance();
        null->clearPlayed();
        click(CPlayerDlg::IDC_PLAY);
        EXPECT_EQ(dlg->GetState(), kPlayerPlaying);
        EXPECT_TRUE(PumpUntil([&] { return dlg->GetState() == kPlayerLoaded && dlg->m_wavePlayer.m_nPlayBuffers == 0; }));
        QCoreApplication::sendPostedEvents();
        return null->played(0);
    }

    std::unique_ptr<CPlayerDlg> dlg;
};

TEST(PlayerLogic, ButtonStatesTimesAndSection)
{
    EXPECT_EQ(PlayerButtonsFor(kPlayerEmpty), (PlayerButtons{true, false, false, false, false, false, false, true}));
    EXPECT_EQ(PlayerButtonsFor(kPlayerLoaded), (PlayerButtons{true, true, true, true, true, false, false, true}));
    EXPECT_EQ(PlayerButtonsFor(kPlayerPlaying), (PlayerButtons{false, false, false, false, true, true, true, false}));

    EXPECT_EQ(PlayerTimeText(9, 18), QString::fromUtf8("9.00 (초)"));
    EXPECT_EQ(PlayerTimeText(9, 9), "9.00 (sec.)");
    EXPECT_EQ(PlayerTimeText(0, 22), "0.00 (sec.)");
    EXPECT_EQ(ByteSeconds(159200, 16000), 9);   // 9.95 s shows as 9
    EXPECT_EQ(BlockSeconds(99, 1600, 16000), 9);
    EXPECT_EQ(BlockSeconds(5, 0, 16000), 0);
    EXPECT_EQ(BlockSeconds(5, 1600, 0), 0);

    struct Case {
        DWORD start, end;
        bool active;
        int startBlock, endBlock;
    } cases[] = {{32000, 48000, true, 20, 30}, {0, 48000, false, 0, 99}, {32000, 0, false, 0, 99}, {33599, 49599, true, 20, 30}};
    for (const Case& c : cases) {
        PlayerSection s;
        s.SetMarks(c.start, c.end, 1600);
        EXPECT_EQ(s.Active(), c.active) << c.start;
        EXPECT_EQ(s.StartBlock(), c.startBlock) << c.start;
        EXPECT_EQ(s.EndBlock(99), c.endBlock) << c.start;
        EXPECT_EQ(s.PastEnd(31), c.active) << c.start;
        EXPECT_FALSE(s.PastEnd(30));
    }

    // Releasing the bar inside keeps the section; outside turns it off for good.
    PlayerSection s;
    s.SetMarks(32000, 48000, 1600);
    for (int inside : {20, 25, 30})
        s.OnRelease(inside);
    EXPECT_TRUE(s.Active());
    s.OnRelease(31);
    EXPECT_FALSE(s.Active());
    EXPECT_TRUE(s.Ignored());
    s.SetMarks(32000, 48000, 1600);   // a file loaded later
    EXPECT_FALSE(s.Active());
    EXPECT_EQ(s.StartBlock(), 0);
    PlayerSection before;
    before.SetMarks(32000, 48000, 1600);
    before.OnRelease(19);
    EXPECT_TRUE(before.Ignored());
}

// WHEN a file of 9.95 seconds opens THEN the texts show whole seconds with ".00", in Korean
// "(초)" and otherwise "(sec.)"; the title names the file; speed is fixed at normal.
TEST_F(PlayerDlgTest, OpensAFileWithItsTimes)
{
    WriteTestWave(path("call.wav"), 159200);
    for (int language : {18, 9, 22}) {
        theApp.m_nLanguage = language;
        open(path("call.wav"));
        const QString unit = language == 18 ? QString::fromUtf8("(초)") : QStringLiteral("(sec.)");
        EXPECT_EQ(dlg->LengthText(), "9.00 " + unit);
        EXPECT_EQ(dlg->PositionText(), "0.00 " + unit);
        EXPECT_EQ(dlg->GetState(), kPlayerLoaded);
        EXPECT_EQ(shown(), PlayerButtonsFor(kPlayerLoaded));
        EXPECT_FALSE(dlg->Button(CPlayerDlg::IDC_REPEAT)->isEnabled());
        EXPECT_FALSE(dlg->Button(CPlayerDlg::IDC_RECORD)->isEnabled());
        EXPECT_EQ(dlg->PositionBar()->maximum(), 99);
        EXPECT_EQ(dlg->PositionBar()->tickInterval(), 9);
        EXPECT_EQ(dlg->ScaleText(CPlayerDlg::IDC_SCALE_START)->text(), "0.00");
        EXPECT_EQ(dlg->ScaleText(CPlayerDlg::IDC_SCALE_MIDDLE)->text(), "4.00");
        EXPECT_EQ(dlg->ScaleText(CPlayerDlg::IDC_SCALE_END)->text(), "9.00");
        EXPECT_EQ(dlg->windowTitle(), vl::strings::LoadString(CPlayerDlg::kTitleString) + " - (" + path("call.wav") + ")");
        EXPECT_FALSE(dlg->SpeedSlider()->isEnabled());
        EXPECT_EQ(dlg->SpeedSlider()->value(), 1);
        EXPECT_EQ(dlg->SpeedSlider()->maximum(), 4);
        EXPECT_EQ(dlg->VolumeSlider()->value(), 5);
        EXPECT_EQ(dlg->VolumeSlider()->maximum(), 10);
        EXPECT_EQ(dlg->Button(CPlayerDlg::IDC_PLAY)->GetIconWidth(), 32);
    }
}

// WHEN the file cannot be opened THEN only "불러오기" and "종료" are on and the title shows the path;
// loading another file then works.
TEST_F(PlayerDlgTest, MissingFileAndLoadingAnother)
{
    open(path("gone.wav"));
    EXPECT_EQ(dlg->GetState(), kPlayerEmpty);
    EXPECT_EQ(shown(), PlayerButtonsFor(kPlayerEmpty));
    EXPECT_TRUE(dlg->windowTitle().endsWith("(" + path("gone.wav") + ")"));
    EXPECT_EQ(messages.size(), 1) << "the sound layer reports the file";

    WriteTestWave(path("other.wav"), 32000);
    answers.push_back(path("other.wav"));
    click(CPlayerDlg::IDC_LOAD);
    EXPECT_FALSE(requests.at(0).save);
    EXPECT_EQ(dlg->GetState(), kPlayerLoaded);
    EXPECT_EQ(dlg->m_strFile, path("other.wav"));
    EXPECT_EQ(dlg->LengthText(), QString::fromUtf8("2.00 (초)"));
    EXPECT_EQ(playToEnd().size(), 32000);
    click(CPlayerDlg::IDC_CLOSE);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
}

// WHEN a recording has a marked section THEN it opens at the start mark with the section on the
// bar; playing stops after the end mark and goes back to the start mark.
TEST_F(PlayerDlgTest, MarkedSectionPlaysAndJumpsBack)
{
    WriteTestWave(path("partial.wav"), 100 * kBlock, 20 * kBlock, 30 * kBlock);
    open(path("partial.wav"));
    EXPECT_EQ(dlg->m_nMarkStart, 20);
    EXPECT_EQ(dlg->m_nMarkEnd, 30);
    int start = -1, end = -1;
    dlg->PositionBar()->GetSelection(start, end);
    EXPECT_EQ(start, 20);
    EXPECT_EQ(end, 30);
    EXPECT_EQ(dlg->PositionBar()->m_crFace, 0x0000FFu);
    EXPECT_EQ(dlg->PositionBar()->m_crSelection, 0xFF0000u);
    EXPECT_EQ(dlg->PositionBar()->m_crChannel, 0xFFFFFFu);
    EXPECT_EQ(dlg->PositionBar()->value(), 20);
    EXPECT_EQ(dlg->PositionText(), QString::fromUtf8("2.00 (초)"));

    // From the start mark, never past the end mark. The block numbers of the notices count the
    // blocks read ahead into the five buffers out, so playing ends up to five blocks before it.
    const QByteArray file = velmora::test::readFile(path("partial.wav"));
    const QByteArray fromStartMark = file.mid(file.size() - 100 * kBlock + 20 * kBlock);
    for (int round = 0; round < 2; ++round) {   // the section plays each time
        const QByteArray played = playToEnd();
        EXPECT_GE(played.size(), qsizetype(5 * kBlock)) << round;
        EXPECT_LE(played.size(), qsizetype(11 * kBlock)) << round;
        EXPECT_EQ(played, fromStartMark.left(played.size())) << round;
        EXPECT_EQ(dlg->PositionBar()->value(), 20) << round;
        EXPECT_EQ(dlg->m_wavePlayer.m_stream.dwReadPos, 20 * kBlock) << round;
    }

    // "뒤로" and "앞으로" go to the marks.
    click(CPlayerDlg::IDC_TO_END);
    EXPECT_EQ(dlg->PositionBar()->value(), 30);
    EXPECT_EQ(dlg->m_wavePlayer.m_stream.dwReadPos, 30 * kBlock);
    click(CPlayerDlg::IDC_TO_START);
    EXPECT_EQ(dlg->PositionBar()->value(), 20);
    EXPECT_EQ(dlg->m_wavePlayer.m_stream.dwReadPos, 20 * kBlock);
}

// WHEN the user releases the bar outside the section THEN the section is off for the rest of the
// dialog's life: playing runs to the end, the buttons go to 0 and the end, also for a file loaded
// afterwards.
TEST_F(PlayerDlgTest, LeavingTheSectionTurnsItOff)
{
    WriteTestWave(path("partial.wav"), 100 * kBlock, 20 * kBlock, 30 * kBlock);
    open(path("partial.wav"));
    releaseBarAt(25);
    EXPECT_FALSE(dlg->m_bIgnoreMarks) << "inside the section";
    releaseBarAt(60);
    EXPECT_TRUE(dlg->m_bIgnoreMarks);
    EXPECT_EQ(dlg->m_wavePlayer.m_stream.dwReadPos, 60 * kBlock);
    EXPECT_EQ(dlg->PositionText(), QString::fromUtf8("6.00 (초)"));
    EXPECT_EQ(playToEnd().size(), qsizetype(40 * kBlock));

    click(CPlayerDlg::IDC_TO_START);
    EXPECT_EQ(dlg->PositionBar()->value(), 0);
    click(CPlayerDlg::IDC_TO_END);
    EXPECT_EQ(dlg->PositionBar()->value(), 100);

    WriteTestWave(path("second.wav"), 50 * kBlock, 10 * kBlock, 20 * kBlock);
    answers.push_back(path("second.wav"));
    click(CPlayerDlg::IDC_LOAD);
    EXPECT_EQ(dlg->m_nMarkStart, 0);
    EXPECT_EQ(dlg->PositionBar()->value(), 0);
    EXPECT_EQ(playToEnd().size(), qsizetype(50 * kBlock));
}

// "종료" and Esc do nothing while playing; "일시멈춤" keeps the place, "멈춤" goes back to the start.
TEST_F(PlayerDlgTest, CloseWaitsForPlayingAndPauseAndStop)
{
    WriteTestWave(path("call.wav"), 100 * kBlock);
    open(path("call.wav"));
    auto null = vl::wave::NullBackend::instance();
    null->setSpeed(5);
    click(CPlayerDlg::IDC_PLAY);
    EXPECT_EQ(shown(), PlayerButtonsFor(kPlayerPlaying));
    dlg->accept();
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    QTest::keyClick(dlg.get(), Qt::Key_Return);
    dlg->close();
    EXPECT_TRUE(dlg->isVisible());

    ASSERT_TRUE(PumpUntil([&] { return dlg->PositionBar()->value() >= 10; }));
    click(CPlayerDlg::IDC_PAUSE);
    ASSERT_TRUE(PumpUntil([&] { return dlg->GetState() == kPlayerLoaded && dlg->m_wavePlayer.m_nPlayBuffers == 0; }));
    const int pausedAt = dlg->PositionBar()->value();
    EXPECT_GE(pausedAt, 10);

    click(CPlayerDlg::IDC_PLAY);
    ASSERT_TRUE(PumpUntil([&] { return dlg->PositionBar()->value() >= pausedAt + 5; }));
    click(CPlayerDlg::IDC_STOP);
    EXPECT_EQ(dlg->PositionBar()->value(), 0);
    ASSERT_TRUE(PumpUntil([&] { return dlg->GetState() == kPlayerLoaded && dlg->m_wavePlayer.m_nPlayBuffers == 0; }));
    EXPECT_EQ(dlg->m_wavePlayer.m_stream.dwReadPos, 0u);

    QTest::keyClick(dlg.get(), Qt::Key_Return);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
}

// The volume slider, when released, sets the telephone's output (or the default device with the
// primary sound setting) to position x 6553.
TEST_F(PlayerDlgTest, VolumeSlider)
{
    WriteTestWave(path("vm.wav"), 16000);
    open(path("vm.wav"));
    for (bool primary : {false, true}) {
        g_env.m_bUsePrimarySound = primary;
        const UINT device = primary ? vl::wave::WAVE_MAPPER : 0u;
        vl::wave::waveOutSetVolume(device, 0xFFFFFFFFu);
        dlg->VolumeSlider()->setSliderDown(true);
        dlg->VolumeSlider()->setValue(10);
        dlg->VolumeSlider()->setSliderDown(false);
        DWORD volume = 0;
        ASSERT_EQ(vl::wave::waveOutGetVolume(device, &volume), vl::wave::MMSYSERR_NOERROR);
        EXPECT_EQ(volume & 0xFFFF, 10u * 6553 + 1) << primary;
    }
}

// The search views' use: DoModal opens theApp.m_strPlayFile and Esc ends it.
TEST_F(PlayerDlgTest, ModalRun)
{
    WriteTestWave(path("vm.wav"), 16000);
    theApp.m_strPlayFile = path("vm.wav");
    CPlayerDlg modal;
    QTimer::singleShot(0, &modal, [&] {
        EXPECT_EQ(modal.GetState(), kPlayerLoaded);
        EXPECT_EQ(modal.m_strFile, path("vm.wav"));
        QTest::keyClick(&modal, Qt::Key_Escape);
    });
    EXPECT_EQ(modal.DoModal(), IDCANCEL);
}

}   // namespace
