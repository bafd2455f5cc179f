#pragma once
// The detail bar at the bottom of the information-search frame: the customer and file of the
// recording last chosen in the list (name and call notes editable) and the totals of the last
// search. UI thread only.
#include "search/DialogBarEx.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

class CDetailBar : public CDialogBarEx {
    Q_OBJECT
public:
    enum { IDD = 135,
           IDC_NAME = 1014,
           IDC_PHONE = 1007,
           IDC_HOME = 1008,
           IDC_MOBILE = 1009,
           IDC_FAX = 1038,
           IDC_EMAIL = 1006,
           IDC_ADDRESS = 1011,
           IDC_FILE = 1015,
           IDC_FOLDER = 1016,
           IDC_NOTES = 1013,
           IDC_COUNT = 1017,
           IDC_TIME = 1018,
           IDC_SIZE = 1019 };
    static constexpr int kNotesLimit = 200, kFolderLimit = 20, kNameLimit = 40;

    explicit CDetailBar(QWidget* parent = nullptr);
    int OnInitBar() override;
    BOOL UpdateData(BOOL save = TRUE) override;

    QString m_strName, m_strPhone, m_strHomePhone, m_strMobile, m_strFax, m_strEmail, m_strAddress,
        m_strFileName, m_strFolder, m_strNotes, m_strCount, m_strTime, m_strSize;

    QComboBox* m_pName;
    QLineEdit* m_pPhone;
    QLineEdit* m_pHomePhone;
    QLineEdit* m_pMobile;
    QLineEdit* m_pFax;
    QLineEdit* m_pEmail;
    QLineEdit* m_pAddress;
    QLineEdit* m_pFileName;
    QLineEdit* m_pFolder;
    QPlainTextEdit* m_pNotes;
    QLineEdit* m_pCount;
    QLineEdit* m_pTime;
    QLineEdit* m_pSize;

private:
    QString m_strNotesShown;   // the notes text before the user's last change
    bool m_bSettingNotes = false;
};
