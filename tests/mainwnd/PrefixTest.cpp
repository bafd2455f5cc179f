#include "MainWndFixture.h"
#include "mainwnd/CommandIds.h"
#include "mainwnd/PrefixCombo.h"
#include "mainwnd/PrefixDlg.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace mwtest;

namespace {

// Types any text, Korean included, as key presses carrying it.
void TypeText(QWidget* w, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
}

class PrefixTest : public MainWndTest {
protected:
    QStringList menuTexts(CPrefixCombo& c)
    {
        QStringList t;
        for (QAction* a : c.GetPopupMenu()->actions())
            t << (a->isSeparator() ? QStringLiteral("-") : a->text() + "=" + QString::number(a->data().toUInt()));
        return t;
    }
    QStringList entries(CPrefixCombo& c)
    {
        QStringList t;
        for (int i = 0; i < c.count(); ++i)
            t << c.itemText(i);
        return t;
    }
    QStringList listRows(CPrefixDlg& d)
    {
        QStringList t;
        for (int i = 0; i < d.List()->topLevelItemCount(); ++i)
            t << d.List()->topLevelItem(i)->text(0) + "|" + d.List()->topLevelItem(i)->text(1);
        return t;
    }
    QStringList prefixRows()
    {
        QStringList t;
        for (const QVariantList& r : rows("SELECT MruDialNo, Content FROM MRUInfo WHERE Flag = 2 ORDER BY MruID"))
            t << r[0].toString() + "|" + r[1].toString();
        return t;
    }
    void clickRow(CPrefixDlg& d, int row)
    {
        QTreeWidget* list = d.List();
        const QRect r = list->visualItemRect(list->topLevelItem(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QCoreApplication::processEvents();   // the list's posted selection message
    }
    PrefixButtons buttons(CPrefixDlg& d)
    {
        return {d.NewButton()->isEnabled(), d.DeleteButton()->isEnabled(), d.SaveButton()->isEnabled()};
    }
};

}   // namespace

// WHEN no prefix is registered THEN the box holds only the empty entry, the menu only "편집" and
// "프리픽스없슴", and the main window's list only "".
TEST_F(PrefixTest, NoPrefixRegistered)
{
    addRow("0212", 1);   // a recent number is no prefix
    CPrefixCombo combo;
    combo.LoadList();
    EXPECT_EQ(entries(combo), QStringList({""}));
    EXPECT_EQ(combo.m_nCount, 1);
    EXPECT_EQ(menuTexts(combo), QStringList({QString::fromUtf8("편집=32813"), "-", QString::fromUtf8("프리픽스없슴=32814")}));
    EXPECT_EQ(window.prefixes, QStringList({""}));
}

// WHEN prefixes are registered THEN the box, the menu (ids 3, 4, ...) and the main window's list
// hold them most used first (rows without a use count last), then newest first.
TEST_F(PrefixTest, ListedByUseThenNewest)
{
    addRow("8,", 2);
    addRow("9,", 2, "5");
    addRow("0,", 2);
    addRow("7,", 2, "9");
    CPrefixCombo combo;
    combo.LoadList();
    const QStringList expected = {"", "7,", "9,", "0,", "8,"};
    EXPECT_EQ(entries(combo), expected);
    EXPECT_EQ(combo.GetPrefixes(), expected);
    EXPECT_EQ(window.prefixes, expected);
    EXPECT_EQ(combo.m_nCount, 5);
    EXPECT_EQ(menuTexts(combo).mid(3), QStringList({"7,=3", "9,=4", "0,=5", "8,=6"}));
}

// WHEN prefixes are chosen from the menu THEN prefix item k selects list entry k - 2 and becomes
// strPrfix, and the focus goes to the number box; "프리픽스없슴" chooses no prefix.
TEST_F(PrefixTest, MenuChoosesPrefix)
{
    for (const char* p : {"3,", "2,", "1,"})
        addRow(p, 2);
    CPrefixCombo combo;
    combo.LoadList();
    combo.OnMenuCommand(5);   // the third prefix item
    EXPECT_EQ(combo.currentIndex(), 3);
    EXPECT_EQ(combo.currentText(), "3,");
    EXPECT_EQ(g_env.m_tel.strPrfix.get(), "3,");
    EXPECT_EQ(window.focusCalls, 1);

    combo.OnMenuCommand(ID_PREFIX_NONE);
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(combo.currentText(), "");
    EXPECT_EQ(g_env.m_tel.strPrfix.get(), "");

    combo.OnMenuCommand(9);   // no such item: nothing changes
    EXPECT_EQ(combo.currentIndex(), 0);
}

// WHEN the box is double-clicked again and again THEN it cycles through every prefix and back to
// the empty entry, each one becoming strPrfix.
TEST_F(PrefixTest, DoubleClickCycles)
{
    addRow("9,", 2);
    addRow("8,", 2);
    CPrefixCombo combo;
    combo.resize(120, 24);
    combo.show();
    combo.LoadList();
    QStringList seen;
    for (int i = 0; i < 4; ++i) {
        QTest::mouseDClick(combo.lineEdit(), Qt::LeftButton);
        seen << combo.currentText() + "/" + g_env.m_tel.strPrfix.get();
    }
    EXPECT_EQ(seen, QStringList({"8,/8,", "9,/9,", "/", "8,/8,"}));
    EXPECT_EQ(combo.m_nCurrent, 1);
}

// WHEN the box is refilled THEN the entry that begins with its text stays chosen; an empty or
// unknown text gives the empty entry.
TEST_F(PrefixTest, RefillKeepsTheChosenEntry)
{
    addRow("9,02", 2);
    addRow("8,", 2);
    CPrefixCombo combo;
    struct Case {
        QString text, chosen;
    } cases[] = {{"9,", "9,02"}, {"8,", "8,"}, {"", ""}, {"7,", ""}};
    for (const Case& c : cases) {
        combo.setEditText(c.text);
        combo.LoadList();
        EXPECT_EQ(combo.currentText(), c.chosen) << c.text.toStdString();
    }
}

// WHEN the button states are asked for THEN they follow the dialog's four states.
TEST(PrefixDlgStates, ButtonsPerState)
{
    EXPECT_EQ(PrefixButtonsFor(kPrefixNew), (PrefixButtons{false, false, false}));
    EXPECT_EQ(PrefixButtonsFor(kPrefixChanged), (PrefixButtons{false, false, true}));
    EXPECT_EQ(PrefixButtonsFor(kPrefixSelected), (PrefixButtons{true, true, false}));
    EXPECT_EQ(PrefixButtonsFor(kPrefixNoSelection), (PrefixButtons{true, false, false}));
}

// WHEN a new prefix is typed and saved THEN it is stored with its description, listed at the top,
// and the dialog stays open on it; saving an edit of it changes that row and adds none.
TEST_F(PrefixTest, DialogAddsAndEdits)
{
    addRow("8,", 2, QVariant(), QString::fromUtf8("본사"));
    CPrefixDlg dlg;
    dlg.show();
    EXPECT_EQ(dlg.GetState(), kPrefixNew);
    EXPECT_EQ(buttons(dlg), (PrefixButtons{false, false, false}));
    EXPECT_EQ(dlg.PrefixEdit()->maxLength(), 10);
    EXPECT_EQ(dlg.ContentEdit()->maxLength(), 50);
    EXPECT_EQ(listRows(dlg), QStringList({QString::fromUtf8("8,|본사")}));

    QTest::keyClicks(dlg.PrefixEdit(), "9,02");
    TypeText(dlg.ContentEdit(), QString::fromUtf8("지점 'A'"));
    EXPECT_EQ(buttons(dlg), (PrefixButtons{false, false, true}));
    QTest::mouseClick(dlg.SaveButton(), Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(listRows(dlg), QStringList({QString::fromUtf8("9,02|지점 'A'"), QString::fromUtf8("8,|본사")}));
    EXPECT_EQ(dlg.GetState(), kPrefixSelected);

    QTest::keyClicks(dlg.ContentEdit(), "!");
    EXPECT_EQ(dlg.GetState(), kPrefixChanged);
    QTest::mouseClick(dlg.SaveButton(), Qt::LeftButton);
    EXPECT_EQ(prefixRows(), QStringList({QString::fromUtf8("8,|본사"), QString::fromUtf8("9,02|지점 'A'!")}));
}

// WHEN a row is clicked THEN its texts are loaded (state 2); a changed description enables saving,
// an emptied prefix does not; saving edits that row in place.
TEST_F(PrefixTest, DialogSelectsAndEditsARow)
{
    addRow("8,", 2, QVariant(), "old");
    addRow("9,", 2, QVariant(), "main");
    CPrefixDlg dlg;
    dlg.show();
    clickRow(dlg, 1);
    EXPECT_EQ(dlg.m_nMode, 1);
    EXPECT_EQ(dlg.PrefixEdit()->text(), "8,");
    EXPECT_EQ(dlg.ContentEdit()->text(), "old");
    EXPECT_EQ(buttons(dlg), (PrefixButtons{true, true, false}));

    QTest::keyClicks(dlg.ContentEdit(), "er");
    EXPECT_EQ(dlg.GetState(), kPrefixChanged);
    dlg.PrefixEdit()->selectAll();
    QTest::keyClick(dlg.PrefixEdit(), Qt::Key_Delete);
    EXPECT_FALSE(dlg.SaveButton()->isEnabled()) << "an emptied prefix is not saved";
    QTest::keyClicks(dlg.ContentEdit(), "x");
    EXPECT_FALSE(dlg.SaveButton()->isEnabled());

    QTest::keyClicks(dlg.PrefixEdit(), "7,");
    EXPECT_TRUE(dlg.SaveButton()->isEnabled());
    dlg.OnSave();
    EXPECT_EQ(prefixRows(), QStringList({"7,|olderx", "9,|main"}));
    EXPECT_EQ(listRows(dlg), QStringList({"9,|main", "7,|olderx"}));
}

// WHEN "등록" follows a selected row and the same prefix is typed again THEN it is a new entry
// that can be saved, not "unchanged".
TEST_F(PrefixTest, NewEntryMayRepeatTheLastSelectedPrefix)
{
    addRow("9,", 2, QVariant(), "main");
    CPrefixDlg dlg;
    dlg.show();
    clickRow(dlg, 0);
    QTest::mouseClick(dlg.NewButton(), Qt::LeftButton);
    EXPECT_EQ(dlg.m_nMode, 0);
    EXPECT_EQ(dlg.PrefixEdit()->text(), "");
    QTest::keyClicks(dlg.PrefixEdit(), "9,");
    EXPECT_TRUE(dlg.SaveButton()->isEnabled());
    dlg.OnSave();
    EXPECT_EQ(prefixRows(), QStringList({"9,|main", "9,|"}));
}

// WHEN the selected row is deleted THEN it leaves the list and MRUInfo at once, without a question,
// and nothing is selected; with no row selected nothing is deleted.
TEST_F(PrefixTest, DialogDeletesSelectedRow)
{
    addRow("8,", 2);
    addRow("9,", 2);
    CPrefixDlg dlg;
    dlg.show();
    dlg.OnDelete();
    EXPECT_EQ(prefixRows().size(), 2);

    clickRow(dlg, 0);
    QTest::mouseClick(dlg.DeleteButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::activeModalWidget(), &dlg) << "no confirmation";
    EXPECT_EQ(listRows(dlg), QStringList({"8,|"}));
    EXPECT_EQ(prefixRows(), QStringList({"8,|"}));
    EXPECT_EQ(dlg.GetState(), kPrefixNoSelection);
}

// WHEN "편집" is chosen THEN the dialog runs modally, and after it the box is refilled with what
// was registered there and shows strPrfix.
TEST_F(PrefixTest, EditMenuRunsTheDialogThenRefills)
{
    CPrefixCombo combo;
    combo.LoadList();
    g_env.m_tel.strPrfix = QStringLiteral("0,");
    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<CPrefixDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        ran = true;
        QTest::keyClicks(dlg->PrefixEdit(), "0,");
        dlg->OnSave();
        QTest::mouseClick(dlg->CloseButton(), Qt::LeftButton);
    });
    combo.OnMenuCommand(ID_PREFIX_EDIT);
    EXPECT_TRUE(ran);
    EXPECT_EQ(entries(combo), QStringList({"", "0,"}));
    EXPECT_EQ(combo.currentText(), "0,");
    EXPECT_EQ(window.prefixes, QStringList({"", "0,"}));
}
