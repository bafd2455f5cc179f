#include "mainwnd/RecorderDlg.h"

#include "audio/MixerControl.h"
#include "controls/HintBalloon.h"
#include "controls/InfoLabel.h"
#include "controls/ScopeCtrl.h"
#include "controls/Sliders.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/VelmoraApp.h"
#include "device/DeviceMessages.h"
#include "device/UsbDevice.h"
#include "mainwnd/WaveDialogSupport.h"
#include "platform/shell/Shell.h"
#include "platform/strings/StringTable.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

using vl::strings::DialogText;
using vl::strings::ItemId;
using vl::strings::LabelId;

namespace {

constexpr int kRecordCodec = 1;   // GSM 6.10 when compressing
constexpr DWORD kRecordPcmBlock = 1500;

// Does nothing without a device or for letter 0, so DestroyWindow can pass on a saved letter that
// was never set.
void SendLetter(char letter)
{
    if (theApp.m_usb && letter)
        theApp.m_usb->SendCommand(letter, DEVCMD_LETTER);
}

// The user's own temporary folder: the per-user runtime folder (mode 0700), never a folder that
// other users can write, since the recording goes there under a fixed name.
QString UserTempFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

// The microphone mixer control and the range the application keeps for it; none is ever opened.
CMixerControl& MicrophoneMixer()
{
    static CMixerControl mixer;
    return mixer;
}
constexpr DWORD kMicrophoneRange = 0;

}   // namespace

// The notify object only passes each wave notice on to the dialog that owns it.
void CRecorderNotify::OnRecordBuffer(CWave*, const BYTE* buffer, DWORD bytes) { m_pOwner->OnRecordBuffer(buffer, bytes); }
void CRecorderNotify::OnRecordDone() { m_pOwner->OnRecordDone(); }
void CRecorderNotify::OnPlayProgress(CWave*, BYTE* buffer, int block, DWORD length)
{
    m_pOwner->OnPlayProgress(buffer, block, length);
}
void CRecorderNotify::OnPlayDone(CWave*) { m_pOwner->OnPlayDone(); }

CRecorderDlg::CRecorderDlg(QWidget* parent) : QDialog(parent)
{
    InitWaveDialogImages();
    setObjectName(QStringLiteral("RecorderDlg"));
    setWindowTitle(DialogText(IDD, 0));
    BuildControls();
}

// The sliders that DestroyWindow reads still exist here, since Qt deletes child widgets only in
// the base destructor, after this body.
CRecorderDlg::~CRecorderDlg()
{
    DestroyWindow();
    // The final destruction stops the recorder too, whatever was left.
    m_waveRecorder.SetNotify(nullptr);
    // The notify pointer is cleared by now, so stopping cannot call back into a dialog that is
    // being destroyed.
    m_waveRecorder.Stop();
    m_waveRecorder.FreeBlocks();
    m_waveRecorder.Close();
}

void CRecorderDlg::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("menu%1").arg(IDR_MENU));
    QMenu* file = m_menuBar->addMenu(vl::strings::MenuText(IDR_MENU, 0));
    QAction* saveAs = file->addAction(vl::strings::MenuText(IDR_MENU, ID_FILE_SAVE_AS));
    saveAs->setObjectName(QStringLiteral("action%1").arg(ID_FILE_SAVE_AS));
    connect(saveAs, &QAction::triggered, this, [this] { OnSaveAs(); });
    layout->setMenuBar(m_menuBar);

    auto* body = new QWidget(this);
    body->setFixedSize(310, 222);
    layout->addWidget(body);

    m_label = new CInfoLabel(body);
    m_label->setObjectName(QStringLiteral("static%1").arg(IDC_FILENAME));
    m_label->setGeometry(8, 6, 294, 30);

    m_placeholder = new QLabel(body);
    m_placeholder->setObjectName(QStringLiteral("static%1").arg(IDC_SCOPE));
    m_placeholder->setGeometry(8, 40, 200, 60);
    m_placeholder->hide();

    m_comboQuality = new QComboBox(body);
    m_comboQuality->setObjectName(QStringLiteral("combo%1").arg(IDC_QUALITY));
    m_comboQuality->addItems({QStringLiteral("High"), QStringLiteral("Low")});
    m_comboQuality->setGeometry(215, 40, 88, 22);

    m_editPosition = new QLineEdit(body);
    m_editPosition->setObjectName(QStringLiteral("edit%1").arg(IDC_POSITION_TEXT));
    m_editPosition->setGeometry(215, 70, 42, 22);
    m_editPosition->setReadOnly(true);
    m_editLength = new QLineEdit(body);
    m_editLength->setObjectName(QStringLiteral("edit%1").arg(IDC_LENGTH_TEXT));
    m_editLength->setGeometry(261, 70, 42, 22);
    m_editLength->setReadOnly(true);

    m_sliderPosition = new CDragSlider(body);
    m_sliderPosition->setObjectName(QStringLiteral("slider%1").arg(IDC_POSITION));
    m_sliderPosition->setOrientation(Qt::Horizontal);
    m_sliderPosition->setGeometry(8, 104, 294, 22);
    ConnectPositionBar(m_sliderPosition, this, [this] { OnPositionReleased(); });

    struct ButtonSpec {
        CBitmapButton** button;
        int id;
        const char* caption;
        const char* bitmap;
        bool hasDisabled;
    };
    const ButtonSpec buttons[] = {
        {&m_btnPlay, IDC_PLAY, "PLAY", "PLAY", true},
        {&m_btnPause, IDC_PAUSE, "PAUSE", "PAUSE", true},
        {&m_btnStop, IDC_STOP, "STOP", "STOP", true},
        {&m_btnRecord, IDC_RECORD, "RECORD", "RECORD", true},
        {&m_btnMixer, IDC_MIXER, "MIXER", "MIXER", true},
        {&m_btnOpen, IDC_OPEN, "...", "FOLDER", false},
        {&m_btnPlayer, IDC_PLAYER, "PLAYER", "PLAYER", false},
    };
    int x = 8;
    for (const ButtonSpec& b : buttons) {
        auto* button = new CBitmapButton(QString::fromLatin1(b.caption), body);
        button->setObjectName(QStringLiteral("button%1").arg(b.id));
        button->setGeometry(x, 132, 24, 24);
        x += 28;
        *b.button = button;
    }
    connect(m_btnPlay, &QAbstractButton::clicked, this, [this] { OnPlay(); });
    connect(m_btnPause, &QAbstractButton::clicked, this, [this] { OnPause(); });
    connect(m_btnStop, &QAbstractButton::clicked, this, [this] { OnStop(); });
    connect(m_btnRecord, &QAbstractButton::clicked, this, [this] { OnRecord(); });
    connect(m_btnMixer, &QAbstractButton::clicked, this, [this] { OnRecord(); });
    connect(m_btnOpen, &QAbstractButton::clicked, this, [this] { OnOpenFile(); });
    connect(m_btnPlayer, &QAbstractButton::clicked, this, [this] { OnPlayer(); });

    auto bitmap = [body](int id, int y) {
        auto* label = new QLabel(body);
        label->setObjectName(QStringLiteral("bitmap%1").arg(id));
        label->setPixmap(QPixmap::fromImage(QImage(QStringLiteral(":/vl/res/bitmap/%1").arg(id))));
        label->setGeometry(205, y, 20, 20);
    };
    bitmap(IDB_SPEAKER, 132);
    bitmap(IDB_MICROPHONE, 158);
    m_sliderSpeaker = new QSlider(Qt::Horizontal, body);
    m_sliderSpeaker->setObjectName(QStringLiteral("slider%1").arg(IDC_SPEAKER));
    m_sliderSpeaker->setGeometry(227, 132, 76, 22);
    connect(m_sliderSpeaker, &QSlider::sliderReleased, this, [this] { OnSpeakerReleased(); });
    m_sliderMicrophone = new QSlider(Qt::Horizontal, body);
    m_sliderMicrophone->setObjectName(QStringLiteral("slider%1").arg(IDC_MICROPHONE));
    m_sliderMicrophone->setGeometry(227, 158, 76, 22);
    connect(m_sliderMicrophone, &QSlider::sliderReleased, this, [this] { OnMicrophoneReleased(); });

    auto* note = new QLabel(DialogText(IDD, IDC_NOTE), body);
    note->setObjectName(QStringLiteral("static%1").arg(IDC_NOTE));
    note->setWordWrap(true);
    note->setGeometry(8, 160, 190, 30);

    m_btnOk = new QPushButton(DialogText(IDD, 1), body);
    m_btnOk->setObjectName(QStringLiteral("button1"));
    m_btnOk->setGeometry(142, 192, 80, 24);
    m_btnOk->setDefault(true);   // Enter is OK
    connect(m_btnOk, &QPushButton::clicked, this, [this] { accept(); });
    m_btnCancel = new QPushButton(DialogText(IDD, 2), body);
    m_btnCancel->setObjectName(QStringLiteral("button2"));
    m_btnCancel->setGeometry(226, 192, 80, 24);
    m_btnCancel->setAutoDefault(false);
    connect(m_btnCancel, &QPushButton::clicked, this, [this] { reject(); });
}

// Only stores the name. OnInitDialog cuts it at a semicolon, shows it and loads the file, so a
// call on an open window changes just where OnOK delivers.
QString CRecorderDlg::SetFileName(const QString& path)
{
    m_strTargetFile = path;
    return m_strTargetFile;
}

// A window already opened by OnInitDialog or Create is used as it stands. m_bModal tells EndDialog
// to leave the main window alone, because DestroyWindow enables it once exec() has returned.
int CRecorderDlg::DoModal()
{
    if (!m_bWindow)
        OnInitDialog();
    m_bModal = true;
    const int result = exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    m_bModal = false;
    DestroyWindow();
    return result;
}

// Prepares the modeless window but does not show it; that is left to the caller. A second call
// before DestroyWindow changes nothing, not even the parent.
BOOL CRecorderDlg::Create(QWidget* parent)
{
    if (m_bWindow)
        return TRUE;
    // The flags are passed on because setParent(parent) alone would clear them and turn the dialog
    // into a child embedded in its parent.
    if (parent != parentWidget())
        setParent(parent, windowFlags());
    OnInitDialog();
    return TRUE;
}

void CRecorderDlg::OnInitDialog()
{
    m_bWindow = true;
    // 1. The buttons' images.
    m_btnPlay->LoadBitmaps("PLAYU", "PLAYD", "PLAYU", "PLAYE");
    m_btnPause->LoadBitmaps("PAUSEU", "PAUSED", "PAUSEU", "PAUSEE");
    m_btnStop->LoadBitmaps("STOPU", "STOPD", "STOPU", "STOPE");
    m_btnRecord->LoadBitmaps("RECORDU", "RECORDD", "RECORDU", "RECORDE");
    m_btnMixer->LoadBitmaps("MIXERU", "MIXERD", "MIXERU", "MIXERE");
    m_btnOpen->LoadBitmaps("FOLDERU", "FOLDERD", "FOLDERU", "FOLDERU");
    m_btnPlayer->LoadBitmaps("PLAYERU", "PLAYERD", "PLAYERU", "PLAYERU");

    // 2. The level plot over the placeholder.
    if (!m_scope) {
        m_scope = CreateLevelScope(m_placeholder->geometry(), m_placeholder->parentWidget(), IDC_SCOPE);
    }

    // 3. Tooltips: the string whose id is the control's.
    const std::pair<QWidget*, unsigned> tips[] = {
        {m_btnPlay, IDC_PLAY},
        {m_btnPause, IDC_PAUSE},
        {m_btnStop, IDC_STOP},
        {m_btnRecord, IDC_RECORD},
        {m_btnMixer, IDC_MIXER},
        {m_btnOpen, IDC_OPEN},
        {m_btnPlayer, IDC_PLAYER},
        {m_sliderMicrophone, IDC_MICROPHONE},
        {m_sliderSpeaker, IDC_SPEAKER},
        {m_comboQuality, IDC_QUALITY},
        {m_sliderPosition, IDC_POSITION},
    };
    for (const auto& [widget, id] : tips)
        widget->setToolTip(vl::strings::LoadString(id));

    // 4. The telephone's sound to the PC while the line is free.
    m_chSavedModeLetter = g_env.m_line.m_chStatusI;
    if (g_env.m_line.m_chStatusP != 'P' && g_env.m_line.m_chStatusI != 'I')
        SendLetter('I');

    // 5.
    m_sliderPosition->setValue(0);
    m_comboQuality->setCurrentIndex(0);
    m_sliderSpeaker->setRange(0, 10);
    m_sliderSpeaker->setValue(g_env.m_line.nMailVol);
    m_sliderMicrophone->setRange(0, 10);
    m_sliderMicrophone->setValue(g_env.m_line.nMailMicVol);

    // 6, 7.
    m_strTargetFile = CutAtSemicolon(m_strTargetFile);
    m_label->SetText(m_strTargetFile);

    // 8.
    if (!m_strTargetFile.isEmpty() && QFileInfo::exists(m_strTargetFile)) {
        LoadFileForPlaying(m_strTargetFile);
    } else {
        m_sliderPosition->setEnabled(false);
        SetButtonState(kRecorderNoFile);
    }
}

// Ends one opening but keeps the widgets, so the dialog can be opened again. m_bWindow makes a
// second call harmless, which matters because the destructor calls it after DoModal already has.
void CRecorderDlg::DestroyWindow()
{
    if (!m_bWindow)
        return;
    m_bWindow = false;
    StopAndCloseBoth();
    m_wavePlayer.SetNotify(nullptr);
    m_waveRecorder.SetNotify(nullptr);
    m_bRecordStarted = FALSE;
    // The saved letter goes back only while the line still stands at 'I'; a status that changed in
    // the meantime is left alone.
    if (g_env.m_line.m_chStatusP != 'P' && g_env.m_line.m_chStatusI == 'I')
        SendLetter(m_chSavedModeLetter);
    // Written back however the dialog was closed, so Cancel does not undo the volumes.
    g_env.m_line.nMailVol = m_sliderSpeaker->value();
    g_env.m_line.nMailMicVol = m_sliderMicrophone->value();
    // Has to follow StopAndCloseBoth: a done notice arriving during the stop would end in
    // SetButtonState, which disables the main window again.
    SetAppMainWindowEnabled(true);
    hide();
}

// RecorderButtonsFor decides the five sound buttons from the state and m_bAllowRecord. Each call
// also disables the main window again, so whoever ends the dialog must enable it afterwards.
void CRecorderDlg::SetButtonState(int state)
{
    m_nButtonState = state;
    const RecorderButtons b = RecorderButtonsFor(state, m_bAllowRecord);
    m_btnPlay->setEnabled(b.play);
    m_btnPause->setEnabled(b.pause);
    m_btnStop->setEnabled(b.stop);
    m_btnRecord->setEnabled(b.record);
    m_btnMixer->setEnabled(b.mixer);
    // Without recording, Cancel is disabled too, and reject() then ignores Esc and the close box,
    // which leaves OK as the way out.
    if (!m_bAllowRecord) {
        m_comboQuality->setEnabled(false);
        m_btnCancel->setEnabled(false);
    }
    SetAppMainWindowEnabled(false, this);
}

void CRecorderDlg::ShowTexts()
{
    m_editPosition->setText(m_strPosition);
    m_editLength->setText(m_strLength);
}

// Puts a file into the player and sets bar, texts and buttons for it. Used for the first file, a
// chosen one, a finished recording, and to bring the sound back after OnOK could not save.
void CRecorderDlg::LoadFileForPlaying(const QString& path)
{
    // 1.
    if (m_wavePlayer.m_nPlayBuffers > 0) {
        // The sound being replaced must not report its end to the dialog. OnPlay hands the notify
        // object over again at the next start.
        m_wavePlayer.SetNotify(nullptr);
        m_wavePlayer.Stop();
    }
    // 2.
    m_wavePlayer.FreeBlocks();
    m_wavePlayer.Close();
    m_wavePlayer.m_nMode = WAVE_MODE_STREAM;
    // m_strLoadedFile is set only after a successful open, so SaveAsChosenName copies a file that
    // could be opened.
    if (!m_wavePlayer.Open(path, 0))
        return;
    // 3.
    m_strLoadedFile = path;
    // The bar counts blocks, the unit of OnPlayProgress and SeekBlock. 100000 data bytes in blocks
    // of 1500 give 66, the rest being dropped; a block size of 0 gives 0 instead of a division by
    // zero.
    const DWORD blocks = m_wavePlayer.m_nBlockSize ? m_wavePlayer.m_nDataSize / m_wavePlayer.m_nBlockSize : 0;
    m_sliderPosition->setRange(0, int(blocks));
    m_sliderPosition->setValue(0);
    // 4.
    m_strPosition = QStringLiteral("0.0");
    m_strLength = RecorderSecondsText(m_wavePlayer.m_nDataSize, m_wavePlayer.m_pwfxSource.nAvgBytesPerSec);
    ShowTexts();
    // 5.
    m_sliderPosition->setEnabled(true);
    SetButtonState(kRecorderLoaded);
}

// Clears the player and the recorder, sets format and file name, then starts recording. A line
// status other than 'I' only brings up a hint; the recording starts all the same.
void CRecorderDlg::OnRecord()
{
    m_bRecordStarted = TRUE;
    if (g_env.m_line.m_chStatusI != 'I') {
        const QPoint at = QCursor::pos();
        if (!g_hint.IsWindow())
            g_hint.Create(QStringLiteral("Velmora"), at);
        g_hint.ShowText(at, kHintNotWebTel, TRUE);
    }
    // The player may still hold the temporary file open from the last recording, and the recorder
    // is about to write under that same name.
    m_wavePlayer.Stop();
    m_wavePlayer.FreeBlocks();
    m_wavePlayer.Close();
    m_waveRecorder.Stop();
    m_waveRecorder.FreeBlocks();

    m_waveRecorder.SetFormat(kRecordCodec, kRecordPcmBlock);
    // "High" (0) gives 0 and "Low" (1) gives 1, so only "Low" is compressed.
    m_waveRecorder.m_Writer.m_bCompress = m_comboQuality->currentIndex() != 0 ? 1 : 0;
    // Read after SetFormat, which is given the codec. A codec without a block size gets buffers of
    // 1024 bytes.
    const DWORD bufferBytes = m_waveRecorder.m_nCodecBlockSize > 0 ? m_waveRecorder.m_nCodecBlockSize : 1024;

    m_strTempFile = RecorderTempFile(UserTempFolder(), theApp.m_strAppPath);
    m_waveRecorder.m_Writer.m_strFileName = m_strTempFile;
    // Stays false until OnRecordDone finds the file, so OnOK cannot deliver a recording that did
    // not finish.
    m_bTempRecorded = false;
    if (m_waveRecorder.Record(nullptr, bufferBytes, &m_recordNotify, UINT(TelephoneWaveInDevice()), CALLBACK_WINDOW)) {
        m_sliderPosition->setValue(0);
        SetButtonState(kRecorderRecording);
    } else {
        // Nothing records, so nothing waits for STOP: OK and Cancel stay usable.
        m_bRecordStarted = FALSE;
    }
}

// The plot needs the sample width to read the raw bytes; here it comes from the recorder's source
// format.
void CRecorderDlg::OnRecordBuffer(const BYTE* buffer, DWORD bytes)
{
    if (m_scope)
        m_scope->AppendPoint({buffer, bytes, int(m_waveRecorder.m_pwfxSource.wBitsPerSample), TRUE});
}

// Comes once the recorder has finished, which can be after OnStop has returned. Loading the file
// replaces the stopped state with the loaded one, so the new recording can be played at once.
void CRecorderDlg::OnRecordDone()
{
    m_bTempRecorded = QFileInfo::exists(m_strTempFile);
    LoadFileForPlaying(m_strTempFile);
    if (m_scope)
        m_scope->InvalidateCtrl();
}

// The buttons change only if playing really started; otherwise the old state stays.
void CRecorderDlg::OnPlay()
{
    if (m_wavePlayer.Play(nullptr, &m_playNotify, UINT(TelephoneWaveOutDevice())))
        SetButtonState(kRecorderPlaying);
}

void CRecorderDlg::OnPlayProgress(BYTE* buffer, int block, DWORD length)
{
    if (!m_sliderPosition->m_bPressed && !m_sliderPosition->isSliderDown())
        m_sliderPosition->setValue(block);
    PlotPlayedBlock(m_scope, m_wavePlayer, buffer, length);
}

void CRecorderDlg::OnPlayDone() { SetButtonState(kRecorderLoaded); }

// Unlike OnStop, it neither moves the bar nor seeks, so both stay where playing was halted.
void CRecorderDlg::OnPause()
{
    SetButtonState(kRecorderStopped);
    m_wavePlayer.Stop();
}

void CRecorderDlg::OnStop()
{
    // The same button ends a recording or a playback. Clearing the flag lets OnOK and OnCancel
    // work again, even if the last buffers are still to come.
    if (m_bRecordStarted) {
        m_waveRecorder.Stop();
        SetButtonState(kRecorderStopped);
        m_bRecordStarted = FALSE;
        return;
    }
    m_sliderPosition->setValue(0);
    // After OnRecord or before any load no file is open, and there is nothing to seek in.
    if (m_wavePlayer.m_hmmio.isOpen())
        m_wavePlayer.SeekBlock(0);
    m_wavePlayer.Stop();
    SetButtonState(kRecorderStopped);
}

void CRecorderDlg::OnPositionReleased()
{
    if (m_wavePlayer.m_hmmio.isOpen())
        m_wavePlayer.SeekBlock(DWORD(m_sliderPosition->value()));
}

void CRecorderDlg::OnOpenFile()
{
    QString path;
    if (!RunWaveFileDialog(this, WaveFileRequest{false, QString()}, &path))
        return;
    m_strTargetFile = path;
    m_label->SetText(m_strTargetFile);
    // A name without a file is still kept as the target, so a recording made next is copied there
    // by OnOK.
    if (!QFileInfo::exists(path)) {
        m_sliderPosition->setEnabled(false);
        SetButtonState(kRecorderNoFile);
        return;
    }
    if (m_wavePlayer.m_nPlayBuffers > 0) {
        m_wavePlayer.Stop();
        m_wavePlayer.FreeBlocks();
    }
    m_strTempFile.clear();   // a chosen file is delivered as it is
    m_bTempRecorded = false;
    m_comboQuality->setCurrentIndex(0);
    LoadFileForPlaying(path);
}

// Starts the separate player program without handing it a file.
void CRecorderDlg::OnPlayer()
{
    const QString player = theApp.m_strPlayerPath;
    vl::shell::ShellExecute(QStringLiteral("open"), player, QString(), QString(), vl::shell::SW_SHOWNORMAL);
}

void CRecorderDlg::OnSpeakerReleased()
{
    const DWORD volume = SpeakerVolume(m_sliderSpeaker->value());
    // The volume goes to the system's default output when the primary sound setting is on,
    // otherwise to the telephone's device.
    const UINT device = g_env.m_bUsePrimarySound ? vl::wave::WAVE_MAPPER : UINT(TelephoneWaveOutDevice());
    CWaveOutWnd::SetVolume(volume, device);
}

void CRecorderDlg::OnMicrophoneReleased()
{
    MicrophoneMixer().SetLevel(MicrophoneLevel(kMicrophoneRange, m_sliderMicrophone->value()));
}

// Copies the loaded sound to a name the user picks and makes that name the target. False means the
// copy failed; a cancelled file dialog returns true, so OnOK goes on to close.
bool CRecorderDlg::SaveAsChosenName()
{
    QString name = QStringLiteral("*.wav");
    if (!RunWaveFileDialog(this, WaveFileRequest{true, name}, &name))
        return true;   // cancelled: nothing changes
    name = WithWaveExtension(name);
    // With nothing loaded there is nothing to copy, and only the target name changes.
    if (!m_strLoadedFile.isEmpty() && !CopyFileOver(m_strLoadedFile, name)) {
        WriteLog(theApp.m_strAppPath, QStringLiteral("recorder: the sound could not be saved as %1").arg(name));
        return false;
    }
    m_strTargetFile = name;
    m_label->SetText(m_strTargetFile);
    return true;
}

void CRecorderDlg::OnSaveAs() { SaveAsChosenName(); }

// Both are stopped before any block is freed, since a running device may still be using its
// buffers; the files are closed last.
void CRecorderDlg::StopAndCloseBoth()
{
    m_wavePlayer.Stop();
    m_waveRecorder.Stop();
    m_wavePlayer.FreeBlocks();
    m_waveRecorder.FreeBlocks();
    m_wavePlayer.Close();
    m_waveRecorder.Close();
}

// Refused while recording. Otherwise it closes both waves, so that no file is held open during the
// copy, and delivers the sound: without a target the user is asked for a name, with one the
// temporary recording is copied over it.
void CRecorderDlg::OnOK()
{
    if (m_bRecordStarted)
        return;
    // A stopped recording whose last buffers are still on their way is finished first.
    if (m_waveRecorder.m_Writer.IsOpen())
        m_waveRecorder.StopAndWait();
    StopAndCloseBoth();
    if (m_strTargetFile.isEmpty()) {
        if (!SaveAsChosenName()) {
            // Kept open with the sound still loaded, so that it can be saved elsewhere.
            LoadFileForPlaying(m_strLoadedFile);
            return;
        }
        EndDialog(IDOK);
        return;
    }
    // Only a finished recording is copied. A file chosen in OnOpenFile is itself the target, and
    // the cleared m_strTempFile skips the copy.
    if (!m_strTempFile.isEmpty() && m_bTempRecorded && !CopyFileOver(m_strTempFile, m_strTargetFile)) {
        WriteLog(theApp.m_strAppPath, QStringLiteral("recorder: the recording could not be written to %1").arg(m_strTargetFile));
        // StopAndCloseBoth has closed the player, so the recording is loaded again to be played or
        // saved elsewhere.
        LoadFileForPlaying(m_strTempFile);
        return;
    }
    EndDialog(IDOK);
}

// Does nothing while playing or recording; the user has to stop first.
void CRecorderDlg::OnCancel()
{
    if (m_nButtonState == kRecorderPlaying || m_bRecordStarted)
        return;
    StopAndCloseBoth();
    EndDialog(IDCANCEL);
}

// Calls QDialog::done directly, since accept() and reject() are overridden to end up here. After a
// modeless end m_bWindow stays true, and the line letter and volumes go back only when
// DestroyWindow runs.
void CRecorderDlg::EndDialog(int result)
{
    QDialog::done(result == IDOK ? QDialog::Accepted : QDialog::Rejected);
    if (!m_bModal)
        SetAppMainWindowEnabled(true);   // the modeless window is only hidden
}

// Gives null for an id that is not one of the seven bitmap buttons.
CBitmapButton* CRecorderDlg::Button(int id) const
{
    switch (id) {
    case IDC_PLAY: return m_btnPlay;
    case IDC_PAUSE: return m_btnPause;
    case IDC_STOP: return m_btnStop;
    case IDC_RECORD: return m_btnRecord;
    case IDC_MIXER: return m_btnMixer;
    case IDC_OPEN: return m_btnOpen;
    case IDC_PLAYER: return m_btnPlayer;
    default: return nullptr;
    }
}

// The base version is not called, because OnOK may decide to keep the dialog open.
void CRecorderDlg::accept() { OnOK(); }
// Esc and the close box do what a click on Cancel does, and nothing while Cancel is disabled.
void CRecorderDlg::reject()
{
    if (m_btnCancel->isEnabled())
        OnCancel();
}

void CRecorderDlg::closeEvent(QCloseEvent* event)
{
    // Ignored first, so the window goes away only if OnCancel agrees to end the dialog.
    event->ignore();
    reject();
}
