/*
 * Lays out the detail bar and exchanges its texts with the string members. Callers set the members
 * and call UpdateData(FALSE) to show them, or UpdateData(TRUE) to collect what the user edited.
 * The length of typed notes is held by a textChanged handler that shares m_strNotesShown and
 * m_bSettingNotes with UpdateData(), so a change to one of the two must respect the other.
 */
#include "search/DetailBar.h"

#include "platform/strings/StringTable.h"
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

using vl::strings::DialogText;
using vl::strings::ItemId;
using vl::strings::LabelId;

namespace {

constexpr unsigned kTotalsGroup = 2001;   // dialog 135's frame of the search totals
// Makes the edit read-only; a caller that wants typing must switch that off again.
QLineEdit* field(QWidget* parent, int id, bool rightAligned = false)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::number(id));
    e->setReadOnly(true);
    if (rightAligned)
        e->setAlignment(Qt::AlignRight);
    return e;
}
}   // namespace

CDetailBar::CDetailBar(QWidget* parent) : CDialogBarEx(parent)
{
    auto* g = new QGridLayout(this);
    g->setContentsMargins(4, 2, 4, 2);
    m_pName = new QComboBox(this);
    m_pName->setObjectName(QString::number(IDC_NAME));
    m_pName->setEditable(true);
    m_pName->setInsertPolicy(QComboBox::NoInsert);
    m_pPhone = field(this, IDC_PHONE);
    m_pHomePhone = field(this, IDC_HOME);
    m_pMobile = field(this, IDC_MOBILE);
    m_pFax = field(this, IDC_FAX);
    m_pEmail = field(this, IDC_EMAIL);
    m_pAddress = field(this, IDC_ADDRESS);
    m_pFileName = field(this, IDC_FILE);
    m_pFolder = field(this, IDC_FOLDER);
    // The folder edit is hidden and gets no grid cell, but it still takes part in UpdateData() and
    // has a typing limit.
    m_pFolder->setReadOnly(false);
    m_pFolder->hide();
    m_pNotes = new QPlainTextEdit(this);
    m_pNotes->setObjectName(QString::number(IDC_NOTES));
    m_pNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pCount = field(this, IDC_COUNT, true);
    m_pTime = field(this, IDC_TIME, true);
    m_pSize = field(this, IDC_SIZE, true);

    auto label = [this](int id) { return new QLabel(DialogText(IDD, LabelId(id)), this); };
    g->addWidget(label(IDC_NAME), 0, 0);
    g->addWidget(m_pName, 0, 1);
    g->addWidget(label(IDC_PHONE), 0, 2);
    g->addWidget(m_pPhone, 0, 3);
    g->addWidget(label(IDC_HOME), 0, 4);
    g->addWidget(m_pHomePhone, 0, 5);
    g->addWidget(label(IDC_MOBILE), 1, 0);
    g->addWidget(m_pMobile, 1, 1);
    g->addWidget(label(IDC_FAX), 1, 2);
    g->addWidget(m_pFax, 1, 3);
    g->addWidget(label(IDC_EMAIL), 1, 4);
    g->addWidget(m_pEmail, 1, 5);
    g->addWidget(label(IDC_ADDRESS), 2, 0);
    g->addWidget(m_pAddress, 2, 1, 1, 3);
    g->addWidget(label(IDC_FILE), 2, 4);
    g->addWidget(m_pFileName, 2, 5);
    g->addWidget(label(IDC_NOTES), 0, 6);
    g->addWidget(m_pNotes, 0, 7, 3, 1);

    auto* totals = new QGroupBox(DialogText(IDD, kTotalsGroup), this);
    auto* t = new QGridLayout(totals);
    t->addWidget(new QLabel(DialogText(IDD, LabelId(IDC_COUNT)), totals), 0, 0);
    // Adding the edit to this layout moves it from the bar to the group box, its new parent.
    t->addWidget(m_pCount, 0, 1);
    t->addWidget(new QLabel(DialogText(IDD, LabelId(IDC_TIME)), totals), 1, 0);
    t->addWidget(m_pTime, 1, 1);
    t->addWidget(new QLabel(DialogText(IDD, LabelId(IDC_SIZE)), totals), 2, 0);
    t->addWidget(m_pSize, 2, 1);
    g->addWidget(totals, 0, 8, 3, 1);

    // Typing is limited; texts the program puts in stay whole.
    connect(m_pNotes, &QPlainTextEdit::textChanged, this, [this] {
        // setPlainText() emits textChanged again. The flag keeps that nested call, and texts set
        // by UpdateData(), out of the limit check.
        if (m_bSettingNotes)
            return;
        const QString now = m_pNotes->toPlainText();
        // The second test lets a long text set by the program be shortened. From 250 characters,
        // deleting one is accepted although 249 is over 200; typing one more is then undone, back
        // to 249.
        if (now.size() > kNotesLimit && now.size() > m_strNotesShown.size()) {
            m_bSettingNotes = true;
            m_pNotes->setPlainText(m_strNotesShown);
            // setPlainText() puts the cursor at the start, so it is moved to where typing usually
            // goes on.
            m_pNotes->moveCursor(QTextCursor::End);
            m_bSettingNotes = false;
            return;
        }
        m_strNotesShown = now;
    });
}

// Returns TRUE because Create() needs a value above 0. The name limit goes on the combo's line
// edit, which exists only because the combo is editable.
int CDetailBar::OnInitBar()
{
    UpdateData(FALSE);
    m_pFolder->setValidator(new CTypingLimit(kFolderLimit, m_pFolder));
    m_pName->lineEdit()->setValidator(new CTypingLimit(kNameLimit, m_pName));
    return TRUE;
}

BOOL CDetailBar::UpdateData(BOOL save)
{
    struct Pair {
        QString* member;
        QLineEdit* edit;
    };
    // Covers the plain line edits. Name and notes use other widget types and are exchanged
    // separately below; a new line edit needs an entry here.
    const Pair pairs[] = {{&m_strPhone, m_pPhone}, {&m_strHomePhone, m_pHomePhone}, {&m_strMobile, m_pMobile}, {&m_strFax, m_pFax}, {&m_strEmail, m_pEmail}, {&m_strAddress, m_pAddress}, {&m_strFileName, m_pFileName}, {&m_strFolder, m_pFolder}, {&m_strCount, m_pCount}, {&m_strTime, m_pTime}, {&m_strSize, m_pSize}};
    if (save) {
        for (const Pair& p : pairs)
            *p.member = p.edit->text();
        m_strName = m_pName->currentText();
        m_strNotes = m_pNotes->toPlainText();
    } else {
        for (const Pair& p : pairs)
            p.edit->setText(*p.member);
        m_pName->setEditText(m_strName);
        m_bSettingNotes = true;
        m_pNotes->setPlainText(m_strNotes);
        // The handler is switched off here, so its reference text must be set by hand. Otherwise
        // the next refused keystroke would bring back the notes of the previous record.
        m_strNotesShown = m_strNotes;
        m_bSettingNotes = false;
    }
    return TRUE;
}
