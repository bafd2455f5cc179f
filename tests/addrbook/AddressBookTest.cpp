#include "AddrBookFixture.h"
#include "Wait.h"
#include "addrbook/AddrBookLink.h"
#include "addrbook/AddressBookDlg.h"
#include "addrbook/ListFill.h"
#include "addrbook/RecipientsDlg.h"
#include "core/ThreadMessages.h"
#include "platform/ipc/Ipc.h"
#include "platform/msg/MessageThread.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMutex>
#include <QTest>

namespace {

class FakeHost : public IAddressBookHost {
public:
    QStringList prefixes{QString(), "9", "0"};
    QString current = "0";
    QStringList dialled;
    QStringList Prefixes() const override { return prefixes; }
    QString CurrentPrefix() const override { return current; }
    void AddDialNumber(const QString& number) override { dialled << number; }
    void ClearPopupPending() override {}
};

// A call thread that records what it is sent.
class RecordingCallThread {
public:
    RecordingCallThread()
    {
        thread.start([this](const vl::ThreadMessage& m) {
            QMutexLocker lock(&mutex);
            messages << m;
        });
        theApp.m_nCallThreadId = thread.threadId();
    }
    ~RecordingCallThread() { theApp.m_nCallThreadId = 0; }
    // Waits until `n` messages arrived (or a generous time-out).
    QList<vl::ThreadMessage> waitFor(int n)
    {
        for (int i = 0; i < 1000; ++i) {
            {
                QMutexLocker lock(&mutex);
                if (messages.size() >= n)
                    return messages;
            }
            QTest::qWait(10);
        }
        QMutexLocker lock(&mutex);
        return messages;
    }
    // Posts a marker and waits for it: every message posted before it has arrived.
    QList<vl::ThreadMessage> flush()
    {
        int before;
        {
            QMutexLocker lock(&mutex);
            before = int(messages.size());
        }
        thread.post(WM_USER + 999);
        QList<vl::ThreadMessage> all;
        for (const vl::ThreadMessage& m : waitFor(before + 1))
            if (m.message != WM_USER + 999)
                all << m;
        return all;
    }
    vl::MessageThread thread{"test-call"};
    QMutex mutex;
    QList<vl::ThreadMessage> messages;
};

}   // namespace

class AddressBookTest : public AddrBookTest {
protected:
    void SetUp() override
    {
        AddrBookTest::SetUp();
        g_env.m_line.nLineState = LINE_IDLE;
        g_env.m_line.m_chStatusI = 0;
        theApp.m_fIButton = 0;
    }
    void TearDown() override
    {
        book.reset();
        CAddressBookDlg::s_nInPlaceRows = 2000;
        AddrBookTest::TearDown();
    }
    CAddressBookDlg& open()
    {
        book = std::make_unique<CAddressBookDlg>(&host);
        book->Open();
        return *book;
    }
    QStringList names(int kind = -1)
    {
        QStringList out;
        for (int i = 0; i < book->m_pList->RowCount(); ++i)
            if (kind < 0 || book->m_pList->Text(i, CAddressBookDlg::kKind) == QString(QChar(kind)))
                out << book->m_pList->Text(i, 0);
        return out;
    }
    // Every row as one text: its columns and its image.
    QStringList listed()
    {
        QStringList out;
        for (int i = 0; i < book->m_pList->RowCount(); ++i) {
            QStringList texts;
            for (int c = 0; c < CAddressBookDlg::kColumns; ++c)
                texts << book->m_pList->Text(i, c);
            out << texts.join('|') + '|' + IconOf(book->m_pList, i);
        }
        return out;
    }
    const AddrListRow* row(const QString& name) { return RowOf(book->m_pList, name); }
    void select(const QStringList& rowNames)
    {
        QList<int> rows;
        for (const QString& n : rowNames)
            rows << RowNamed(book->m_pList, n);
        SelectRows(book->m_pList, rows);
    }

    FakeHost host;
    std::unique_ptr<CAddressBookDlg> book;
};

// WHEN the window opens THEN it lists every customer once (also one in two groups) with its
// fields, Korean intact, but not customer 1, and every group but "[Noname]" with its members'
// names (empty for a group without members); the rows are sorted by name.
TEST_F(AddressBookTest, ListsCustomersAndGroupsFromTheDatabase)
{
    exec("DELETE FROM Customer WHERE CustomerID = 1");
    exec("INSERT INTO Customer (CustomerID, Name) VALUES (1, '미등록')");
    exec("INSERT INTO \"Group\" (Name) VALUES ('[Noname]')");
    const LONG kim = addCustomer("김철수", "kim@example.com", "02-111-2222", "031-333", "010-5555");
    const LONG lee = addCustomer("이영희");
    const LONG friends = addGroup("친구");
    const LONG work = addGroup("회사");
    addGroup("빈그룹");
    join(friends, kim);
    join(friends, lee);
    join(work, kim);
    exec("UPDATE Customer SET CallReject = 1, Notes = '메모 내용' WHERE CustomerID = ?", {qlonglong(kim)});

    open();
    EXPECT_EQ(names(), (QStringList{"김철수", "빈그룹", "이영희", "친구", "회사"}));
    EXPECT_EQ(names('U'), (QStringList{"김철수", "이영희"}));
    const AddrListRow* k = row("김철수");
    EXPECT_EQ(k->Text(CAddressBookDlg::kEmail), "kim@example.com");
    EXPECT_EQ(k->Text(CAddressBookDlg::kHomePhone), "02-111-2222");
    EXPECT_EQ(k->Text(CAddressBookDlg::kPhone), "031-333");
    EXPECT_EQ(k->Text(CAddressBookDlg::kMobile), "010-5555");
    EXPECT_EQ(k->Text(CAddressBookDlg::kId), QString::number(kim));
    EXPECT_EQ(k->Text(CAddressBookDlg::kReject), QString(QChar(1)));
    EXPECT_EQ(k->Text(CAddressBookDlg::kNotes), "메모 내용");
    EXPECT_EQ(row("친구")->Text(CAddressBookDlg::kEmail), "김철수;이영희");
    EXPECT_EQ(row("친구")->Text(CAddressBookDlg::kId), QString::number(friends));
    EXPECT_EQ(row("빈그룹")->Text(CAddressBookDlg::kEmail), "");
}

// WHEN there is no customer at all THEN nothing is listed, groups included.
TEST_F(AddressBookTest, NoCustomerListsNothing)
{
    exec("DELETE FROM GroupInfo");
    exec("DELETE FROM Customer");
    addGroup("친구");
    open();
    EXPECT_TRUE(names().isEmpty());
}

// WHEN names differ in case, a text holds a control character or is longer than any the program
// writes, and the editor appends a row THEN customers and groups stand in one name order without
// regard to case, every text is whole, the appended row takes its place in that order, and the
// find box finds the first row of a prefix in any case (with the rows many, by halving).
TEST_F(AddressBookTest, RowsInNameOrderFoundByPrefix)
{
    addCustomer("bravo");
    addCustomer("Alpha", QStringLiteral("a\x1fb@example.com"));
    const LONG charlie = addCustomer("charlie");
    const QString longNotes = QString(700, QChar(0xBA54));   // 2,100 bytes of UTF-8
    exec("UPDATE Customer SET Notes = ? WHERE CustomerID = ?", {longNotes, qlonglong(charlie)});
    join(addGroup("Beta"), charlie);
    for (int i = 0; i < 40; ++i)
        addCustomer(QStringLiteral("delta%1").arg(i, 2, 10, QLatin1Char('0')));
    open();
    QStringList expected{"Alpha", "Beta", "bravo", "charlie"};
    for (int i = 0; i < 40; ++i)
        expected << QStringLiteral("delta%1").arg(i, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(names(), expected);
    EXPECT_EQ(row("Alpha")->Text(CAddressBookDlg::kEmail), QStringLiteral("a\x1fb@example.com"));
    ASSERT_NE(row("charlie"), nullptr);
    EXPECT_EQ(row("charlie")->Text(CAddressBookDlg::kNotes), longNotes);
    EXPECT_EQ(row("charlie")->Text(CAddressBookDlg::kId), QString::number(charlie));
    EXPECT_EQ(row("Beta")->Text(CAddressBookDlg::kEmail), "charlie");

    const int at = book->SetListItem(0, 0, "BOB", FALSE, TRUE);
    EXPECT_EQ(at, 2);   // between Beta and bravo
    EXPECT_EQ(book->m_pList->Text(2, 0), "BOB");

    const struct {
        const char* typed;
        const char* found;
    } cases[] = {{"b", "Beta"}, {"BR", "bravo"}, {"c", "charlie"}, {"DELTA3", "delta30"}, {"delta39", "delta39"}, {"a", "Alpha"}, {"zz", "Alpha"}};   // no match: the selection stays
    for (const auto& c : cases) {
        book->m_pFind->setText(QString::fromUtf8(c.typed));
        ASSERT_EQ(SelectedNames(book->m_pList).size(), 1) << c.typed;
        EXPECT_EQ(SelectedNames(book->m_pList)[0], QString::fromUtf8(c.found)) << c.typed;
    }
}

// WHEN a name is typed in the find box THEN the first row beginning with it is selected alone;
// WHEN a customer is selected THEN the number box offers its numbers, labelled, sorted.
TEST_F(AddressBookTest, FindSelectsAndOffersTheNumbers)
{
    addCustomer("김민지");
    addCustomer("김철수", {}, "02-111", "031-333", "");
    open();
    book->m_pFind->setText("김철");
    ASSERT_EQ(SelectedNames(book->m_pList).size(), 1);
    EXPECT_EQ(SelectedNames(book->m_pList)[0], "김철수");
    book->m_pFind->setText("없는이름");
    EXPECT_EQ(SelectedNames(book->m_pList)[0], "김철수");
    EXPECT_EQ(book->m_strSelName, "김철수");
    QStringList offered;
    for (int i = 0; i < book->m_pNumber->count(); ++i)
        offered << book->m_pNumber->itemText(i);
    EXPECT_EQ(offered, (QStringList{"전화번호 031-333", "집전화 02-111"}));
    EXPECT_EQ(book->m_pNumber->currentText(), "전화번호 031-333");
}

// WHEN the dial button is pressed on an idle line THEN the call thread gets TM_CALL_DIAL with
// the prefix and only the dialable characters of the number box (also for an empty box), and the
// line is dialling; WHEN the line is not idle THEN nothing is posted; with the I button the
// prefix is left out.
TEST_F(AddressBookTest, DialPostsTheNumberToTheCallThread)
{
    RecordingCallThread call;
    addCustomer("김철수", {}, {}, "02-555-0101");
    exec("UPDATE Customer SET JuminID = '8001011234567' WHERE Name = '김철수'");
    open();
    EXPECT_EQ(book->m_pPrefix->currentText(), "0");
    select({"김철수"});
    book->m_pNumber->setEditText("전화번호 (02) 555-0101 #12*x");
    book->OnDial();
    auto sent = call.flush();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].message, TM_CALL_DIAL);
    EXPECT_EQ(sent[0].wParam, WPARAM(reinterpret_cast<quintptr>(book.get())));
    EXPECT_EQ(g_env.m_line.strDialNumber.get(), "0025550101#12*");
    EXPECT_EQ(g_env.m_line.strDialName.get(), "김철수");
    EXPECT_EQ(g_env.m_line.strDialJuminID.get(), "8001011234567");
    EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_DIAL);
    EXPECT_EQ(host.dialled, QStringList{"025550101#12*"});

    book->OnDial();   // the line is dialling now
    EXPECT_EQ(call.flush().size(), 1);

    g_env.m_line.nLineState = LINE_IDLE;
    g_env.m_line.m_chStatusI = 'I';
    theApp.m_fIButton = 1;
    book->m_pNumber->setEditText("");
    book->OnDial();
    EXPECT_EQ(call.flush().size(), 2);
    EXPECT_EQ(g_env.m_line.strDialNumber.get(), "");
}

// WHEN a customer and a group are deleted with OK THEN their rows, their records and exactly
// their GroupInfo rows go; Cancel or no selection deletes nothing.
TEST_F(AddressBookTest, DeleteRemovesRowsRecordsAndMemberships)
{
    const LONG kim = addCustomer("김철수");
    const LONG lee = addCustomer("이영희");
    const LONG park = addCustomer("박민수");
    const LONG friends = addGroup("친구");
    const LONG work = addGroup("회사");
    join(friends, kim);
    join(work, kim);
    join(friends, lee);
    join(work, park);
    open();

    book->m_pList->clearSelection();
    book->OnDelete();
    EXPECT_EQ(messages, QStringList{"선택된 자료가 없습니다."});

    select({"김철수", "회사"});
    SetMessageBoxHandler([this](const QString& text, UINT) {
        messages << text;
        return IDCANCEL;
    });
    book->OnDelete();
    EXPECT_EQ(count("SELECT count(*) FROM GroupInfo"), 4);

    SetMessageBoxHandler([this](const QString& text, UINT) {
        messages << text;
        return IDOK;
    });
    book->OnDelete();
    EXPECT_EQ(messages.last(), "정말 삭제하겠습니까?");
    EXPECT_EQ(names(), (QStringList{"박민수", "이영희", "친구"}));
    EXPECT_EQ(count("SELECT count(*) FROM Customer WHERE CustomerID = ?", {qlonglong(kim)}), 0);
    EXPECT_EQ(count("SELECT count(*) FROM \"Group\" WHERE GroupID = ?", {qlonglong(work)}), 0);
    EXPECT_EQ(rows("SELECT GroupID, CustomerID FROM GroupInfo"),
              (QList<QVariantList>{{qlonglong(friends), qlonglong(lee)}}));
    EXPECT_EQ(count("SELECT count(*) FROM CustomerDigits WHERE CustomerID = ?", {qlonglong(kim)}), 0);

    // A row whose record went meanwhile stays listed; the rest of the command goes on.
    exec("DELETE FROM Customer WHERE CustomerID = ?", {qlonglong(park)});
    select({"박민수", "이영희"});
    QTest::keyClick(book->m_pList, Qt::Key_Delete);   // the list's Delete key is the command
    EXPECT_EQ(names(), (QStringList{"박민수", "친구"}));
}

// WHEN "write a message" is asked for a row without an address THEN the language's text is
// shown; a group's member names count as an address and reach the sheet.
TEST_F(AddressBookTest, MessageNeedsAnAddress)
{
    join(addGroup("친구"), addCustomer("김철수"));
    QStringList sheet;
    CAddressBookDlg::SetMailSheetRunner([&](const QString& kind, const QString& name, const QString& email) {
        sheet << kind << name << email;
    });
    open();
    select({"김철수"});
    book->OnMail();
    theApp.m_nLanguage = 1;
    book->OnMail();
    theApp.m_nLanguage = 18;
    EXPECT_EQ(messages, (QStringList{"E-Mail이 없는 항목입니다.", "No E-Mail Address"}));
    select({"친구"});
    book->OnMail();
    EXPECT_EQ(sheet, (QStringList{"G", "친구", "김철수"}));
    CAddressBookDlg::SetMailSheetRunner({});
}

// WHEN the import program cannot be started THEN message 61461 is shown; WHEN the completion
// command arrives at the window's handle THEN the list is filled again from the database.
TEST_F(AddressBookTest, ImportCompletionReloadsTheList)
{
    vl::ManualClock clock;
    vl::ScopedClock useClock(clock);
    addCustomer("김철수");
    open();
    book->OnImportAddresses();
    EXPECT_EQ(messages, QStringList{"'주소록가져오기'를 기동중에 에러가 발생했습니다"});

    addCustomer("이영희");
    const HWND handle = book->ImportHandle();
    ASSERT_NE(handle, 0u);
    EXPECT_TRUE(vl::ipc::PostMessage(handle, WM_COMMAND, CAddressBookDlg::ID_ADDRIMPORT_DONE, 0));
    QTRY_COMPARE_WITH_TIMEOUT(names(), (QStringList{"김철수", "이영희"}), 20000);
}

// WHEN the window is closed and opened again THEN it is back at its position with the size it
// was given.
TEST_F(AddressBookTest, ReopeningRestoresPositionAndSize)
{
    addCustomer("김철수");
    open();
    const QSize created = book->size();
    book->move(150, 160);
    book->resize(created + QSize(100, 50));
    QTest::qWait(1);
    const QRect listBefore = book->m_pList->geometry();
    book->OnCancel();
    EXPECT_FALSE(book->IsWindowOpen());
    book->Open();
    EXPECT_EQ(book->pos(), QPoint(150, 160));
    EXPECT_EQ(book->size(), created + QSize(100, 50));
    QTest::qWait(1);
    EXPECT_EQ(book->m_pList->geometry(), listBefore);
    EXPECT_EQ(names(), QStringList{"김철수"});
}

// WHEN an office's address book is read apart THEN the window answers meanwhile under the wait
// cursor, a name typed before the rows came is found once they come, the list ends as the one
// read in place (texts of every column, members' order, icons, order of equal names), the
// selected rows deleted far down the list are exactly the ones deleted, and a row the editor
// adds meanwhile takes its place in name order.
TEST_F(AddressBookTest, ReadApartListsAsReadInPlace)
{
    addCustomer("same", "first@example.com");
    for (int i = 0; i < 30; ++i)
        addCustomer(QStringLiteral("%1고객%2").arg(i % 2 ? "b" : "A").arg((i * 7) % 30, 2, 10, QLatin1Char('0')),
                    QStringLiteral("c%1@example.com").arg(i));
    join(addGroup("B그룹"), 5);
    const LONG club = addGroup("모임");
    for (const LONG id : {30, 3, 17, 9})
        join(club, id);
    addCustomer("SAME", "last@example.com");   // one name in any case: kept in the order read
    open();
    QStringList atOnce = names();
    const QStringList rowsInPlace = listed();
    ASSERT_EQ(atOnce.size(), 34);
    EXPECT_EQ(rowsInPlace.filter("|group").size(), 2);
    book.reset();

    CAddressBookDlg::s_nInPlaceRows = 0;
    auto held = std::make_unique<HeldReads>();
    open();
    EXPECT_TRUE(book->IsFilling());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    book->m_pFind->setText("B고객2");
    held->Release();
    ASSERT_TRUE(velmora::test::PumpUntil([&] { return !book->IsFilling(); }, 10000));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(listed(), rowsInPlace);
    EXPECT_EQ(SelectedNames(book->m_pList), QStringList{"b고객21"});

    const QStringList chosen{atOnce[3], atOnce[17], atOnce[29]};
    select(chosen);
    book->OnDelete();
    for (const QString& name : chosen) {
        atOnce.removeOne(name);
        EXPECT_EQ(count("SELECT count(*) FROM Customer WHERE Name = ?", {name}), 0) << qPrintable(name);
    }
    EXPECT_EQ(names(), atOnce);
    EXPECT_EQ(count("SELECT count(*) FROM Customer"), 1 + 32 - 3);

    book.reset();
    held.reset();
    held = std::make_unique<HeldReads>();
    open();
    ASSERT_TRUE(book->IsFilling());
    held->Release();   // the editor's row waits for the read
    const int at = book->SetListItem(0, 0, "B고객", FALSE, TRUE);
    EXPECT_FALSE(book->IsFilling());
    EXPECT_EQ(at, atOnce.indexOf("b고객01"));   // before the names it begins
    atOnce.insert(at, "B고객");
    EXPECT_EQ(names(), atOnce);
}
