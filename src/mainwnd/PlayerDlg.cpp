/*
 * Plays one wave file in a modal dialog and keeps the bar, the texts and the buttons in step with
 * the player. The bar's value is a block number: LoadFile sets its range from the data size,
 * SeekTo passes it to the player, and ShowPosition turns it into seconds. OnPlay registers
 * m_playNotify, through which progress and end notices come back to the dialog. Reaching the end
 * of a marked section stops playback inside the notice and queues OnSectionEnd for the jump back.
 * Button states change through SetState alone, and the dialog refuses to close while play buffers
 * are out.
 */
#include "mainwnd/PlayerDlg.h"

#include "controls/Buttons.h"
#include "controls/ScopeCtrl.h"
#include "controls/Sliders.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/VelmoraApp.h"
#include "mainwnd/WaveDialogSupport.h"
#include "platform/strings/StringTable.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

using vl::strings::DialogText;
using vl::strings::ItemId;
using vl::strings::LabelId;

namespace {

// COLORREF holds red in its low byte, so 0x0000FF is red here and not the blue it would be in
// RRGGBB order.
constexpr COLORREF kBarFace = 0x0000FF;        // RGB(255, 0, 0)
constexpr COLORREF kBarSelection = 0xFF0000;   // RGB(0, 0, 255)
constexpr COLORREF kBarChannel = 0xFFFFFF;

}   // namespace

void CPlayerNotify::OnPlayProgress(CWave*, BYTE* buffer, int block, DWORD length)
{
    // The CWave argument is dropped because the dialog hands this notifier to m_wavePlayer only.
    m_pOwner->OnPlayProgress(buffer, block, length);
}
void CPlayerNotify::OnPlayDone(CWave*) { m_pOwner->OnPlayDone(); }

namespace {
constexpr unsigned kSpeedScale = 2001;   // dialog 448's scale under the speed slider
}   // namespace

CPlayerDlg::CPlayerDlg(QWidget* parent) : QDialog(parent)
{
    InitWaveDialogImages();
    setObjectName(QStringLiteral("PlayerDlg"));
    setWindowTitle(DialogText(IDD, 0));
    BuildControls();
}

CPlayerDlg::~CPlayerDlg()
{
    // The notifier is detached before the stop, so that no notice reaches OnPlayDone and touches
    // the buttons while the dialog is being destroyed.
    m_wavePlayer.SetNotify(nullptr);
    m_wavePlayer.Stop();
    m_wavePlayer.FreeBlocks();
    m_wavePlayer.Close();
}

// Lays the controls out at fixed pixel positions, with the dialog as their Qt parent and therefore
// their owner. Object names carry the control id, for example "slider1500" for the position bar.
// Ranges, starting values and button icons come later, in OnInitDialog.
void CPlayerDlg::BuildControls()
{
    setFixedSize(442, 298);

    m_sliderPosition = new CCustomDrawSlider(this);
    m_sliderPosition->setObjectName(QStringLiteral("slider%1").arg(IDC_POSITION));
    m_sliderPosition->setOrientation(Qt::Horizontal);
    m_sliderPosition->setTickPosition(QSlider::TicksBelow);
    m_sliderPosition->setGeometry(10, 10, 422, 30);
    ConnectPositionBar(m_sliderPosition, this, [this] { OnPositionReleased(); });

    // Makes one label. An id of 0 marks a fixed caption, which gets no object name because nothing
    // looks it up later.
    auto text = [this](int id, const QString& caption, const QRect& rect, Qt::Alignment align = Qt::AlignLeft) {
        auto* label = new QLabel(caption, this);
        if (id)
            label->setObjectName(QStringLiteral("text%1").arg(id));
        label->setGeometry(rect);
        label->setAlignment(align | Qt::AlignVCenter);
        return label;
    };
    m_scaleStart = text(IDC_SCALE_START, QStringLiteral("0.00"), QRect(10, 40, 60, 16));
    m_scaleMiddle = text(IDC_SCALE_MIDDLE, QString(), QRect(191, 40, 60, 16), Qt::AlignHCenter);
    m_scaleEnd = text(IDC_SCALE_END, QString(), QRect(372, 40, 60, 16), Qt::AlignRight);

    struct ButtonSpec {
        CIconButton** button;
        int id;
        UINT icon;
    };
    const ButtonSpec buttons[] = {
        {&m_btnPlay, IDC_PLAY, 449},
        {&m_btnPause, IDC_PAUSE, 451},
        {&m_btnStop, IDC_STOP, 453},
        {&m_btnToStart, IDC_TO_START, 454},
        {&m_btnToEnd, IDC_TO_END, 455},
        {&m_btnRepeat, IDC_REPEAT, 457},
        {&m_btnRecord, IDC_RECORD, 452},
        {&m_btnLoad, IDC_LOAD, 450},
        {&m_btnClose, IDC_CLOSE, 456},
    };
    // Each button is 46 wide and starts 47 after the last, which leaves a gap of one pixel. The
    // ninth starts at 10 + 8 * 47 = 386 and ends at 432, the right edge of the position bar (10 +
    // 422).
    int x = 10;
    for (const ButtonSpec& b : buttons) {
        auto* button = new CIconButton(this);
        button->setObjectName(QStringLiteral("button%1").arg(b.id));
        button->setText(DialogText(IDD, b.id));
        button->setGeometry(x, 62, 46, 52);
        x += 47;
        *b.button = button;
    }
    connect(m_btnPlay, &QAbstractButton::clicked, this, [this] { OnPlay(); });
    connect(m_btnPause, &QAbstractButton::clicked, this, [this] { OnPause(); });
    connect(m_btnStop, &QAbstractButton::clicked, this, [this] { OnStop(); });
    connect(m_btnToStart, &QAbstractButton::clicked, this, [this] { OnToStart(); });
    connect(m_btnToEnd, &QAbstractButton::clicked, this, [this] { OnToEnd(); });
    connect(m_btnLoad, &QAbstractButton::clicked, this, [this] { OnLoad(); });
    // Goes through the overridden accept(), so this button also does nothing while play buffers
    // are out.
    connect(m_btnClose, &QAbstractButton::clicked, this, [this] { accept(); });

    m_frameScope = new QFrame(this);
    m_frameScope->setObjectName(QStringLiteral("frame%1").arg(IDC_SCOPE_FRAME));
    m_frameScope->setFrameShape(QFrame::Box);
    m_frameScope->setGeometry(10, 122, 200, 96);

    text(0, DialogText(IDD, LabelId(IDC_VOLUME)), QRect(222, 122, 70, 18));
    m_sliderVolume = new QSlider(Qt::Horizontal, this);
    m_sliderVolume->setObjectName(QStringLiteral("slider%1").arg(IDC_VOLUME));
    m_sliderVolume->setGeometry(292, 122, 140, 22);
    connect(m_sliderVolume, &QSlider::sliderReleased, this, [this] { OnVolumeReleased(); });
    text(0, QStringLiteral("0         50       100(%)"), QRect(292, 144, 140, 14));

    text(0, DialogText(IDD, LabelId(IDC_SPEED)), QRect(222, 164, 70, 18));
    m_sliderSpeed = new QSlider(Qt::Horizontal, this);
    m_sliderSpeed->setObjectName(QStringLiteral("slider%1").arg(IDC_SPEED));
    m_sliderSpeed->setGeometry(292, 164, 140, 22);
    m_sliderSpeed->setEnabled(false);
    text(0, DialogText(IDD, kSpeedScale), QRect(292, 186, 140, 14));

    text(0, DialogText(IDD, LabelId(IDC_POSITION_TEXT)), QRect(10, 232, 90, 20));
    m_textPosition = text(IDC_POSITION_TEXT, QString(), QRect(100, 232, 110, 20));
    text(0, DialogText(IDD, LabelId(IDC_LENGTH_TEXT)), QRect(222, 232, 90, 20));
    m_textLength = text(IDC_LENGTH_TEXT, QString(), QRect(312, 232, 120, 20));

    // Buttons of a recording this dialog never starts: present, hidden, without action.
    for (const auto& [id, caption] : {std::pair{int(IDC_MARK_END), "End"}, {int(IDC_MARK_START), "Start"}, {int(IDC_CANCEL), "Cancel"}}) {
        auto* hidden = new QPushButton(QString::fromLatin1(caption), this);
        hidden->setObjectName(QStringLiteral("button%1").arg(id));
        hidden->setAutoDefault(false);
        hidden->hide();
    }
}

// A caller that has already run OnInitDialog keeps the file and positions it set up, as the
// opening is not repeated here.
int CPlayerDlg::DoModal()
{
    if (!m_bInitialised)
        OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CPlayerDlg::OnInitDialog()
{
    m_bInitialised = true;
    // 1.
    if (!m_scope) {
        // The scope is given the frame's rectangle so that it covers the frame. The null test
        // keeps a second direct call of OnInitDialog from creating another one.
        m_scope = CreateLevelScope(m_frameScope->geometry(), this, IDC_SCOPE_FRAME);
    }
    // 2.
    const std::pair<CIconButton*, UINT> icons[] = {
        {m_btnPlay, 449},
        {m_btnLoad, 450},
        {m_btnPause, 451},
        {m_btnRecord, 452},
        {m_btnStop, 453},
        {m_btnToStart, 454},
        {m_btnToEnd, 455},
        {m_btnClose, 456},
        {m_btnRepeat, 457},
    };
    for (const auto& [button, icon] : icons) {
        button->SetIcon(icon);
        button->SetAlign(1);
    }
    // 3.
    m_sliderSpeed->setRange(0, 4);
    m_sliderSpeed->setValue(1);
    // Setting the value from code emits no sliderReleased, so opening the dialog leaves the device
    // volume alone until the user lets go of the slider.
    m_sliderVolume->setRange(0, 10);
    m_sliderVolume->setValue(5);
    // 4.
    SetState(kPlayerEmpty);
    LoadFile(theApp.m_strPlayFile);
    // LoadFile returns before its own ShowPosition when the path is empty or the file does not
    // open. This call fills the position text in that case too.
    ShowPosition();
}

QString CPlayerDlg::TimeText(int seconds) const { return PlayerTimeText(seconds, theApp.m_nLanguage); }

QString CPlayerDlg::PositionText() const { return m_textPosition->text(); }
QString CPlayerDlg::LengthText() const { return m_textLength->text(); }

// Takes the block number from the bar and not from the player, so the bar must be moved before
// this is called. Without a ready file there is no usable block size or byte rate, and the time
// shown is that of 0 seconds.
void CPlayerDlg::ShowPosition()
{
    const int seconds = m_wavePlayer.m_bFileReady
        ? BlockSeconds(DWORD(m_sliderPosition->value()), m_wavePlayer.m_nBlockSize,
                       m_wavePlayer.m_pwfxSource.nAvgBytesPerSec)
        : 0;
    m_textPosition->setText(TimeText(seconds));
}

// Copies the section into the public mark members, with 0 and 0 when no section is active. It must
// follow each change to m_section, as it does in LoadFile and OnPositionReleased, or the copies go
// stale.
void CPlayerDlg::SyncMarks()
{
    m_nMarkStart = m_section.Active() ? m_section.Start() : 0;
    m_nMarkEnd = m_section.Active() ? m_section.End() : 0;
    m_bIgnoreMarks = m_section.Ignored() ? TRUE : FALSE;
}

// Disables everything first and then enables what the table for this state allows. Repeat and
// record are missing from the second half, so they stay disabled in every state.
void CPlayerDlg::SetState(int state)
{
    m_nState = state;
    const PlayerButtons b = PlayerButtonsFor(state);
    for (CIconButton* button : {m_btnPlay, m_btnToStart, m_btnToEnd, m_btnStop, m_btnRepeat, m_btnPause, m_btnRecord,
                                m_btnLoad, m_btnClose})
        button->setEnabled(false);
    m_sliderPosition->setEnabled(false);
    m_btnLoad->setEnabled(b.load);
    m_btnPlay->setEnabled(b.play);
    m_btnToStart->setEnabled(b.toStart);
    m_btnToEnd->setEnabled(b.toEnd);
    m_sliderPosition->setEnabled(b.bar);
    m_btnPause->setEnabled(b.pause);
    m_btnStop->setEnabled(b.stop);
    m_btnClose->setEnabled(b.close);
}

// Replaces the file in the player. The notifier is detached before the old file is stopped, so
// that its end cannot raise a state change during the load. Nothing is lost by that, because
// OnPlay passes the notifier again with each Play.
void CPlayerDlg::LoadFile(const QString& path)
{
    // 1.
    setWindowTitle(QStringLiteral("%1 - (%2)").arg(vl::strings::LoadString(kTitleString), path));
    m_strFile = path;
    // 2.
    m_wavePlayer.SetNotify(nullptr);
    m_wavePlayer.Stop();
    m_wavePlayer.FreeBlocks();
    m_wavePlayer.Close();
    m_wavePlayer.m_nMode = WAVE_MODE_STREAM;
    if (path.isEmpty() || !m_wavePlayer.Open(path, 0))
        return;
    // 3.
    SetState(kPlayerLoaded);
    const DWORD blockBytes = m_wavePlayer.m_nBlockSize;
    const DWORD perSecond = m_wavePlayer.m_pwfxSource.nAvgBytesPerSec;
    // Whole blocks only: 100000 bytes in blocks of 8000 give 12. The test guards against dividing
    // by a block size of 0.
    const int maximum = blockBytes ? int(m_wavePlayer.m_nDataSize / blockBytes) : 0;
    // The range has to be set before the values below, because Qt clamps a slider's value to the
    // range in force at that moment.
    m_sliderPosition->setRange(0, maximum);
    // About ten ticks over the bar. With fewer than ten blocks the division gives 0, which Qt
    // takes as "choose an interval yourself", so 1 is the least.
    m_sliderPosition->setTickInterval(std::max(1, maximum / 10));
    // 4.
    const bool ready = m_wavePlayer.m_bFileReady;
    // The times are whole seconds and the ".00" is fixed text. The middle is worked out from a
    // block number, the end from the byte count, so the end also counts a last block that is only
    // partly filled.
    m_scaleMiddle->setText(QStringLiteral("%1.00").arg(ready ? BlockSeconds(DWORD(maximum / 2), blockBytes, perSecond) : 0));
    m_scaleEnd->setText(QStringLiteral("%1.00").arg(ready ? ByteSeconds(m_wavePlayer.m_nDataSize, perSecond) : 0));
    // 5.
    DWORD start = 0, end = 0;
    m_wavePlayer.GetMarks(&start, &end);
    // From here on the section's start and end are block numbers, the same unit as the bar's
    // value.
    m_section.SetMarks(start, end, blockBytes);
    SyncMarks();
    if (m_section.Active()) {
        m_sliderPosition->SetSelection(m_section.Start(), m_section.End());
        m_sliderPosition->SetFaceColor(kBarFace);
        m_sliderPosition->SetSelectionColor(kBarSelection);
        m_sliderPosition->setValue(m_section.Start());
    } else {
        // Clears the selection that an earlier file with a marked section may have left on the
        // bar.
        m_sliderPosition->SetSelection(0, 0);
        m_sliderPosition->setValue(0);
    }
    m_sliderPosition->SetChannelColor(kBarChannel);
    // 6.
    ShowPosition();
    m_textLength->setText(TimeText(ready ? ByteSeconds(m_wavePlayer.m_nDataSize, perSecond) : 0));
}

// Callers move the bar first, since the text is read from the bar and not from the argument. A
// negative block is raised to 0 before the cast, as -1 would otherwise become 4294967295. With no
// file open only the text is refreshed.
void CPlayerDlg::SeekTo(int block)
{
    ShowPosition();
    if (m_wavePlayer.m_hmmio.isOpen())
        m_wavePlayer.SeekBlock(DWORD(std::max(0, block)));
}

void CPlayerDlg::OnPlay()
{
    // Playback starts from where the bar stands, which is also how it resumes after OnPause. The
    // state changes only if Play succeeds, so after a failure the buttons stay as they were.
    SeekTo(m_sliderPosition->value());
    if (m_wavePlayer.Play(nullptr, &m_playNotify, UINT(PlayerWaveOutDevice())))
        SetState(kPlayerPlaying);
}

void CPlayerDlg::OnPlayProgress(BYTE* buffer, int block, DWORD length)
{
    ShowPosition();
    // While the user holds the handle, playback must not pull it away. The position text then
    // follows the drag, since it is read from the bar.
    if (!m_sliderPosition->m_bPressed && !m_sliderPosition->isSliderDown())
        m_sliderPosition->setValue(block);
    // Stopped now. The engine refills the buffer of this notice once the notice returns, so the
    // stream is put at its end (nothing more is read or heard) and the jump back comes after that.
    if (m_section.PastEnd(block)) {
        if (m_wavePlayer.m_nPlayBuffers > 0)
            m_wavePlayer.Stop();
        m_wavePlayer.m_stream.dwFilePos = m_wavePlayer.m_stream.dwDataStart + m_wavePlayer.m_nDataSize;
        // Further notices past the end may arrive before the event loop runs the queued call. The
        // flag lets a single jump back stand for all of them.
        if (!m_bSectionEndPending) {
            m_bSectionEndPending = true;
            QMetaObject::invokeMethod(
                this, [this] { OnSectionEnd(); }, Qt::QueuedConnection);
        }
    }
    PlotPlayedBlock(m_scope, m_wavePlayer, buffer, length);
}

// Runs from the event loop, after the notice that queued it has returned. Clearing the flag lets
// the next pass through the section queue its own jump. The bar is moved before SeekTo so that the
// text shows the start.
void CPlayerDlg::OnSectionEnd()
{
    m_bSectionEndPending = false;
    if (m_wavePlayer.m_nPlayBuffers > 0)
        m_wavePlayer.Stop();
    const int to = m_section.StartBlock();
    m_sliderPosition->setValue(to);
    SeekTo(to);
}

// OnPause and OnStop set no state themselves. This notice is what brings the buttons back after
// playback ends.
void CPlayerDlg::OnPlayDone() { SetState(kPlayerLoaded); }

// Stops the player but leaves the bar where it is, so the next OnPlay seeks to that block and goes
// on from there.
void CPlayerDlg::OnPause()
{
    if (m_wavePlayer.m_nPlayBuffers > 0)
        m_wavePlayer.Stop();
}

// Unlike OnPause it also returns the bar to the start block. When nothing is playing it leaves the
// position alone.
void CPlayerDlg::OnStop()
{
    if (m_wavePlayer.m_nPlayBuffers > 0) {
        m_wavePlayer.Stop();
        const int to = m_section.StartBlock();
        m_sliderPosition->setValue(to);
        SeekTo(to);
    }
}

void CPlayerDlg::OnToStart()
{
    if (!m_wavePlayer.m_bFileReady)
        return;
    const int to = m_section.StartBlock();
    m_sliderPosition->setValue(to);
    SeekTo(to);
}

void CPlayerDlg::OnToEnd()
{
    if (!m_wavePlayer.m_bFileReady)
        return;
    const int to = m_section.EndBlock(m_sliderPosition->maximum());
    m_sliderPosition->setValue(to);
    SeekTo(to);
}

// The section is told where the bar was dropped, because that can decide whether its marks still
// count. SyncMarks then carries the result to the public members.
void CPlayerDlg::OnPositionReleased()
{
    SeekTo(m_sliderPosition->value());
    m_section.OnRelease(m_sliderPosition->value());
    SyncMarks();
}

// Acts on release, so dragging does not send a volume for every step. WAVE_MAPPER leaves the
// choice of output device to Windows.
void CPlayerDlg::OnVolumeReleased()
{
    const DWORD volume = SpeakerVolume(m_sliderVolume->value());
    const UINT device = g_env.m_bUsePrimarySound ? vl::wave::WAVE_MAPPER : UINT(TelephoneWaveOutDevice());
    CWaveOutWnd::SetVolume(volume, device);
}

void CPlayerDlg::OnLoad()
{
    // When the file dialog is cancelled, LoadFile is not called and the present file stays loaded.
    QString path;
    if (RunWaveFileDialog(this, WaveFileRequest{false, QString()}, &path))
        LoadFile(path);
}

// Gives null for an id that is not one of the nine buttons, so callers with an unchecked id must
// test the result.
CIconButton* CPlayerDlg::Button(int id) const
{
    switch (id) {
    case IDC_PLAY: return m_btnPlay;
    case IDC_TO_START: return m_btnToStart;
    case IDC_TO_END: return m_btnToEnd;
    case IDC_STOP: return m_btnStop;
    case IDC_REPEAT: return m_btnRepeat;
    case IDC_PAUSE: return m_btnPause;
    case IDC_RECORD: return m_btnRecord;
    case IDC_LOAD: return m_btnLoad;
    case IDC_CLOSE: return m_btnClose;
    default: return nullptr;
    }
}

QLabel* CPlayerDlg::ScaleText(int id) const
{
    switch (id) {
    case IDC_SCALE_START: return m_scaleStart;
    case IDC_SCALE_MIDDLE: return m_scaleMiddle;
    case IDC_SCALE_END: return m_scaleEnd;
    default: return nullptr;
    }
}

// Refuses to close while the device still holds buffers, since those belong to a player that lives
// inside this dialog. The user has to pause or stop first. reject() keeps the same rule.
void CPlayerDlg::accept()
{
    if (m_wavePlayer.m_nPlayBuffers > 0)
        return;
    QDialog::done(QDialog::Accepted);
}

void CPlayerDlg::reject()
{
    if (m_wavePlayer.m_nPlayBuffers > 0)
        return;
    QDialog::done(QDialog::Rejected);
}

void CPlayerDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter is taken here because QDialog would otherwise press its default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CPlayerDlg::closeEvent(QCloseEvent* event)
{
    // The event is always ignored, so that reject() alone decides. Accepting it would close the
    // window even during playback.
    event->ignore();
    reject();
}
