#include "DataFixture.h"
#include "data/CustomerForm.h"

namespace {

const char* const kColumns =
    "Name, JuminID, Phone, Fax, Mobile, Address, HomePhone, Email, Notes, GreetingFile, BellFile, CallReject";

}   // namespace

class CustomerFormTest : public DataTest {
protected:
    LONG addCustomer(const QString& jumin, const QString& bell)
    {
        exec(QStringLiteral("INSERT INTO Customer (%1) VALUES ('김철수', ?, '02-111-2222', 'f', 'm', 'a', 'h', "
                            "'e', 'n', 'g.wav', ?, 1)")
                 .arg(kColumns),
             {jumin, bell});
        return LONG(rows("SELECT max(CustomerID) FROM Customer").value(0).value(0).toLongLong());
    }
    QVariantList row(LONG id)
    {
        return rows(QStringLiteral("SELECT %1 FROM Customer WHERE CustomerID = ?").arg(kColumns), {qlonglong(id)}).value(0);
    }
    int customers() { return rows("SELECT count(*) FROM Customer").value(0).value(0).toInt(); }
};

// WHEN a form is stored THEN the row has the stored forms of its texts: the telephone's digits,
// hyphens and parentheses, "[Noname]" for no name, trailing blanks cut from the file names; a
// resident number left blank keeps the stored one and is 13 blanks for a new customer; a form
// without the ring file keeps the stored one or has none. The form then holds the row.
TEST_F(CustomerFormTest, StoresTheCustomersStoredForms)
{
    const LONG kim = addCustomer("8001011234567", "ring.wav");
    const struct {
        const char* what;
        bool edit, holdsBell;
        QString name, jumin, bell;
        QVariantList row;
    } cases[] = {
        {"new", false, true, "", "   ", "bell.wav  ", {"[Noname]", QString(13, ' '), "(02)555-0101", "fax", "", "", "", "", "", "greet.wav", "bell.wav", 1}},
        {"new without a ring file", false, false, "Lee", "7001012345678", "bell.wav", {"Lee", "7001012345678", "(02)555-0101", "fax", "", "", "", "", "", "greet.wav", "", 1}},
        {"edit", true, true, "김철수 부장", "", "bell.wav", {"김철수 부장", "8001011234567", "(02)555-0101", "fax", "", "", "", "", "", "greet.wav", "bell.wav", 1}},
        {"edit without a ring file", true, false, "김철수", " ", "", {"김철수", "8001011234567", "(02)555-0101", "fax", "", "", "", "", "", "greet.wav", "ring.wav", 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exec("UPDATE Customer SET JuminID = '8001011234567', BellFile = 'ring.wav' WHERE CustomerID = ?", {qlonglong(kim)});
        const int before = customers();
        CustomerForm form;
        form.id = c.edit ? kim : 0;
        form.holdsBellFile = c.holdsBell;
        form.name = c.name;
        form.juminId = c.jumin;
        form.phone = "(02) 555-0101 내선";
        form.fax = "fax";
        form.greetingFile = "greet.wav ";
        form.bellFile = c.bell;
        form.callReject = TRUE;
        CCustomerSet set;
        ASSERT_TRUE(form.Store(set)) << set.GetLastError().toStdString();
        EXPECT_EQ(customers(), before + (c.edit ? 0 : 1));
        if (c.edit) {
            EXPECT_EQ(form.id, kim);
        }
        EXPECT_EQ(row(form.id), c.row);
        CustomerForm again;
        ASSERT_TRUE(again.Load(set, form.id));
        EXPECT_EQ((QStringList{form.name, form.juminId, form.phone, form.bellFile}),
                  (QStringList{again.name, again.juminId, again.phone, again.bellFile}));
    }
}

// WHEN the form's customer is gone THEN neither a load nor a store finds it, and the store adds no
// customer in its place.
TEST_F(CustomerFormTest, AGoneCustomerIsNeitherLoadedNorAddedAgain)
{
    const LONG kim = addCustomer("", "");
    CustomerForm form;
    CCustomerSet set;
    ASSERT_TRUE(form.Load(set, kim));
    exec("DELETE FROM Customer WHERE CustomerID = ?", {qlonglong(kim)});
    const int before = customers();
    form.name = "김철수";
    EXPECT_FALSE(form.Store(set));
    EXPECT_FALSE(set.GetLastError().isEmpty());
    EXPECT_EQ(customers(), before);
    CustomerForm other;
    other.name = "unchanged";
    EXPECT_FALSE(other.Load(set, kim));
    EXPECT_EQ(other.name, "unchanged");
}
