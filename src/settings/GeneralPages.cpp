#include "settings/GeneralPages.h"

#include "controls/Buttons.h"
#include "controls/HeaderStatic.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/VelmoraApp.h"
#include "platform/strings/FormatFill.h"
#include "core/StringIds.h"
#include "platform/strings/StringTable.h"
#include "platform/waveio/WaveIo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <ctime>

using vl::strings::DialogText;
using vl::strings::ItemId;
using vl::strings::LabelId;

bool SettingsOpenFile(QWidget* parent, const QString& filter, QString* path);

namespace {
QString U(const char* text) { return QString::fromUtf8(text); }

// Texts of dialog 139 that no control holds.
constexpr unsigned kRecSecUnit = 2001, kFileNameGroup = 2002;

QCheckBox* Check(QWidget* page, const QString& text) { return new QCheckBox(text, page); }

// The current local time in a time format of the string table, as a file name would get it.
QString FormatNow(const QString& pattern)
{
    return vl::strings::FillTimeFormat(pattern, QDateTime::currentDateTime());
}

// A five-frame strip (normal, pressed, disabled, pointer over, focus) with an arrow.
QImage ArrowStrip(int width, int height, Qt::ArrowType arrow)
{
    QImage strip(width * 5, height, QImage::Format_RGB32);
    strip.fill(QColor(0xEC, 0xE9, 0xD8));
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    for (int f = 0; f < 5; ++f) {
        const QRect r(f * width, 0, width, height);
        p.setPen(f == 2 ? Qt::gray : Qt::darkGray);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setBrush(f == 2 ? QColor(Qt::gray) : (f == 3 ? QColor(0x31, 0x6A, 0xC5) : QColor(Qt::black)));
        p.setPen(Qt::NoPen);
        const QPointF c = QRectF(r).center() + (f == 1 ? QPointF(1, 1) : QPointF());
        const qreal s = qMin(width, height) / 4.0;
        QPolygonF tri;
        switch (arrow) {
        case Qt::RightArrow: tri << c + QPointF(-s, -s) << c + QPointF(s, 0) << c + QPointF(-s, s); break;
        case Qt::LeftArrow: tri << c + QPointF(s, -s) << c + QPointF(-s, 0) << c + QPointF(s, s); break;
        case Qt::UpArrow: tri << c + QPointF(-s, s) << c + QPointF(0, -s) << c + QPointF(s, s); break;
        default: tri << c + QPointF(-s, -s) << c + QPointF(0, s) << c + QPointF(s, -s); break;
        }
        p.drawPolygon(tri);
    }
    return strip;
}
}   // namespace

// ---- general page ------------------------------------------------------------------------------

CSettings1::CSettings1()
    : CSettingsPage(IDD, DialogText(IDD, 0)),
      m_fAutomaticRun(theApp.m_fAutomaticRun),
      m_fStatusWindow(theApp.m_fStatusWindow),
      m_fCustomerWindow(theApp.m_fCustomerWindow),
      m_fAutomatic(theApp.m_fAutomatic),
      m_nPartialRec(theApp.m_nPartialRec),
      m_fRecWindow(theApp.m_fRecWindow),
      m_fIButton(theApp.m_fIButton),
      m_nAutoUpdate(theApp.m_nAutoUpdate),
      m_strBrowser(theApp.m_strBrowser.get()),
      m_strSite(theApp.m_strSite.get()),
      m_strAdminPassword(g_env.m_strAdminPassword.get())
{
}

void CSettings1::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Named(Check(this, Text(IDC_AUTORUN)), IDC_AUTORUN));
    layout->addWidget(Named(Check(this, Text(IDC_STATUSWINDOW)), IDC_STATUSWINDOW));
    layout->addWidget(Named(Check(this, Text(IDC_CUSTOMERWINDOW)), IDC_CUSTOMERWINDOW));
    auto* header = Named(new CHeaderStatic(this), IDC_HEADER_RECORD);
    header->setText(Text(IDC_HEADER_RECORD));
    layout->addWidget(header);
    layout->addWidget(Named(Check(this, Text(IDC_AUTOMATIC)), IDC_AUTOMATIC));
    auto* partial = Named(Check(this, Text(IDC_PARTIALREC)), IDC_PARTIALREC);
    connect(partial, &QCheckBox::clicked, this, &CSettings1::OnPartialRecClicked);
    layout->addWidget(partial);
    layout->addWidget(Named(Check(this, Text(IDC_RECWINDOW)), IDC_RECWINDOW));
    header = Named(new CHeaderStatic(this), IDC_HEADER_PLAY);
    header->setText(Text(IDC_HEADER_PLAY));
    layout->addWidget(header);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(Text(LabelId(IDC_PLAYDEVICE)), this));
    row->addWidget(Named(new QComboBox(this), IDC_PLAYDEVICE), 1);
    layout->addLayout(row);
    header = Named(new CHeaderStatic(this), IDC_HEADER_PASSWORD);
    header->setText(Text(IDC_HEADER_PASSWORD));
    layout->addWidget(header);
    auto* password = Named(new QLineEdit(this), IDC_PASSWORD);
    password->setEchoMode(QLineEdit::Password);
    layout->addWidget(password);
    layout->addStretch(1);
}

void CSettings1::OnInitDialog()
{
    Control<QCheckBox>(IDC_AUTORUN)->setChecked(m_fAutomaticRun != 0);
    Control<QCheckBox>(IDC_STATUSWINDOW)->setChecked(m_fStatusWindow != 0);
    Control<QCheckBox>(IDC_CUSTOMERWINDOW)->setChecked(m_fCustomerWindow != 0);
    Control<QCheckBox>(IDC_AUTOMATIC)->setChecked(m_fAutomatic != 0);
    Control<QCheckBox>(IDC_PARTIALREC)->setChecked(m_nPartialRec != 0);
    Control<QCheckBox>(IDC_RECWINDOW)->setChecked(m_fRecWindow != 0);
    // The password field is shown and loaded only for this language value. OnOK tests the same
    // value, and the two tests must stay alike, or an empty hidden field would replace the
    // password.
    const bool admin = theApp.m_nLanguage == 22;
    Control<CHeaderStatic>(IDC_HEADER_PASSWORD)->setVisible(admin);
    Control<QLineEdit>(IDC_PASSWORD)->setVisible(admin);
    if (admin)
        Control<QLineEdit>(IDC_PASSWORD)->setText(g_env.m_strAdminPassword.get());
    FillPlayDevices();
}

// Lists the output devices and selects the stored one by name, ignoring case. If two devices share
// the name, the later one is selected, because the loop runs to the end.
void CSettings1::FillPlayDevices()
{
    auto* list = Control<QComboBox>(IDC_PLAYDEVICE);
    const QString stored = theApp.m_strPlayDevice.get();
    const QStringList names = vl::wave::WaveOutDeviceNames();
    int found = -1;
    for (int i = 0; i < names.size(); ++i) {
        list->addItem(names[i]);
        if (names[i].compare(stored, Qt::CaseInsensitive) == 0)
            found = i;
    }
    // With no devices the box stays at index -1, and OnOK then keeps the stored device name.
    if (names.isEmpty())
        return;
    if (found < 0) {
        // The telephone's own output among the listed devices, else the first one.
        found = CVelmoraApp::FindTelephoneDevice(names);
        if (found < 0)
            found = 0;
    }
    list->setCurrentIndex(found);
}

// Flips the value in theApp instead of copying the box. The box started from the same value, so
// both change together with each click.
void CSettings1::OnPartialRecClicked()
{
    // Takes effect at once, whatever becomes of the sheet.
    theApp.m_nPartialRec = theApp.m_nPartialRec == 0 ? 1 : 0;
}

// Of the values read here, the customer window flag and the playback device go on to theApp; the
// others stay in the page's members.
void CSettings1::OnOK()
{
    m_fAutomaticRun = Control<QCheckBox>(IDC_AUTORUN)->isChecked();
    m_fStatusWindow = Control<QCheckBox>(IDC_STATUSWINDOW)->isChecked();
    m_fCustomerWindow = Control<QCheckBox>(IDC_CUSTOMERWINDOW)->isChecked();
    m_fAutomatic = Control<QCheckBox>(IDC_AUTOMATIC)->isChecked();
    m_nPartialRec = Control<QCheckBox>(IDC_PARTIALREC)->isChecked();
    m_fRecWindow = Control<QCheckBox>(IDC_RECWINDOW)->isChecked();
    // The hidden field was never loaded: only the shown one stands for the password.
    if (theApp.m_nLanguage == 22)
        m_strAdminPassword = Control<QLineEdit>(IDC_PASSWORD)->text();
    theApp.m_fCustomerWindow = m_fCustomerWindow;
    auto* list = Control<QComboBox>(IDC_PLAYDEVICE);
    if (list->currentIndex() >= 0)
        theApp.m_strPlayDevice = list->currentText();
}

// ---- recording page ----------------------------------------------------------------------------

CSettings2::CSettings2()
    : CSettingsPage(IDD, DialogText(IDD, 0)),
      m_nCodec(theApp.m_nCodec),
      m_fUseBkCompression(theApp.m_fUseBkCompression),
      m_fRemoveWave(theApp.m_fRemoveWave),
      m_fUseRecorder(theApp.m_fUseRecorder),
      m_nAutoDeleteMonth(theApp.m_nAutoDeleteMonth),
      m_nRecSec(theApp.m_nRecSec),
      m_fAutoRemove(theApp.m_fAutoRemove),
      m_strWavePath(theApp.m_strWavePath.get()),
      m_strVoiceMailPath(theApp.m_strVoiceMailPath.get()),
      m_strPlayerPath(theApp.m_strPlayerPath.get())
{
}

void CSettings2::BuildControls()
{
    auto* grid = new QGridLayout(this);
    int r = 0;
    grid->addWidget(new QLabel(Text(LabelId(IDC_CODEC)), this), r, 0);
    auto* codec = Named(new QComboBox(this), IDC_CODEC);
    codec->addItems({U("DSP Group TrueSpeech[TM]"), U("GSM 6.10")});   // already in sorted order
    grid->addWidget(codec, r++, 1, 1, 2);

    QLabel* rowLabel = nullptr;
    auto folderRow = [&](int editId, int buttonId, void (CSettings2::*browse)()) {
        rowLabel = new QLabel(Text(LabelId(editId)), this);
        grid->addWidget(rowLabel, r, 0);
        auto* edit = Named(new QLineEdit(this), editId);
        edit->setReadOnly(true);
        grid->addWidget(edit, r, 1);
        auto* button = Named(new QPushButton(U(">>"), this), buttonId);
        connect(button, &QPushButton::clicked, this, browse);
        grid->addWidget(button, r++, 2);
        return edit;
    };
    folderRow(IDC_WAVEPATH, IDC_WAVEPATH_BROWSE, &CSettings2::OnBrowseWavePath);
    folderRow(IDC_VOICEMAILPATH, IDC_VOICEMAILPATH_BROWSE, &CSettings2::OnBrowseVoiceMailPath);
    auto* player = folderRow(IDC_PLAYERPATH, IDC_PLAYERPATH_BROWSE, &CSettings2::OnBrowsePlayer);
    // The media-player field is kept but not shown.
    player->setVisible(false);
    rowLabel->setVisible(false);
    Control<QPushButton>(IDC_PLAYERPATH_BROWSE)->setVisible(false);

    auto* recRow = new QHBoxLayout;
    recRow->addWidget(new QLabel(Text(LabelId(IDC_RECSEC)), this));
    recRow->addWidget(Named(new QComboBox(this), IDC_RECSEC));
    recRow->addWidget(new QLabel(Text(kRecSecUnit), this), 1);
    grid->addLayout(recRow, r++, 0, 1, 3);

    auto* removeRow = new QHBoxLayout;
    auto* autoRemove = Named(new QCheckBox(Text(IDC_AUTOREMOVE), this), IDC_AUTOREMOVE);
    connect(autoRemove, &QCheckBox::clicked, this, &CSettings2::OnAutoRemoveClicked);
    removeRow->addWidget(autoRemove);
    auto* months = Named(new QComboBox(this), IDC_DELETEMONTH);
    months->addItems({U("1"), U("2"), U("3")});
    removeRow->addWidget(months);
    removeRow->addWidget(Named(new QLabel(Text(IDC_DELETEMONTH_LABEL), this), IDC_DELETEMONTH_LABEL), 1);
    grid->addLayout(removeRow, r++, 0, 1, 3);

    for (int id : {int(IDC_BKCOMPRESSION), int(IDC_REMOVEWAVE), int(IDC_USERECORDER)}) {
        auto* hidden = Named(Check(this, Text(id)), id);
        hidden->setVisible(false);
    }

    auto* group = new QGroupBox(Text(kFileNameGroup), this);
    auto* g = new QGridLayout(group);
    auto* elements = Named(new QListWidget(group), IDC_ELEMENTS);
    auto* chosen = Named(new QListWidget(group), IDC_CHOSEN);
    connect(elements, &QListWidget::itemDoubleClicked, this, &CSettings2::OnMoveRight);
    connect(chosen, &QListWidget::itemDoubleClicked, this, &CSettings2::OnMoveLeft);
    auto flat = [&](int id, int w, int h, Qt::ArrowType arrow, void (CSettings2::*slot)()) {
        auto* b = Named(new CFlatButton(group), id);
        b->SetBitmap(ArrowStrip(w, h, arrow));
        b->setFixedSize(w, h);
        connect(b, &CFlatButton::clicked, this, slot);
        return b;
    };
    auto* middle = new QVBoxLayout;
    middle->addWidget(flat(IDC_MOVE_RIGHT, 37, 23, Qt::RightArrow, &CSettings2::OnMoveRight));
    middle->addWidget(flat(IDC_MOVE_LEFT, 37, 23, Qt::LeftArrow, &CSettings2::OnMoveLeft));
    auto* side = new QVBoxLayout;
    side->addWidget(flat(IDC_MOVE_UP, 24, 34, Qt::UpArrow, &CSettings2::OnMoveUp));
    side->addWidget(flat(IDC_MOVE_DOWN, 24, 34, Qt::DownArrow, &CSettings2::OnMoveDown));
    g->addWidget(elements, 0, 0);
    g->addLayout(middle, 0, 1);
    g->addWidget(chosen, 0, 2);
    g->addLayout(side, 0, 3);
    g->addWidget(new QLabel(Text(LabelId(IDC_PREVIEW)), group), 1, 0);
    auto* preview = Named(new QLineEdit(group), IDC_PREVIEW);
    preview->setReadOnly(true);
    g->addWidget(preview, 1, 1, 1, 3);
    grid->addWidget(group, r++, 0, 1, 3);
}

// Copies the members into the controls. A codec number other than 0 or 1 selects nothing, and
// ReadControls then leaves m_nCodec alone, so a stored 5 would survive the page.
void CSettings2::LoadControls()
{
    Control<QComboBox>(IDC_CODEC)->setCurrentIndex(m_nCodec >= 0 && m_nCodec < 2 ? m_nCodec : -1);
    Control<QLineEdit>(IDC_WAVEPATH)->setText(m_strWavePath);
    Control<QLineEdit>(IDC_VOICEMAILPATH)->setText(m_strVoiceMailPath);
    Control<QLineEdit>(IDC_PLAYERPATH)->setText(m_strPlayerPath);
    Control<QCheckBox>(IDC_AUTOREMOVE)->setChecked(m_fAutoRemove != 0);
    Control<QCheckBox>(IDC_BKCOMPRESSION)->setChecked(m_fUseBkCompression != 0);
    Control<QCheckBox>(IDC_REMOVEWAVE)->setChecked(m_fRemoveWave != 0);
    Control<QCheckBox>(IDC_USERECORDER)->setChecked(m_fUseRecorder != 0);
}

// Reads back each control that LoadControls sets, so the two can run one after the other without
// losing the user's changes. The number boxes and the element lists are left to OnOK.
void CSettings2::ReadControls()
{
    if (const int codec = Control<QComboBox>(IDC_CODEC)->currentIndex(); codec >= 0)
        m_nCodec = codec;
    m_strWavePath = Control<QLineEdit>(IDC_WAVEPATH)->text();
    m_strVoiceMailPath = Control<QLineEdit>(IDC_VOICEMAILPATH)->text();
    m_strPlayerPath = Control<QLineEdit>(IDC_PLAYERPATH)->text();
    m_fAutoRemove = Control<QCheckBox>(IDC_AUTOREMOVE)->isChecked();
    m_fUseBkCompression = Control<QCheckBox>(IDC_BKCOMPRESSION)->isChecked();
    m_fRemoveWave = Control<QCheckBox>(IDC_REMOVEWAVE)->isChecked();
    m_fUseRecorder = Control<QCheckBox>(IDC_USERECORDER)->isChecked();
}

// Appends items to the seconds box and both element lists, so it expects them empty, as
// BuildControls leaves them.
void CSettings2::OnInitDialog()
{
    LoadControls();
    auto* recSec = Control<QComboBox>(IDC_RECSEC);
    for (int i = 0; i <= 20; ++i)
        recSec->addItem(QString::number(i));
    // The items run from 0 to 20, so index and seconds are the same number. A stored value outside
    // that range selects nothing.
    recSec->setCurrentIndex(m_nRecSec >= 0 && m_nRecSec <= 20 ? m_nRecSec : -1);
    // The clean-up needs at least one month: a stored age outside the list shows its nearest entry.
    Control<QComboBox>(IDC_DELETEMONTH)->setCurrentIndex(qBound(1, m_nAutoDeleteMonth, 3) - 1);
    ShowDeleteMonth();

    auto* chosen = Control<QListWidget>(IDC_CHOSEN);
    auto* elements = Control<QListWidget>(IDC_ELEMENTS);
    // Keeps the stored order, which is also the order of the parts in the file name. A code
    // without a name is skipped.
    for (const QString& code : theApp.m_arrSelectedElements) {
        const QString name = theApp.ElementCodeToName(code);
        if (!name.isEmpty())
            chosen->addItem(name);
    }
    // Elements already chosen are left out here, so a name does not start in both lists.
    for (const FileNameElement& e : theApp.m_arrElements)
        if (!theApp.IsElementSelected(e.strCode))
            elements->addItem(e.strName);
    RefreshPreview();
}

// Goes by the member, not the check box, so m_fAutoRemove must be up to date before the call.
void CSettings2::ShowDeleteMonth()
{
    Control<QLabel>(IDC_DELETEMONTH_LABEL)->setVisible(m_fAutoRemove != 0);
    Control<QComboBox>(IDC_DELETEMONTH)->setVisible(m_fAutoRemove != 0);
}

void CSettings2::OnBrowseWavePath()
{
    ReadControls();
    QString folder = m_strWavePath;
    if (BrowseForFolder(vl::strings::LoadString(IDS_CHOOSE_RECORDING_FOLDER), &folder)) {
        m_strWavePath = folder;
        LoadControls();
    }
}

void CSettings2::OnBrowseVoiceMailPath()
{
    ReadControls();
    QString folder = m_strVoiceMailPath;
    if (BrowseForFolder(vl::strings::LoadString(IDS_CHOOSE_VOICE_MAIL_FOLDER), &folder)) {
        m_strVoiceMailPath = folder;
        LoadControls();
    }
}

// Changes the field alone and leaves m_strPlayerPath to the next ReadControls, so no other control
// has to be reloaded.
void CSettings2::OnBrowsePlayer()
{
    QString path = Control<QLineEdit>(IDC_PLAYERPATH)->text();
    if (SettingsOpenFile(this, QStringLiteral("Execute files (*.exe)"), &path))
        Control<QLineEdit>(IDC_PLAYERPATH)->setText(path);
}

// Toggles the member, which stays equal to the box because LoadControls sets the box from it and
// setChecked raises no clicked.
void CSettings2::OnAutoRemoveClicked()
{
    m_fAutoRemove = m_fAutoRemove ? 0 : 1;
    ShowDeleteMonth();
}

namespace {
// Moves the selected item of `from` to the end of `to`.
void moveSelected(QListWidget* from, QListWidget* to)
{
    if (QListWidgetItem* item = from->currentItem(); item && item->isSelected()) {
        to->addItem(item->text());
        delete from->takeItem(from->row(item));
    }
}

// Moves the selected item `step` places (one up or down) when it stays in the list.
void shiftSelected(QListWidget* list, int step)
{
    const int row = list->currentItem() && list->currentItem()->isSelected() ? list->currentRow() : -1;
    const int to = row + step;
    if (row >= 0 && to >= 0 && to < list->count()) {
        list->insertItem(to, list->takeItem(row));
        list->setCurrentRow(to);
    }
}
}   // namespace

void CSettings2::OnMoveRight()
{
    moveSelected(Control<QListWidget>(IDC_ELEMENTS), Control<QListWidget>(IDC_CHOSEN));
    RefreshPreview();
}

void CSettings2::OnMoveLeft()
{
    moveSelected(Control<QListWidget>(IDC_CHOSEN), Control<QListWidget>(IDC_ELEMENTS));
    RefreshPreview();
}

void CSettings2::OnMoveUp()
{
    shiftSelected(Control<QListWidget>(IDC_CHOSEN), -1);
    RefreshPreview();
}

void CSettings2::OnMoveDown()
{
    shiftSelected(Control<QListWidget>(IDC_CHOSEN), 1);
    RefreshPreview();
}

QString CSettings2::ElementSample(const QString& code)
{
    if (code == u"DT")
        return FormatNow(vl::strings::LoadString(IDS_RECORDING_DATE_FORMAT));
    if (code == u"ST")
        return FormatNow(vl::strings::LoadString(IDS_RECORDING_TIME_FORMAT));
    if (code == u"DR")
        return vl::strings::FormatString(IDS_RECORDING_LENGTH_FORMAT, {99});
    if (code == u"UM")
        return vl::strings::LoadString(IDS_FIELD_CUSTOMER);
    if (code == u"UN")
        return vl::strings::LoadString(IDS_FIELD_PHONE);
    if (code == u"ID")
        return QStringLiteral("UserID");
    return {};
}

// Turns the chosen names back into codes and joins their samples with underscores, in list order.
// ID alone gives UserID_xxxxxxxx.wav; with no sample the tail stands alone, without a leading
// underscore.
QString CSettings2::Preview() const
{
    QStringList samples;
    auto* chosen = Control<QListWidget>(IDC_CHOSEN);
    for (int i = 0; i < chosen->count(); ++i) {
        const QString sample = ElementSample(theApp.ElementNameToCode(chosen->item(i)->text()));
        if (!sample.isEmpty())
            samples << sample;
    }
    const QString tail = QStringLiteral("xxxxxxxx.wav");
    return samples.isEmpty() ? tail : samples.join(u'_') + u'_' + tail;
}

void CSettings2::RefreshPreview() { Control<QLineEdit>(IDC_PREVIEW)->setText(Preview()); }

void CSettings2::OnOK()
{
    ReadControls();
    // The months and seconds are parsed from the item text, not the index: the item 2 has index 1
    // but stores 2.
    m_nAutoDeleteMonth = LeadingDecimal(Control<QComboBox>(IDC_DELETEMONTH)->currentText());
    m_nRecSec = LeadingDecimal(Control<QComboBox>(IDC_RECSEC)->currentText());
    theApp.m_nAutoDeleteMonth = m_nAutoDeleteMonth;
    theApp.m_nRecSec = m_nRecSec;
    // A bar follows each code, the last one included: DT and UM give DT|UM|, and an empty list
    // gives an empty string.
    QString codes;
    auto* chosen = Control<QListWidget>(IDC_CHOSEN);
    for (int i = 0; i < chosen->count(); ++i)
        codes += theApp.ElementNameToCode(chosen->item(i)->text()) + u'|';
    // The setting text and the selected elements are updated from the same string, so both
    // describe the same choice.
    theApp.m_strFileNameElement = codes;
    theApp.SetSelectedElements(codes);
}
