#include "EditorFixture.h"
#include "Wait.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

class GroupPagesTest : public EditorTest {
protected:
    void TearDown() override
    {
        CCustomerGroupPage::s_nInPlaceRows = 2000;
        EditorTest::TearDown();
    }
    static QStringList entries(const QListWidget* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->item(i)->text();
        return out;
    }
    // Each entry as its text and its customer's key.
    static QStringList listedWithKeys(const QListWidget* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->item(i)->text() + '#' + box->item(i)->data(Qt::UserRole).toString();
        return out;
    }
    static void selectEntries(QListWidget* box, const QStringList& names)
    {
        box->clearSelection();
        for (int i = 0; i < box->count(); ++i)
            box->item(i)->setSelected(names.contains(box->item(i)->text()));
    }
    static void selectCustomer(QListWidget* box, LONG id)
    {
        box->clearSelection();
        for (int i = 0; i < box->count(); ++i)
            box->item(i)->setSelected(box->item(i)->data(Qt::UserRole).toLongLong() == id);
    }
    static bool waitCursorShown() { return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor; }
};

// WHEN groups are added in a new entry THEN each is stored without blanks in its file names and
// listed at once; a name equal to a group's (ignoring case) is refused, while an edit may rename
// a group to another group's name.
TEST_F(GroupPagesTest, GroupsAreAddedOnceAndRenamed)
{
    addGroup("Family");
    const LONG work = addGroup("회사");
    open();
    book->drive = [&](CAddressEditDlg& e) {
        CGroupPage* g = e.m_pGroupPage;
        e.ShowPage(1);
        g->m_pName->setText("친구");
        g->m_pGreeting->setText("my greeting.wav");
        g->m_pNotes->setText("고등학교 친구들");
        g->OnSave();
        EXPECT_FALSE(g->m_pSave->isEnabled());
        g->OnSave();   // the same name again
        g->m_pName->setText("FAMILY");
        g->OnSave();
        g->m_pName->setText("동호회");
        g->OnSave();
        e.OnOK();
    };
    book->OnNew();
    EXPECT_EQ(messages, (QStringList{"동일한 '그룹명'이 있습니다", "동일한 '그룹명'이 있습니다"}));
    EXPECT_EQ(rows("SELECT Name, GreetingFile, Notes FROM \"Group\" WHERE Name = '친구'"),
              (QList<QVariantList>{{"친구", "mygreeting.wav", "고등학교 친구들"}}));
    EXPECT_EQ(count("SELECT count(*) FROM \"Group\""), 4);
    EXPECT_EQ(row("동호회")->Text(CAddressBookDlg::kKind), "G");
    EXPECT_EQ(row("친구")->Text(CAddressBookDlg::kId).toInt(),
              count("SELECT GroupID FROM \"Group\" WHERE Name = '친구'"));

    messages.clear();
    select("회사");
    book->drive = [&](CAddressEditDlg& e) {
        EXPECT_EQ(e.m_pGroupPage->m_pName->text(), "회사");
        e.m_pGroupPage->m_pName->setText("Family");
        e.m_pGroupPage->OnSave();
        e.m_pGroupPage->m_pName->setText("");
        e.m_pGroupPage->OnSave();
        e.OnOK();
    };
    book->OnEdit();
    EXPECT_EQ(messages, QStringList{"'그룹명'이 없습니다"});
    EXPECT_EQ(rows("SELECT Name FROM \"Group\" WHERE GroupID = ?", {qlonglong(work)}), (QList<QVariantList>{{"Family"}}));
}

// WHEN ungrouped customers are moved into a group and back THEN each move is one GroupInfo row
// added or removed, the boxes show where they are, and the list is rebuilt on close; "[Noname]"
// is not offered; a new customer saved on the first tab shows up once the membership tab is shown.
TEST_F(GroupPagesTest, MembersMoveBetweenTheBoxes)
{
    exec("INSERT INTO \"Group\" (Name) VALUES ('[Noname]')");
    const LONG friends = addGroup("친구");
    const LONG work = addGroup("회사");
    const LONG kim = addCustomer("김철수");
    const LONG kim2 = addCustomer("김철");   // the beginning of another's name
    const LONG lee = addCustomer("이영희");
    join(work, lee);
    open();
    select("친구");
    book->drive = [&](CAddressEditDlg& e) {
        CCustomerGroupPage* m = e.m_pMemberPage;
        e.ShowPage(1);
        QStringList groups;
        for (int i = 0; i < m->m_pGroupList->topLevelItemCount(); ++i)
            groups << m->m_pGroupList->topLevelItem(i)->text(0);
        EXPECT_EQ(groups, (QStringList{"친구", "회사"}));
        EXPECT_TRUE(entries(m->m_pMembers).isEmpty());
        EXPECT_FALSE(m->m_pRemove->isEnabled());
        EXPECT_TRUE(entries(m->m_pUngrouped).contains("김철수"));
        EXPECT_FALSE(entries(m->m_pUngrouped).contains("이영희"));

        selectEntries(m->m_pUngrouped, {"김철수", "김철"});
        m->OnAddMembers();
        EXPECT_EQ(entries(m->m_pMembers), (QStringList{"김철", "김철수"}));
        EXPECT_FALSE(entries(m->m_pUngrouped).contains("김철수"));

        m->m_pGroupList->setCurrentItem(m->m_pGroupList->topLevelItem(1));
        EXPECT_EQ(entries(m->m_pMembers), QStringList{"이영희"});
        selectEntries(m->m_pMembers, {"이영희"});
        m->OnRemoveMembers();
        EXPECT_TRUE(entries(m->m_pUngrouped).contains("이영희"));
        e.OnOK();
    };
    book->OnEdit();
    EXPECT_EQ(rows("SELECT GroupID, CustomerID FROM GroupInfo ORDER BY CustomerID"),
              (QList<QVariantList>{{qlonglong(friends), qlonglong(kim)}, {qlonglong(friends), qlonglong(kim2)}}));
    EXPECT_EQ(row("친구")->Text(CAddressBookDlg::kEmail), "김철수;김철");
    EXPECT_EQ(row("회사")->Text(CAddressBookDlg::kEmail), "");

    book->drive = [&](CAddressEditDlg& e) {
        e.m_pCustomerPage->m_pName->setText("박민수");
        e.m_pCustomerPage->OnSave();
        e.ShowPage(2);
        EXPECT_TRUE(entries(e.m_pMemberPage->m_pUngrouped).contains("박민수"));
        EXPECT_FALSE(e.m_bReloadMembers);
        e.OnOK();
    };
    book->OnNew();
}

// WHEN the groups are read again while the membership page has a group chosen (another desk
// deleted the group before it) THEN the same group stays chosen, by its key, and a move goes to it.
TEST_F(GroupPagesTest, ReloadKeepsTheChosenGroupByItsKey)
{
    const LONG friends = addGroup("친구");
    const LONG work = addGroup("회사");
    const LONG kim = addCustomer("김철수");
    open();
    select("친구");
    book->drive = [&](CAddressEditDlg& e) {
        CCustomerGroupPage* m = e.m_pMemberPage;
        e.ShowPage(1);
        m->m_pGroupList->setCurrentItem(m->m_pGroupList->topLevelItem(1));
        exec("DELETE FROM \"Group\" WHERE GroupID = ?", {qlonglong(friends)});
        e.m_bReloadMembers = TRUE;   // as a save in the editor sets it
        e.ShowPage(0);
        e.ShowPage(1);
        ASSERT_NE(m->m_pGroupList->currentItem(), nullptr);
        EXPECT_EQ(m->m_pGroupList->currentItem()->text(0), "회사");
        selectEntries(m->m_pUngrouped, {"김철수"});
        m->OnAddMembers();
        EXPECT_EQ(entries(m->m_pMembers), QStringList{"김철수"});
        e.OnOK();
    };
    book->OnEdit();
    EXPECT_EQ(rows("SELECT GroupID, CustomerID FROM GroupInfo"), (QList<QVariantList>{{qlonglong(work), qlonglong(kim)}}));
}

// WHEN there is no group THEN the ungrouped box stays empty and ">" is disabled.
TEST_F(GroupPagesTest, NoGroupOffersNoCustomers)
{
    addCustomer("김철수");
    open();
    book->drive = [&](CAddressEditDlg& e) {
        e.ShowPage(2);
        EXPECT_EQ(e.m_pMemberPage->m_pUngrouped->count(), 0);
        EXPECT_FALSE(e.m_pMemberPage->m_pAdd->isEnabled());
        e.OnOK();
    };
    book->OnNew();
}

// WHEN the ungrouped and member boxes are filled (names in any case, one name twice, a long one),
// in place or read apart THEN each holds its customers, with their keys, in the order that adding
// them one at a time to the sorted box gives; read apart, the boxes wait under the wait cursor
// with their buttons disabled.
TEST_F(GroupPagesTest, BoxesHoldTheirCustomersInTheSortedBoxesOrder)
{
    const LONG club = addGroup("모임");
    QList<LONG> ungrouped{1}, members;   // the customer of key 1 is in no group
    for (const QString& name : {QString("bravo"), QString("Alpha"), QString("홍길동"), QString("alpha"), QString("bravo"),
                                QString(400, QChar(0xBA54)), QString("Bravo"), QString("홍길동")}) {
        ungrouped << addCustomer(name);
        members << addCustomer(name);
        join(club, members.last());
    }
    // What the sorted box gives, fed in the order of the keys.
    auto oneAtATime = [&](const QList<LONG>& ids) {
        QListWidget sorted;
        sorted.setSortingEnabled(true);
        for (const LONG id : ids) {
            auto* item = new QListWidgetItem(rows("SELECT Name FROM Customer WHERE CustomerID = ?", {qlonglong(id)}).value(0).value(0).toString());
            item->setData(Qt::UserRole, qlonglong(id));
            sorted.addItem(item);
        }
        return listedWithKeys(&sorted);
    };
    open();
    for (const bool apart : {false, true}) {
        SCOPED_TRACE(apart ? "read apart" : "read in place");
        CCustomerGroupPage::s_nInPlaceRows = apart ? 0 : 2000;
        HeldReads held;
        book->drive = [&](CAddressEditDlg& e) {
            CCustomerGroupPage* m = e.m_pMemberPage;
            e.ShowPage(2);
            EXPECT_EQ(m->IsFilling(), apart);
            EXPECT_EQ(waitCursorShown(), apart);
            if (apart) {
                EXPECT_EQ(m->m_pUngrouped->count() + m->m_pMembers->count(), 0);
                EXPECT_FALSE(m->m_pAdd->isEnabled());
                EXPECT_FALSE(m->m_pRemove->isEnabled());
                held.Release();
                ASSERT_TRUE(velmora::test::PumpUntil([&] { return !m->IsFilling(); }, 10000));
            }
            EXPECT_FALSE(waitCursorShown());
            EXPECT_EQ(listedWithKeys(m->m_pUngrouped), oneAtATime(ungrouped));
            EXPECT_EQ(listedWithKeys(m->m_pMembers), oneAtATime(members));
            EXPECT_EQ(m->m_pUngrouped->currentRow(), 0);
            EXPECT_TRUE(m->m_pAdd->isEnabled());
            EXPECT_TRUE(m->m_pRemove->isEnabled());
            e.OnOK();
        };
        book->OnNew();
    }
}

// WHEN the group changes while its members are read apart THEN the earlier group's read is
// dropped; a move made while a box is still filling waits for it and, like one made after,
// moves exactly the chosen customer of two of the same name.
TEST_F(GroupPagesTest, MovesWaitForTheFillAndTakeTheChosenCustomer)
{
    const LONG family = addGroup("가족");
    const LONG work = addGroup("회사");
    const LONG park = addCustomer("박민수");
    const LONG lee = addCustomer("이영희");
    const LONG kim1 = addCustomer("김철수");
    const LONG kim2 = addCustomer("김철수");
    join(family, park);
    join(work, lee);
    open();
    CCustomerGroupPage::s_nInPlaceRows = 0;
    auto held = std::make_unique<HeldReads>();
    book->drive = [&](CAddressEditDlg& e) {
        CCustomerGroupPage* m = e.m_pMemberPage;
        e.ShowPage(2);
        m->m_pGroupList->setCurrentItem(m->m_pGroupList->topLevelItem(1));   // 가족's members still coming
        held->Release();
        ASSERT_TRUE(velmora::test::PumpUntil([&] { return !m->IsFilling(); }, 10000));
        EXPECT_EQ(listedWithKeys(m->m_pMembers), QStringList{QString("이영희#%1").arg(lee)});

        selectCustomer(m->m_pUngrouped, kim2);
        m->OnAddMembers();
        EXPECT_EQ(listedWithKeys(m->m_pMembers), (QStringList{QString("김철수#%1").arg(kim2), QString("이영희#%1").arg(lee)}));
        EXPECT_EQ(listedWithKeys(m->m_pUngrouped), (QStringList{"[Noname]#1", QString("김철수#%1").arg(kim1)}));

        held = std::make_unique<HeldReads>();
        m->m_pGroupList->setCurrentItem(m->m_pGroupList->topLevelItem(0));
        EXPECT_FALSE(m->m_pAdd->isEnabled());
        selectCustomer(m->m_pUngrouped, kim1);
        held->Release();   // read, but not yet listed
        EXPECT_TRUE(m->IsFilling());
        m->OnAddMembers();
        EXPECT_FALSE(m->IsFilling());
        EXPECT_EQ(listedWithKeys(m->m_pMembers), (QStringList{QString("김철수#%1").arg(kim1), QString("박민수#%1").arg(park)}));
        EXPECT_EQ(listedWithKeys(m->m_pUngrouped), QStringList{"[Noname]#1"});
        e.OnOK();
    };
    book->OnNew();
    EXPECT_EQ(rows("SELECT GroupID, CustomerID FROM GroupInfo ORDER BY GroupID, CustomerID"),
              (QList<QVariantList>{{qlonglong(family), qlonglong(park)},
                                   {qlonglong(family), qlonglong(kim1)},
                                   {qlonglong(work), qlonglong(lee)},
                                   {qlonglong(work), qlonglong(kim2)}}));
}
