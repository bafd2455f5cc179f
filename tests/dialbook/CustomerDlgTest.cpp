#include "CallListFixture.h"
#include "dialbook/CustomerDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace dialbook;

namespace {

const QDate kDay(2026, 5, 2);
const QDateTime kFrom(kDay, QTime(0, 0));
const QDateTime kTo(kDay.addDays(1), QTime(0, 0));

// The dialog with its wave-file choice answered by the test.
class TestCustomerDlg : public CCustomerDlg {
public:
    using CCustomerDlg::CCustomerDlg;
    QString chosen;
    QList<unsigned> asked;

protected:
    QString AskWaveFile(unsigned titleId) override
    {
        asked << titleId;
        return chosen;
    }
};

}   // namespace

class CustomerDlgTest : public CallListTest {
protected:
    // Selects the listed call with that number.
    // Selects the row of the number; false when none is listed.
    bool selectCall(CCallListView* view, const QString& number)
    {
        view->clearSelection();
        for (int i = 0; i < view->GetItemCount(); ++i) {
            if (view->GetItemText(i, 2) == number) {
                view->SelectRows({i});
                return true;
            }
        }
        return false;
    }
    QString text(const CCustomerDlg& d, unsigned control) { return d.Edit(control)->text(); }
    int customers() { return rows("SELECT count(*) FROM Customer").value(0).value(0).toInt(); }
};

// WHEN the dialog opens for a call THEN it finds the call's customer by its id, or else the first
// customer (by key) one of whose numbers without '-' equals the call's number after its prefix,
// for an incoming call among the customers whose name contains the caller's; WHEN none is found
// THEN a new customer gets the number after the prefix (and the caller's name).
TEST_F(CustomerDlgTest, FindsTheCallersCustomerOrStartsANewOne)
{
    const LONG a = addCustomer("김철수", "02-555-0101");
    const LONG b = addCustomer("이영희", {}, "01055550103");
    const LONG c = addCustomer("김철수 (본사)", {}, {}, "031-555-7777");
    const LONG d = addCustomer("박민수", "031-555-7777");
    addCustomer("50% 할인", "0701");

    const struct {
        int direction;
        QString number, name;
        LONG customerId;   // on the call
        LONG found;        // 0: new
        QString newPhone;
    } cases[] = {
        {0, "010-5555-0103", "", 0, b, {}},
        {0, "9,02-555-0101", "", 0, a, {}},
        {0, "031-555-7777", "", 0, c, {}},
        {0, "9,0212345678", "", 0, 0, "0212345678"},
        {0, "0999", "", d, d, {}},
        {1, "0315557777", "박민수", 0, d, {}},
        {1, "031-5557-777", "김철수", 0, c, {}},
        {1, "02-555-0101", "Nobody", 0, 0, "02-555-0101"},
        {1, "0701", "5_% 할인", 0, 0, "0701"},   // '%' and '_' are no wildcards
        {1, "0888", "아무개", b, b, {}},
    };
    int minute = 0;
    for (const auto& k : cases) {
        const QDateTime start(kDay, QTime(10, minute++));
        if (k.direction == 1)
            addIncoming(start, 5, k.customerId, k.number, k.name);
        else
            addOutgoing(start, 5, k.customerId, k.number);
    }
    for (int direction : {0, 1}) {
        CCallListView* view = showCalls(direction, kFrom, kTo);
        ASSERT_NE(view, nullptr);
        for (const auto& k : cases) {
            if (k.direction != direction)
                continue;
            SCOPED_TRACE(k.number.toStdString());
            ASSERT_TRUE(selectCall(view, k.number));
            TestCustomerDlg dialog(view, view);
            ASSERT_TRUE(dialog.OnInitDialog());
            EXPECT_EQ(dialog.m_bNew, k.found == 0);
            EXPECT_EQ(dialog.m_nCustomerID, k.found);
            if (k.found) {
                const auto row = rows("SELECT Name, Phone, Mobile, HomePhone FROM Customer WHERE CustomerID = ?", {k.found});
                EXPECT_EQ(text(dialog, CCustomerDlg::IDC_NAME), row[0][0].toString());
                EXPECT_EQ(text(dialog, CCustomerDlg::IDC_PHONE), row[0][1].toString());
                EXPECT_EQ(text(dialog, CCustomerDlg::IDC_MOBILE), row[0][2].toString());
                EXPECT_EQ(text(dialog, CCustomerDlg::IDC_HOMEPHONE), row[0][3].toString());
            } else {
                EXPECT_EQ(text(dialog, CCustomerDlg::IDC_PHONE), k.newPhone);
                EXPECT_EQ(text(dialog, CCustomerDlg::IDC_NAME), direction == 1 ? k.name : QString());
            }
        }
        viewer.reset();
    }
    EXPECT_TRUE(boxes.empty());
}

// WHEN a found customer is saved THEN its own row is edited with every field, and no row is added.
TEST_F(CustomerDlgTest, SavingAFoundCustomerEditsItsRow)
{
    const LONG kim = addCustomer("김철수", "02-555-0101");
    addIncoming(QDateTime(kDay, QTime(9, 0)), 5, kim, "025550101", "KIM");
    CCallListView* view = showCalls(1, kFrom, kTo);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(selectCall(view, "025550101"));
    const int before = customers();
    TestCustomerDlg dialog(view, view);
    dialog.OnInitDialog();
    ASSERT_EQ(dialog.m_nCustomerID, kim);
    dialog.Edit(CCustomerDlg::IDC_MOBILE)->setText("010-1111-2222");
    dialog.Edit(CCustomerDlg::IDC_NOTES)->setText("단골 고객");
    dialog.Edit(CCustomerDlg::IDC_JUMINID)->setText("");
    dialog.CallRejectBox()->setChecked(true);
    dialog.OnOK();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(customers(), before);
    const auto row = rows("SELECT Name, Phone, Mobile, Notes, JuminID, CallReject FROM Customer WHERE CustomerID = ?", {kim});
    EXPECT_EQ(row[0], QVariantList({"김철수", "02-555-0101", "010-1111-2222", "단골 고객", "", 1}));
    EXPECT_EQ(rows("SELECT CustomerID FROM CustomerDigits WHERE Digits = '01011112222'").size(), 1);
    EXPECT_TRUE(boxes.empty());
}

// WHEN a new caller is saved THEN a customer row is added with every field, the wave files chosen
// by their buttons, and its numbers enter the digits index; WHEN a new caller's name is already in
// the address book THEN the message names that customer, nothing is added and the dialog stays.
TEST_F(CustomerDlgTest, NewCallerIsAddedUnlessTheNameExists)
{
    addCustomer("Hong Gildong", "0311");
    addIncoming(QDateTime(kDay, QTime(9, 0)), 5, 0, "9,031-999-8888", "Park");
    addIncoming(QDateTime(kDay, QTime(10, 0)), 5, 0, "0322", "hong gildong");
    CCallListView* view = showCalls(1, kFrom, kTo);
    ASSERT_NE(view, nullptr);
    const int before = customers();

    ASSERT_TRUE(selectCall(view, "0322"));
    {
        TestCustomerDlg dialog(view, view);
        dialog.OnInitDialog();
        ASSERT_TRUE(dialog.m_bNew);
        dialog.OnOK();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "[Hong Gildong]님의 고객이 존재합니다.\n새로운 고객으로 추가하시겠습니까?");
        EXPECT_EQ(boxes[0].caption, "고객정보");
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(customers(), before);
    }

    ASSERT_TRUE(selectCall(view, "9,031-999-8888"));
    TestCustomerDlg dialog(view, view);
    dialog.OnInitDialog();
    ASSERT_TRUE(dialog.m_bNew);
    EXPECT_EQ(dialog.Edit(CCustomerDlg::IDC_PHONE)->text(), "031-999-8888");
    dialog.Edit(CCustomerDlg::IDC_EMAIL)->setText("park@example.com");
    dialog.Edit(CCustomerDlg::IDC_ADDRESS)->setText("부산 해운대구");
    dialog.chosen = home->path("GreetingWave/park.wav");
    dialog.findChild<QPushButton*>("1316")->click();
    dialog.chosen = home->path("RingWave/park.wav");
    dialog.findChild<QPushButton*>("1320")->click();
    dialog.chosen.clear();
    dialog.findChild<QPushButton*>("1320")->click();   // cancelled: the choice stays
    EXPECT_EQ(dialog.asked, QList<unsigned>({61449, 61450, 61450}));
    dialog.findChild<QPushButton*>("1")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    const auto added = rows("SELECT CustomerID, Name, JuminID, Phone, Email, Address, GreetingFile, BellFile, CallReject "
                            "FROM Customer WHERE Name = 'Park'");
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added[0].mid(1), QVariantList({"Park", QString(13, ' '), "031-999-8888", "park@example.com", "부산 해운대구", home->path("GreetingWave/park.wav"), home->path("RingWave/park.wav"), 0}));
    EXPECT_EQ(dialog.m_nCustomerID, added[0][0].toInt());
    EXPECT_EQ(rows("SELECT CustomerID FROM CustomerDigits WHERE Digits = '0319998888'").value(0).value(0), added[0][0]);
    EXPECT_EQ(boxes.size(), 1u);
}

// WHEN the add-caller command runs on a selected call THEN the customer dialog opens modally for
// it, and saving it adds the caller.
TEST_F(CustomerDlgTest, CommandOpensTheDialogForTheSelectedCall)
{
    addOutgoing(QDateTime(kDay, QTime(9, 0)), 5, 0, "0505551234");
    CCallListView* view = showCalls(0, kFrom, kTo);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(selectCall(view, "0505551234"));
    QString shownPhone;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<CCustomerDlg*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        shownPhone = dialog->Edit(CCustomerDlg::IDC_PHONE)->text();
        dialog->Edit(CCustomerDlg::IDC_NAME)->setText("최지우");
        dialog->findChild<QPushButton*>("1")->click();
    });
    poll.start();
    frame->OnCommand(ID_LOG_ADD_CUSTOMER);
    EXPECT_EQ(shownPhone, "0505551234");
    EXPECT_EQ(rows("SELECT Name, Phone FROM Customer WHERE Phone = '0505551234'").value(0), QVariantList({"최지우", "0505551234"}));
}
