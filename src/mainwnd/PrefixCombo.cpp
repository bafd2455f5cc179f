/*
 * Offers the stored prefixes in an editable combo box and in a right-click menu, and writes the
 * chosen one to g_env.m_tel.strPrfix. LoadList fills both from one query and hands the same list
 * to the main window, so a menu id and a list index differ by a fixed offset. The constructor
 * builds only the fixed menu items, and the prefixes appear once LoadList is called. Editing the
 * prefixes runs a dialog and then reloads everything.
 */
#include "mainwnd/PrefixCombo.h"

#include "core/GlobalEnv.h"
#include "core/MainWindowLink.h"
#include "mainwnd/CommandIds.h"
#include "mainwnd/DialNumberCombo.h"
#include "mainwnd/MruStore.h"
#include "platform/strings/StringTable.h"
#include "mainwnd/PrefixDlg.h"

#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

namespace {

// buttons() includes the button just pressed, so equality means that no other mouse button is held
// down.
bool IsRightPressAlone(const QMouseEvent* e)
{
    return e->button() == Qt::RightButton && e->buttons() == Qt::RightButton &&
        (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
}

IMainWindow* MainWindow() { return g_env.m_pBackMainWnd.load(); }

}   // namespace

CPrefixCombo::CPrefixCombo(QWidget* parent) : QComboBox(parent)
{
    setObjectName(QStringLiteral("combo%1").arg(IDC));
    setEditable(true);
    // An editable combo box has a completer by default, which would extend a typed prefix to a
    // longer stored one.
    setCompleter(nullptr);
    // Typed text must not become an entry, or the list would no longer line up with the menu ids.
    setInsertPolicy(QComboBox::NoInsert);
    setDuplicatesEnabled(true);
    lineEdit()->setContextMenuPolicy(Qt::PreventContextMenu);
    // Clicks on the text go to the inner line edit and not to the combo box. The filter handles
    // those, and the mouse overrides handle the rest of the control.
    lineEdit()->installEventFilter(this);
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("POPUP1"));
    BuildMenu({});
}

CPrefixCombo::~CPrefixCombo() { m_rsMru.Close(); }

void CPrefixCombo::BuildMenu(const QStringList& prefixes)
{
    m_menu->clear();
    auto add = [this](const QString& text, UINT id) {
        QAction* a = m_menu->addAction(text);
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] { OnMenuCommand(id); });
    };
    add(vl::strings::MenuText(137, ID_PREFIX_EDIT), ID_PREFIX_EDIT);
    m_menu->addSeparator();
    add(vl::strings::MenuText(137, ID_PREFIX_NONE), ID_PREFIX_NONE);
    UINT id = ID_PREFIX_FIRST;
    for (const QString& prefix : prefixes)
        add(prefix, id++);
}

void CPrefixCombo::LoadList()
{
    // Read before clear(), which would wipe the text needed to find the entry again.
    const QString kept = currentText();
    QStringList prefixes;
    for (const mru::PrefixRow& row : mru::LoadPrefixes(m_rsMru, mru::PrefixOrder::ByUse))
        prefixes << row.prefix;
    BuildMenu(prefixes);

    clear();
    addItem(QString());
    addItems(prefixes);
    m_arrPrefixes = QStringList{QString()} + prefixes;
    m_nCount = count();

    // Every entry begins with an empty text; an empty box stays on the empty entry (no prefix).
    const int index = kept.isEmpty() ? -1 : FindEntryStartingWith(m_arrPrefixes, kept);
    setCurrentIndex(index < 0 ? 0 : index);
    setEditText(itemText(currentIndex()));

    if (IMainWindow* w = MainWindow())
        w->SetPrefixes(m_arrPrefixes);
}

void CPrefixCombo::OnMenuCommand(UINT id)
{
    if (id == ID_PREFIX_EDIT) {
        RunPrefixDialog();
        return;
    }
    if (id == ID_PREFIX_NONE) {
        setCurrentIndex(0);
        setEditText(QString());
        g_env.m_tel.strPrfix = QString();
        return;
    }
    const int index = int(id) - 2;   // prefix item 3 is list entry 1, after the empty entry
    // Refuses ids outside the present list. With three prefixes count() is 4, so ids 3 to 5 give
    // entries 1 to 3, and id 6 gives 4 and is ignored.
    if (id < ID_PREFIX_FIRST || index >= count())
        return;
    setCurrentIndex(index);
    setEditText(itemText(index));
    g_env.m_tel.strPrfix = itemText(index);
    if (IMainWindow* w = MainWindow())
        w->FocusNumberBox();
}

void CPrefixCombo::RunPrefixDialog()
{
    {
        // The inner block destroys the dialog, and with it closes the dialog's record set, before
        // LoadList reads the rows again.
        CPrefixDlg dlg(window());
        dlg.exec();
    }
    LoadList();
    // LoadList may have settled on a longer entry that merely begins with the old text, so the box
    // is set back to the prefix actually in force.
    setEditText(g_env.m_tel.strPrfix.get());
}

void CPrefixCombo::ChooseNext()
{
    if (count() == 0)
        return;
    // With four entries, index 3 goes to 0. An index of -1, meaning no current entry, also gives
    // 0.
    m_nCurrent = (currentIndex() + 1) % count();
    setCurrentIndex(m_nCurrent);
    setEditText(itemText(m_nCurrent));
    g_env.m_tel.strPrfix = itemText(m_nCurrent);
}

bool CPrefixCombo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit()) {
        if (event->type() == QEvent::MouseButtonPress && IsRightPressAlone(static_cast<QMouseEvent*>(event))) {
            m_menu->popup(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            // Returning true keeps the press from the line edit, which would otherwise handle it
            // as well.
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            ChooseNext();
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void CPrefixCombo::mousePressEvent(QMouseEvent* event)
{
    if (IsRightPressAlone(event)) {
        m_menu->popup(event->globalPosition().toPoint());
        return;
    }
    QComboBox::mousePressEvent(event);
}

void CPrefixCombo::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        ChooseNext();
        return;
    }
    QComboBox::mouseDoubleClickEvent(event);
}
