#include "mainwnd/DialWnd.h"

#include "core/GlobalEnv.h"
#include "core/MainWindowLink.h"
#include "core/ThreadMessages.h"
#include "core/VelmoraApp.h"
#include "data/DataSet.h"
#include "mainwnd/DialRequests.h"
#include "platform/db/BackgroundRead.h"
#include "platform/db/TextRows.h"
#include "platform/msg/MessageThread.h"
#include "platform/profile/Profile.h"
#include "core/StringIds.h"
#include "platform/strings/StringTable.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStringListModel>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>

#include <QThread>
#include <algorithm>
#include <thread>
#include <vector>

using vl::strings::DialogText;
using vl::strings::ItemId;
using vl::strings::LabelId;

namespace {

const QString kSection = QStringLiteral("UI");

// Works on its by-value copy, so the caller's string stays as it was. Only the ordinary space
// goes; tabs and hyphens stay.
QString WithoutBlanks(QString text)
{
    text.remove(QLatin1Char(' '));
    return text;
}

// A sorted combo box's insertion: before the first entry that compares greater, ignoring case.
void AddSorted(QComboBox* combo, const QString& text)
{
    // Equal entries are passed over, so a duplicate lands behind its twin: "kim" put into Kim, Lee
    // goes to index 1. The scan relies on the box being sorted already, which holds as long as
    // entries are added only through here.
    int i = 0;
    while (i < combo->count() && QString::compare(combo->itemText(i), text, Qt::CaseInsensitive) <= 0)
        ++i;
    combo->insertItem(i, text);
}

QComboBox* MakeCombo(QWidget* parent, int id)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("combo%1").arg(id));
    combo->setEditable(true);
    // Typed text can be dialled without joining the list, and with no completer Qt does not extend
    // it while the user types.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    combo->setDuplicatesEnabled(true);
    return combo;
}

// Icon 232: a keypad.
QIcon MakeDialIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x1f, 0x5f, 0xbf));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(3, 1, 26, 30), 4, 4);
    p.setBrush(Qt::white);
    // Four rows of three keys; the last one spans 21 to 25.5 across and 24.5 to 29 down, inside
    // the body drawn above.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawEllipse(QRectF(7 + col * 7, 5 + row * 6.5, 4.5, 4.5));
    p.end();
    return QIcon(pixmap);
}

// Null while no main window is registered, so callers test the result before using it.
IMainWindow* MainWindow() { return g_env.m_pBackMainWnd.load(); }

constexpr int kMostTextWidth = 480;

// The width in pixels of the widest of `texts` in `font`, up to `most`.
int WidestText(const QFont& font, const QStringList& texts, int most = kMostTextWidth)
{
    const QFontMetrics fm(font);
    int widest = 0;
    for (const QString& text : texts)
        widest = qMax(widest, fm.horizontalAdvance(text));
    return qMin(widest, most);
}

// The widest of an office's names, measured on a few threads at once, each with a font of its
// own made from `font`'s description: measuring 100,000 names takes a quarter of a second.
int WidestOfMany(const QString& font, const QStringList& texts)
{
    constexpr qsizetype kFewTexts = 20000;
    const int parts = texts.size() < kFewTexts ? 1 : std::clamp(QThread::idealThreadCount() / 2, 1, 4);
    const qsizetype step = (texts.size() + parts - 1) / parts;
    std::vector<int> widest(size_t(parts), 0);
    auto measure = [&](int part) {
        QFont own;
        own.fromString(font);
        widest[size_t(part)] = WidestText(own, texts.mid(part * step, step));
    };
    std::vector<std::thread> others;
    for (int part = 1; part < parts; ++part)
        others.emplace_back(measure, part);
    measure(0);
    for (std::thread& t : others)
        t.join();
    return *std::max_element(widest.begin(), widest.end());
}

// Widens a box so that each of its entries shows whole, in its edit field and in its list (up to
// kMostTextWidth pixels of text, or `widest` when it was measured before); the window grows
// with it.
void FitToEntries(QComboBox* combo, int widest = -1)
{
    if (widest < 0) {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        widest = WidestText(combo->font(), texts);
    }
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    opt.editable = combo->isEditable();
    opt.frame = combo->hasFrame();
    opt.subControls = QStyle::SC_All;
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
    // The edit's text margins and its cursor take 5 pixels of the field.
    const int frame = combo->width() - field.width() + 5;
    combo->setMinimumWidth(qMax(combo->minimumSizeHint().width(), widest + frame));
}

}   // namespace

DialWindowNumber BuildDialWindowNumber(const QString& entry, const QString& prefix, bool usePrefix,
                                       const QString& areaCode, bool dropAreaCode)
{
    DialWindowNumber out;
    // The entry may carry a label in front, which drops out because only these characters are
    // kept. A digit, '*' or '#' inside a label would be dialled too. Example: "02-123-4567"
    // becomes "021234567"; with area code "02" dropped it is "1234567", and with prefix "9,"
    // Dial() gives "9,1234567".
    for (QChar ch : entry)
        if ((ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || ch == QLatin1Char('*') || ch == QLatin1Char('#'))
            out.number += ch;
    // The prefix is taken over unfiltered, so a comma in it survives.
    if (usePrefix)
        out.prefix = prefix;
    if (dropAreaCode) {
        const QString code = WithoutBlanks(areaCode);
        // This must follow the filtering, or an entry such as "(02)123" would not begin with the
        // code. An empty code matches every number and removes nothing.
        if (out.number.startsWith(code))
            out.number = out.number.mid(code.size());
    }
    return out;
}

// ---- dialog

namespace {
constexpr unsigned kOptionsGroup = 2001;   // dialog 230's option frame
}   // namespace

CDialDlg::CDialDlg(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Widget);   // a child without caption or border of its own
    setObjectName(QStringLiteral("DialDlg"));

    m_comboName = MakeCombo(this, IDC_NAME);
    m_comboNumber = MakeCombo(this, IDC_NUMBER);
    m_comboPrefix = MakeCombo(this, IDC_PREFIX);
    m_checkPrefix = new QCheckBox(DialogText(IDD, IDC_USE_PREFIX), this);
    m_checkPrefix->setObjectName(QStringLiteral("check%1").arg(IDC_USE_PREFIX));
    m_checkAreaCode = new QCheckBox(DialogText(IDD, IDC_DROP_AREA_CODE), this);
    m_checkAreaCode->setObjectName(QStringLiteral("check%1").arg(IDC_DROP_AREA_CODE));
    m_editAreaCode = new QLineEdit(this);
    m_editAreaCode->setObjectName(QStringLiteral("edit%1").arg(IDC_AREA_CODE));
    m_editAreaCode->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_editAreaCode));
    m_editPrefixValue = new QLineEdit(this);
    m_editPrefixValue->setObjectName(QStringLiteral("edit%1").arg(IDC_PREFIX_VALUE));
    m_editPrefixValue->hide();
    m_editJumin = new QLineEdit(this);
    m_editJumin->setObjectName(QStringLiteral("edit%1").arg(IDC_JUMIN));
    m_editJumin->hide();
    m_btnDial = new QPushButton(DialogText(IDD, 1), this);
    m_btnDial->setObjectName(QStringLiteral("button1"));
    m_btnDial->setDefault(true);
    m_btnClose = new QPushButton(DialogText(IDD, 2), this);
    m_btnClose->setObjectName(QStringLiteral("button2"));
    m_btnClose->setAutoDefault(false);

    auto* options = new QGroupBox(DialogText(IDD, kOptionsGroup), this);
    auto* optionGrid = new QGridLayout(options);
    optionGrid->addWidget(m_checkPrefix, 0, 0);
    optionGrid->addWidget(m_comboPrefix, 0, 1);
    optionGrid->addWidget(m_checkAreaCode, 1, 0);
    optionGrid->addWidget(m_editAreaCode, 1, 1);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(DialogText(IDD, LabelId(IDC_NAME)), this), 0, 0);
    fields->addWidget(m_comboName, 0, 1);
    fields->addWidget(new QLabel(DialogText(IDD, LabelId(IDC_NUMBER)), this), 1, 0);
    fields->addWidget(m_comboNumber, 1, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_btnDial);
    buttons->addWidget(m_btnClose);
    buttons->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(options);

    connect(m_btnDial, &QPushButton::clicked, this, &CDialDlg::OnOK);
    connect(m_btnClose, &QPushButton::clicked, this, &CDialDlg::OnCancel);
    connect(m_comboName, &QComboBox::activated, this, &CDialDlg::OnSelectName);
}

CDialDlg::~CDialDlg() { OnDestroy(); }

void CDialDlg::OnInitDialog()
{
    vl::Profile& profile = vl::Profile::user();
    nPrefix = profile.GetProfileInt(kSection, QStringLiteral("nPrefix"), 1);
    nAreaCode = profile.GetProfileInt(kSection, QStringLiteral("nAreaCode"), 1);
    strPrefix = profile.GetProfileString(kSection, QStringLiteral("strPrefix"), QStringLiteral("9,"));
    strAreaCode = profile.GetProfileString(kSection, QStringLiteral("strAreaCode"), QStringLiteral("02"));
    m_checkPrefix->setChecked(nPrefix != 0);
    m_checkAreaCode->setChecked(nAreaCode != 0);
    m_editPrefixValue->setText(strPrefix);
    m_editAreaCode->setText(strAreaCode);
    m_comboName->clear();
    m_comboNumber->clear();
    m_comboPrefix->clear();
    m_editJumin->clear();

    m_pCustomers = std::make_unique<CCustomerSet>();
    // The names come from a read of their own; here only how many there are.
    QVariant customers;
    if (!m_pCustomers->EnsureConnection() ||
        !m_pCustomers->GetDatabase().QueryValue(QStringLiteral("SELECT COUNT(*) FROM Customer"), {}, &customers)) {
        LogDatabaseError(QStringLiteral("CDialDlg::OnInitDialog"), m_pCustomers->GetDatabase().LastError());
        return;
    }
    if (customers.toLongLong() == 0)
        return;   // no customer: no prefixes either
    ReadNames(customers.toLongLong() <= s_nInPlaceNames);

    for (const QString& number : m_arrNumbers)
        if (!number.isEmpty())
            AddSorted(m_comboNumber, number);
    FitToEntries(m_comboNumber);
    if (!m_arrNumbers.isEmpty() && m_comboNumber->count() > 0)
        m_comboNumber->setCurrentIndex(0);
    else
        m_comboNumber->setEditText(QString());

    // The prefix box's first entry is always the empty one (no prefix).
    const QStringList prefixes = MainWindow() ? MainWindow()->GetPrefixes() : QStringList();
    for (int i = 1; i < prefixes.size(); ++i)
        AddSorted(m_comboPrefix, prefixes[i]);
    FitToEntries(m_comboPrefix);
    if (m_comboPrefix->count() > 0)
        m_comboPrefix->setCurrentIndex(0);
}

namespace {
struct NameList {
    QStringList names;
    int widest = 0;   // pixels
};
}   // namespace

void CDialDlg::ReadNames(bool inPlace)
{
    // An office's customers take longer to read than the window may stand still: the names are
    // read and ordered on a thread of their own and listed when they come; a few are read here.
    m_bNamesListed = false;
    m_comboName->setEditText(m_strSelName);
    const vl::db::ConnectInfo source = ::GetDefaultConnect();
    const QString font = m_comboName->font().toString();
    m_nameRead = vl::db::BackgroundRead::Start<NameList>(
        this,
        [source, font] {
            QStringList names;
            vl::db::Database db;
            QString error;
            if (!db.Open(source) ||
                !vl::db::ReadTextRows(
                    source, db, {QStringLiteral("CustomerID, Name"), QStringLiteral("Customer"), {}, QStringLiteral("Name")},
                    [&](const QStringList& row) { names << row[1]; }, &error))
                LogDatabaseError(QStringLiteral("CDialDlg::OnInitDialog"), error.isEmpty() ? db.LastError() : error);
            // The order of a sorted box filled one name at a time: ignoring case, equal names
            // in the order read.
            std::stable_sort(names.begin(), names.end(),
                             [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
            // Measured here too: an office's names take the window a while to measure.
            const int widest = WidestOfMany(font, names);
            return NameList{names, widest};
        },
        [this](NameList& names) { ListNames(names.names, names.widest); }, inPlace);
    m_nameRead->WaitBriefly(0);   // hands names read in place over now
}

void CDialDlg::ListNames(const QStringList& names, int widest)
{
    // One model for the whole list instead of an item per insert.
    const QString shown = m_comboName->currentText();
    m_comboName->setModel(new QStringListModel(names, m_comboName));
    m_bNamesListed = true;
    FitToEntries(m_comboName, widest);
    // What the user typed meanwhile stays; else the chosen customer, when listed.
    const int selected = m_comboName->findText(m_strSelName, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (shown != m_strSelName)
        m_comboName->setEditText(shown);
    else if (!m_strSelName.isEmpty() && selected >= 0)
        m_comboName->setCurrentIndex(selected);
    else
        m_comboName->setEditText(QString());
}

void CDialDlg::OnDestroy()
{
    m_nameRead.reset();
    if (m_pCustomers) {
        m_pCustomers->Close();
        m_pCustomers.reset();
    }
}

void CDialDlg::SelectCustomer(const QString& name)
{
    m_strSelName = name;
    if (!m_bNamesListed && m_nameRead) {
        // The names are still being read: the customer is chosen now, and selected in the list
        // when it comes.
        if (ShowCustomer(name))
            m_comboName->setEditText(name);
        return;
    }
    const int index = m_comboName->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return;
    m_comboName->setCurrentIndex(index);
    OnSelectName();
}

void CDialDlg::OnSelectName()
{
    if (m_comboName->currentIndex() < 0)
        return;
    ShowCustomer(m_comboName->itemText(m_comboName->currentIndex()));
}

bool CDialDlg::ShowCustomer(const QString& name)
{
    if (!m_pCustomers)
        return false;
    m_pCustomers->Close();
    m_pCustomers->m_strFilter = QStringLiteral("Name = ?");
    m_pCustomers->m_params = {name};
    m_pCustomers->m_strSort.clear();
    if (!m_pCustomers->Open(vl::db::OpenType::Dynaset)) {
        m_pCustomers->LogError(QStringLiteral("CDialDlg::OnSelchangeName"));
        return false;
    }
    if (m_pCustomers->IsEOF())
        return false;
    m_editJumin->setText(m_pCustomers->m_JuminID);
    const struct {
        unsigned label;
        QString number;
    } numbers[] = {
        {IDS_FIELD_PHONE, WithoutBlanks(m_pCustomers->m_Phone)},
        {IDS_FIELD_HOME_PHONE, WithoutBlanks(m_pCustomers->m_HomePhone)},
        {IDS_FIELD_MOBILE, WithoutBlanks(m_pCustomers->m_Mobile)},
    };
    m_comboNumber->clear();
    for (const auto& n : numbers)
        if (!n.number.isEmpty())
            AddSorted(m_comboNumber, vl::strings::LoadString(n.label) + QLatin1Char(' ') + n.number);
    FitToEntries(m_comboNumber);
    if (m_comboNumber->count() > 0)
        m_comboNumber->setCurrentIndex(0);
    else
        m_comboNumber->setEditText(QString());
    return true;
}

// Reads the number box's text, typed or chosen, and the options as they stand now, not the values
// loaded at opening. The internet-phone mode overrides a ticked prefix box.
DialWindowNumber CDialDlg::BuildNumber() const
{
    // The internet phone dials without the outside-line prefix.
    const bool webtelKey = theApp.m_fIButton != 0 && g_env.m_line.m_chStatusI == 'I';
    return BuildDialWindowNumber(WithoutBlanks(m_comboNumber->currentText()), m_comboPrefix->currentText(),
                                 m_checkPrefix->isChecked() && !webtelKey, m_editAreaCode->text(),
                                 m_checkAreaCode->isChecked());
}

void CDialDlg::OnOK()
{
    // Tested before the line state, so a busy telephone line does not hold back an internet-phone
    // dial.
    if (IsWebtelDialMode()) {
        const DialWindowNumber n = BuildNumber();
        if (IMainWindow* w = MainWindow())
            w->AddRecentNumber(n.number);
        SendWebtelDialRequest(n.Dial());
        return;
    }
    LineState& line = g_env.m_line;
    if (line.nLineState != LINE_IDLE)
        return;   // a call is in progress: nothing happens
    const DialWindowNumber n = BuildNumber();
    // The recent list gets the number without the prefix, while strDialNumber below gets both.
    if (IMainWindow* w = MainWindow())
        w->AddRecentNumber(n.number);
    // Leaving LINE_IDLE at once makes a second press return at the test above. The line fields are
    // all filled before the message is posted, so the call thread finds them complete.
    line.nLineState = LINE_DIAL;
    line.strDialNumber = n.Dial();
    line.strDialJuminID = m_editJumin->text();
    line.strDialName = m_comboName->currentText();
    // The dialog owns the dialling hint.
    vl::PostThreadMessage(theApp.m_nCallThreadId, TM_CALL_DIAL, WPARAM(reinterpret_cast<quintptr>(this)), 0);
}

// Also reached by Esc through reject(), which does not call QDialog's own version; the dialog
// therefore never hides itself inside the window and is there again at the next showing. Under
// another parent only the options are saved.
void CDialDlg::OnCancel()
{
    vl::Profile& profile = vl::Profile::user();
    profile.WriteProfileInt(kSection, QStringLiteral("nPrefix"), m_checkPrefix->isChecked() ? 1 : 0);
    profile.WriteProfileInt(kSection, QStringLiteral("nAreaCode"), m_checkAreaCode->isChecked() ? 1 : 0);
    profile.WriteProfileString(kSection, QStringLiteral("strPrefix"), m_editPrefixValue->text());
    profile.WriteProfileString(kSection, QStringLiteral("strAreaCode"), m_editAreaCode->text());
    if (auto* wnd = qobject_cast<CDialWnd*>(parentWidget()))
        wnd->DestroyWindow();
}

// ---- window

CDialWnd::CDialWnd(QWidget* parent) : QWidget(parent, Qt::Window), m_dlg(this)
{
    setObjectName(QStringLiteral("DialWnd"));
    // Caption, system menu and minimise box; no close box: "종료" closes it.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // m_dlg is a member, not a heap child: it is destroyed before the QWidget base and has left
    // the child list by the time the base deletes its children.
    layout->addWidget(&m_dlg);
}

CDialWnd::~CDialWnd()
{
    // A window still open at this point gets its position saved; m_dlg is alive until this body
    // ends.
    if (m_bCreated)
        DestroyWindow();
}

BOOL CDialWnd::Create()
{
    if (m_bCreated)
        return FALSE;
    setWindowTitle(vl::strings::LoadString(kTitleString));
    setWindowIcon(MakeDialIcon());
    vl::Profile& profile = vl::Profile::user();
    const int x = profile.GetProfileInt(kSection, QStringLiteral("nDialingXPos"), kDefaultPos);
    const int y = profile.GetProfileInt(kSection, QStringLiteral("nDialingYPos"), kDefaultPos);
    resize(200, 200);
    move(x, y);
    // The lists have to be filled before adjustSize, which takes the size from the dialog's
    // contents.
    m_dlg.OnInitDialog();
    // The client area just holds the dialog; the position stays.
    adjustSize();
    move(x, y);
    m_bCreated = true;
    return TRUE;
}

void CDialWnd::DestroyWindow()
{
    if (!m_bCreated)
        return;
    // Cleared first, so a further call, such as the destructor's, returns at the test above.
    m_bCreated = false;
    vl::Profile& profile = vl::Profile::user();
    // pos() is the corner of the frame, the same point move() sets in Create, so the window does
    // not creep by its caption height from one session to the next.
    profile.WriteProfileInt(kSection, QStringLiteral("nDialingXPos"), pos().x());
    profile.WriteProfileInt(kSection, QStringLiteral("nDialingYPos"), pos().y());
    m_dlg.OnDestroy();
    hide();
}

void CDialWnd::closeEvent(QCloseEvent* event)
{
    // The system menu cannot close it.
    event->ignore();
}
