#pragma once
// The alarm page (the three alarm calls), the mail page (own address and outgoing server) and
// the server page (the FTP agent's settings, for the model that agent serves).
#include "settings/SettingsPage.h"

#include <QComboBox>
#include <QDateTime>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QSpinBox;
class QTimeEdit;

// A drop-down list that says when its list opens.
class CDropNotifyCombo : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
signals:
    void dropDown();
};

// Four fields of 0 to 255; `edited` when the user changes one.
class CIpAddressCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CIpAddressCtrl(QWidget* parent = nullptr);
    void SetAddress(int a, int b, int c, int d);
    QString Text() const;   // "%d.%d.%d.%d"
    QSpinBox* Field(int i) const { return m_fields[i]; }
signals:
    void edited();

private:
    QSpinBox* m_fields[4];
    bool m_bLoading = false;
};

class CSettings6 : public CSettingsPage {
    Q_OBJECT
public:
    enum {
        IDD = 266,
        IDC_HEADER = 1164,
        IDC_ENTRY = 1000,
        IDC_ARMED = 1044,
        IDC_DIALNO = 1301,
        IDC_DATE = 1192,
        IDC_TIME = 1186,
        IDC_DAILY = 1345,
        IDC_WEEKDAYS = 1346,
        IDC_SATURDAY = 1347,
        IDC_WAVEFILE = 1001,
        IDC_RECORD = 1194,
        IDC_NOTE_ICON = 1088,
        IDC_NOTE = 1089,
        IDC_DIALNO_COPY = 1006,
    };
    CSettings6();

    void OnOK() override;
    void OnCancel() override;
    void LoadAlarm(int n);
    void StoreAlarm(int n);
    void OnRecord();

protected:
    void BuildControls() override;
    void OnInitDialog() override;

private:
    int m_nShown = 0;
    QString m_strWaveFile;
};

class CSettings8 : public CSettingsPage {
    Q_OBJECT
public:
    enum {
        IDD = 418,
        IDC_HEADER_USER = 1318,
        IDC_EMAIL = 1003,
        IDC_HEADER_SERVER = 1167,
        IDC_SMTPADDR = 1317,
        IDC_HINT = 1089,
        IDC_ESMTPUSE = 1043,
        IDC_ID_LABEL = 1090,
        IDC_ESMTPID = 1005,
        IDC_PWD_LABEL = 1094,
        IDC_ESMTPPWD = 1006,
    };
    CSettings8();

    void OnOK() override;

protected:
    void BuildControls() override;
    void OnInitDialog() override;

private:
    void ShowAccount();
    int m_fESMTPUse = 0;
};

class CServerPage : public CSettingsPage {
    Q_OBJECT
public:
    enum {
        IDD = 169,
        IDC_LOGPATH = 1086,
        IDC_LOGPATH_BROWSE = 1087,
        IDC_SERVER = 1085,
        IDC_PORT = 1014,
        IDC_SERVER2 = 1088,
        IDC_SERVER2_LABEL = 1107,
        IDC_USERNAME = 1032,
        IDC_PASSWORD = 1016,
        IDC_SAVEPASSWORD = 1043,
        IDC_AUTOLOGIN = 1044,
        IDC_BRANCHCODE = 1017,
        IDC_CENTERPORT = 1015,
        IDC_SERVERTYPE = 1373,
    };
    CServerPage();

    bool OnKillActive() override;
    void OnOK() override;
    void OnBrowseLogPath();
    // The four fields of a stored address: split at the first three dots, each part's decimal
    // value (0 for a missing or empty part), its low eight bits.
    static void SplitAddress(const QString& text, int fields[4]);

    QString m_strLogPath, m_strServerIPAddress, m_strServerIPAddressSecondary, m_strUsername, m_strPassword,
        m_strBranchCode;
    int m_nServerPortNo, m_nCenterPortNo, m_fSavePassword, m_fAutoLogin, m_bServerType;

protected:
    void BuildControls() override;
    void OnInitDialog() override;

private:
    void LoadControls();
};
