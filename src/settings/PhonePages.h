/*
 * Declares two tabs of the settings dialog, both built on CSettingsPage. Create builds a page's
 * controls and then runs OnInitDialog, once, when the page is first opened. After that the sheet
 * asks OnKillActive before it leaves the page or closes with OK, and it calls OnOK only when the
 * opened pages have all passed.
 */
#pragma once
// The answering-machine page (the Ars block) and the telephone page (the Tel block and the
// telephone's touch-tone gain). Both load from g_env when opened and write it in their OnOK.
#include "settings/SettingsPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSlider;
class QSpinBox;
class QLabel;

class CSettings4 : public CSettingsPage {
    Q_OBJECT
public:
    // Ids become object names looked up among the page's own children, so they must be unique only
    // within one page: 1001 is IDC_RINGS here and IDC_PULLNO in CSettings5, and both are named
    // "c1001".
    enum {
        IDD = 259,
        IDC_USEARS = 1378,
        IDC_NOARS = 1379,
        IDC_RINGS = 1001,
        IDC_RINGS_SPIN = 1158,
        IDC_PASSWD = 1002,
        IDC_HEADER_GREETING = 1163,
        IDC_GREETING = 1000,
        IDC_GREETING_FILE = 1004,
        IDC_GREETING_RECORD = 1196,
        IDC_HEADER_NOTICE = 1164,
        IDC_EMAILALARM = 1043,
        IDC_EMAIL = 1003,
        IDC_CALLALARM = 1044,
        IDC_ALARMTELNO = 1005,
        IDC_DAYS_ALWAYS = 1345,
        IDC_DAYS_WEEKDAYS = 1346,
        IDC_DAYS_SATURDAY = 1347,
        IDC_MONITORALARM = 1045,
        IDC_TONEDETECT = 1348,
    };
    CSettings4();

    // Asked again on OK even if the page passed when it was left, so it has to bear repeated
    // calls.
    bool OnKillActive() override;
    void OnOK() override;
    void OnRecordGreeting();

protected:
    void BuildControls() override;
    void OnInitDialog() override;

private:
    void LoadValues();
    void ShowGreetingFile();
    void ShowDays();
    int GreetingIndex() const;
};

class CSettings5 : public CSettingsPage {
    Q_OBJECT
public:
    enum {
        IDD = 261,
        IDC_HEADER_RING = 1167,
        IDC_MONITONOTIFY = 1045,
        IDC_HEADER_ANSWER = 1164,
        IDC_PULLNO = 1001,
        IDC_FLASH = 1165,
        IDC_FLASH_TEXT = 1004,
        IDC_FWDCANCEL = 1002,
        IDC_FWDCANCEL_SPIN = 1158,
        IDC_HEADER_DIAL = 1170,
        IDC_GAIN = 1375,
        IDC_GAIN_TEXT = 1377,
        IDC_GAIN_DEFAULT = 1380,
        IDC_GAIN_USER = 1381,
        IDC_HEADER_PREFIX = 1169,
        IDC_PREFIXES = 1302,
        IDC_PREFIX_EDIT = 1354,
        IDC_LOCALNO = 1349,
        IDC_AUTOCALL = 1047,
        IDC_SOUNDNOTIFY = 1044,
        IDC_TELNOTIFY = 1168,
        IDC_TRANSFERNO = 1003,
        IDC_RINGFILE = 1006,
        IDC_RINGFILE_RECORD = 1036,
        IDC_GAIN_VALUE = 1374,
        IDC_UNBOUND = 1005,
    };
    CSettings5();

    bool OnKillActive() override;
    void OnOK() override;
    void OnFlashReleased();
    void OnGainReleased();
    void OnGainDefault();
    void OnGainUser();
    void OnEditPrefixes();
    void OnRecordRing();

    // The prefix dialog; replaceable so that tests never block.
    static std::function<void(QWidget* parent)> s_runPrefixDialog;

    int m_nGain = 0;      // the touch-tone gain shown
    int m_nFlashMs = 0;   // the hook-flash time, ms

protected:
    void BuildControls() override;
    // Runs straight after BuildControls, so lookups by id find the controls made there.
    void OnInitDialog() override;

private:
    void LoadValues();
    void LoadPrefixList();
    void ShowGain();
};
