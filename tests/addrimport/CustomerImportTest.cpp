#include "AddrBookFixture.h"
#include "addrimport/ContactFileReader.h"
#include "addrimport/CustomerImport.h"
#include "data/CustomerSet.h"

namespace {

ImportContact Contact(const QString& name, const QString& phone, const QString& mobile = {}, const QString& email = {})
{
    ImportContact c;
    c.name = name;
    c.phone = phone;
    c.mobile = mobile;
    c.email = email;
    return c;
}

class CustomerImportTest : public AddrBookTest {
protected:
    QStringList customerNames()
    {
        QStringList out;
        for (const QVariantList& r : rows("SELECT Name FROM Customer WHERE CustomerID <> 1 ORDER BY CustomerID"))
            out << r.value(0).toString();
        return out;
    }
};

}   // namespace

// WHEN contacts are planned and imported THEN one whose number a customer has (in another
// spelling of the digits), or that an earlier contact of the file has, is not added; a contact
// without a number is known by its e-mail address; a customer that calls added without a name
// takes the contact's name and its empty fields; the rest are added with every field, and the
// caller display finds each number.
TEST_F(CustomerImportTest, AddsNewContactsAndKnowsTheirNumbers)
{
    addCustomer("김철수", "", "", "01012345678");
    addCustomer("이메일", "mail@example.com");
    const LONG nameless = addCustomer("[Noname]", "", "", "0312223333");

    ImportContact full = Contact("박영희", "02-333-5555", "010-9999-0000", "park@example.kr");
    full.homePhone = "02-333-4444";
    full.fax = "02-333-4445";
    full.address = "서울시 종로구, 1번지";
    full.notes = "첫 줄\n둘째 줄";
    const QList<ImportContact> contacts = {
        Contact("Kim Chulsoo", "", "010-1234-5678"),              // known by its digits
        full,                                                     // added
        Contact("Park again", "", "010 9999 0000"),               // an earlier contact has the number
        Contact("Mail", "", "", "MAIL@example.com"),              // known by its e-mail address
        Contact("오부장", "031-222-3333", "", "oh@example.kr"),   // names the nameless customer
        Contact("Caller twice", "0312223333"),                    // the customer has a name by now
    };
    CCustomerImport import;
    ImportPlan plan;
    ASSERT_TRUE(import.Plan(contacts, &plan)) << import.GetLastError().toStdString();
    const QList<ImportAction> expected = {ImportAction::Known, ImportAction::Add, ImportAction::Known,
                                          ImportAction::Known, ImportAction::Name, ImportAction::Known};
    EXPECT_EQ(plan.actions, expected);
    EXPECT_EQ(customerNames(), (QStringList{"김철수", "이메일", "[Noname]"}));   // planning writes nothing

    ImportPlan done;
    ASSERT_TRUE(import.Import(contacts, &done)) << import.GetLastError().toStdString();
    EXPECT_EQ(done.actions, expected);
    EXPECT_EQ(customerNames(), (QStringList{"김철수", "이메일", "오부장", "박영희"}));
    const QVariantList park = rows("SELECT Phone, Mobile, HomePhone, Fax, Email, Address, Notes, JuminID, CallReject "
                                   "FROM Customer WHERE Name = '박영희'")
                                  .value(0);
    EXPECT_EQ(park, (QVariantList{"02-333-5555", "010-9999-0000", "02-333-4444", "02-333-4445", "park@example.kr", "서울시 종로구, 1번지", "첫 줄\n둘째 줄", "", 0}));
    EXPECT_EQ(rows("SELECT Phone, Email FROM Customer WHERE CustomerID = ?", {qlonglong(nameless)}).value(0),
              (QVariantList{"0312223333", "oh@example.kr"}));

    CCustomerSet lookup;
    EXPECT_EQ(lookup.LookupNameByNumber("0103339999"), QString());
    EXPECT_EQ(lookup.LookupNameByNumber("01099990000"), "박영희");
    EXPECT_EQ(lookup.LookupNameByNumber("023334444"), "박영희");
    EXPECT_EQ(lookup.LookupNameByNumber("0312223333"), "오부장");

    // The same file again adds nothing.
    ASSERT_TRUE(import.Import(contacts, &done));
    EXPECT_EQ(done.Count(ImportAction::Known), contacts.size());
    EXPECT_EQ(customerNames().size(), 4);
}

// WHEN the database refuses one contact in the middle of a file THEN the import fails with the
// database's reason and none of the file's contacts stays, also not those before it.
TEST_F(CustomerImportTest, AFailureInTheMiddleLeavesNothing)
{
    exec("CREATE TRIGGER RefuseOne BEFORE INSERT ON Customer WHEN NEW.Name = '박영희' "
         "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    const ContactFile file = addrimport::ReadContactFile(ADDRIMPORT_DATA "/desktop30.vcf");
    ASSERT_TRUE(file.ok);
    CCustomerImport import;
    ImportPlan done;
    EXPECT_FALSE(import.Import(file.contacts, &done));
    EXPECT_TRUE(import.GetLastError().contains("refused by the test")) << import.GetLastError().toStdString();
    EXPECT_TRUE(customerNames().isEmpty());
    EXPECT_EQ(count("SELECT count(*) FROM CustomerDigits"), 0);
}
