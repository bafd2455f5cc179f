#include "mainwnd/TransferDlg.h"

#include "platform/strings/StringTable.h"
#include "core/GlobalEnv.h"
#include "core/ThreadMessages.h"
#include "core/VelmoraApp.h"
#include "platform/msg/MessageThread.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

using vl::strings::DialogText;
using vl::strings::ItemId;
using vl::strings::LabelId;

namespace {

// The icon is drawn with fixed coordinates reaching to about 44, so a smaller size clips it and a
// larger one leaves it in the top left corner.
constexpr int kIconSize = 48;

// Icons 407 and 408: a handset with an arrow to the extension, and the handset handed over.
QIcon MakeTransferIcon(bool complete)
{
    QPixmap pixmap(kIconSize, kIconSize);
    // A new pixmap has undefined contents, so it must be cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath handset;
    handset.moveTo(6, 14);
    handset.cubicTo(6, 6, 14, 4, 18, 8);
    handset.lineTo(20, 16);
    handset.lineTo(15, 19);
    handset.cubicTo(17, 26, 22, 31, 29, 33);
    handset.lineTo(32, 28);
    handset.lineTo(40, 30);
    handset.cubicTo(44, 34, 42, 42, 34, 42);
    handset.cubicTo(18, 42, 6, 30, 6, 14);
    p.fillPath(handset, complete ? QColor(0x2e, 0x8b, 0x3c) : QColor(0x1f, 0x5f, 0xbf));
    p.setPen(QPen(complete ? QColor(0x2e, 0x8b, 0x3c) : QColor(0xd0, 0x6a, 0x10), 4, Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    if (complete) {
        p.drawLine(26, 12, 32, 18);   // a check mark
        p.drawLine(32, 18, 43, 6);
    } else {
        p.drawLine(26, 12, 42, 12);   // an arrow to the right
        p.drawLine(36, 6, 42, 12);
        p.drawLine(36, 18, 42, 12);
    }
    // Painting has to end before the pixmap is copied into the icon.
    p.end();
    return QIcon(pixmap);
}

}   // namespace

CTransferDlg::CTransferDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TransferDlg"));
    setWindowTitle(DialogText(IDD, 0));
    setModal(true);
    m_hIconTransfer = MakeTransferIcon(false);
    m_hIconComplete = MakeTransferIcon(true);

    m_comboName = new QComboBox(this);
    m_comboName->setObjectName(QStringLiteral("combo%1").arg(IDC_NAME));
    m_comboName->setEditable(true);
    m_comboName->setInsertPolicy(QComboBox::NoInsert);
    m_comboName->setCompleter(nullptr);
    m_comboName->setDuplicatesEnabled(true);
    m_editExtension = new QLineEdit(this);
    m_editExtension->setObjectName(QStringLiteral("edit%1").arg(IDC_EXTENSION));
    m_editExtension->setMaxLength(kExtensionLimit);

    auto button = [this](const QString& text, int id) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QStringLiteral("button%1").arg(id));
        b->setAutoDefault(false);
        return b;
    };
    m_btnTransfer = button(QString(), IDC_TRANSFER);
    m_btnTransfer->setToolTip(DialogText(IDD, IDC_TRANSFER));
    m_btnTransfer->setAccessibleName(DialogText(IDD, IDC_TRANSFER));
    m_btnTransfer->setIconSize(QSize(kIconSize, kIconSize));
    m_btnTransfer->setDefault(true);
    m_btnNew = button(DialogText(IDD, IDC_NEW), IDC_NEW);
    m_btnSave = button(DialogText(IDD, IDC_SAVE), IDC_SAVE);
    m_btnDelete = button(DialogText(IDD, IDC_DELETE), IDC_DELETE);
    m_btnHangUp = button(DialogText(IDD, IDC_HANGUP), IDC_HANGUP);
    m_btnCloseOnly = button(DialogText(IDD, IDC_CLOSE_ONLY), IDC_CLOSE_ONLY);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(DialogText(IDD, LabelId(IDC_NAME)), this), 0, 0);
    fields->addWidget(m_comboName, 0, 1);
    fields->addWidget(new QLabel(DialogText(IDD, LabelId(IDC_EXTENSION)), this), 1, 0);
    fields->addWidget(m_editExtension, 1, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addWidget(m_btnTransfer);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_btnNew, m_btnSave, m_btnDelete, m_btnHangUp, m_btnCloseOnly})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    connect(m_btnTransfer, &QPushButton::clicked, this, &CTransferDlg::OnTransfer);
    connect(m_btnNew, &QPushButton::clicked, this, &CTransferDlg::OnNew);
    connect(m_btnSave, &QPushButton::clicked, this, &CTransferDlg::OnSave);
    connect(m_btnDelete, &QPushButton::clicked, this, &CTransferDlg::OnDelete);
    connect(m_btnHangUp, &QPushButton::clicked, this, &CTransferDlg::OnHangUp);
    connect(m_btnCloseOnly, &QPushButton::clicked, this, &CTransferDlg::OnCloseOnly);
    connect(m_comboName, &QComboBox::activated, this, &CTransferDlg::OnNameSelected);
    connect(m_comboName->lineEdit(), &QLineEdit::textEdited, this, &CTransferDlg::OnTextEdited);
    connect(m_editExtension, &QLineEdit::textEdited, this, &CTransferDlg::OnTextEdited);
}

// Covers a window prepared by OnInitDialog but not run to its end. After DoModal the set is closed
// a second time here.
CTransferDlg::~CTransferDlg() { m_rsMru.Close(); }

int CTransferDlg::DoModal()
{
    // The same object is opened repeatedly, so the flags, the icon and the list are reset before
    // each run.
    OnInitDialog();
    const int result = exec();
    m_rsMru.Close();
    return result;
}

void CTransferDlg::OnInitDialog()
{
    m_bTransferring = FALSE;
    m_bFirstPress = TRUE;
    m_bCloseOnly = FALSE;
    m_btnTransfer->setIcon(m_hIconTransfer);
    FillList();
}

// New is possible only while an unchanged entry is shown, Save only for a new or changed one, and
// Delete only when the entry comes from the list. In kStateChanged, for example, Save and Delete
// are on and New is off.
void CTransferDlg::SetState(int state)
{
    m_nState = state;
    m_btnNew->setEnabled(state == kStateShown);
    m_btnSave->setEnabled(state != kStateShown);
    m_btnDelete->setEnabled(state != kStateNew);
}

// Steps from the first row each time, so the set's current position does not matter. Index 2 takes
// MoveFirst and two MoveNext calls; with only two rows that ends at EOF and gives false.
bool CTransferDlg::MoveToRow(int index)
{
    if (!m_rsMru.IsOpen() || index < 0)
        return false;
    m_rsMru.MoveFirst();
    for (int i = 0; i < index && !m_rsMru.IsEOF(); ++i)
        m_rsMru.MoveNext();
    return !m_rsMru.IsEOF();
}

void CTransferDlg::FillList()
{
    m_comboName->clear();
    m_comboName->setEditText(QString());
    m_editExtension->clear();
    m_nShown = -1;
    // The set is closed before the filter and sort change, since they take effect when it is
    // opened.
    m_rsMru.Close();
    m_rsMru.m_strFilter = QStringLiteral("Flag = %1").arg(int(kFlagExtension));
    m_rsMru.m_params.clear();
    m_rsMru.m_strSort = QStringLiteral("Content");
    if (!m_rsMru.Open(vl::db::OpenType::Dynaset)) {
        m_rsMru.LogError(QStringLiteral("CTransferDlg::FillList"));
    } else {
        // Each row adds exactly one entry in the set's order, duplicates included, which keeps
        // combo index and row position equal. The loop leaves the set at EOF, and ShowRow moves it
        // back.
        for (; !m_rsMru.IsEOF(); m_rsMru.MoveNext())
            m_comboName->addItem(m_rsMru.m_Content);
    }
    // A failed open ends here as well: the window then offers an empty new entry.
    if (m_comboName->count() == 0) {
        m_bListMode = FALSE;
        SetState(kStateNew);
        return;
    }
    ShowRow(0);
}

void CTransferDlg::ShowRow(int index)
{
    if (!MoveToRow(index))
        return;
    m_nShown = index;
    // These copies are what OnTextEdited compares the fields with.
    m_strShownName = m_rsMru.m_Content;
    m_strShownExtension = m_rsMru.m_MruDialNo;
    m_comboName->setCurrentIndex(index);
    m_comboName->setEditText(m_strShownName);
    m_editExtension->setText(m_strShownExtension);
    m_bListMode = TRUE;
    SetState(kStateShown);
}

void CTransferDlg::OnNameSelected(int index) { ShowRow(index); }

void CTransferDlg::OnTextEdited()
{
    // A new entry has no stored texts to compare with and stays in kStateNew while it is typed.
    if (!m_bListMode)
        return;
    // Typing the old texts back does not return to kStateShown; only a save or showing a row does.
    if (m_comboName->currentText() != m_strShownName || m_editExtension->text() != m_strShownExtension)
        SetState(kStateChanged);
}

void CTransferDlg::OnNew()
{
    m_comboName->setEditText(QString());
    m_editExtension->clear();
    m_comboName->setFocus();
    // From here a save adds a row. m_nShown keeps its old value, so it is this flag, not the
    // index, that tells a new entry from a shown one.
    m_bListMode = FALSE;
    SetState(kStateNew);
}

void CTransferDlg::OnSave()
{
    const QString name = m_comboName->currentText();
    m_strExtension = m_editExtension->text();
    if (name.isEmpty())
        return;
    const QString what = QStringLiteral("CTransferDlg::OnSave");
    if (m_bListMode) {
        const int shown = m_nShown;
        // The set may stand on another row, so it is moved to the shown one before Edit.
        bool ok = MoveToRow(shown) && m_rsMru.Edit();
        if (ok) {
            m_rsMru.m_Content = name;
            m_rsMru.m_MruDialNo = m_strExtension;
            m_rsMru.m_Flag = kFlagExtension;
            ok = m_rsMru.Update();
        }
        // A failed edit keeps the typed texts and the state, so the user can save again.
        if (!ok) {
            m_rsMru.LogError(what);
            m_rsMru.CancelUpdate();
            return;
        }
        m_strShownName = name;
        m_strShownExtension = m_strExtension;
        // The entry is renamed in place and the list is not sorted again, so the index still
        // points to the same row.
        m_comboName->setItemText(shown, name);
        m_comboName->setEditText(name);
        SetState(kStateShown);
        return;
    }
    if (m_comboName->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) {
        // Refused quietly. It stays a new entry, so that a second save cannot overwrite the row
        // that was shown before.
        return;
    }
    bool ok = m_rsMru.IsOpen() && m_rsMru.AddNew();
    if (ok) {
        m_rsMru.m_Content = name;
        m_rsMru.m_MruDialNo = m_strExtension;
        m_rsMru.m_Flag = kFlagExtension;
        // The window has no fields for these two columns, so the new row stores them as null.
        m_rsMru.SetFieldNull(&m_rsMru.m_CustomerID);
        m_rsMru.SetFieldNull(&m_rsMru.m_Param);
        ok = m_rsMru.Update();
    }
    if (!ok) {
        m_rsMru.LogError(what);
        m_rsMru.CancelUpdate();
    }
    // Reloaded even after a failure, so the combo box shows what the table holds. The first row is
    // then shown, not necessarily the new one.
    FillList();
}

void CTransferDlg::OnDelete()
{
    // Takes the shown entry, else the first one; -1 means the list is empty.
    const int index = m_nShown >= 0 ? m_nShown : (m_comboName->count() > 0 ? 0 : -1);
    if (index < 0 || !MoveToRow(index))
        return;
    if (!m_rsMru.Delete())
        m_rsMru.LogError(QStringLiteral("CTransferDlg::OnDelete"));
    FillList();
}

// Presses alternate: the first dials, the second releases, a third would dial again. The number is
// read only on a dialling press, so edits made between the two do not affect the release.
void CTransferDlg::OnTransfer()
{
    g_env.m_line.nLineState = LINE_TRANSFER;
    if (m_bFirstPress) {
        m_strExtension = m_editExtension->text();
        // The message carries no arguments, so the number must be in the shared line record before
        // it is posted.
        g_env.m_line.strTransferNumber = m_strExtension;
        vl::PostThreadMessage(theApp.m_nCallThreadId, TM_TRANSFER_DIAL, 0, 0);
        m_btnTransfer->setIcon(m_hIconComplete);
        m_bTransferring = TRUE;
    } else {
        vl::PostThreadMessage(theApp.m_nCallThreadId, TM_TRANSFER_RELEASE, 0, 0);
        m_btnTransfer->setIcon(m_hIconTransfer);
    }
    m_bFirstPress = !m_bFirstPress;
}

void CTransferDlg::OnHangUp()
{
    // done() ends exec(), and DoModal returns the id given here: 2 for hanging up, 3 for closing
    // only.
    m_bCloseOnly = FALSE;
    done(IDC_HANGUP);
}

void CTransferDlg::OnCloseOnly()
{
    m_bCloseOnly = TRUE;
    done(IDC_CLOSE_ONLY);
}
