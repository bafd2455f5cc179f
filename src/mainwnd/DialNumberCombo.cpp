#include "mainwnd/DialNumberCombo.h"

#include "core/GlobalEnv.h"
#include "core/MainWindowLink.h"
#include "core/ThreadMessages.h"
#include "core/VelmoraApp.h"
#include "data/CustomerSet.h"
#include "device/DeviceMessages.h"
#include "device/UsbDevice.h"
#include "mainwnd/CommandIds.h"
#include "mainwnd/MruStore.h"
#include "platform/strings/StringTable.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

namespace {

bool IsDialCharacter(QChar ch)
{
    return (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || ch == QLatin1Char('*') || ch == QLatin1Char('#');
}

// Right button pressed with no other button and no modifier key.
bool IsRightPressAlone(const QMouseEvent* e)
{
    return e->button() == Qt::RightButton && e->buttons() == Qt::RightButton &&
        (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
}

// The pop-up "POPUP2" of menu 137: the main window's commands and the control's own delete.
// Items by their text in menu 137 (pick-up has a text of its own there) and command.
struct MenuItem {
    UINT text;
    UINT id;
};
const MenuItem kPopupItems[] = {
    {BTN_SEND, BTN_SEND},
    {BTN_CLR, BTN_CLR},
    {216, BTN_PCK},
    {BTN_FWD, BTN_FWD},
    {BTN_INIT, BTN_INIT},
    {BTN_ARS, BTN_ARS},
    {ID_DELETE_NUMBER, ID_DELETE_NUMBER},
};

}   // namespace

int FindEntryStartingWith(const QStringList& entries, const QString& text)
{
    const int n = int(entries.size());
    // With three entries k % n visits 1, 2, 0; with a single entry it visits 0. An empty list
    // skips the loop, so there is no division by zero. An empty text matches the first entry
    // visited.
    for (int k = 1; k <= n; ++k) {
        const int i = k % n;   // second entry to last, then the first
        if (entries[i].startsWith(text, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

// The cut comes before the filter so that digits in a customer's name are not dialled: "02-123(Kim
// 2)" gives "02123".
QString DialDigits(const QString& text)
{
    const qsizetype paren = text.indexOf(QLatin1Char('('));
    const QStringView number = paren >= 0 ? QStringView(text).left(paren) : QStringView(text);
    QString digits;
    for (QChar ch : number)
        if (IsDialCharacter(ch) || ch == QLatin1Char(','))
            digits += ch;
    return digits;
}

char TouchToneOf(QChar ch) { return IsDialCharacter(ch) ? static_cast<char>(ch.unicode()) : 0; }

bool TouchToneAllowed(const LineState& line)
{
    const bool inCall = line.m_chStatusP == 'P' || line.m_chStatusS == 'S';
    if (!inCall)
        return false;
    // A ring count of 1 lets the tone through on an idle line; a count of 0 blocks it even though
    // the status flags above passed.
    return !(line.nLineState == LINE_IDLE && line.nRingCount == 0);
}

bool IsEditingKey(int key)
{
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Clear:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Pause:
    case Qt::Key_CapsLock:
    case Qt::Key_Hangul:
    case Qt::Key_Hangul_Hanja:
    case Qt::Key_Kanji:
    case Qt::Key_Kana_Shift:
    case Qt::Key_Henkan:
    case Qt::Key_Muhenkan:
    case Qt::Key_Mode_switch:
    case Qt::Key_Escape:
    case Qt::Key_Space:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Select:
    case Qt::Key_Print:
    case Qt::Key_Execute:
    case Qt::Key_Printer:
    case Qt::Key_SysReq:
    case Qt::Key_Insert:
    case Qt::Key_Delete:
    case Qt::Key_Help:
        return true;
    default:
        return false;
    }
}

// ---- control

CDialNumberCombo::CDialNumberCombo(QWidget* parent) : QComboBox(parent)
{
    // lineEdit() is null until the box is editable, so this must precede SetupEdit.
    setEditable(true);
    SetupEdit();
    BuildMenu();
}

CDialNumberCombo::~CDialNumberCombo() { m_rsMru.Close(); }

void CDialNumberCombo::SetupEdit()
{
    // Our own completion and our own list: the box neither completes nor inserts by itself.
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    setDuplicatesEnabled(true);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    QLineEdit* edit = lineEdit();
    edit->setMaxLength(kTextLimit);
    edit->setContextMenuPolicy(Qt::PreventContextMenu);
    edit->installEventFilter(this);
    // textEdited fires for user edits but not for setText, so the text that ShowEntry writes
    // during completion does not call OnEditChange again.
    connect(edit, &QLineEdit::textEdited, this, [this] { OnEditChange(); });
}

void CDialNumberCombo::BuildMenu()
{
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("POPUP2"));
    for (const MenuItem& item : kPopupItems) {
        QAction* a = m_menu->addAction(vl::strings::MenuText(137, item.text));
        a->setData(item.id);
        const UINT id = item.id;
        connect(a, &QAction::triggered, this, [this, id] { OnMenuCommand(id); });
    }
}

BOOL CDialNumberCombo::Create(const QRect& rect, QWidget* parent, UINT id)
{
    setParent(parent);
    setObjectName(QStringLiteral("combo%1").arg(id));
    setGeometry(rect);
    setFocusPolicy(Qt::StrongFocus);   // a tab stop
    view()->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SetLimitText(kTextLimit);
    // setParent hides a widget, so it has to be shown again explicitly.
    show();
    return TRUE;
}

void CDialNumberCombo::SetLimitText(int characters) { lineEdit()->setMaxLength(characters); }

QStringList CDialNumberCombo::Entries() const
{
    QStringList entries;
    for (int i = 0; i < count(); ++i)
        entries << itemText(i);
    return entries;
}

void CDialNumberCombo::LoadList()
{
    // Clearing and refilling an editable box overwrites its edit text, so what the user has typed
    // is kept aside and put back.
    const QString text = currentText();
    clear();
    addItems(mru::LoadDialNumbers(m_rsMru));
    setEditText(text);
}

void CDialNumberCombo::ShowEntry(int index)
{
    setCurrentIndex(index);
    setEditText(itemText(index));
}

// Looks twice for a duplicate, first for the bare number and then with the customer's name added,
// since "0212345" does not equal a listed "0212345(Kim)". A hit leaves the list order and the
// store as they are.
BOOL CDialNumberCombo::AddNumber(const QString& number)
{
    m_strCurrent = number;
    if (m_strCurrent.trimmed().isEmpty())
        return FALSE;
    if (findText(m_strCurrent, Qt::MatchFixedString) >= 0)   // exact, ignoring case
        return TRUE;

    CCustomerSet customers;
    const QString name = customers.LookupNameByNumber(m_strCurrent);
    if (!name.isEmpty()) {
        m_strCurrent = QStringLiteral("%1(%2)").arg(m_strCurrent, name);
        if (findText(m_strCurrent, Qt::MatchFixedString) >= 0)
            return TRUE;
    }

    insertItem(0, m_strCurrent);
    ShowEntry(0);

    // The new entry is already in the list, so with a limit of 30 the 31st, at index 30, goes from
    // both the store and the list. One removal is enough because a call adds one entry.
    if (count() > m_nMaxItems) {
        m_strDropped = itemText(count() - 1);
        mru::DeleteDialNumber(m_rsMru, m_strDropped);
        removeItem(count() - 1);
    }
    mru::StoreDialNumber(m_rsMru, m_strCurrent);
    return TRUE;
}

// The prefix is added after the filtering and is not filtered itself: prefix "9," and text
// "02-123(Kim)" give "9,02123".
QString CDialNumberCombo::GetDialString(const QString& text, BOOL prefix)
{
    const QString digits = DialDigits(text);
    if (!prefix)
        return digits;
    if (theApp.m_fIButton && g_env.m_line.m_chStatusI == 'I')
        return digits;   // the internet phone dials without the outside-line prefix
    return g_env.m_tel.strPrfix.get() + digits;
}

void CDialNumberCombo::TypeKey(char ch)
{
    const QChar c = QLatin1Char(ch);
    if (!IsDialCharacter(c))
        return;
    const int key = ch == '*' ? Qt::Key_Asterisk : ch == '#' ? Qt::Key_NumberSign
                                                             : Qt::Key_0 + (ch - '0');
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(lineEdit(), &press);
    QCoreApplication::sendEvent(lineEdit(), &release);
}

void CDialNumberCombo::OnEditChange()
{
    QLineEdit* edit = lineEdit();
    const QString text = edit->text();
    const int caret = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    // A caret at 0 has no character before it to send. The flag is spent on this one change, so a
    // digit typed after a Backspace is completed again.
    if (caret == 0 || m_nKeyFlag == 100) {
        m_nKeyFlag = 0;
        return;
    }
    SendTouchTone(text.at(std::min<qsizetype>(caret, text.size()) - 1));

    const int index = FindEntryStartingWith(Entries(), text);
    if (index < 0) {
        m_nKeyFlag = 0;
        return;
    }
    ShowEntry(index);
    // The completed part stays selected after the caret, so the next character types over it.
    const int length = int(itemText(index).size());
    // The negative length selects backwards and leaves the caret where typing stopped. "02"
    // completed to "0212345(Kim)" has length 12 and caret 2, so setSelection(12, -10) puts the
    // caret at 2.
    edit->setSelection(length, caret - length);
}

void CDialNumberCombo::SendTouchTone(QChar ch)
{
    if (!TouchToneAllowed(g_env.m_line))
        return;
    const char tone = TouchToneOf(ch);
    // m_strTone is set before the device check, so it changes even with no device present, and it
    // is emptied for a character without a tone.
    m_strTone = tone ? QString(QLatin1Char(tone)) : QString();
    if (!tone || !theApp.m_usb)
        return;
    const BYTE data = static_cast<BYTE>(tone);
    theApp.m_usb->SendData(&data, 1, DEVCMD_DIAL, 'O');
}

bool CDialNumberCombo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit()) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (IMainWindow* w = g_env.m_pBackMainWnd.load())
                    w->PostCommand(BTN_SEND);
                // The press is swallowed even when there is no main window, so neither the edit
                // nor the combo box handles Enter itself.
                return true;
            }
            // Without the flag a Backspace would be undone at once, as completion would put the
            // deleted characters back.
            if (IsEditingKey(key))
                m_nKeyFlag = 100;
            break;
        }
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (IsRightPressAlone(e)) {
                ShowPopupMenu(e->globalPosition().toPoint());
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void CDialNumberCombo::mousePressEvent(QMouseEvent* event)
{
    if (IsRightPressAlone(event)) {
        ShowPopupMenu(event->globalPosition().toPoint());
        return;
    }
    QComboBox::mousePressEvent(event);
}

void CDialNumberCombo::ShowPopupMenu(const QPoint& globalPos) { m_menu->popup(globalPos); }

void CDialNumberCombo::OnMenuCommand(UINT id)
{
    if (id == ID_DELETE_NUMBER) {
        DeleteSelectedNumber();
        return;
    }
    if (IMainWindow* w = g_env.m_pBackMainWnd.load())
        w->PostCommand(id);
}

void CDialNumberCombo::DeleteSelectedNumber()
{
    const QString entry = currentText();
    // The store goes first, so that an entry whose row could not be deleted does not vanish from
    // the list.
    if (!mru::DeleteDialNumber(m_rsMru, entry))
        return;   // the list stays as it was
    // The entry whose row was deleted, even when the list's selection points elsewhere.
    const int index = findText(entry, Qt::MatchFixedString);
    if (index < 0)
        return;
    removeItem(index);
    if (count() > 0)
        ShowEntry(0);
}
