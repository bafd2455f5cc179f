#include "DeviceFixture.h"
#include "MainWndFixture.h"
#include "data/CustomerSet.h"
#include "mainwnd/CommandIds.h"
#include "mainwnd/DialNumberCombo.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

using namespace mwtest;

namespace {

class DialNumberComboTest : public MainWndTest {
protected:
    void SetUp() override
    {
        MainWndTest::SetUp();
        combo = std::make_unique<CDialNumberCombo>();
        combo->Create(QRect(0, 0, 200, 24), nullptr, 401);
    }
    void TearDown() override
    {
        combo.reset();
        MainWndTest::TearDown();
    }
    // A box as the next start makes it, loaded from the database.
    QStringList reloaded()
    {
        CDialNumberCombo fresh;
        fresh.LoadList();
        return fresh.Entries();
    }
    void type(const QString& text) { QTest::keyClicks(combo->lineEdit(), text); }

    std::unique_ptr<CDialNumberCombo> combo;
};

}   // namespace

// WHEN entries or typed texts are turned into dial strings THEN the name and everything after
// its "(" go, only digits, '*', '#' and ',' stay, and the prefix leads unless the internet phone
// dials (its key mode on and the telephone in 'I' mode).
TEST_F(DialNumberComboTest, DialStrings)
{
    struct Case {
        QString text;
        BOOL prefix;
        int iButton;
        char statusI;
        QString dial;
    } cases[] = {
        {"02 123-4567(김철수)", TRUE, 0, 0, "9,021234567"},
        {"02 123-4567(김철수)", FALSE, 0, 0, "021234567"},
        {"02 123-4567(김철수)", TRUE, 1, 'I', "021234567"},
        {"02 123-4567(김철수)", TRUE, 1, 'i', "9,021234567"},
        {"02 123-4567(김철수)", TRUE, 0, 'I', "9,021234567"},
        {"*77#, 12(3)", FALSE, 0, 0, "*77#,12"},
        {"(010)1234", TRUE, 0, 0, "9,"},
        {"abc", FALSE, 0, 0, ""},
    };
    g_env.m_tel.strPrfix = QStringLiteral("9,");
    for (const Case& c : cases) {
        theApp.m_fIButton = c.iButton;
        g_env.m_line.m_chStatusI = c.statusI;
        EXPECT_EQ(CDialNumberCombo::GetDialString(c.text, c.prefix), c.dial) << c.text.toStdString() << " " << c.prefix;
    }
}

// WHEN an entry is looked for by its beginning THEN case does not count, the search starts at the
// second entry and tries the first one last.
TEST(DialNumberSearch, FromSecondEntryThenFirst)
{
    const QStringList entries = {"0212", "0213(Kim)", "0212(Lee)", "ABC"};
    struct Case {
        QString text;
        int index;
    } cases[] = {{"0212", 2}, {"021", 1}, {"abc", 3}, {"0213(k", 1}, {"03", -1}, {"", 1}};
    for (const Case& c : cases)
        EXPECT_EQ(FindEntryStartingWith(entries, c.text), c.index) << c.text.toStdString();
    EXPECT_EQ(FindEntryStartingWith({"0212"}, "02"), 0);
    EXPECT_EQ(FindEntryStartingWith({}, "02"), -1);
}

// WHEN numbers are added THEN each goes to the top of the list and into MRUInfo once; a number
// already listed (ignoring case) moves nothing; blanks only are refused.
TEST_F(DialNumberComboTest, AddsNewNumbersOnTopOnce)
{
    EXPECT_TRUE(combo->AddNumber("0212345678"));
    EXPECT_TRUE(combo->AddNumber("031 555 0100"));
    EXPECT_TRUE(combo->AddNumber("*77#A"));
    EXPECT_EQ(combo->currentText(), "*77#A");
    EXPECT_TRUE(combo->AddNumber("0212345678"));   // listed already: nothing moves
    EXPECT_TRUE(combo->AddNumber("*77#a"));
    EXPECT_FALSE(combo->AddNumber("   "));
    EXPECT_FALSE(combo->AddNumber(""));

    const QStringList expected = {"*77#A", "031 555 0100", "0212345678"};
    EXPECT_EQ(combo->Entries(), expected);
    EXPECT_EQ(dialRows(), expected);
    EXPECT_EQ(reloaded(), expected);
}

// WHEN a customer's number is added THEN it is listed and stored as number plus "(name)", and the
// bare number added again (by any road) finds that entry and adds nothing.
TEST_F(DialNumberComboTest, KnownCustomerListedWithName)
{
    CCustomerSet customers;
    ASSERT_GT(customers.AddCustomer(QString::fromUtf8("김철수"), "", "02-123-4567"), 1);

    EXPECT_TRUE(combo->AddNumber("02-123-4567"));
    EXPECT_TRUE(combo->AddNumber("0301"));
    EXPECT_TRUE(combo->AddNumber("02-123-4567"));
    const QStringList expected = {"0301", QString::fromUtf8("02-123-4567(김철수)")};
    EXPECT_EQ(combo->Entries(), expected);
    EXPECT_EQ(dialRows(), expected);
}

// WHEN the 31st number is added THEN the oldest leaves the list and MRUInfo, and the next start
// lists the 30 newest.
TEST_F(DialNumberComboTest, ThirtyFirstNumberDropsTheOldest)
{
    for (int i = 1; i <= 30; ++i)
        ASSERT_TRUE(combo->AddNumber(QStringLiteral("0100%1").arg(i)));
    EXPECT_EQ(combo->count(), 30);
    EXPECT_TRUE(combo->AddNumber("0100new"));
    EXPECT_EQ(combo->count(), 30);
    EXPECT_EQ(combo->m_strDropped, "01001");
    EXPECT_EQ(combo->Entries().first(), "0100new");
    EXPECT_FALSE(combo->Entries().contains("01001"));
    EXPECT_FALSE(dialRows().contains("01001"));
    EXPECT_EQ(dialRows(), combo->Entries());
    EXPECT_EQ(reloaded(), combo->Entries());
}

// WHEN the list is loaded THEN every recent-number row comes, newest first, without a limit, and
// the prefix and extension rows stay out; a number equal to a prefix is still kept as a recent one.
TEST_F(DialNumberComboTest, LoadsEveryRecentNumberNewestFirst)
{
    for (int i = 0; i < 35; ++i)
        addRow(QStringLiteral("n%1").arg(i), 1);
    addRow("9,", 2);
    addRow("201", 3);
    combo->LoadList();
    EXPECT_EQ(combo->count(), 35);
    EXPECT_EQ(combo->itemText(0), "n34");
    EXPECT_EQ(combo->itemText(34), "n0");
    EXPECT_EQ(combo->findText("9,"), -1);

    EXPECT_TRUE(combo->AddNumber("201"));
    EXPECT_TRUE(reloaded().contains("201"));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM MRUInfo WHERE MruDialNo = '201'").first().first().toInt(), 2);
}

// WHEN the shown number is deleted (menu "번호삭제") THEN it leaves the list and MRUInfo, the first
// entry is shown, and it does not come back at the next start.
TEST_F(DialNumberComboTest, DeleteRemovesFromListAndDatabase)
{
    for (const char* n : {"111", "222", "333"})
        combo->AddNumber(n);
    combo->setCurrentIndex(1);
    ASSERT_EQ(combo->currentText(), "222");
    QAction* del = nullptr;
    for (QAction* a : combo->GetPopupMenu()->actions())
        if (a->data().toUInt() == ID_DELETE_NUMBER)
            del = a;
    ASSERT_NE(del, nullptr);
    del->trigger();

    EXPECT_EQ(combo->Entries(), QStringList({"333", "111"}));
    EXPECT_EQ(combo->currentText(), "333");
    EXPECT_EQ(dialRows(), QStringList({"333", "111"}));
    EXPECT_EQ(reloaded(), QStringList({"333", "111"}));
    EXPECT_TRUE(window.commands.empty()) << "handled by the box itself";

    // A typed text that is no entry: nothing in the list goes.
    combo->setEditText("999");
    combo->DeleteSelectedNumber();
    EXPECT_EQ(combo->Entries(), QStringList({"333", "111"}));

    // The list's selection on another entry than the one shown: the shown one goes, from both.
    ASSERT_EQ(combo->currentIndex(), 0);
    combo->setEditText("111");
    combo->DeleteSelectedNumber();
    EXPECT_EQ(combo->Entries(), QStringList({"333"}));
    EXPECT_EQ(dialRows(), QStringList({"333"}));
}

// WHEN a database failure hits the delete THEN the list stays as it was.
TEST_F(DialNumberComboTest, FailedDeleteKeepsTheList)
{
    combo->AddNumber("111");
    combo->AddNumber("222");
    exec("DROP TABLE MRUInfo");
    combo->DeleteSelectedNumber();
    EXPECT_EQ(combo->Entries(), QStringList({"222", "111"}));
}

// WHEN a number is typed THEN the entry beginning with it is shown whole, the completed part
// selected after the caret so typing goes on over it; after Backspace the text is not completed.
TEST_F(DialNumberComboTest, CompletesTypedNumbers)
{
    for (const char* n : {"0312", "0212(Kim)", "0219"})
        combo->AddNumber(n);
    combo->setEditText(QString());
    QLineEdit* edit = combo->lineEdit();

    type("021");
    EXPECT_EQ(edit->text(), "0212(Kim)");   // the second entry is tried before the first
    EXPECT_EQ(edit->selectedText(), "2(Kim)");
    EXPECT_EQ(edit->cursorPosition(), 3);
    type("9");
    EXPECT_EQ(edit->text(), "0219");
    EXPECT_EQ(edit->selectedText(), "");

    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "021");   // no completion right after an editing key
    type("5");
    EXPECT_EQ(edit->text(), "0215");   // no entry begins so
    EXPECT_EQ(combo->count(), 3);
}

// WHEN Enter is pressed in the box THEN the main window gets command 314; WHEN the menu is used
// THEN it offers the seven commands and forwards the main window's six.
TEST_F(DialNumberComboTest, EnterDialsAndMenuForwardsCommands)
{
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(window.commands, std::vector<UINT>({BTN_SEND}));
    window.commands.clear();

    QTest::mouseClick(combo->lineEdit(), Qt::RightButton);
    QMenu* menu = combo->GetPopupMenu();
    EXPECT_TRUE(menu->isVisible());
    QStringList texts;
    std::vector<UINT> ids;
    for (QAction* a : menu->actions()) {
        texts << a->text();
        ids.push_back(a->data().toUInt());
    }
    EXPECT_EQ(texts, QString::fromUtf8("전화걸기|지우기|내선당겨받기|내선돌려주기|초기화|자동응답|번호삭제").split('|'));
    EXPECT_EQ(ids, std::vector<UINT>({314, 315, 316, 317, 318, 327, 328}));
    menu->hide();
    for (QAction* a : menu->actions())
        if (a->data().toUInt() != ID_DELETE_NUMBER)
            a->trigger();
    EXPECT_EQ(window.commands, std::vector<UINT>({314, 315, 316, 317, 318, 327}));

    window.commands.clear();
    g_env.m_pBackMainWnd = nullptr;   // before the main window exists: nothing to tell
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(window.commands.empty());
}

// WHEN the line's state is read for a typed character THEN only a taken line or a lifted handset
// sends it, and not while the line is idle before this call's first ring.
TEST(TouchTone, WhenACharacterIsSent)
{
    struct Case {
        char p, s;
        int lineState, rings;
        bool sent;
    } cases[] = {
        {'P', 0, 0, 0, true},
        {0, 'S', 0, 0, true},
        {'p', 's', 0, 0, false},
        {0, 0, 1122, 2, false},
        {'P', 0, 1122, 0, false},
        {'P', 0, 1122, 1, true},
        {0, 'S', 1122, 0, false},
        {'P', 'S', 1130, 0, true},
    };
    for (const Case& c : cases) {
        LineState line;
        line.m_chStatusP = c.p;
        line.m_chStatusS = c.s;
        line.nLineState = c.lineState;
        line.nRingCount = static_cast<std::int16_t>(c.rings);
        EXPECT_EQ(TouchToneAllowed(line), c.sent) << c.p << c.s << " " << c.lineState << " " << c.rings;
    }
    EXPECT_EQ(TouchToneOf('5'), '5');
    EXPECT_EQ(TouchToneOf('#'), '#');
    EXPECT_EQ(TouchToneOf('a'), 0);
    EXPECT_EQ(TouchToneOf(','), 0);
}

// WHEN digits are typed during a call THEN the telephone gets one dial frame per tone; letters,
// Backspace and typing outside a call send nothing. The keypad's characters count as typed.
TEST_F(DialNumberComboTest, TypedDigitsDuringACallAreTones)
{
    devtest::InProcessPhone phone(home->runtimeDir() + "/velmora-phone.sock");
    ASSERT_TRUE(phone.listening());
    qputenv("VELMORA_PHONE", (home->runtimeDir() + "/velmora-phone.sock").toUtf8());
    CUsbDevice usb;
    CDeviceReport report{g_env};
    ASSERT_TRUE(usb.Open(&report));
    theApp.m_usb = &usb;
    g_env.m_strProtocolVer = QStringLiteral("3.0");
    using Bytes = std::vector<std::uint8_t>;
    auto framesAfterMarker = [&](std::size_t n) {
        // A known last frame shows that everything before it has arrived.
        const BYTE marker = 'M';
        usb.SendData(&marker, 1, DEVCMD_LETTER);
        EXPECT_TRUE(devtest::WaitFor([&] {
            auto f = phone.model.receivedFrames();
            return !f.empty() && f.back() == Bytes{1, 1, 'M'};
        }));
        auto f = phone.model.receivedFrames();
        f.pop_back();
        phone.model.clearReceived();
        EXPECT_EQ(f.size(), n);
        return f;
    };
    framesAfterMarker(phone.model.receivedFrames().size());   // the opening's own frames

    // Not in a call: typed digits are only text.
    type("12");
    EXPECT_TRUE(framesAfterMarker(0).empty());

    g_env.m_line.m_chStatusP = 'P';
    combo->setEditText(QString());
    type("5");
    EXPECT_EQ(framesAfterMarker(1), std::vector<Bytes>({{2, 2, 'O', '5'}}));
    EXPECT_EQ(combo->m_strTone, "5");

    type("a");
    QTest::keyClick(combo->lineEdit(), Qt::Key_Backspace);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Backspace);
    EXPECT_TRUE(framesAfterMarker(0).empty());

    combo->TypeKey('#');
    combo->TypeKey('x');
    combo->TypeKey('7');
    EXPECT_EQ(framesAfterMarker(2), std::vector<Bytes>({{2, 2, 'O', '#'}, {2, 2, 'O', '7'}}));
    EXPECT_EQ(combo->currentText(), "#7");
    usb.Close();
}
