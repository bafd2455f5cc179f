// The three forms that edit a customer: the record editor's customer page, the caller pop-up and
// the viewer's customer dialog, each driven as its user drives it, over one real database.
#include "../dialbook/CallListFixture.h"
#include "EditorFixture.h"
#include "dialbook/CustomerDlg.h"
#include "mainwnd/CustomerInfoDlg.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

const QDate kDay(2026, 5, 2);

const char* const kColumns =
    "Name, JuminID, Phone, Fax, Mobile, Address, HomePhone, Email, Notes, GreetingFile, BellFile, CallReject";

struct Typed {
    QString name, jumin, phone, fax, mobile, address, home, email, notes, greeting;
    bool reject;
};

enum class Entry { Editor,
                   Popup,
                   Viewer };

}   // namespace

class CustomerFormEntriesTest : public CallListTest {
protected:
    void TearDown() override
    {
        CallListTest::TearDown();
        vl::strings::SelectBuiltinTable(vl::strings::Table::Main);   // the main program's, for the cases after
    }

    // The customers a case starts from: everyone but the reserved customer goes, these come in.
    // Returns their keys.
    QList<LONG> startWith(const QList<QVariantList>& customers)
    {
        exec("DELETE FROM Customer WHERE CustomerID > 1");
        exec("DELETE FROM CallerLog");
        QList<LONG> ids;
        for (const QVariantList& c : customers) {
            exec(QStringLiteral("INSERT INTO Customer (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(kColumns), c);
            ids << LONG(rows("SELECT max(CustomerID) FROM Customer").value(0).value(0).toLongLong());
        }
        return ids;
    }

    // Every customer but the reserved one, in key order, without the keys.
    QList<QVariantList> customers()
    {
        return rows(QStringLiteral("SELECT %1 FROM Customer WHERE CustomerID > 1 ORDER BY CustomerID").arg(kColumns));
    }

    // Types the form into the entry's own window, for customer `id` (0: a caller who is not in the
    // address book, calling from `number`), and saves it.
    void store(Entry entry, LONG id, const QString& number, const Typed& t)
    {
        switch (entry) {
        case Entry::Editor: return storeInEditor(id, t);
        case Entry::Popup: return storeInPopup(id, number, t);
        case Entry::Viewer: return storeInViewer(id, number, t);
        }
    }

private:
    void storeInEditor(LONG id, const Typed& t)
    {
        vl::strings::SelectBuiltinTable(vl::strings::Table::Main);
        DrivenBook book(&host);
        book.Open();
        book.drive = [&](CAddressEditDlg& editor) {
            CCustomerPage* p = editor.m_pCustomerPage;
            const std::pair<QLineEdit*, QString> fields[] = {
                {p->m_pName, t.name}, {p->m_pJumin, t.jumin}, {p->m_pPhone, t.phone}, {p->m_pFax, t.fax}, {p->m_pMobile, t.mobile}, {p->m_pAddress, t.address}, {p->m_pHome, t.home}, {p->m_pEmail, t.email}, {p->m_pNotes, t.notes}, {p->m_pGreeting, t.greeting}};
            for (const auto& [edit, text] : fields)
                edit->setText(text);
            p->m_pReject->setChecked(t.reject);
            p->OnSave();
            editor.OnOK();
        };
        if (id == 0) {
            book.OnNew();
            return;
        }
        for (int row = 0; row < book.m_pList->RowCount(); ++row) {
            if (book.m_pList->Text(row, CAddressBookDlg::kId).toInt() == id) {
                book.m_pList->SelectOnly(row);
                book.OnSelectionChanged();
                book.OnEdit();
                return;
            }
        }
        ADD_FAILURE() << "customer " << id << " is not listed";
    }

    void storeInPopup(LONG id, const QString& number, const Typed& t)
    {
        vl::strings::SelectBuiltinTable(vl::strings::Table::Main);
        g_env.m_call.strName = QString();
        g_env.m_call.strNumber = number;
        CCustomerInfoDlg* p = CCustomerInfoDlg::ShowCallerPopup(nullptr, id);
        const std::pair<QLineEdit*, QString> fields[] = {
            {p->m_pName, t.name}, {p->m_pJumin, t.jumin}, {p->m_pPhone, t.phone}, {p->m_pFax, t.fax}, {p->m_pMobile, t.mobile}, {p->m_pHomePhone, t.home}, {p->m_pEmail, t.email}, {p->m_pGreeting, t.greeting}};
        for (const auto& [edit, text] : fields)
            edit->setText(text);
        p->m_pAddress->setPlainText(t.address);
        p->m_pNotes->setPlainText(t.notes);
        p->m_pReject->setChecked(t.reject);
        p->OnSave();
        EXPECT_FALSE(g_env.m_arrCallerPopups.contains(p));   // saved and closed
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void storeInViewer(LONG id, const QString& number, const Typed& t)
    {
        addIncoming(QDateTime(kDay, QTime(9, 0)), 5, id, number, QString());
        CCallListView* view = showCalls(1, QDateTime(kDay, QTime(0, 0)), QDateTime(kDay.addDays(1), QTime(0, 0)));
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->GetItemCount(), 1);
        view->SelectRows({0});
        {
            CCustomerDlg dialog(view, view);
            dialog.OnInitDialog();
            EXPECT_EQ(dialog.m_nCustomerID, id);
            const std::pair<unsigned, QString> fields[] = {
                {CCustomerDlg::IDC_NAME, t.name}, {CCustomerDlg::IDC_JUMINID, t.jumin}, {CCustomerDlg::IDC_PHONE, t.phone}, {CCustomerDlg::IDC_FAX, t.fax}, {CCustomerDlg::IDC_MOBILE, t.mobile}, {CCustomerDlg::IDC_ADDRESS, t.address}, {CCustomerDlg::IDC_HOMEPHONE, t.home}, {CCustomerDlg::IDC_EMAIL, t.email}, {CCustomerDlg::IDC_NOTES, t.notes}, {CCustomerDlg::IDC_GREETING_FILE, t.greeting}};
            for (const auto& [control, text] : fields)
                dialog.Edit(control)->setText(text);
            dialog.CallRejectBox()->setChecked(t.reject);
            dialog.findChild<QPushButton*>(QString::number(IDOK))->click();
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        }   // the dialog before the list it is a child of
        viewer.reset();
    }

    NullHost host;
};

// WHEN the same form is stored through the record editor, the caller pop-up and the viewer's
// customer dialog THEN each gives the same rows: the telephone with its digits, hyphens and
// parentheses only, 13 blanks for a new customer's missing resident number, an edited customer's
// resident number and ring file kept when none is typed, and an edit changing that customer
// alone, also when the telephone typed is another customer's.
TEST_F(CustomerFormEntriesTest, TheSameFormGivesTheSameRowThroughEveryEntry)
{
    const QVariantList kim{"김철수", "8001011234567", "02-111-2222", "", "010-1111-2222", "서울", "", "", "", "old.wav", "ring.wav", 1};
    const QVariantList lee{"이영희", "7001012345678", "031-777-8888", "", "", "", "", "", "", "", "", 0};
    const Typed hong{"홍길동", "", "(02) 555-0101 내선", "02-555-0199", "010-1234-5678", "서울시 종로구", "", "hong@example.com", "단골", "hello.wav ", true};
    const Typed boss{"김철수 부장", "", "02-333-4444", "", "010-1111-2222", "서울", "031-222-3333", "kim@example.com", "새 메모", "old.wav", false};
    Typed moved = boss;
    moved.phone = "031-777-8888";
    const struct {
        const char* what;
        bool editsFirst;   // else a new caller from `number`
        QString number;
        Typed typed;
        QList<QVariantList> before, after;
    } cases[] = {
        {"new customer", false, "025550101", hong, {lee}, {lee, {"홍길동", QString(13, ' '), "(02)555-0101", "02-555-0199", "010-1234-5678", "서울시 종로구", "", "hong@example.com", "단골", "hello.wav", "", 1}}},
        {"edited customer", true, "02-111-2222", boss, {kim, lee}, {{"김철수 부장", "8001011234567", "02-333-4444", "", "010-1111-2222", "서울", "031-222-3333", "kim@example.com", "새 메모", "old.wav", "ring.wav", 0}, lee}},
        {"edited to another's telephone", true, "02-111-2222", moved, {kim, lee}, {{"김철수 부장", "8001011234567", "031-777-8888", "", "010-1111-2222", "서울", "031-222-3333", "kim@example.com", "새 메모", "old.wav", "ring.wav", 0}, lee}},
    };
    for (const auto& c : cases) {
        for (Entry entry : {Entry::Editor, Entry::Popup, Entry::Viewer}) {
            SCOPED_TRACE(std::string(c.what) + " through entry " + std::to_string(int(entry)));
            const QList<LONG> ids = startWith(c.before);
            store(entry, c.editsFirst ? ids[0] : 0, c.number, c.typed);
            EXPECT_EQ(customers(), c.after);
        }
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(boxes.empty());
}
