/*
 * Walks a window's widgets or a menu's actions and collects their texts as lines of the form
 * "where: text", then filters these for Hangul. Widgets are told apart by type, and those that
 * hold actions or a model hand over to a helper that adds to the same list. ExpectTranslated()
 * puts it together for a test: it lists the Hangul lines as a failure, checks on request that the
 * texts fit, and saves a picture. Nothing is kept between calls.
 */
#include "ShownTexts.h"

#include "TextFit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>

namespace velmora::test {
namespace {

// Gives the class name and, when there is one, the object name: "QLabel#title", or just "QLabel".
QString Describe(const QObject* o)
{
    QString name = QString::fromLatin1(o->metaObject()->className());
    if (!o->objectName().isEmpty())
        name += u'#' + o->objectName();
    return name;
}

// Calls itself for sub-menus with a longer place: a File menu in a menu bar gives "QMenuBar:
// File", then "QMenuBar > File: Open" for an item in it.
void AddActions(const QList<QAction*>& actions, const QString& where, QStringList* out)
{
    for (const QAction* a : actions) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        *out << where + QStringLiteral(": ") + a->text();
        // An action without a tool tip of its own returns its text without the mnemonic mark, so
        // "Open" adds no tip line, but "&Open" adds one with "Open".
        if (!a->toolTip().isEmpty() && a->toolTip() != a->text())
            *out << where + QStringLiteral(" tip: ") + a->toolTip();
        if (a->menu())
            AddActions(a->menu()->actions(), where + QStringLiteral(" > ") + a->text(), out);
    }
}

void AddView(const QAbstractItemView* view, const QString& where, QStringList* out)
{
    const QAbstractItemModel* model = view->model();
    if (!model)
        return;
    for (Qt::Orientation o : {Qt::Horizontal, Qt::Vertical}) {
        const QHeaderView* header = nullptr;
        if (auto* tree = qobject_cast<const QTreeView*>(view); tree && o == Qt::Horizontal)
            header = tree->header();
        if (auto* table = qobject_cast<const QTableView*>(view))
            header = o == Qt::Horizontal ? table->horizontalHeader() : table->verticalHeader();
        // Still null for a list view, and for a tree in the vertical direction; such views give
        // their cells alone.
        if (!header || header->isHidden())
            continue;
        const int n = o == Qt::Horizontal ? model->columnCount() : model->rowCount();
        for (int i = 0; i < n; ++i) {
            if (!header->isSectionHidden(i))
                *out << where + QStringLiteral(" heading: ") + model->headerData(i, o).toString();
        }
    }
    // Top-level rows only, and at most 50 of them, which keeps the list short for a large model:
    // of 500 rows the first 50 are read. Children of tree items are not visited.
    const int rows = std::min(model->rowCount(), 50);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < model->columnCount(); ++c)
            *out << where + QStringLiteral(" cell: ") + model->index(r, c).data().toString();
    }
}

}   // namespace

QStringList MenuTexts(const QMenu* menu)
{
    QStringList out;
    if (!menu->title().isEmpty())
        out << Describe(menu) + QStringLiteral(": ") + menu->title();
    AddActions(menu->actions(), Describe(menu), &out);
    return out;
}

QStringList ShownTexts(const QWidget* window)
{
    QStringList out;
    out << Describe(window) + QStringLiteral(" caption: ") + window->windowTitle();
    // findChildren() leaves out the window itself, so it is put in first.
    QList<const QWidget*> widgets{window};
    for (const QWidget* w : window->findChildren<QWidget*>())
        widgets << w;
    for (const QWidget* w : widgets) {
        // Asks whether the widget would show if the window did, so the texts can also be taken
        // from a window not yet shown.
        if (w != window && !w->isVisibleTo(window))
            continue;
        const QString where = Describe(w);
        if (!w->toolTip().isEmpty())
            out << where + QStringLiteral(" tip: ") + w->toolTip();
        if (auto* label = qobject_cast<const QLabel*>(w))
            out << where + QStringLiteral(": ") + label->text();
        else if (auto* button = qobject_cast<const QAbstractButton*>(w))
            out << where + QStringLiteral(": ") + button->text();
        else if (auto* group = qobject_cast<const QGroupBox*>(w))
            out << where + QStringLiteral(": ") + group->title();
        else if (auto* combo = qobject_cast<const QComboBox*>(w); combo && !combo->isEditable()) {
            // Takes each entry, not just the current one, as the user sees them all on opening the
            // list.
            for (int i = 0; i < combo->count(); ++i)
                out << where + QStringLiteral(": ") + combo->itemText(i);
        } else if (auto* tabs = qobject_cast<const QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                out << where + QStringLiteral(": ") + tabs->tabText(i) + QStringLiteral(" ") + tabs->tabToolTip(i);
        } else if (auto* view = qobject_cast<const QAbstractItemView*>(w)) {
            AddView(view, where, &out);
        } else if (auto* bar = qobject_cast<const QMenuBar*>(w)) {
            AddActions(bar->actions(), where, &out);
        } else if (auto* tools = qobject_cast<const QToolBar*>(w)) {
            AddActions(tools->actions(), where, &out);
        }
    }
    return out;
}

bool HasHangul(const QString& text)
{
    // The ranges all end below the surrogates, which start at 0xD800, so testing single UTF-16
    // units is enough and half of a surrogate pair cannot match. For example 0xD55C lies in the
    // first range.
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0x1100 && u <= 0x11FF) || (u >= 0x3130 && u <= 0x318F) ||
            (u >= 0xA960 && u <= 0xA97F) || (u >= 0xD7B0 && u <= 0xD7FF);
    });
}

namespace {
QStringList Hangul(const QStringList& texts)
{
    QStringList out;
    for (const QString& t : texts) {
        // Tests the whole line, so Hangul in an object name counts as well.
        if (HasHangul(t))
            out << t;
    }
    return out;
}
}   // namespace

QStringList HangulTexts(const QWidget* window) { return Hangul(ShownTexts(window)); }
QStringList HangulTexts(const QMenu* menu) { return Hangul(MenuTexts(menu)); }

void ExpectTranslated(QWidget* window, const QString& name, bool fit)
{
    SCOPED_TRACE(name.toStdString());
    // A failed ASSERT leaves this function but not the caller's test; a hidden window gets no
    // further checks and no picture.
    ASSERT_TRUE(window->isVisible());
    // Lets pending layout and language-change events run before the texts are read and measured.
    QCoreApplication::processEvents();
    const QStringList korean = HangulTexts(window);
    // EXPECT rather than ASSERT, so the picture is saved even when Hangul is found.
    EXPECT_TRUE(korean.isEmpty()) << qPrintable(korean.join(u'\n'));
    if (fit) {
        const QStringList unfit = UnfitTexts(window);
        EXPECT_TRUE(unfit.isEmpty()) << qPrintable(unfit.join(u'\n'));
    }
    SaveScreenshot(window, name);
}

}   // namespace velmora::test
