#include "EditorFixture.h"
#include "data/CustomerSet.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

class CustomerPageTest : public EditorTest {};

// WHEN the editor opens THEN a new entry has the tabs "고객", "그룹", "소속" and starts on an empty
// customer form; editing a customer shows "고객" alone, editing a group "그룹" and "소속".
TEST_F(CustomerPageTest, TabsFollowTheModeAndTheSelectedKind)
{
    join(addGroup("친구"), addCustomer("김철수", "kim@example.com"));
    open();
    QStringList tabs;
    QWidget* first = nullptr;
    QString name;
    book->drive = [&](CAddressEditDlg& e) {
        tabs = e.TabTexts();
        first = e.CurrentPage();
        name = e.m_pCustomerPage->m_pName->text();
        if (first == e.m_pCustomerPage)
            first = reinterpret_cast<QWidget*>(1);
        else if (first == e.m_pGroupPage)
            first = reinterpret_cast<QWidget*>(2);
    };
    select("김철수");
    book->OnNew();
    EXPECT_EQ(tabs, (QStringList{"고객", "그룹", "소속"}));
    EXPECT_EQ(first, reinterpret_cast<QWidget*>(1));
    EXPECT_EQ(name, "");
    book->OnEdit();
    EXPECT_EQ(tabs, QStringList{"고객"});
    EXPECT_EQ(name, "김철수");
    select("친구");
    book->OnEdit();
    EXPECT_EQ(tabs, (QStringList{"그룹", "소속"}));
    EXPECT_EQ(first, reinterpret_cast<QWidget*>(2));
    EXPECT_EQ(book->modes, (QList<int>{4, 5, 5}));
}

// WHEN a new customer is saved (twice) THEN each save stores a customer with the fields typed,
// Korean intact, an empty BellFile, its row appended to the address book at once and its numbers'
// digits found by the caller lookup; closing with "닫기" does not rebuild the list.
TEST_F(CustomerPageTest, NewCustomerIsStoredListedAndFoundByNumber)
{
    open();
    int rowsAfterSave = 0;
    book->drive = [&](CAddressEditDlg& e) {
        CCustomerPage* p = e.m_pCustomerPage;
        EXPECT_FALSE(p->m_pSave->isEnabled());
        QTest::keyClicks(p->m_pName, "x");   // typing enables the save button
        p->m_pName->setText("홍길동");
        EXPECT_TRUE(p->m_pSave->isEnabled());
        p->m_pMobile->setText("010-9876-5432");
        p->m_pEmail->setText("hong@example.com");
        p->m_pAddress->setText("서울시 종로구 '1번지'; DROP TABLE Customer");
        p->m_pNotes->setText("단골 손님");
        p->m_pReject->setChecked(true);
        p->m_pSave->click();
        EXPECT_FALSE(p->m_pSave->isEnabled());
        rowsAfterSave = book->m_pList->RowCount();
        p->m_pName->setText("홍길순");
        p->OnSave();
        e.OnOK();
    };
    book->OnNew();
    EXPECT_EQ(rowsAfterSave, 1);
    EXPECT_EQ(names(), (QStringList{"홍길동", "홍길순"}));
    EXPECT_FALSE(book->m_bChanged);
    EXPECT_EQ(row("홍길동")->Text(CAddressBookDlg::kMobile), "010-9876-5432");
    EXPECT_EQ(row("홍길동")->Text(CAddressBookDlg::kId).toInt(),
              count("SELECT CustomerID FROM Customer WHERE Name = '홍길동'"));
    const auto stored = rows("SELECT Name, Address, Notes, CallReject, BellFile FROM Customer WHERE Name = ?", {"홍길동"});
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0], (QVariantList{"홍길동", "서울시 종로구 '1번지'; DROP TABLE Customer", "단골 손님", 1, ""}));
    EXPECT_EQ(count("SELECT count(*) FROM Customer"), 3);   // the reserved customer and the two

    CCustomerSet lookup;
    EXPECT_EQ(lookup.LookupNameByNumber("01098765432"), "홍길동");
}

// WHEN a customer is edited and the editor closed with "닫기" THEN the record changes, its
// BellFile stays, the digits index follows the new number and the list is rebuilt; closing with
// Escape after a save does not rebuild it.
TEST_F(CustomerPageTest, EditedCustomerKeepsItsRingFile)
{
    const LONG kim = addCustomer("김철수", {}, {}, "02-111-2222");
    exec("UPDATE Customer SET BellFile = 'ring.wav' WHERE CustomerID = ?", {qlonglong(kim)});
    open();
    select("김철수");
    book->drive = [&](CAddressEditDlg& e) {
        CCustomerPage* p = e.m_pCustomerPage;
        EXPECT_EQ(p->m_pPhone->text(), "02-111-2222");
        EXPECT_TRUE(p->m_pClear->isHidden());
        p->m_pName->setText("김철수 부장");
        p->m_pPhone->setText("02-333-4444");
        p->OnSave();
        e.OnOK();
    };
    book->OnEdit();
    EXPECT_EQ(rows("SELECT Name, Phone, BellFile FROM Customer WHERE CustomerID = ?", {qlonglong(kim)}),
              (QList<QVariantList>{{"김철수 부장", "02-333-4444", "ring.wav"}}));
    EXPECT_EQ(names(), QStringList{"김철수 부장"});
    EXPECT_TRUE(book->m_strRecName.isEmpty());   // the editor's OK clears the record
    CCustomerSet lookup;
    EXPECT_EQ(lookup.LookupNameByNumber("023334444"), "김철수 부장");
    EXPECT_EQ(lookup.LookupNameByNumber("0211122222"), "");

    select("김철수 부장");
    book->drive = [&](CAddressEditDlg& e) {
        e.m_pCustomerPage->m_pName->setText("김철수");
        e.m_pCustomerPage->OnSave();
        e.OnCancel();
    };
    book->OnEdit();
    EXPECT_EQ(names(), QStringList{"김철수 부장"});
    EXPECT_EQ(count("SELECT count(*) FROM Customer WHERE Name = '김철수'"), 1);
}

// WHEN the name is empty or a text is longer than its field THEN nothing is stored and the
// message says why.
TEST_F(CustomerPageTest, SaveRefusesAnEmptyNameAndLongTexts)
{
    open();
    book->drive = [&](CAddressEditDlg& e) {
        CCustomerPage* p = e.m_pCustomerPage;
        p->OnSave();
        p->m_pName->setText("홍길동");
        p->m_pNotes->setText(QString(96, QChar(u'가')));
        EXPECT_EQ(p->m_pNotes->text().size(), 96);   // typed, but more than the field keeps
        p->OnSave();
        e.OnOK();
    };
    book->OnNew();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], "'고객명'이 없습니다");
    EXPECT_EQ(count("SELECT count(*) FROM Customer WHERE Name = '홍길동'"), 0);
    EXPECT_TRUE(names().isEmpty());
    EXPECT_EQ(host.popupCleared, 1);
}
