// The customer pop-up against the real database of a fresh home, under a main window that is
// made but never started.
#include "DataFixture.h"
#include "Wait.h"
#include "core/GlobalEnv.h"
#include "core/ThreadMessages.h"
#include "core/VelmoraApp.h"
#include "mainwnd/BackMainWnd.h"
#include "mainwnd/CustomerInfoDlg.h"
#include "core/StringIds.h"
#include "platform/strings/StringTable.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <memory>

namespace {

// Opens customer pop-ups against a real database and checks the widgets, the Customer rows and
// what was reported to the rest of the program. A recording link is installed before each test, so
// notices meant for the address book and the search window land in plain fields that a test can
// compare. The dialog's static link and recorder runner, theApp and g_env are shared by all the
// tests, so set-up gives them known values and tear-down undoes them. A closed pop-up leaves the
// global list at once but is deleted later, so a test has to run the pending deletions before it
// can see the object gone.
class RecordingLink : public ICallerPopupLink {
public:
    void PostAddrBookChanged(WPARAM wParam) override { posts.push_back(wParam); }
    void MarkCustomerChanged() override { ++marks; }
    void AppendCustomer(const QStringList& columns) override { appended << columns; }

    std::vector<WPARAM> posts;
    int marks = 0;
    QList<QStringList> appended;
};

class CustomerInfoDlgTest : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        ResetCallRecord();
        g_env.m_line.nLineState = LINE_IDLE;
        // The dial test relies on this empty number: after a refused dial it expects the number
        // still to be empty.
        g_env.m_line.strDialNumber = QString();
        theApp.m_pSearchFrame = nullptr;
        main = std::make_unique<CBackMainWnd>();
        // Near the left edge, so that there is room for a pop-up on the right; the placement test
        // depends on it.
        main->setGeometry(100, 100, 200, 300);
        CCustomerInfoDlg::SetLink(&link);
    }
    void TearDown() override
    {
        // The loop runs over a copy, so it stays valid even if a destructor takes its dialog out
        // of the list. Pop-ups a test left open go here, before the link and the main window they
        // were opened with.
        for (CCustomerInfoDlg* dlg : QList<CCustomerInfoDlg*>(g_env.m_arrCallerPopups))
            delete dlg;
        g_env.m_arrCallerPopups.clear();
        CCustomerInfoDlg::SetLink(nullptr);
        // A test's runner may capture its local variables by reference, so it must not stay
        // installed after that test.
        CCustomerInfoDlg::SetRecorderRunner({});
        theApp.m_pSearchFrame = nullptr;
        main.reset();
        // The window has just been destroyed; a pointer left here would lead the next test to a
        // dead object.
        g_env.m_pBackMainWnd = nullptr;
        g_env.m_line.nLineState = 0;
        DataTest::TearDown();
    }

    LONG addCustomer(const QString& name, const QString& phone, const QString& mobile = QString("010-1111-2222"))
    {
        // The three bound values fill Name, Phone and Mobile in that order. The other columns are
        // fixed and the tests compare against them. CallReject starts at 1 so that a save which
        // clears it can be seen.
        exec("INSERT INTO Customer (Name, JuminID, Phone, Fax, Mobile, Address, HomePhone, Email, Notes, "
             "GreetingFile, BellFile, CallReject) VALUES (?, '8001011234567', ?, '02-999', ?, 'Seoul 1', "
             "'031-555', 'kim@example.com', 'old memo', 'hello.wav', '', 1)",
             {name, phone, mobile});
        // Takes the highest id as the new row's, which holds as long as ids grow with each insert.
        return rows("SELECT MAX(CustomerID) FROM Customer")[0][0].toInt();
    }
    int customerCount() { return rows("SELECT COUNT(*) FROM Customer")[0][0].toInt(); }

    // Runs the deletions the pop-ups asked for.
    static void deletePending() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The dialog class keeps only a pointer to this member, so TearDown has to unset it before the
    // fixture is destroyed.
    RecordingLink link;
    std::unique_ptr<CBackMainWnd> main;
};

TEST_F(CustomerInfoDlgTest, KnownCallerShowsTheRecordTopmostAndListed)
{
    const LONG id = addCustomer("김철수", "02-123-4567");
    // The call's name and number differ from the record on purpose: the checks below then show
    // that the fields come from the database row when an id is given.
    g_env.m_call.strName = QStringLiteral("other name");
    g_env.m_call.strNumber = QStringLiteral("0299998888");
    CCustomerInfoDlg* dlg = CCustomerInfoDlg::ShowCallerPopup(main.get(), id);
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("고객정보"));
    EXPECT_EQ(dlg->m_pName->text(), QStringLiteral("김철수"));
    EXPECT_EQ(dlg->m_pJumin->text(), QStringLiteral("8001011234567"));
    EXPECT_EQ(dlg->m_pPhone->text(), QStringLiteral("02-123-4567"));
    EXPECT_EQ(dlg->m_pFax->text(), QStringLiteral("02-999"));
    EXPECT_EQ(dlg->m_pMobile->text(), QStringLiteral("010-1111-2222"));
    EXPECT_EQ(dlg->m_pAddress->toPlainText(), QStringLiteral("Seoul 1"));
    EXPECT_EQ(dlg->m_pHomePhone->text(), QStringLiteral("031-555"));
    EXPECT_EQ(dlg->m_pEmail->text(), QStringLiteral("kim@example.com"));
    EXPECT_EQ(dlg->m_pNotes->toPlainText(), QStringLiteral("old memo"));
    EXPECT_EQ(dlg->m_pGreeting->text(), QStringLiteral("hello.wav"));
    EXPECT_TRUE(dlg->m_pReject->isChecked());
    EXPECT_FALSE(dlg->m_bNew);
    EXPECT_EQ(g_env.m_arrCallerPopups, QList<CCustomerInfoDlg*>{dlg});
    EXPECT_EQ(CCustomerInfoDlg::FindCallerPopup(QStringLiteral("02-123-4567")), dlg);
    // The lookup compares the text as shown, so the same number without its hyphens finds nothing.
    EXPECT_EQ(CCustomerInfoDlg::FindCallerPopup(QStringLiteral("021234567")), nullptr);
    // Opened to the right of the main window, 20 pixels below its vertical centre.
    const QRect m = main->frameGeometry();
    // QRect::right() is the last column inside the frame, hence the 1. A frame from x 100 with a
    // width of 200 has its right at 299, and the pop-up starts at 300.
    EXPECT_EQ(dlg->x(), m.right() + 1);
    // With a frame top of 100, a height of 300 and a pop-up 200 high, this gives 100 + 50 + 20 =
    // 170. A pop-up higher than the window makes the middle term negative and moves it up.
    EXPECT_EQ(dlg->y(), m.top() + (m.height() - dlg->height()) / 2 + 20);
}

TEST_F(CustomerInfoDlgTest, MainWindowNearTheRightEdgeOpensThePopupToItsLeft)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The window then ends about 50 pixels before the screen's edge, too little for the pop-up on
    // that side.
    main->setGeometry(screen.right() - 250, 100, 200, 300);
    CCustomerInfoDlg* dlg = CCustomerInfoDlg::ShowCallerPopup(main.get(), 0);
    // x plus width is the first column after the pop-up, so the two windows touch without
    // overlapping.
    EXPECT_EQ(dlg->x() + dlg->width(), main->frameGeometry().left());
}

TEST_F(CustomerInfoDlgTest, UnknownCallerIsStoredAsANewCustomerWithItsDigitsIndexed)
{
    main->m_bPopupPending = TRUE;
    theApp.m_pSearchFrame = reinterpret_cast<search::CMainFrame*>(quintptr(1));   // only tested for null
    g_env.m_call.strName = QStringLiteral("홍길동");
    g_env.m_call.strNumber = QStringLiteral("0312345678");
    const int before = customerCount();
    QPointer<CCustomerInfoDlg> dlg = CCustomerInfoDlg::ShowCallerPopup(main.get(), 0);
    EXPECT_TRUE(dlg->m_bNew);
    EXPECT_EQ(dlg->m_pName->text(), QStringLiteral("홍길동"));
    EXPECT_EQ(dlg->m_pPhone->text(), QStringLiteral("0312345678"));
    for (QLineEdit* e : {dlg->m_pJumin, dlg->m_pFax, dlg->m_pMobile, dlg->m_pHomePhone, dlg->m_pEmail, dlg->m_pGreeting})
        EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
    EXPECT_TRUE(dlg->m_pNotes->toPlainText().isEmpty());

    // Typed with blanks, letters, hyphens and parentheses: stored with its digits, hyphens and
    // parentheses only.
    dlg->m_pPhone->setText(QStringLiteral("(031) 234-5678 ext"));
    QTest::keyClicks(dlg->m_pEmail, QStringLiteral("hong@example.com"));
    QTest::mouseClick(dlg->m_pSave, Qt::LeftButton);

    ASSERT_EQ(customerCount(), before + 1);
    const auto row = rows("SELECT CustomerID, Name, Phone, Email, JuminID, CallReject FROM Customer "
                          "ORDER BY CustomerID DESC LIMIT 1")[0];
    EXPECT_EQ(row[1].toString(), QStringLiteral("홍길동"));
    EXPECT_EQ(row[2].toString(), QStringLiteral("(031)234-5678"));
    EXPECT_EQ(row[3].toString(), QStringLiteral("hong@example.com"));
    EXPECT_EQ(row[5].toInt(), 0);
    EXPECT_EQ(rows("SELECT Digits FROM CustomerDigits WHERE CustomerID = ?", {row[0]}),
              (QList<QVariantList>{{QStringLiteral("0312345678")}}));
    // The address book gets the new row, the search window the notice; the flag is cleared.
    ASSERT_EQ(link.appended.size(), 1);
    EXPECT_EQ(link.appended[0], (QStringList{"홍길동", "hong@example.com", "", "(031)234-5678", "", "U", row[0].toString()}));
    EXPECT_EQ(link.posts, std::vector<WPARAM>{3});
    EXPECT_EQ(link.marks, 0);
    EXPECT_FALSE(main->m_bPopupPending);
    // The saved pop-up is gone.
    EXPECT_TRUE(g_env.m_arrCallerPopups.isEmpty());
    deletePending();
    EXPECT_TRUE(dlg.isNull());
}

TEST_F(CustomerInfoDlgTest, KnownCallerSavedUpdatesItsOwnRow)
{
    const LONG id = addCustomer("김철수", "02-123-4567");
    CCustomerInfoDlg* dlg = CCustomerInfoDlg::ShowCallerPopup(main.get(), id);
    dlg->m_pNotes->setPlainText(QStringLiteral("new memo"));
    dlg->m_pReject->setChecked(false);
    const int before = customerCount();
    EXPECT_TRUE(dlg->SaveCustomer());
    EXPECT_EQ(customerCount(), before);
    const auto row = rows("SELECT Notes, CallReject, Phone, Mobile FROM Customer WHERE CustomerID = ?", {int(id)})[0];
    EXPECT_EQ(row[0].toString(), QStringLiteral("new memo"));
    EXPECT_EQ(row[1].toInt(), 0);
    EXPECT_EQ(row[2].toString(), QStringLiteral("02-123-4567"));
    EXPECT_EQ(row[3].toString(), QStringLiteral("010-1111-2222"));
    EXPECT_EQ(link.marks, 1);
    EXPECT_TRUE(link.appended.isEmpty());
    EXPECT_TRUE(link.posts.empty());   // no search window open
}

TEST_F(CustomerInfoDlgTest, TelephoneFoundAsAnotherCustomersMobileEditsThatCustomer)
{
    // The number is this customer's mobile and the next one's telephone. The earlier customer is
    // the one edited, so a match on the mobile counts even when another row has the number as its
    // telephone.
    const LONG first = addCustomer("first", "02-111", "010-7777");
    addCustomer("second", "010-7777", "");
    CCustomerInfoDlg* dlg = CCustomerInfoDlg::ShowCallerPopup(main.get(), 0);
    dlg->m_pName->setText(QStringLiteral("renamed"));
    dlg->m_pPhone->setText(QStringLiteral("010-7777"));
    const int before = customerCount();
    EXPECT_TRUE(dlg->SaveCustomer());
    EXPECT_EQ(customerCount(), before);
    // The pop-up was opened with id 0 and so began as a new customer; finding the number turned it
    // into an edit.
    EXPECT_FALSE(dlg->m_bNew);
    EXPECT_EQ(rows("SELECT Name FROM Customer WHERE CustomerID = ?", {int(first)})[0][0].toString(),
              QStringLiteral("renamed"));
}

// WHEN a known caller's telephone is changed, emptied or made another customer's THEN the save
// edits the caller's own row: no customer is added and the others stay as they were.
TEST_F(CustomerInfoDlgTest, KnownCallerWithAnotherTelephoneEditsItsOwnRow)
{
    const LONG id = addCustomer("김철수", "02-123-4567");
    addCustomer("no phone", "", "");
    const LONG other = addCustomer("other", "031-777-8888", "");
    for (const QString& phone : {QStringLiteral("02-999-0000"), QString(), QStringLiteral("--"), QStringLiteral("031-777-8888")}) {
        SCOPED_TRACE(phone.toStdString());
        CCustomerInfoDlg* dlg = CCustomerInfoDlg::ShowCallerPopup(main.get(), id);
        dlg->m_pPhone->setText(phone);
        const int before = customerCount();
        EXPECT_TRUE(dlg->SaveCustomer());
        EXPECT_EQ(customerCount(), before);
        EXPECT_EQ(rows("SELECT Phone FROM Customer WHERE CustomerID = ?", {int(id)})[0][0].toString(), phone);
        EXPECT_EQ(rows("SELECT COUNT(*) FROM Customer WHERE Name = 'no phone' AND Phone = ''")[0][0].toInt(), 1);
        EXPECT_EQ(rows("SELECT Name, Phone FROM Customer WHERE CustomerID = ?", {int(other)})[0],
                  (QVariantList{"other", "031-777-8888"}));
        dlg->DestroyWindow();
    }
}

TEST_F(CustomerInfoDlgTest, EmptyOrBlankNameAndTooLongTextsAreRefused)
{
    const struct {
        QString name, notes, message;
    } cases[] = {
        {"", "", vl::strings::LoadString(IDS_NO_CUSTOMER_NAME)},
        {" ", "", vl::strings::LoadString(IDS_NO_CUSTOMER_NAME)},
        {"name", QString(101, 'm'), "Enter no more than 100 characters."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        messages.clear();
        main->m_bPopupPending = TRUE;
        QPointer<CCustomerInfoDlg> dlg = CCustomerInfoDlg::ShowCallerPopup(main.get(), 0);
        dlg->m_pName->setText(c.name);
        dlg->m_pPhone->setText(QStringLiteral("0212345678"));
        dlg->m_pNotes->setPlainText(c.notes);
        const int before = customerCount();
        QTest::mouseClick(dlg->m_pSave, Qt::LeftButton);
        EXPECT_EQ(messages, QStringList{c.message});
        EXPECT_EQ(customerCount(), before);
        EXPECT_FALSE(main->m_bPopupPending);
        // Neither the save button nor Enter loses the form.
        QTest::keyClick(dlg->m_pName, Qt::Key_Return);
        deletePending();
        ASSERT_FALSE(dlg.isNull());
        EXPECT_TRUE(g_env.m_arrCallerPopups.contains(dlg.data()));
        EXPECT_EQ(dlg->m_pName->text(), c.name);
        dlg->DestroyWindow();
    }
}

TEST_F(CustomerInfoDlgTest, MultiLineEditsTakeTheirTypedLimits)
{
    CCustomerInfoDlg* dlg = CCustomerInfoDlg::ShowCallerPopup(main.get(), 0);
    // Text set by the program is cut like typed text: 250 characters become 200 here, and 90
    // become 80 in the address.
    dlg->m_pNotes->setPlainText(QString(250, 'n'));
    dlg->m_pAddress->setPlainText(QString(90, 'a'));
    QTest::keyClicks(dlg->m_pEmail, QString(45, 'e'));
    EXPECT_EQ(dlg->m_pNotes->toPlainText().size(), 200);
    EXPECT_EQ(dlg->m_pAddress->toPlainText().size(), 80);
    EXPECT_EQ(dlg->m_pEmail->text().size(), 40);
}

TEST_F(CustomerInfoDlgTest, SeveralPopupsAreListedUntilEachIsClosed)
{
    const LONG id = addCustomer("김철수", "02-123-4567");
    g_env.m_call.strNumber = QStringLiteral("0311112222");
    QPointer<CCustomerInfoDlg> a = CCustomerInfoDlg::ShowCallerPopup(main.get(), id);
    QPointer<CCustomerInfoDlg> b = CCustomerInfoDlg::ShowCallerPopup(main.get(), 0);
    // Changes the call record while b is open. b has to keep the number it was opened with, which
    // the lookups below check.
    g_env.m_call.strNumber = QStringLiteral("0313334444");
    // c is saved with Enter at the end, and a blank name would be refused.
    g_env.m_call.strName = QStringLiteral("caller three");
    QPointer<CCustomerInfoDlg> c = CCustomerInfoDlg::ShowCallerPopup(main.get(), 0);
    EXPECT_EQ(g_env.m_arrCallerPopups, (QList<CCustomerInfoDlg*>{a, b, c}));
    EXPECT_EQ(CCustomerInfoDlg::FindCallerPopup(QStringLiteral("0311112222")), b.data());
    EXPECT_EQ(CCustomerInfoDlg::FindCallerPopup(QStringLiteral("0313334444")), c.data());

    // The close box clears the main window's flag; Esc only ends the pop-up.
    main->m_bPopupPending = TRUE;
    b->close();
    EXPECT_FALSE(main->m_bPopupPending);
    // The list is already shorter although the closed dialog has not been deleted yet.
    EXPECT_EQ(g_env.m_arrCallerPopups, (QList<CCustomerInfoDlg*>{a, c}));
    main->m_bPopupPending = TRUE;
    QTest::keyClick(a->m_pName, Qt::Key_Escape);
    EXPECT_TRUE(main->m_bPopupPending);
    EXPECT_EQ(g_env.m_arrCallerPopups, QList<CCustomerInfoDlg*>{c});
    deletePending();
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
    ASSERT_FALSE(c.isNull());
    EXPECT_EQ(CCustomerInfoDlg::FindCallerPopup(QStringLiteral("0311112222")), nullptr);

    // Enter in a one-line edit saves and closes.
    QTest::keyClick(c->m_pName, Qt::Key_Return);
    EXPECT_TRUE(g_env.m_arrCallerPopups.isEmpty());
    deletePending();
    EXPECT_TRUE(c.isNull());
    // The stored row shows that Enter saved the form and did not merely close it.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM Customer WHERE Phone = '0313334444'")[0][0].toInt(), 1);
}

TEST_F(CustomerInfoDlgTest, GreetingButtonTakesTheRecordersFile)
{
    QString given;
    // Stands in for the recorder: it is given the file name shown in the form and returns the one
    // to use.
    CCustomerInfoDlg::SetRecorderRunner([&](QWidget*, const QString& file) {
        given = file;
        return QStringLiteral("/rec/greeting.wav");
    });
    const LONG id = addCustomer("김철수", "02-123-4567");
    CCustomerInfoDlg* dlg = CCustomerInfoDlg::ShowCallerPopup(main.get(), id);
    QTest::mouseClick(dlg->m_pGreetingRec, Qt::LeftButton);
    EXPECT_EQ(given, QStringLiteral("hello.wav"));
    EXPECT_EQ(dlg->m_pGreeting->text(), QStringLiteral("/rec/greeting.wav"));
    // The save has to succeed here, because the second pop-up below reads the new file name back
    // from the database.
    ASSERT_TRUE(dlg->SaveCustomer());
    EXPECT_EQ(rows("SELECT GreetingFile FROM Customer WHERE CustomerID = ?", {int(id)})[0][0].toString(),
              QStringLiteral("/rec/greeting.wav"));

    // A cancelled recorder leaves the field.
    CCustomerInfoDlg::SetRecorderRunner([](QWidget*, const QString&) { return QString(); });
    CCustomerInfoDlg* other = CCustomerInfoDlg::ShowCallerPopup(main.get(), id);
    QTest::mouseClick(other->m_pGreetingRec, Qt::LeftButton);
    EXPECT_EQ(other->m_pGreeting->text(), QStringLiteral("/rec/greeting.wav"));
}

TEST_F(CustomerInfoDlgTest, DialButtonsDialWithThePrefixOnlyOnAnIdleLine)
{
    main->m_arrPrefixes = QStringList{QString(), QStringLiteral("9"), QStringLiteral("0")};
    const LONG id = addCustomer("김철수", "02-123-4567");
    CCustomerInfoDlg* dlg = CCustomerInfoDlg::ShowCallerPopup(main.get(), id);
    // The empty prefix is not offered, so three entries give two choices, and the first of them is
    // selected.
    EXPECT_EQ(dlg->m_pPrefixMobile->count(), 2);
    EXPECT_EQ(dlg->m_pPrefixMobile->currentText(), QStringLiteral("9"));

    g_env.m_line.nLineState = LINE_DIAL_INUSE;
    dlg->OnDial(CCustomerInfoDlg::IDC_DIAL_MOBILE);
    EXPECT_EQ(messages, QStringList{"Line is In Use.."});
    EXPECT_TRUE(g_env.m_line.strDialNumber.get().isEmpty());

    g_env.m_line.nLineState = LINE_IDLE;
    // A name left from an earlier call, so that the check below can show that dialling clears it.
    g_env.m_line.strDialName = QStringLiteral("previous");
    dlg->OnDial(CCustomerInfoDlg::IDC_DIAL_MOBILE);
    EXPECT_EQ(g_env.m_line.nLineState.load(), LINE_DIAL);
    // The selected prefix goes straight in front of the number, whose hyphens stay: "9" and
    // "010-1111-2222".
    EXPECT_EQ(g_env.m_line.strDialNumber.get(), QStringLiteral("9010-1111-2222"));
    EXPECT_TRUE(g_env.m_line.strDialName.get().isEmpty());
    // The recent entry carries the customer's name but not the prefix.
    EXPECT_TRUE(main->m_dialCombo.Entries().contains(QStringLiteral("010-1111-2222(김철수)")));
}

}   // namespace

namespace {

TEST_F(CustomerInfoDlgTest, AddressImportTellsTheSearchWindowWhenItHasEnded)
{
    theApp.m_pSearchFrame = reinterpret_cast<search::CMainFrame*>(quintptr(1));   // only tested for null
    CCustomerInfoDlg* dlg = CCustomerInfoDlg::ShowCallerPopup(main.get(), 0);
    dlg->OnImport();   // not there
    EXPECT_EQ(messages, QStringList{vl::strings::LoadString(61461)});
    EXPECT_TRUE(link.posts.empty());

    messages.clear();
    const QString program = home->path(vl::strings::LoadString(61256));
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\ntouch ran-here\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    dlg->OnImport();
    EXPECT_TRUE(messages.isEmpty());
    ASSERT_TRUE(velmora::test::PumpUntil([&] { return !link.posts.empty(); }, 30000));
    EXPECT_EQ(link.posts, std::vector<WPARAM>{3});
    EXPECT_TRUE(QFile::exists(home->path("ran-here")));   // run in the program folder
}

}   // namespace
