/*
 * Implements three settings pages, for alarm calls, the mail account and the server connection,
 * along with the address editor and combo box they use. Each page creates its controls under an
 * ID, fills them in OnInitDialog and writes the values to g_env or theApp in OnOK. The alarm page
 * shows one of three entries at a time and stores the one being left whenever another is chosen.
 * It also stops the call thread's alarm timer while open, and both OnOK and OnCancel start it
 * again if an entry is armed. The server page instead edits member copies taken in its
 * constructor.
 */
#include "settings/AlarmMailServerPages.h"

#include "controls/HeaderStatic.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/ThreadMessages.h"
#include "core/VelmoraApp.h"
#include "platform/msg/MessageThread.h"
#include "core/StringIds.h"
#include "platform/strings/StringTable.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>

using vl::strings::DialogText;
using vl::strings::ItemId;
using vl::strings::LabelId;

namespace {
CHeaderStatic* Header(QWidget* parent, const QString& text)
{
    auto* h = new CHeaderStatic(parent);
    h->setText(text);
    return h;
}

// Only queues the message: the call returns without waiting for the call thread to act on it.
void PostToCallThread(UINT message) { vl::PostThreadMessage(theApp.m_nCallThreadId, message, 0, 0); }
}   // namespace

void CDropNotifyCombo::showPopup()
{
    // Emitted before the list opens, so that a listener can still save the controls belonging to
    // the current item.
    emit dropDown();
    QComboBox::showPopup();
}

CIpAddressCtrl::CIpAddressCtrl(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 4; ++i) {
        m_fields[i] = new QSpinBox(this);
        m_fields[i]->setRange(0, 255);
        m_fields[i]->setButtonSymbols(QAbstractSpinBox::NoButtons);
        // Setting a box from code also raises valueChanged. The loading flag lets edited() through
        // only for changes made by the user.
        connect(m_fields[i], &QSpinBox::valueChanged, this, [this] {
            if (!m_bLoading)
                emit edited();
        });
        row->addWidget(m_fields[i]);
        if (i < 3)
            row->addWidget(new QLabel(QStringLiteral("."), this));
    }
}

void CIpAddressCtrl::SetAddress(int a, int b, int c, int d)
{
    m_bLoading = true;
    const int v[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i)
        m_fields[i]->setValue(v[i]);
    m_bLoading = false;
}

QString CIpAddressCtrl::Text() const
{
    // Numbers are written without leading zeros, so the result may differ in spelling from the
    // text that was loaded.
    return QString::asprintf("%d.%d.%d.%d", m_fields[0]->value(), m_fields[1]->value(), m_fields[2]->value(),
                             m_fields[3]->value());
}

// ---- alarm page --------------------------------------------------------------------------------

CSettings6::CSettings6() : CSettingsPage(IDD, DialogText(IDD, 0)) {}

void CSettings6::BuildControls()
{
    auto* grid = new QGridLayout(this);
    int r = 0;
    grid->addWidget(Named(Header(this, Text(IDC_HEADER)), IDC_HEADER), r++, 0, 1, 3);
    auto* entry = Named(new CDropNotifyCombo(this), IDC_ENTRY);
    // The item's index is also the index into g_env.m_alarm, so the two must keep the same order.
    for (unsigned n = 0; n < 3; ++n)
        entry->addItem(Text(ItemId(IDC_ENTRY, n)));
    grid->addWidget(entry, r, 0);
    grid->addWidget(Named(new QCheckBox(Text(IDC_ARMED), this), IDC_ARMED), r++, 1);
    grid->addWidget(new QLabel(Text(LabelId(IDC_DIALNO)), this), r, 0);
    auto* dial = Named(new QComboBox(this), IDC_DIALNO);
    dial->setEditable(true);
    grid->addWidget(dial, r++, 1, 1, 2);
    grid->addWidget(new QLabel(Text(LabelId(IDC_DATE)), this), r, 0);
    auto* date = Named(new QDateEdit(this), IDC_DATE);
    date->setCalendarPopup(true);
    grid->addWidget(date, r, 1);
    grid->addWidget(Named(new QTimeEdit(this), IDC_TIME), r++, 2);
    auto* days = new QHBoxLayout;
    // The group makes the three day choices exclude each other; LoadAlarm reaches it through the
    // buttons to lift that for a moment.
    auto* group = new QButtonGroup(this);
    for (int id : {int(IDC_DAILY), int(IDC_WEEKDAYS), int(IDC_SATURDAY)}) {
        auto* radio = Named(new QRadioButton(Text(id), this), id);
        group->addButton(radio);
        days->addWidget(radio);
    }
    grid->addLayout(days, r++, 0, 1, 3);
    grid->addWidget(new QLabel(Text(LabelId(IDC_WAVEFILE)), this), r, 0);
    auto* file = Named(new QLineEdit(this), IDC_WAVEFILE);
    // Read-only because the name is kept in m_strWaveFile, which is what StoreAlarm saves; typed
    // text would be ignored.
    file->setReadOnly(true);
    grid->addWidget(file, r, 1);
    auto* record = Named(new QPushButton(Text(IDC_RECORD), this), IDC_RECORD);
    grid->addWidget(record, r++, 2);
    auto* note = Named(new QLabel(Text(IDC_NOTE), this), IDC_NOTE);
    note->setWordWrap(true);
    grid->addWidget(note, r++, 0, 1, 3);
    // Hidden field that LoadAlarm fills with the number as stored, apart from the editable one.
    auto* copy = Named(new QLineEdit(this), IDC_DIALNO_COPY);
    copy->setVisible(false);
    grid->setRowStretch(r, 1);

    connect(record, &QPushButton::clicked, this, &CSettings6::OnRecord);
    connect(entry, &CDropNotifyCombo::dropDown, this, [this] { StoreAlarm(m_nShown); });
    // Connected after the items were added: adding the first item changes the current index, and
    // the handler would then store controls that have not been loaded yet.
    connect(entry, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        // The entry being left is kept also when the choice comes from the keyboard, without
        // the list being opened.
        if (index != m_nShown)
            StoreAlarm(m_nShown);
        // Must come after the store above, because it overwrites the controls and moves m_nShown
        // to the new entry.
        LoadAlarm(index);
    });
}

void CSettings6::OnInitDialog()
{
    // No alarm call may start while its entries are being edited.
    PostToCallThread(TM_ALARM_TIMER_OFF);
    {
        // Keeps an index change here from running the handler, which could store the still empty
        // controls over an alarm entry.
        QSignalBlocker block(Control<QComboBox>(IDC_ENTRY));
        Control<QComboBox>(IDC_ENTRY)->setCurrentIndex(0);
    }
    // The choices must be in place before LoadAlarm, which falls back to the first of them and
    // otherwise sets the edit text itself.
    Control<QComboBox>(IDC_DIALNO)->addItems(SettingsPrefixChoices());
    LoadAlarm(0);
}

// Shows entry n, from 0 to 2, and remembers it in m_nShown so that the change handlers know which
// entry the controls belong to. Whatever the controls held before is lost, so callers store it
// first.
void CSettings6::LoadAlarm(int n)
{
    const AlarmEntry& alarm = g_env.m_alarm[n];
    m_nShown = n;
    Control<QCheckBox>(IDC_ARMED)->setChecked(alarm.fSentSet != 0);
    auto* dial = Control<QComboBox>(IDC_DIALNO);
    const QString number = alarm.strDialNo.get();
    // A stored number is shown even if it is not among the choices. An entry without one gets the
    // first choice, if there is any.
    if (!number.isEmpty())
        dial->setEditText(number);
    else if (dial->count() > 0)
        dial->setCurrentIndex(0);
    Control<QLineEdit>(IDC_DIALNO_COPY)->setText(number);
    // A stored time of 0 means none was set, and the page then offers the present moment. Other
    // values are seconds since 1970, shown in local time.
    const QDateTime when = alarm.uSendDate == 0 ? QDateTime::currentDateTime()
                                                : QDateTime::fromSecsSinceEpoch(alarm.uSendDate, Qt::LocalTime);
    Control<QDateEdit>(IDC_DATE)->setDate(when.date());
    Control<QTimeEdit>(IDC_TIME)->setTime(when.time());
    // Modes 2, 3 and 4 stand for the three buttons in the order of ids: mode 3 gives radio 1, the
    // weekdays button. Any other mode matches no button and leaves all three unchecked.
    const int radio = alarm.wDayMode - 2;
    const int ids[] = {IDC_DAILY, IDC_WEEKDAYS, IDC_SATURDAY};
    for (int i = 0; i < 3; ++i) {
        auto* button = Control<QRadioButton>(ids[i]);
        // An exclusive group refuses to uncheck its checked button, so without this the choice of
        // the previous entry could remain when the new one has none.
        button->group()->setExclusive(false);
        button->setChecked(i == radio);
        button->group()->setExclusive(true);
    }
    m_strWaveFile = alarm.strWaveFile.get();
    Control<QLineEdit>(IDC_WAVEFILE)->setText(m_strWaveFile);
}

// Writes all controls into entry n of the shared alarm table at once, without waiting for OK. The
// caller must pass the entry the controls currently show.
void CSettings6::StoreAlarm(int n)
{
    AlarmEntry& alarm = g_env.m_alarm[n];
    const QDate date = Control<QDateEdit>(IDC_DATE)->date();
    const QTime time = Control<QTimeEdit>(IDC_TIME)->time();
    // Rebuilt from hour, minute and second, which drops any milliseconds left from the current
    // time that LoadAlarm may have filled in.
    const QDateTime when(date, QTime(time.hour(), time.minute(), time.second()), Qt::LocalTime);
    alarm.uSendDate = std::uint32_t(when.toSecsSinceEpoch());
    alarm.fSentSet = Control<QCheckBox>(IDC_ARMED)->isChecked() ? 1 : 0;
    alarm.fIsSend = 0;   // a stored entry is not yet called
    alarm.strDialNo = Control<QComboBox>(IDC_DIALNO)->currentText();
    alarm.strWaveFile = m_strWaveFile;
    int radio = -1;
    const int ids[] = {IDC_DAILY, IDC_WEEKDAYS, IDC_SATURDAY};
    for (int i = 0; i < 3; ++i)
        if (Control<QRadioButton>(ids[i])->isChecked())
            radio = i;
    // The reverse of LoadAlarm: the Saturday button is radio 2 and gives mode 4. With no button
    // checked, radio stays -1 and the mode becomes 1, which LoadAlarm again shows as no choice.
    alarm.wDayMode = std::int16_t(radio + 2);
    alarm.wMsgType = 1;
}

void CSettings6::OnRecord()
{
    // The recorder works on a copy, so the current name survives when it returns false. The new
    // name reaches the alarm entry with the next StoreAlarm.
    QString file = m_strWaveFile;
    if (RunSettingsRecorder(this, &file)) {
        m_strWaveFile = file;
        Control<QLineEdit>(IDC_WAVEFILE)->setText(file);
    }
}

namespace {
// Looks at the stored entries, not at the check box on screen, so the shown entry counts only once
// it has been stored.
bool AnyAlarmArmed()
{
    for (const AlarmEntry& alarm : g_env.m_alarm)
        if (alarm.fSentSet != 0)
            return true;
    return false;
}
}   // namespace

void CSettings6::OnOK()
{
    // The entry on screen has to be stored before AnyAlarmArmed, or a box just ticked or cleared
    // would not count.
    StoreAlarm(Control<QComboBox>(IDC_ENTRY)->currentIndex());
    // Off is queued ahead of on, so the timer starts afresh with the new entries. If none is
    // armed, it simply stays off.
    PostToCallThread(TM_ALARM_TIMER_OFF);
    if (AnyAlarmArmed())
        PostToCallThread(TM_ALARM_TIMER_ON);
}

void CSettings6::OnCancel()
{
    // Opening the page stopped the alarm timer; armed alarms must still ring after a cancel.
    if (AnyAlarmArmed())
        PostToCallThread(TM_ALARM_TIMER_ON);
}

// ---- mail page ---------------------------------------------------------------------------------

CSettings8::CSettings8() : CSettingsPage(IDD, DialogText(IDD, 0)) {}

void CSettings8::BuildControls()
{
    auto* grid = new QGridLayout(this);
    int r = 0;
    grid->addWidget(Named(Header(this, Text(IDC_HEADER_USER)), IDC_HEADER_USER), r++, 0, 1, 2);
    grid->addWidget(new QLabel(Text(LabelId(IDC_EMAIL)), this), r, 0);
    auto* email = Named(new QLineEdit(this), IDC_EMAIL);
    email->setMaxLength(50);
    grid->addWidget(email, r++, 1);
    grid->addWidget(Named(Header(this, Text(IDC_HEADER_SERVER)), IDC_HEADER_SERVER), r++, 0, 1, 2);
    grid->addWidget(new QLabel(Text(LabelId(IDC_SMTPADDR)), this), r, 0);
    auto* server = Named(new QLineEdit(this), IDC_SMTPADDR);
    server->setMaxLength(100);
    grid->addWidget(server, r++, 1);
    grid->addWidget(Named(new QLabel(Text(IDC_HINT), this), IDC_HINT), r++, 1);
    auto* use = Named(new QCheckBox(Text(IDC_ESMTPUSE), this), IDC_ESMTPUSE);
    // clicked is raised by the user but not by setChecked, so loading the page does not flip the
    // flag. The flag, not the check box, is what OnOK saves.
    connect(use, &QCheckBox::clicked, this, [this] {
        m_fESMTPUse = m_fESMTPUse ? 0 : 1;
        ShowAccount();
    });
    grid->addWidget(use, r++, 0, 1, 2);
    grid->addWidget(Named(new QLabel(Text(IDC_ID_LABEL), this), IDC_ID_LABEL), r, 0);
    auto* id = Named(new QLineEdit(this), IDC_ESMTPID);
    id->setMaxLength(50);
    grid->addWidget(id, r++, 1);
    grid->addWidget(Named(new QLabel(Text(IDC_PWD_LABEL), this), IDC_PWD_LABEL), r, 0);
    auto* pwd = Named(new QLineEdit(this), IDC_ESMTPPWD);
    pwd->setMaxLength(50);
    pwd->setEchoMode(QLineEdit::Password);
    grid->addWidget(pwd, r++, 1);
    grid->setRowStretch(r, 1);
}

void CSettings8::OnInitDialog()
{
    const MailSettings& mail = g_env.m_mail;
    // Must be read first: both the check box and ShowAccount below depend on it.
    m_fESMTPUse = mail.fESMTPUse;
    Control<QLineEdit>(IDC_EMAIL)->setText(theApp.m_strEmail.get());
    Control<QLineEdit>(IDC_SMTPADDR)->setText(mail.SMTPAddr.get());
    Control<QCheckBox>(IDC_ESMTPUSE)->setChecked(m_fESMTPUse != 0);
    Control<QLineEdit>(IDC_ESMTPID)->setText(mail.ESMTPId.get());
    Control<QLineEdit>(IDC_ESMTPPWD)->setText(mail.ESMTPPwd.get());
    ShowAccount();
}

// Changes visibility only. The account name and password stay in their hidden fields, and OnOK
// stores them even when the account is switched off.
void CSettings8::ShowAccount()
{
    for (int id : {IDC_ID_LABEL, IDC_PWD_LABEL})
        Control<QLabel>(id)->setVisible(m_fESMTPUse != 0);
    for (int id : {IDC_ESMTPID, IDC_ESMTPPWD})
        Control<QLineEdit>(id)->setVisible(m_fESMTPUse != 0);
}

void CSettings8::OnOK()
{
    MailSettings& mail = g_env.m_mail;
    mail.fESMTPUse = m_fESMTPUse;
    // Each text fits its stored field, whose last place is the terminator.
    mail.ESMTPId = Control<QLineEdit>(IDC_ESMTPID)->text().left(MailSettings::kIdWidth - 1);
    mail.ESMTPPwd = Control<QLineEdit>(IDC_ESMTPPWD)->text().left(MailSettings::kPwdWidth - 1);
    mail.SMTPAddr = Control<QLineEdit>(IDC_SMTPADDR)->text().left(MailSettings::kAddrWidth - 1);
    // Not cut here; its length is bounded by the 50 characters the input field accepts.
    theApp.m_strEmail = Control<QLineEdit>(IDC_EMAIL)->text();
}

// ---- server page -------------------------------------------------------------------------------

CServerPage::CServerPage()
    : CSettingsPage(IDD, DialogText(IDD, 0)),
      m_strLogPath(theApp.m_strLogPath.get()),
      m_strServerIPAddress(theApp.m_strServerIPAddress.get()),
      m_strServerIPAddressSecondary(theApp.m_strServerIPAddressSecondary.get()),
      m_strUsername(theApp.m_strUsername.get()),
      m_strPassword(theApp.m_strPassword.get()),
      m_strBranchCode(theApp.m_strBranchCode.get()),
      m_nServerPortNo(theApp.m_nServerPortNo),
      m_nCenterPortNo(theApp.m_nCenterPortNo),
      m_fSavePassword(theApp.m_fSavePassword),
      m_fAutoLogin(theApp.m_fAutoLogin),
      m_bServerType(theApp.m_bServerType)
{
}

void CServerPage::BuildControls()
{
    auto* grid = new QGridLayout(this);
    int r = 0;
    grid->addWidget(new QLabel(Text(LabelId(IDC_LOGPATH)), this), r, 0);
    auto* log = Named(new QLineEdit(this), IDC_LOGPATH);
    log->setReadOnly(true);
    grid->addWidget(log, r, 1);
    auto* browse = Named(new QPushButton(Text(IDC_LOGPATH_BROWSE), this), IDC_LOGPATH_BROWSE);
    connect(browse, &QPushButton::clicked, this, &CServerPage::OnBrowseLogPath);
    grid->addWidget(browse, r++, 2);
    grid->addWidget(new QLabel(Text(LabelId(IDC_SERVER)), this), r, 0);
    auto* server = Named(new CIpAddressCtrl(this), IDC_SERVER);
    // Each edit goes straight into the member, which is why OnOK does not read the address
    // controls. The same holds for the second address.
    connect(server, &CIpAddressCtrl::edited, this, [this, server] { m_strServerIPAddress = server->Text(); });
    grid->addWidget(server, r++, 1);
    grid->addWidget(new QLabel(Text(LabelId(IDC_PORT)), this), r, 0);
    grid->addWidget(Named(new QLineEdit(this), IDC_PORT), r++, 1);
    grid->addWidget(Named(new QLabel(Text(IDC_SERVER2_LABEL), this), IDC_SERVER2_LABEL), r, 0);
    auto* server2 = Named(new CIpAddressCtrl(this), IDC_SERVER2);
    connect(server2, &CIpAddressCtrl::edited, this, [this, server2] { m_strServerIPAddressSecondary = server2->Text(); });
    grid->addWidget(server2, r++, 1);
    grid->addWidget(new QLabel(Text(LabelId(IDC_USERNAME)), this), r, 0);
    grid->addWidget(Named(new QLineEdit(this), IDC_USERNAME), r++, 1);
    grid->addWidget(new QLabel(Text(LabelId(IDC_PASSWORD)), this), r, 0);
    auto* password = Named(new QLineEdit(this), IDC_PASSWORD);
    password->setEchoMode(QLineEdit::Password);
    grid->addWidget(password, r++, 1);
    grid->addWidget(Named(new QCheckBox(Text(IDC_SAVEPASSWORD), this), IDC_SAVEPASSWORD), r++, 0, 1, 3);
    grid->addWidget(Named(new QCheckBox(Text(IDC_AUTOLOGIN), this), IDC_AUTOLOGIN), r++, 0,
                    1, 3);
    // Kept by the page but not shown.
    Named(new QLineEdit(this), IDC_BRANCHCODE)->setVisible(false);
    // Hidden and read-only, yet loaded by LoadControls, checked in OnKillActive and read back in
    // OnOK, so it has to exist under its ID for the port to pass through unchanged.
    auto* center = Named(new QLineEdit(this), IDC_CENTERPORT);
    center->setReadOnly(true);
    center->setVisible(false);
    Named(new QCheckBox(this), IDC_SERVERTYPE)->setVisible(false);
    grid->setRowStretch(r, 1);
}

// Cuts the text at the first three dots; the fourth field takes all that remains. "10.1" gives the
// parts "10", "1" and two empty ones, and "1.2.3.4.5" leaves "4.5" for the last.
void CServerPage::SplitAddress(const QString& text, int fields[4])
{
    QString rest = text;
    for (int i = 0; i < 4; ++i) {
        QString part = rest;
        if (i < 3) {
            const qsizetype dot = rest.indexOf(u'.');
            part = dot < 0 ? rest : rest.left(dot);
            rest = dot < 0 ? QString() : rest.mid(dot + 1);
        }
        // Keeps the low eight bits, so each field lies within the 0 to 255 of the editor's boxes:
        // 300 becomes 44.
        fields[i] = LeadingDecimal(part) & 0xFF;
    }
}

// Fills the controls from the member copies. The two addresses are left to OnInitDialog, as they
// must first be split into fields.
void CServerPage::LoadControls()
{
    Control<QLineEdit>(IDC_LOGPATH)->setText(m_strLogPath);
    Control<QLineEdit>(IDC_PORT)->setText(QString::number(m_nServerPortNo));
    Control<QLineEdit>(IDC_USERNAME)->setText(m_strUsername);
    Control<QLineEdit>(IDC_PASSWORD)->setText(m_strPassword);
    Control<QCheckBox>(IDC_SAVEPASSWORD)->setChecked(m_fSavePassword != 0);
    Control<QCheckBox>(IDC_AUTOLOGIN)->setChecked(m_fAutoLogin != 0);
    Control<QLineEdit>(IDC_BRANCHCODE)->setText(m_strBranchCode);
    Control<QLineEdit>(IDC_CENTERPORT)->setText(QString::number(m_nCenterPortNo));
    Control<QCheckBox>(IDC_SERVERTYPE)->setChecked(m_bServerType != 0);
}

void CServerPage::OnInitDialog()
{
    LoadControls();
    int f[4];
    // Only the editors get the split numbers; the member keeps its original text, and SetAddress
    // raises no edit that would replace it.
    SplitAddress(m_strServerIPAddress, f);
    Control<CIpAddressCtrl>(IDC_SERVER)->SetAddress(f[0], f[1], f[2], f[3]);
    SplitAddress(m_strServerIPAddressSecondary, f);
    Control<CIpAddressCtrl>(IDC_SERVER2)->SetAddress(f[0], f[1], f[2], f[3]);
}

void CServerPage::OnBrowseLogPath()
{
    // A copy is passed, so the page keeps its folder when the choice is abandoned. The application
    // sees the new path only after OnOK.
    QString folder = m_strLogPath;
    if (BrowseForFolder(vl::strings::LoadString(IDS_CHOOSE_LOG_FOLDER), &folder)) {
        m_strLogPath = folder;
        Control<QLineEdit>(IDC_LOGPATH)->setText(folder);
    }
}

// Refuses to leave the page unless both ports read as whole numbers: " 5060 " passes after
// trimming, while an empty field or "80a" does not. OnOK converts the same texts without a check
// of its own, and toInt would turn a bad one into 0.
bool CServerPage::OnKillActive()
{
    for (int id : {IDC_PORT, IDC_CENTERPORT}) {
        bool ok = false;
        Control<QLineEdit>(id)->text().trimmed().toInt(&ok);
        if (!ok) {
            ShowMessageById(IDS_ENTER_INTEGER);
            return false;
        }
    }
    return true;
}

void CServerPage::OnOK()
{
    // The controls are first read into the members, then all members are copied to the
    // application. The log path and both addresses are missing from this first half because their
    // handlers already keep the members up to date.
    m_nServerPortNo = Control<QLineEdit>(IDC_PORT)->text().trimmed().toInt();
    m_nCenterPortNo = Control<QLineEdit>(IDC_CENTERPORT)->text().trimmed().toInt();
    m_strUsername = Control<QLineEdit>(IDC_USERNAME)->text();
    m_strPassword = Control<QLineEdit>(IDC_PASSWORD)->text();
    m_fSavePassword = Control<QCheckBox>(IDC_SAVEPASSWORD)->isChecked();
    m_fAutoLogin = Control<QCheckBox>(IDC_AUTOLOGIN)->isChecked();
    m_strBranchCode = Control<QLineEdit>(IDC_BRANCHCODE)->text();
    m_bServerType = Control<QCheckBox>(IDC_SERVERTYPE)->isChecked();
    theApp.m_strLogPath = m_strLogPath;
    theApp.m_strServerIPAddress = m_strServerIPAddress;
    theApp.m_strServerIPAddressSecondary = m_strServerIPAddressSecondary;
    theApp.m_nServerPortNo = m_nServerPortNo;
    theApp.m_fSavePassword = m_fSavePassword;
    theApp.m_strUsername = m_strUsername;
    theApp.m_strPassword = m_strPassword;
    theApp.m_fAutoLogin = m_fAutoLogin;
    theApp.m_strBranchCode = m_strBranchCode;
    theApp.m_nCenterPortNo = m_nCenterPortNo;
    theApp.m_bServerType = m_bServerType;
}
