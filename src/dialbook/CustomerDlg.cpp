#include "dialbook/CustomerDlg.h"

#include "dialbook/CallLists.h"
#include "dialbook/DialbookApp.h"
#include "dialbook/DialbookIds.h"
#include "dialbook/DialbookMessage.h"
#include "data/DataSet.h"
#include "platform/strings/FormatFill.h"
#include "platform/strings/StringTable.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace dialbook;
using vl::strings::LoadString;

namespace {

QString dialogText(unsigned id) { return vl::strings::DialogText(CCustomerDlg::IDD, id); }

// '%' and '_' of a name are matched as themselves.
QString likeContains(const QString& text)
{
    return u'%' + EscapeLike(text) + u'%';
}

}   // namespace

CCustomerDlg::CCustomerDlg(QWidget* parent, CCallListView* list) : QDialog(parent), m_pList(list)
{
    setWindowTitle(dialogText(0));
    CreateControls();
}

void CCustomerDlg::CreateControls()
{
    auto* grid = new QGridLayout;
    const struct {
        unsigned label, control;
        int limit;   // 0: none
    } fields[] = {
        {1100, IDC_NAME, 40},
        {1101, IDC_JUMINID, 13},
        {1102, IDC_PHONE, 30},
        {1103, IDC_FAX, 0},
        {1104, IDC_MOBILE, 30},
        {1105, IDC_ADDRESS, 80},
        {1106, IDC_HOMEPHONE, 30},
        {1107, IDC_EMAIL, 40},
        {1108, IDC_NOTES, 255},
        {1109, IDC_GREETING_FILE, 0},
        {1110, IDC_BELL_FILE, 0},
    };
    int row = 0;
    for (const auto& f : fields) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::number(f.control));
        if (f.limit)
            edit->setMaxLength(f.limit);
        grid->addWidget(new QLabel(dialogText(f.label), this), row, 0);
        grid->addWidget(edit, row, 1);
        if (f.control == IDC_GREETING_FILE || f.control == IDC_BELL_FILE) {
            const unsigned id = f.control == IDC_GREETING_FILE ? IDC_GREETING_BROWSE : IDC_BELL_BROWSE;
            auto* browse = new QPushButton(dialogText(id), this);
            browse->setObjectName(QString::number(id));
            connect(browse, &QPushButton::clicked, this,
                    id == IDC_GREETING_BROWSE ? &CCustomerDlg::OnGreetingFile : &CCustomerDlg::OnBellFile);
            grid->addWidget(browse, row, 2);
        }
        ++row;
    }
    m_ctlCallReject = new QCheckBox(dialogText(IDC_CALL_REJECT), this);
    m_ctlCallReject->setObjectName(QString::number(IDC_CALL_REJECT));
    grid->addWidget(m_ctlCallReject, row, 1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* save = buttons->addButton(dialogText(IDOK), QDialogButtonBox::AcceptRole);
    save->setObjectName(QString::number(IDOK));
    save->setDefault(true);
    QPushButton* cancel = buttons->addButton(dialogText(IDCANCEL), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QString::number(IDCANCEL));
    connect(save, &QPushButton::clicked, this, &CCustomerDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

QLineEdit* CCustomerDlg::Edit(unsigned control) const { return findChild<QLineEdit*>(QString::number(control)); }

QString CCustomerDlg::NumberKey(const QString& number)
{
    // Only the first comma splits the number: "9,010-1234-5678" gives "01012345678", and "1,2,3"
    // gives "2,3". Without a comma the whole number is used.
    const qsizetype comma = number.indexOf(u',');
    QString key = comma < 0 ? number : number.mid(comma + 1);
    return key.remove(u'-');
}

int CCustomerDlg::DoModal()
{
    // Called before exec() so the fields are filled when the dialog appears.
    OnInitDialog();
    return exec();
}

void CCustomerDlg::ShowDatabaseError(const QString& text)
{
    dialbook::MessageBox(text, windowTitle());
}

LONG CCustomerDlg::FirstWithNumber(CCustomerSet& set, const QString& key)
{
    // Walks on from the set's current record and stops at the first match, so the order of the set
    // decides which customer wins; OnInitDialog sorts by CustomerID to get the lowest id. Only
    // dashes are ignored, so "(02)123" does not equal "02123". The fax number is not compared.
    for (; !set.IsEOF(); set.MoveNext()) {
        for (const QString* number : {&set.m_Phone, &set.m_Mobile, &set.m_HomePhone}) {
            if (QString(*number).remove(u'-') == key)
                return set.m_CustomerID;
        }
    }
    return 0;
}

BOOL CCustomerDlg::OnInitDialog()
{
    const int row = m_pList ? m_pList->GetSelectionMark() : -1;
    if (row < 0)
        return TRUE;
    const bool incoming = qobject_cast<CReceiveDialbookView*>(m_pList) != nullptr;
    const QString number = incoming ? m_pList->GetItemText(row, 2) : m_pList->GetItemText(row, 2).left(30);
    const QString name = incoming ? m_pList->GetItemText(row, 1).left(59) : QString();
    const LONG id = m_pList->GetItemText(row, m_pList->CustomerIdColumn()).toLong();

    // Candidates: the call's customer, or the customers having the call's digits (the digits
    // index of the address book), for an incoming call also having the caller's name.
    const QString key = NumberKey(number);
    CCustomerSet lookup;
    lookup.m_strSort = QStringLiteral("CustomerID");
    if (id != 0) {
        lookup.m_strFilter = QStringLiteral("CustomerID = %1").arg(id);
    } else {
        lookup.m_strFilter =
            QStringLiteral("CustomerID IN (SELECT CustomerID FROM CustomerDigits WHERE Digits = ?)");
        lookup.m_params = {CCustomerSet::StripNonDigits(key)};
        if (incoming && !name.isEmpty()) {
            lookup.m_strFilter += QStringLiteral(" AND Name LIKE ? ESCAPE '\\'");
            lookup.m_params << likeContains(name);
        }
    }
    m_bNew = true;
    m_nCustomerID = 0;
    if (!lookup.Open()) {
        ShowDatabaseError(lookup.GetLastError());
    } else {
        m_nCustomerID = id != 0 ? (lookup.IsEOF() ? 0 : lookup.m_CustomerID) : FirstWithNumber(lookup, key);
        m_bNew = m_nCustomerID == 0;
    }

    if (m_bNew) {
        const qsizetype comma = number.indexOf(u',');
        m_form.phone = comma < 0 ? number : number.mid(comma + 1);
        if (incoming)
            m_form.name = name;
    } else if (!m_form.Load(m_set, m_nCustomerID)) {
        ShowDatabaseError(m_set.GetLastError());
    }
    UpdateData(false);
    return TRUE;
}

void CCustomerDlg::UpdateData(bool save)
{
    const struct {
        unsigned control;
        QString* member;
    } fields[] = {
        {IDC_NAME, &m_form.name},
        {IDC_JUMINID, &m_form.juminId},
        {IDC_PHONE, &m_form.phone},
        {IDC_FAX, &m_form.fax},
        {IDC_MOBILE, &m_form.mobile},
        {IDC_ADDRESS, &m_form.address},
        {IDC_HOMEPHONE, &m_form.homePhone},
        {IDC_EMAIL, &m_form.email},
        {IDC_NOTES, &m_form.notes},
        {IDC_GREETING_FILE, &m_form.greetingFile},
        {IDC_BELL_FILE, &m_form.bellFile},
    };
    for (const auto& f : fields) {
        QLineEdit* edit = Edit(f.control);
        if (save)
            *f.member = edit->text();
        else
            edit->setText(*f.member);
    }
    if (save)
        m_form.callReject = m_ctlCallReject->isChecked() ? TRUE : FALSE;
    else
        m_ctlCallReject->setChecked(m_form.callReject != FALSE);
}

QString CCustomerDlg::AskWaveFile(unsigned titleId)
{
    // Without an application object the folder is empty, and Qt starts in the current directory.
    const CDialbookApp* app = AfxGetDialbookApp();
    return QFileDialog::getOpenFileName(this, LoadString(titleId), app ? app->m_strAppPath : QString(),
                                        QStringLiteral("Wave Files (*.wav)"));
}

void CCustomerDlg::OnGreetingFile()
{
    const QString path = AskWaveFile(IDS_GREETING_TITLE);
    if (path.isEmpty())
        return;
    m_form.greetingFile = path;
    Edit(IDC_GREETING_FILE)->setText(path);
}

void CCustomerDlg::OnBellFile()
{
    const QString path = AskWaveFile(IDS_BELL_TITLE);
    if (path.isEmpty())
        return;
    m_form.bellFile = path;
    Edit(IDC_BELL_FILE)->setText(path);
}

void CCustomerDlg::OnOK()
{
    UpdateData(true);
    if (m_bNew && !m_form.name.isEmpty()) {
        CCustomerSet same;
        same.m_strFilter = QStringLiteral("Name = ?");
        same.m_params = {m_form.name};
        same.m_strSort = QStringLiteral("CustomerID");
        if (!same.Open()) {
            ShowDatabaseError(same.GetLastError());
            accept();
            return;
        }
        if (!same.IsEOF()) {
            dialbook::MessageBox(vl::strings::FormatString(IDS_NAME_EXISTS, {same.m_Name}), windowTitle());
            Edit(IDC_NAME)->setFocus();
            return;
        }
    }
    m_form.id = m_bNew ? 0 : m_nCustomerID;
    if (!m_form.Store(m_set)) {
        ShowDatabaseError(m_set.GetLastError());
    } else {
        m_nCustomerID = m_form.id;
        m_bNew = false;
    }
    accept();
}
