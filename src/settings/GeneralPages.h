#pragma once
// The general page (start-up, recording switches, playback device, administrator password) and
// the recording page (codec, folders, minimum length, clean-up age, readable recording names).
// Both keep their values in members, filled when the sheet is made, for the main window's
// apply step; their OnOK writes only a few values itself.
#include "settings/SettingsPage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class CFlatButton;
class CHeaderStatic;

class CSettings1 : public CSettingsPage {
    Q_OBJECT
public:
    enum {
        IDD = 138,
        IDC_AUTORUN = 1044,
        IDC_STATUSWINDOW = 1045,
        IDC_CUSTOMERWINDOW = 1047,
        IDC_HEADER_RECORD = 1320,
        IDC_AUTOMATIC = 1080,
        IDC_PARTIALREC = 1081,
        IDC_RECWINDOW = 1085,
        IDC_HEADER_PLAY = 1322,
        IDC_PLAYDEVICE = 1382,
        IDC_HEADER_PASSWORD = 1321,
        IDC_PASSWORD = 1372,
    };
    CSettings1();

    void OnOK() override;

    // What the apply step reads.
    int m_fAutomaticRun, m_fStatusWindow, m_fCustomerWindow, m_fAutomatic, m_nPartialRec, m_fRecWindow;
    int m_fIButton, m_nAutoUpdate;
    QString m_strBrowser, m_strSite, m_strAdminPassword;

protected:
    void BuildControls() override;
    void OnInitDialog() override;

private:
    void OnPartialRecClicked();
    void FillPlayDevices();
};

class CSettings2 : public CSettingsPage {
    Q_OBJECT
public:
    enum {
        IDD = 139,
        IDC_CODEC = 1000,
        IDC_WAVEPATH = 1024,
        IDC_WAVEPATH_BROWSE = 1023,
        IDC_VOICEMAILPATH = 1062,
        IDC_VOICEMAILPATH_BROWSE = 1063,
        IDC_RECSEC = 1368,
        IDC_AUTOREMOVE = 1029,
        IDC_DELETEMONTH = 1350,
        IDC_DELETEMONTH_LABEL = 1367,
        IDC_ELEMENTS = 1125,
        IDC_CHOSEN = 1145,
        IDC_MOVE_RIGHT = 1036,
        IDC_MOVE_LEFT = 1037,
        IDC_MOVE_UP = 1038,
        IDC_MOVE_DOWN = 1039,
        IDC_PREVIEW = 1031,
        IDC_BKCOMPRESSION = 1028,
        IDC_REMOVEWAVE = 1027,
        IDC_USERECORDER = 1071,
        IDC_PLAYERPATH = 1064,
        IDC_PLAYERPATH_BROWSE = 1065,
    };
    CSettings2();

    void OnOK() override;

    void OnBrowseWavePath();
    void OnBrowseVoiceMailPath();
    void OnBrowsePlayer();
    void OnAutoRemoveClicked();
    void OnMoveRight();
    void OnMoveLeft();
    void OnMoveUp();
    void OnMoveDown();
    QString Preview() const;
    // The sample text of a file-name element code in the preview; empty for none.
    static QString ElementSample(const QString& code);

    // What the apply step reads.
    int m_nCodec, m_fUseBkCompression, m_fRemoveWave, m_fUseRecorder, m_nAutoDeleteMonth, m_nRecSec, m_fAutoRemove;
    QString m_strWavePath, m_strVoiceMailPath, m_strPlayerPath;

protected:
    void BuildControls() override;
    void OnInitDialog() override;

private:
    void ReadControls();
    void LoadControls();
    void ShowDeleteMonth();
    void RefreshPreview();
};
