#include "settings/PhonePages.h"

#include "platform/strings/StringTable.h"
#include "controls/HeaderStatic.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/VelmoraApp.h"
#include "device/DeviceMessages.h"
#include "device/UsbDevice.h"
#include "mainwnd/MruStore.h"
#include "mainwnd/PrefixDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

using vl::strings::DialogText;
using vl::strings::ItemId;
using vl::strings::LabelId;

namespace {
// Texts of dialog 259 that no control holds.
constexpr unsigned kRingsUnit = 2001, kPasswordHint = 2002, kUseGroup = 2003;
// Of dialog 261.
constexpr unsigned kFlashUnit = 2001, kForwardCancelUnit = 2002, kGainGroup = 2003;

CHeaderStatic* Header(QWidget* parent, const QString& text)
{
    auto* h = new CHeaderStatic(parent);
    h->setText(text);
    return h;
}
}   // namespace

// ---- answering-machine page --------------------------------------------------------------------

CSettings4::CSettings4() : CSettingsPage(IDD, DialogText(IDD, 0)) {}

void CSettings4::BuildControls()
{
    auto* grid = new QGridLayout(this);
    int r = 0;
    auto* useGroup = new QGroupBox(Text(kUseGroup), this);
    auto* useRow = new QHBoxLayout(useGroup);
    useRow->addWidget(Named(new QRadioButton(Text(IDC_USEARS), useGroup), IDC_USEARS));
    useRow->addWidget(Named(new QRadioButton(Text(IDC_NOARS), useGroup), IDC_NOARS));
    grid->addWidget(useGroup, r++, 0, 1, 3);

    grid->addWidget(new QLabel(Text(LabelId(IDC_RINGS)), this), r, 0);
    auto* rings = Named(new QSpinBox(this), IDC_RINGS);
    rings->setRange(0, 15);
    grid->addWidget(rings, r, 1);
    grid->addWidget(new QLabel(Text(kRingsUnit), this), r++, 2);

    grid->addWidget(new QLabel(Text(LabelId(IDC_PASSWD)), this), r, 0);
    auto* passwd = Named(new QLineEdit(this), IDC_PASSWD);
    passwd->setEchoMode(QLineEdit::Password);
    passwd->setMaxLength(4);
    passwd->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), passwd));
    grid->addWidget(passwd, r, 1);
    grid->addWidget(new QLabel(Text(kPasswordHint), this), r++, 2);

    grid->addWidget(Named(Header(this, Text(IDC_HEADER_GREETING)), IDC_HEADER_GREETING), r++, 0, 1, 3);
    grid->addWidget(new QLabel(Text(LabelId(IDC_GREETING)), this), r, 0);
    auto* greeting = Named(new QComboBox(this), IDC_GREETING);
    for (unsigned n = 0; n < 5; ++n)
        greeting->addItem(Text(ItemId(IDC_GREETING, n)));
    connect(greeting, &QComboBox::currentIndexChanged, this, &CSettings4::ShowGreetingFile);
    grid->addWidget(greeting, r++, 1);
    grid->addWidget(new QLabel(Text(LabelId(IDC_GREETING_FILE)), this), r, 0);
    auto* file = Named(new QLineEdit(this), IDC_GREETING_FILE);
    file->setReadOnly(true);
    grid->addWidget(file, r, 1);
    auto* record = Named(new QPushButton(Text(IDC_GREETING_RECORD), this), IDC_GREETING_RECORD);
    connect(record, &QPushButton::clicked, this, &CSettings4::OnRecordGreeting);
    grid->addWidget(record, r++, 2);

    grid->addWidget(Named(Header(this, Text(IDC_HEADER_NOTICE)), IDC_HEADER_NOTICE), r++, 0, 1, 3);
    grid->addWidget(Named(new QCheckBox(Text(IDC_EMAILALARM), this), IDC_EMAILALARM), r++, 0);
    grid->addWidget(new QLabel(Text(LabelId(IDC_EMAIL)), this), r, 0);
    auto* email = Named(new QLineEdit(this), IDC_EMAIL);
    email->setMaxLength(50);
    grid->addWidget(email, r++, 1, 1, 2);
    auto* call = Named(new QCheckBox(Text(IDC_CALLALARM), this), IDC_CALLALARM);
    connect(call, &QCheckBox::clicked, this, &CSettings4::ShowDays);
    grid->addWidget(call, r++, 0);
    grid->addWidget(new QLabel(Text(LabelId(IDC_ALARMTELNO)), this), r, 0);
    auto* telno = Named(new QComboBox(this), IDC_ALARMTELNO);
    telno->setEditable(true);
    grid->addWidget(telno, r++, 1, 1, 2);
    auto* days = new QHBoxLayout;
    auto* dayGroup = new QButtonGroup(this);
    int index = 0;
    for (int id : {int(IDC_DAYS_ALWAYS), int(IDC_DAYS_WEEKDAYS), int(IDC_DAYS_SATURDAY)}) {
        auto* radio = Named(new QRadioButton(Text(id), this), id);
        dayGroup->addButton(radio, index++);
        days->addWidget(radio);
    }
    grid->addLayout(days, r++, 0, 1, 3);

    auto* monitor = Named(new QCheckBox(Text(IDC_MONITORALARM), this), IDC_MONITORALARM);
    monitor->setVisible(false);
    auto* tone = Named(new QCheckBox(Text(IDC_TONEDETECT), this), IDC_TONEDETECT);
    tone->setVisible(false);
    grid->setRowStretch(r, 1);
}

void CSettings4::OnInitDialog() { LoadValues(); }

int CSettings4::GreetingIndex() const
{
    const int index = Control<QComboBox>(IDC_GREETING)->currentIndex();
    // With nothing selected currentIndex() is -1, which becomes 0. The result can therefore index
    // the five greeting files without a further check.
    return index >= 0 && index < 5 ? index : 0;
}

void CSettings4::LoadValues()
{
    const ArsSettings& ars = g_env.m_ars;
    Control<QRadioButton>(IDC_USEARS)->setChecked(ars.bUseArs != 0);
    Control<QRadioButton>(IDC_NOARS)->setChecked(ars.bUseArs == 0);
    Control<QSpinBox>(IDC_RINGS)->setValue(ars.nRingCount);
    // A stored greeting outside the five shows (and keeps, at OK) the first one.
    const int greeting = ars.nGreetingFile >= 0 && ars.nGreetingFile < 5 ? ars.nGreetingFile.load() : 0;
    Control<QComboBox>(IDC_GREETING)->setCurrentIndex(greeting);
    Control<QCheckBox>(IDC_MONITORALARM)->setChecked(ars.fMonitorAlarm != 0);
    Control<QCheckBox>(IDC_EMAILALARM)->setChecked(ars.fEmailAlarm != 0);
    Control<QCheckBox>(IDC_CALLALARM)->setChecked(ars.fCallAlarm != 0);
    Control<QLineEdit>(IDC_EMAIL)->setText(ars.strEmailID.get());
    // The stored text passes through a number, so it is shown without leading zeros.
    Control<QLineEdit>(IDC_PASSWD)->setText(QString::number(LeadingDecimal(ars.strPasswd.get())));
    // Called directly because selecting the index that is already current sends no signal. With
    // greeting 0 stored, the file field would otherwise stay blank.
    ShowGreetingFile();
    const int opt = ars.nAlarmOpt;
    const int dayIds[] = {IDC_DAYS_ALWAYS, IDC_DAYS_WEEKDAYS, IDC_DAYS_SATURDAY};
    // A stored option outside 0 to 2 checks no button. OnOK then finds none checked and leaves the
    // stored option as it was.
    if (opt >= 0 && opt < 3)
        Control<QRadioButton>(dayIds[opt])->setChecked(true);
    Control<QCheckBox>(IDC_TONEDETECT)->setChecked(ars.nUseToneDetect != 0);

    auto* telno = Control<QComboBox>(IDC_ALARMTELNO);
    telno->clear();
    telno->addItems(SettingsPrefixChoices());
    const QString stored = ars.strAlarmTelno.get();
    // The stored number is shown even when it is not among the prefix choices, as the box is
    // editable. Only without a stored number does the first choice become the proposal.
    if (!stored.isEmpty())
        telno->setEditText(stored);
    else if (telno->count() > 0)
        telno->setCurrentIndex(0);
    // Must follow the setChecked on the call box above, since the visibility of the day buttons is
    // read from it.
    ShowDays();
}

void CSettings4::ShowGreetingFile()
{
    Control<QLineEdit>(IDC_GREETING_FILE)->setText(g_env.m_ars.strGreetingFile[GreetingIndex()].get());
}

void CSettings4::ShowDays()
{
    const bool shown = Control<QCheckBox>(IDC_CALLALARM)->isChecked();
    for (int id : {IDC_DAYS_ALWAYS, IDC_DAYS_WEEKDAYS, IDC_DAYS_SATURDAY})
        Control<QRadioButton>(id)->setVisible(shown);
}

void CSettings4::OnRecordGreeting()
{
    // Taken once, so the recorder starts with the file of the selected greeting and its result
    // goes back to that same greeting.
    const int index = GreetingIndex();
    QString file = g_env.m_ars.strGreetingFile[index].get();
    if (RunSettingsRecorder(this, &file)) {
        // The new greeting counts at once, even if the sheet is cancelled.
        g_env.m_ars.strGreetingFile[index] = file;
        Control<QLineEdit>(IDC_GREETING_FILE)->setText(file);
    }
}

bool CSettings4::OnKillActive()
{
    if (!CheckIntRange(Control<QSpinBox>(IDC_RINGS)->value(), 0, 15))
        return false;
    const QString passwd = Control<QLineEdit>(IDC_PASSWD)->text();
    bool isNumber = false;
    const int number = passwd.toInt(&isNumber);
    if (!isNumber) {
        ShowMessageById(IDS_ENTER_INTEGER);
        return false;
    }
    return CheckIntRange(number, 1000, 9999);
}

void CSettings4::OnOK()
{
    ArsSettings& ars = g_env.m_ars;
    ars.fMonitorAlarm = Control<QCheckBox>(IDC_MONITORALARM)->isChecked();
    ars.fEmailAlarm = Control<QCheckBox>(IDC_EMAILALARM)->isChecked();
    ars.fCallAlarm = Control<QCheckBox>(IDC_CALLALARM)->isChecked();
    const int dayIds[] = {IDC_DAYS_ALWAYS, IDC_DAYS_WEEKDAYS, IDC_DAYS_SATURDAY};
    // nAlarmOpt is the position in dayIds, so this order must match the one in LoadValues: the
    // weekday button stores 1 and is checked again for 1.
    for (int i = 0; i < 3; ++i)
        if (Control<QRadioButton>(dayIds[i])->isChecked())
            ars.nAlarmOpt = i;
    ars.nRingCount = std::int16_t(Control<QSpinBox>(IDC_RINGS)->value());
    ars.strEmailID = Control<QLineEdit>(IDC_EMAIL)->text();
    ars.nGreetingFile = std::int16_t(GreetingIndex());
    // Always at least four digits. After OnKillActive the number lies between 1000 and 9999 and
    // needs no padding; text that is not a number would be stored as "0000".
    ars.strPasswd = QString::asprintf("%04d", Control<QLineEdit>(IDC_PASSWD)->text().toInt());
    ars.nUseToneDetect = Control<QCheckBox>(IDC_TONEDETECT)->isChecked();
    ars.strAlarmTelno = Control<QComboBox>(IDC_ALARMTELNO)->currentText();
    // Only the "off" button is asked, so anything else counts as on. LoadValues checks exactly one
    // of the two.
    ars.bUseArs = Control<QRadioButton>(IDC_NOARS)->isChecked() ? 0 : 1;
}

// ---- telephone page ----------------------------------------------------------------------------

std::function<void(QWidget* parent)> CSettings5::s_runPrefixDialog;

CSettings5::CSettings5() : CSettingsPage(IDD, DialogText(IDD, 0)) {}

void CSettings5::BuildControls()
{
    auto* grid = new QGridLayout(this);
    int r = 0;
    grid->addWidget(Named(Header(this, Text(IDC_HEADER_RING)), IDC_HEADER_RING), r++, 0, 1, 3);
    grid->addWidget(Named(new QCheckBox(Text(IDC_MONITONOTIFY), this), IDC_MONITONOTIFY), r++, 0);

    grid->addWidget(Named(Header(this, Text(IDC_HEADER_ANSWER)), IDC_HEADER_ANSWER), r++, 0, 1, 3);
    grid->addWidget(new QLabel(Text(LabelId(IDC_PULLNO)), this), r, 0);
    auto* pull = Named(new QLineEdit(this), IDC_PULLNO);
    pull->setMaxLength(4);
    grid->addWidget(pull, r++, 1);
    grid->addWidget(new QLabel(Text(LabelId(IDC_FLASH)), this), r, 0);
    auto* flash = Named(new QSlider(Qt::Horizontal, this), IDC_FLASH);
    flash->setRange(0, 10);
    connect(flash, &QSlider::valueChanged, this, &CSettings5::OnFlashReleased);
    grid->addWidget(flash, r, 1);
    auto* flashRow = new QHBoxLayout;
    auto* flashText = Named(new QLineEdit(this), IDC_FLASH_TEXT);
    flashText->setReadOnly(true);
    flashRow->addWidget(flashText);
    flashRow->addWidget(new QLabel(Text(kFlashUnit), this));
    grid->addLayout(flashRow, r++, 2);
    grid->addWidget(new QLabel(Text(LabelId(IDC_FWDCANCEL)), this), r, 0);
    auto* fwd = Named(new QSpinBox(this), IDC_FWDCANCEL);
    fwd->setRange(0, 5);
    grid->addWidget(fwd, r, 1);
    grid->addWidget(new QLabel(Text(kForwardCancelUnit), this), r++, 2);

    grid->addWidget(Named(Header(this, Text(IDC_HEADER_DIAL)), IDC_HEADER_DIAL), r++, 0, 1, 3);
    auto* gainGroup = new QGroupBox(Text(kGainGroup), this);
    auto* g = new QGridLayout(gainGroup);
    auto* gain = Named(new QSlider(Qt::Horizontal, gainGroup), IDC_GAIN);
    gain->setRange(0, 199);
    connect(gain, &QSlider::valueChanged, this, &CSettings5::OnGainReleased);
    g->addWidget(gain, 0, 0, 1, 2);
    // The slider's value, in a box of its own beside it.
    auto* gainText = Named(new QLabel(gainGroup), IDC_GAIN_TEXT);
    gainText->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    gainText->setAlignment(Qt::AlignCenter);
    gainText->setFixedWidth(gainText->fontMetrics().horizontalAdvance(QStringLiteral("HCC")) + 16);
    g->addWidget(gainText, 0, 2);
    auto* byDefault = Named(new QRadioButton(Text(IDC_GAIN_DEFAULT), gainGroup), IDC_GAIN_DEFAULT);
    auto* byUser = Named(new QRadioButton(Text(IDC_GAIN_USER), gainGroup), IDC_GAIN_USER);
    connect(byDefault, &QRadioButton::clicked, this, &CSettings5::OnGainDefault);
    connect(byUser, &QRadioButton::clicked, this, &CSettings5::OnGainUser);
    g->addWidget(byDefault, 1, 0);
    g->addWidget(byUser, 1, 1);
    grid->addWidget(gainGroup, r++, 0, 1, 3);

    grid->addWidget(Named(Header(this, Text(IDC_HEADER_PREFIX)), IDC_HEADER_PREFIX), r++, 0, 1, 3);
    grid->addWidget(new QLabel(Text(LabelId(IDC_PREFIXES)), this), r, 0);
    grid->addWidget(Named(new QComboBox(this), IDC_PREFIXES), r, 1);
    auto* edit = Named(new QPushButton(Text(IDC_PREFIX_EDIT), this), IDC_PREFIX_EDIT);
    connect(edit, &QPushButton::clicked, this, &CSettings5::OnEditPrefixes);
    grid->addWidget(edit, r++, 2);
    grid->addWidget(new QLabel(Text(LabelId(IDC_LOCALNO)), this), r, 0);
    grid->addWidget(Named(new QLineEdit(this), IDC_LOCALNO), r++, 1);

    // Kept by the page but not shown.
    for (int id : {int(IDC_AUTOCALL), int(IDC_SOUNDNOTIFY), int(IDC_TELNOTIFY)}) {
        auto* hidden = Named(new QCheckBox(Text(id), this), id);
        hidden->setVisible(false);
    }
    Control<QCheckBox>(IDC_TELNOTIFY)->setEnabled(false);
    auto* transfer = Named(new QLineEdit(this), IDC_TRANSFERNO);
    transfer->setMaxLength(4);
    transfer->setVisible(false);
    auto* ringFile = Named(new QLineEdit(this), IDC_RINGFILE);
    ringFile->setReadOnly(true);
    ringFile->setVisible(false);
    auto* ringRecord = Named(new QPushButton(Text(IDC_RINGFILE_RECORD), this), IDC_RINGFILE_RECORD);
    connect(ringRecord, &QPushButton::clicked, this, &CSettings5::OnRecordRing);
    ringRecord->setVisible(false);
    auto* unbound = Named(new QLineEdit(this), IDC_UNBOUND);
    unbound->setMaxLength(7);
    unbound->setVisible(false);
    grid->setRowStretch(r, 1);
}

void CSettings5::OnInitDialog()
{
    LoadValues();
    LoadPrefixList();
}

void CSettings5::LoadValues()
{
    const TelSettings& tel = g_env.m_tel;
    Control<QCheckBox>(IDC_AUTOCALL)->setChecked(tel.fAutocall != 0);
    Control<QCheckBox>(IDC_SOUNDNOTIFY)->setChecked(tel.fSoundNotify != 0);
    Control<QCheckBox>(IDC_MONITONOTIFY)->setChecked(tel.fMonitoNotify != 0);
    Control<QCheckBox>(IDC_TELNOTIFY)->setChecked(tel.fTelNotify != 0);
    Control<QLineEdit>(IDC_TRANSFERNO)->setText(tel.strTransferNo.get());
    Control<QLineEdit>(IDC_RINGFILE)->setText(tel.strWaveNotifyFile.get());
    Control<QLineEdit>(IDC_PULLNO)->setText(tel.strPullno.get());
    Control<QLineEdit>(IDC_LOCALNO)->setText(tel.strLocalNo.get());
    Control<QSpinBox>(IDC_FWDCANCEL)->setValue(tel.nFwdCancel);
    m_nFlashMs = tel.fHoofreshtime;
    {
        // Without the blocker, setValue would run OnFlashReleased and round the stored time to a
        // slider step. A stored 650 puts the slider at 6, yet m_nFlashMs stays 650 and is written
        // back as 650 unless the user moves the slider.
        QSignalBlocker block(Control<QSlider>(IDC_FLASH));
        Control<QSlider>(IDC_FLASH)->setValue(m_nFlashMs / 100);
    }
    Control<QLineEdit>(IDC_FLASH_TEXT)->setText(QString::asprintf("%.1f", m_nFlashMs * 0.001));

    // Ask the telephone for its settings; go on with what it reported last when it is silent.
    if (CUsbDevice* usb = theApp.m_usb) {
        // Reset before sending, so that a signal left from an earlier report cannot end the wait
        // early. Resetting after sending could wipe out the answer itself.
        g_env.m_hReportEvent.reset();
        usb->SendCommand('?', DEVCMD_LETTER);
        g_env.m_hReportEvent.wait(1000);
    }
    // The gain shown is the one in the device state, not tel.nDTMFGain, so it has to be read after
    // the wait.
    m_nGain = LeadingDecimal(g_env.m_device.strDtmfGain.get());
    ShowGain();
    const bool byDefault = tel.bUseDefault != 0;
    Control<QRadioButton>(IDC_GAIN_DEFAULT)->setChecked(byDefault);
    Control<QRadioButton>(IDC_GAIN_USER)->setChecked(!byDefault);
    // The slider and its text can be used only with the user value; OnGainDefault and OnGainUser
    // keep the same rule after a click.
    Control<QSlider>(IDC_GAIN)->setEnabled(!byDefault);
    Control<QLabel>(IDC_GAIN_TEXT)->setEnabled(!byDefault);
}

void CSettings5::ShowGain()
{
    // Hexadecimal with at least two digits: 5 gives "H05" and 199 gives "Hc7".
    Control<QLabel>(IDC_GAIN_TEXT)->setText(QString::asprintf("H%02x", m_nGain));
    // Blocked so that a value the slider has to limit to its range does not come back through
    // OnGainReleased and replace m_nGain.
    QSignalBlocker block(Control<QSlider>(IDC_GAIN));
    Control<QSlider>(IDC_GAIN)->setValue(m_nGain);
}

void CSettings5::LoadPrefixList()
{
    auto* list = Control<QComboBox>(IDC_PREFIXES);
    // Cleared first because OnEditPrefixes runs this again; the choices would otherwise appear
    // twice. The selection goes back to the first entry each time.
    list->clear();
    list->addItems(SettingsPrefixChoices());
    if (list->count() > 0)
        list->setCurrentIndex(0);
}

void CSettings5::OnFlashReleased()
{
    const int position = Control<QSlider>(IDC_FLASH)->value();
    // The member, not the text field, is what OnOK saves.
    m_nFlashMs = position * 100;
    Control<QLineEdit>(IDC_FLASH_TEXT)->setText(QString::asprintf("%.1f", position * 0.1));
}

void CSettings5::OnGainReleased()
{
    m_nGain = Control<QSlider>(IDC_GAIN)->value();
    Control<QLabel>(IDC_GAIN_TEXT)->setText(QString::asprintf("H%02x", m_nGain));
}

void CSettings5::OnGainDefault()
{
    Control<QSlider>(IDC_GAIN)->setEnabled(false);
    Control<QLabel>(IDC_GAIN_TEXT)->setEnabled(false);
    if (g_env.m_tel.bUseDefault == 0)
        ShowMessageBox(vl::strings::LoadString(IDS_GAIN_DEFAULT_REPLUG), MB_OK);
}

void CSettings5::OnGainUser()
{
    Control<QSlider>(IDC_GAIN)->setEnabled(true);
    Control<QLabel>(IDC_GAIN_TEXT)->setEnabled(true);
}

void CSettings5::OnEditPrefixes()
{
    // When set, the function takes the place of the modal dialog. The list is reloaded either way,
    // even after a cancelled dialog.
    if (s_runPrefixDialog) {
        s_runPrefixDialog(this);
    } else {
        CPrefixDlg dlg(this);
        dlg.exec();
    }
    LoadPrefixList();
}

void CSettings5::OnRecordRing()
{
    QString file = Control<QLineEdit>(IDC_RINGFILE)->text();
    // Only the field changes here. Unlike a greeting, the new file reaches g_env in OnOK and is
    // dropped if the sheet is cancelled.
    if (RunSettingsRecorder(this, &file))
        Control<QLineEdit>(IDC_RINGFILE)->setText(file);
}

bool CSettings5::OnKillActive()
{
    // The gain is checked only after the cancel count has passed, so one call reports at most one
    // of the two.
    return CheckIntRange(Control<QSpinBox>(IDC_FWDCANCEL)->value(), 0, 5) && CheckIntRange(m_nGain, 0, 199);
}

void CSettings5::OnOK()
{
    TelSettings& tel = g_env.m_tel;
    tel.fAutocall = Control<QCheckBox>(IDC_AUTOCALL)->isChecked();
    tel.fSoundNotify = Control<QCheckBox>(IDC_SOUNDNOTIFY)->isChecked();
    tel.fMonitoNotify = Control<QCheckBox>(IDC_MONITONOTIFY)->isChecked();
    tel.fTelNotify = Control<QCheckBox>(IDC_TELNOTIFY)->isChecked();
    tel.nFwdCancel = std::int16_t(Control<QSpinBox>(IDC_FWDCANCEL)->value());
    tel.strTransferNo = Control<QLineEdit>(IDC_TRANSFERNO)->text();
    tel.strWaveNotifyFile = Control<QLineEdit>(IDC_RINGFILE)->text();
    // Taken from the member so that a time between two slider steps is kept.
    tel.fHoofreshtime = std::int16_t(m_nFlashMs);
    tel.strPullno = Control<QLineEdit>(IDC_PULLNO)->text();
    tel.strLocalNo = Control<QLineEdit>(IDC_LOCALNO)->text();
    // With the default chosen nothing is sent to the device; the gain is only stored next to the
    // flag.
    if (!Control<QRadioButton>(IDC_GAIN_USER)->isChecked()) {
        tel.bUseDefault = 1;
        tel.nDTMFGain = std::int16_t(m_nGain);
    } else {
        // The gain travels as a single byte, which holds the whole range 0 to 199. Where char is
        // signed, 199 becomes negative but keeps its bits, 0xC7. Without a device the setting is
        // still saved below.
        if (CUsbDevice* usb = theApp.m_usb)
            usb->SendCommand(char(m_nGain & 0xFF), DEVCMD_DTMF_GAIN);
        tel.nDTMFGain = std::int16_t(m_nGain);
        tel.bUseDefault = 0;
    }
}
