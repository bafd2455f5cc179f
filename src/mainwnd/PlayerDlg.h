#pragma once
// The modal player of the information-search window: plays theApp.m_strPlayFile (or a file the
// user loads) with a position bar, a level plot and a volume slider. A recording with a marked
// section (a partial recording) shows the section on the bar and plays within it until the user
// moves the bar outside it. UI thread only.
#include "audio/Wave.h"
#include "mainwnd/WaveDialogLogic.h"
#include "platform/WinTypes.h"

#include <QDialog>
#include <QString>

class CCustomDrawSlider;
class CIconButton;
class CScopeCtrl;
class QFrame;
class QLabel;
class QPushButton;
class QSlider;
class CPlayerDlg;

class CPlayerNotify : public CWaveNotify {
public:
    explicit CPlayerNotify(CPlayerDlg* owner) : m_pOwner(owner) {}
    void OnPlayProgress(CWave*, BYTE* buffer, int block, DWORD length) override;
    void OnPlayDone(CWave*) override;

private:
    CPlayerDlg* m_pOwner;
};

class CPlayerDlg : public QDialog {
    Q_OBJECT
public:
    enum {
        IDD = 448,
        IDC_POSITION = 1500,
        IDC_PLAY = 1036,
        IDC_TO_START = 1358,
        IDC_TO_END = 1360,
        IDC_STOP = 1039,
        IDC_REPEAT = 1040,
        IDC_PAUSE = 1041,
        IDC_RECORD = 1042,
        IDC_LOAD = 1043,
        IDC_CLOSE = 1,
        IDC_SCOPE_FRAME = 1365,
        IDC_VOLUME = 1283,
        IDC_SPEED = 1359,
        IDC_POSITION_TEXT = 1364,
        IDC_LENGTH_TEXT = 1018,
        IDC_SCALE_START = 1361,
        IDC_SCALE_MIDDLE = 1362,
        IDC_SCALE_END = 1363,
        IDC_MARK_END = 1156,
        IDC_MARK_START = 1038,
        IDC_CANCEL = 2,
        kTitleString = 61755,
    };

    explicit CPlayerDlg(QWidget* parent = nullptr);
    ~CPlayerDlg() override;

    // Opens with theApp.m_strPlayFile and runs modally; IDOK or IDCANCEL.
    int DoModal();
    // The opening alone (DoModal does it; tests and callers that show the dialog themselves).
    void OnInitDialog();

    void LoadFile(const QString& path);

    // Commands.
    void OnPlay();
    void OnPause();
    void OnStop();
    void OnToStart();
    void OnToEnd();
    void OnLoad();
    void OnPositionReleased();
    void OnVolumeReleased();

    // Wave notices.
    void OnPlayProgress(BYTE* buffer, int block, DWORD length);
    void OnPlayDone();

    int GetState() const { return m_nState; }
    QString PositionText() const;   // the current position text shown
    QString LengthText() const;
    CIconButton* Button(int id) const;
    CCustomDrawSlider* PositionBar() const { return m_sliderPosition; }
    QSlider* VolumeSlider() const { return m_sliderVolume; }
    QSlider* SpeedSlider() const { return m_sliderSpeed; }
    QLabel* ScaleText(int id) const;
    CScopeCtrl* Scope() const { return m_scope; }
    const PlayerSection& Section() const { return m_section; }

    CPlayerNotify m_playNotify{this};
    CWave m_wavePlayer;
    CWave m_waveRecorder;   // never started here
    QString m_strFile;
    int m_nMarkStart = 0, m_nMarkEnd = 0;
    BOOL m_bIgnoreMarks = FALSE;

public slots:
    void accept() override;   // "종료"
    void reject() override;   // Esc, the close box

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;   // Enter is "종료"

private:
    void BuildControls();
    void SetState(int state);
    void SeekTo(int block);
    void ShowPosition();
    QString TimeText(int seconds) const;
    void SyncMarks();
    void OnSectionEnd();

    int m_nState = kPlayerEmpty;
    bool m_bInitialised = false;
    bool m_bSectionEndPending = false;
    PlayerSection m_section;

    CCustomDrawSlider* m_sliderPosition = nullptr;
    QSlider* m_sliderVolume = nullptr;
    QSlider* m_sliderSpeed = nullptr;
    QFrame* m_frameScope = nullptr;
    CScopeCtrl* m_scope = nullptr;
    QLabel* m_textPosition = nullptr;
    QLabel* m_textLength = nullptr;
    QLabel* m_scaleStart = nullptr;
    QLabel* m_scaleMiddle = nullptr;
    QLabel* m_scaleEnd = nullptr;
    CIconButton* m_btnPlay = nullptr;
    CIconButton* m_btnToStart = nullptr;
    CIconButton* m_btnToEnd = nullptr;
    CIconButton* m_btnStop = nullptr;
    CIconButton* m_btnRepeat = nullptr;
    CIconButton* m_btnPause = nullptr;
    CIconButton* m_btnRecord = nullptr;
    CIconButton* m_btnLoad = nullptr;
    CIconButton* m_btnClose = nullptr;
};
