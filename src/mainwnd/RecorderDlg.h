#pragma once
// The small record-and-play dialog for greetings, ring sounds, alarm sounds and voice messages:
// records from the telephone's sound input into a temporary file, plays a file on the telephone's
// output with a position bar and a level plot, and on OK delivers the result under the caller's
// file name (or one the user picks).
//
// Modal: new, SetFileName, m_bAllowRecord = TRUE, DoModal, GetFileName on IDOK, delete.
// Modeless (the main window's recorder): Create(parent) once, then show; OK and Cancel only hide it.
// UI thread only; the wave notices arrive on it.
#include "audio/Wave.h"
#include "mainwnd/WaveDialogLogic.h"
#include "platform/WinTypes.h"

#include <QDialog>
#include <QString>

class CBitmapButton;
class CDragSlider;
class CInfoLabel;
class CScopeCtrl;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QSlider;
class CRecorderDlg;

// Forwards one CWave's notices to the dialog.
class CRecorderNotify : public CWaveNotify {
public:
    explicit CRecorderNotify(CRecorderDlg* owner) : m_pOwner(owner) {}
    void OnRecordBuffer(CWave*, const BYTE* buffer, DWORD bytes) override;
    void OnRecordDone() override;
    void OnPlayProgress(CWave*, BYTE* buffer, int block, DWORD length) override;
    void OnPlayDone(CWave*) override;

private:
    CRecorderDlg* m_pOwner;
};

class CRecorderDlg : public QDialog {
    Q_OBJECT
public:
    enum {
        IDD = 267,
        IDR_MENU = 416,
        ID_FILE_SAVE_AS = 32819,
        IDC_FILENAME = 1006,
        IDC_SCOPE = 1286,
        IDC_POSITION = 1500,
        IDC_POSITION_TEXT = 1008,
        IDC_LENGTH_TEXT = 1007,
        IDC_SPEAKER = 1283,
        IDC_MICROPHONE = 1281,
        IDC_QUALITY = 1282,
        IDC_PLAY = 1039,
        IDC_PAUSE = 1002,
        IDC_STOP = 1009,
        IDC_RECORD = 1072,
        IDC_MIXER = 1073,
        IDC_OPEN = 1036,
        IDC_PLAYER = 1037,
        IDC_NOTE = 1308,
        IDB_SPEAKER = 409,
        IDB_MICROPHONE = 410,
        kHintNotWebTel = 61690,
    };

    explicit CRecorderDlg(QWidget* parent = nullptr);
    ~CRecorderDlg() override;

    QString SetFileName(const QString& path);
    QString GetFileName() const { return m_strTargetFile; }

    // Modal use: opens (when the window does not exist yet), runs, and destroys the window.
    int DoModal();
    // Modeless use: opens the window under `parent` (hidden until shown).
    BOOL Create(QWidget* parent);
    BOOL IsWindow() const { return m_bWindow; }
    // The window's destruction: devices stopped, the telephone's mode and the volumes put back.
    void DestroyWindow();

    // Commands.
    void OnPlay();
    void OnPause();
    void OnStop();
    void OnRecord();   // RECORD and MIXER
    void OnOpenFile();
    void OnPlayer();
    void OnSaveAs();
    void OnOK();
    void OnCancel();
    void OnPositionReleased();
    void OnSpeakerReleased();
    void OnMicrophoneReleased();

    // Wave notices.
    void OnRecordBuffer(const BYTE* buffer, DWORD bytes);
    void OnRecordDone();
    void OnPlayProgress(BYTE* buffer, int block, DWORD length);
    void OnPlayDone();

    // Controls.
    CBitmapButton* Button(int id) const;
    CDragSlider* PositionBar() const { return m_sliderPosition; }
    QSlider* SpeakerSlider() const { return m_sliderSpeaker; }
    QSlider* MicrophoneSlider() const { return m_sliderMicrophone; }
    QComboBox* QualityBox() const { return m_comboQuality; }
    QPushButton* OkButton() const { return m_btnOk; }
    QPushButton* CancelButton() const { return m_btnCancel; }
    CInfoLabel* FileLabel() const { return m_label; }
    CScopeCtrl* Scope() const { return m_scope; }
    QLineEdit* PositionEdit() const { return m_editPosition; }
    QLineEdit* LengthEdit() const { return m_editLength; }
    QMenuBar* MenuBar() const { return m_menuBar; }

    int m_nButtonState = kRecorderNoFile;
    QString m_strLoadedFile;
    char m_chSavedModeLetter = 0;
    BOOL m_bRecordStarted = FALSE;
    CRecorderNotify m_recordNotify{this};
    CRecorderNotify m_playNotify{this};
    CWave m_waveRecorder;
    CWave m_wavePlayer;
    QString m_strTargetFile;
    QString m_strTempFile;
    QString m_strPosition, m_strLength;
    BOOL m_bAllowRecord = TRUE;

public slots:
    void accept() override;   // OK
    void reject() override;   // Cancel, Esc, the close box

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void OnInitDialog();
    void SetButtonState(int state);
    void LoadFileForPlaying(const QString& path);
    void ShowTexts();
    void StopAndCloseBoth();
    // Copies the loaded sound to a name the user picks; false when a chosen name could not be written.
    bool SaveAsChosenName();
    void EndDialog(int result);

    bool m_bWindow = false;
    bool m_bModal = false;
    // The temporary file holds a recording finished in this dialog (a failed start leaves none).
    bool m_bTempRecorded = false;

    QMenuBar* m_menuBar = nullptr;
    CInfoLabel* m_label = nullptr;
    QLabel* m_placeholder = nullptr;
    CScopeCtrl* m_scope = nullptr;
    CDragSlider* m_sliderPosition = nullptr;
    QLineEdit* m_editPosition = nullptr;
    QLineEdit* m_editLength = nullptr;
    QSlider* m_sliderSpeaker = nullptr;
    QSlider* m_sliderMicrophone = nullptr;
    QComboBox* m_comboQuality = nullptr;
    CBitmapButton* m_btnPlay = nullptr;
    CBitmapButton* m_btnPause = nullptr;
    CBitmapButton* m_btnStop = nullptr;
    CBitmapButton* m_btnRecord = nullptr;
    CBitmapButton* m_btnMixer = nullptr;
    CBitmapButton* m_btnOpen = nullptr;
    CBitmapButton* m_btnPlayer = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;
};
