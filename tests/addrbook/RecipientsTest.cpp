#include "AddrBookFixture.h"
#include "Wait.h"
#include "addrbook/ListFill.h"
#include "addrbook/RecipientsDlg.h"

#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>

namespace {

QStringList column(const CDeletableListCtrl* list, int c)
{
    QStringList out;
    for (QTreeWidgetItem* item : list->Rows())
        out << item->text(c);
    return out;
}

QStringList column(const CAddrListView* list, int c) { return ColumnTexts(list, c); }

void selectNamed(CAddrListView* list, const QStringList& names)
{
    QList<int> rows;
    for (int i = 0; i < list->RowCount(); ++i)
        if (names.contains(list->Text(i, 0)))
            rows << i;
    SelectRows(list, rows);
}

void typeEnter(CAddressCombo& box, const QString& text)
{
    box.setEditText(text);
    QTest::keyClick(box.lineEdit(), Qt::Key_Return);
}

}   // namespace

class RecipientsTest : public AddrBookTest {};

// WHEN an address is typed with Enter THEN an e-mail box takes it as a typed entry only with at
// least 4 characters and an '@', never twice (a prefix of a listed one is another address); a
// number box takes 2 or more characters, repeats included; Delete removes the shown entry.
TEST_F(RecipientsTest, TypedEntriesFollowTheBoxMode)
{
    CAddressCombo mail;
    mail.m_nMode = CAddressCombo::kMailTo;
    for (const QString t : {"a@b", "abcd", "kim@example.com", "kim@example.com", "kim@example.co"})
        typeEnter(mail, t);
    EXPECT_EQ(mail.m_arrValues, (QStringList{"kim@example.com", "kim@example.co"}));
    EXPECT_EQ(mail.m_arrKinds, QByteArray("??"));
    EXPECT_EQ(mail.count(), 2);

    CAddressCombo phone;
    phone.m_nMode = CAddressCombo::kPhone;
    for (const QString t : {"1", "02", "02", "010-1234"})
        typeEnter(phone, t);
    EXPECT_EQ(phone.m_arrValues, (QStringList{"02", "02", "010-1234"}));

    phone.setCurrentIndex(1);
    QTest::keyClick(phone.lineEdit(), Qt::Key_Delete);
    EXPECT_EQ(phone.m_arrValues, (QStringList{"02", "010-1234"}));
    EXPECT_EQ(phone.currentIndex(), 0);

    // An address typed without Enter counts once it is committed.
    mail.setEditText("lee@example.com");
    mail.CommitTypedText();
    mail.setEditText("no-at-sign");
    mail.CommitTypedText();
    EXPECT_EQ(mail.m_arrValues.last(), "lee@example.com");
    EXPECT_EQ(mail.count(), 3);
}

// WHEN the picker opens for e-mail THEN it offers each customer with an address once (Korean names
// intact) and each group with members, valued with its members' addresses (empty when none has
// one); customers without an address and groups without members are left out.
TEST_F(RecipientsTest, MailPickerListsCustomersWithAddressesAndGroups)
{
    const LONG kim = addCustomer("김철수", "kim@example.com");
    const LONG lee = addCustomer("이영희", "lee@example.com");
    const LONG park = addCustomer("박민수");
    const LONG friends = addGroup("친구");
    const LONG noMail = addGroup("주소없음");
    addGroup("빈그룹");
    join(friends, kim);
    join(friends, lee);
    join(noMail, park);
    const QString longName = QString(400, QChar(0xBA54));   // longer than any the program writes
    join(addGroup("긴이름"), addCustomer(longName, "long@example.com"));
    exec("INSERT INTO \"Group\" (Name) VALUES ('친구들')");   // a name that begins like another
    join(addGroup("친구' OR '1'='1"), lee);                   // a name is a value, never SQL

    CRecipientsDlg dlg(nullptr);
    dlg.OnInitDialog();
    QMap<QString, QString> offered;
    for (int i = 0; i < dlg.m_pSourceList->RowCount(); ++i)
        offered.insert(dlg.m_pSourceList->Text(i, 0) + "/" + dlg.m_pSourceList->Text(i, 4), dlg.m_pSourceList->Text(i, 1));
    EXPECT_EQ(offered.keys(), (QStringList{"긴이름/G", "김철수/U", longName + "/U", "이영희/U", "주소없음/G", "친구' OR '1'='1/G", "친구/G"}));
    EXPECT_EQ(offered["긴이름/G"], "long@example.com");
    EXPECT_EQ(offered["친구' OR '1'='1/G"], "lee@example.com");
    EXPECT_EQ(offered["친구/G"], "kim@example.com;lee@example.com");
    EXPECT_EQ(offered["주소없음/G"], "");
    EXPECT_EQ(offered["김철수/U"], "kim@example.com");
}

// WHEN a customer has three numbers THEN the telephone picker offers three labelled rows, and no
// group; the number box's entries start in To, a customer's as "U" and any other as "?".
TEST_F(RecipientsTest, PhonePickerOffersEachNumberLabelled)
{
    addCustomer("김철수", {}, "02-111-2222", "031-333-4444", "010-5555-6666");
    join(addGroup("친구"), addCustomer("이영희", {}, {}, "02-777"));

    CAddressCombo numbers;
    numbers.m_nMode = CAddressCombo::kPhone;
    numbers.AddEntry("김철수", "휴대전화 010-5555-6666", 'U');
    numbers.AddEntry("0212345678");
    CRecipientsDlg dlg(nullptr);
    dlg.m_nMode = CRecipientsDlg::kPhone;
    dlg.SetCallerBoxes(&numbers);
    dlg.OnInitDialog();

    EXPECT_EQ(column(dlg.m_pSourceList, 1),
              (QStringList{"집전화 02-111-2222", "휴대전화 010-5555-6666", "전화번호 031-333-4444", "전화번호 02-777"}));
    EXPECT_EQ(column(dlg.m_pSourceList, 0), (QStringList{"김철수", "김철수", "김철수", "이영희"}));
    EXPECT_FALSE(dlg.m_pCcList->isEnabled());
    EXPECT_EQ(column(dlg.m_pToList, 2), (QStringList{"U", "?"}));
    EXPECT_EQ(column(dlg.m_pToList, 1), (QStringList{"휴대전화 010-5555-6666", "0212345678"}));
}

// WHEN entries are added to To and Cc, one is deleted with the Delete key and OK is pressed THEN
// the caller's boxes are filled again with exactly the chosen entries, kinds included; opening
// the picker again shows them, and Cancel leaves the boxes as they were.
TEST_F(RecipientsTest, ChosenRecipientsReachTheCallersBoxes)
{
    join(addGroup("친구"), addCustomer("김철수", "kim@example.com"));
    addCustomer("이영희", "lee@example.com");
    addCustomer("박민수", "park@example.com");

    CAddressCombo to, cc;
    cc.m_nMode = CAddressCombo::kMailCc;
    to.AddEntry("typed@example.com");
    {
        CRecipientsDlg dlg(nullptr);
        dlg.SetCallerBoxes(&to, &cc);
        dlg.OnInitDialog();
        selectNamed(dlg.m_pSourceList, {"이영희", "친구"});
        dlg.OnAddTo();
        selectNamed(dlg.m_pSourceList, {"박민수"});
        dlg.OnAddCc();
        dlg.OnAddCc();
        dlg.m_pCcList->clearSelection();
        dlg.m_pCcList->topLevelItem(1)->setSelected(true);
        dlg.m_pCcList->setFocus();
        QTest::keyClick(dlg.m_pCcList, Qt::Key_Delete);
        dlg.OnOK();
        EXPECT_EQ(dlg.result(), IDOK);
        dlg.ApplyTo(&to, &cc);
    }
    // The selected rows are taken from the bottom up.
    EXPECT_EQ(to.m_arrValues, (QStringList{"typed@example.com", "kim@example.com", "lee@example.com"}));
    EXPECT_EQ(to.m_arrKinds, QByteArray("?GU"));
    EXPECT_EQ(to.itemText(1), "친구");
    EXPECT_EQ(cc.m_arrValues, QStringList{"park@example.com"});

    CRecipientsDlg again(nullptr);
    again.SetCallerBoxes(&to, &cc);
    again.OnInitDialog();
    EXPECT_EQ(column(again.m_pToList, 0), (QStringList{"typed@example.com", "친구", "이영희"}));
    EXPECT_EQ(column(again.m_pToList, 2), (QStringList{"?", "G", "U"}));
    again.reject();
    EXPECT_EQ(to.count(), 3);
    EXPECT_EQ(cc.count(), 1);
}

// WHEN a name is typed in the find box THEN the first row beginning with it is the only one
// selected; a text that matches nothing leaves the selection.
TEST_F(RecipientsTest, FindByNameSelectsTheFirstMatch)
{
    addCustomer("김철수", "kim@example.com");
    addCustomer("김민지", "min@example.com");
    addCustomer("이영희", "lee@example.com");
    CRecipientsDlg dlg(nullptr);
    dlg.OnInitDialog();
    dlg.m_pFind->setText("김");
    EXPECT_EQ(SelectedNames(dlg.m_pSourceList), QStringList{"김민지"});
    dlg.m_pFind->setText("김철");
    dlg.m_pFind->setText("최");
    EXPECT_EQ(SelectedNames(dlg.m_pSourceList), QStringList{"김철수"});
}

// WHEN an office's address book is read apart THEN each picker's source list ends as the one
// read in place (rows, texts, icons, order), a name typed before the rows came is selected when
// they come, and a row added from far down the list is exactly that row.
TEST_F(RecipientsTest, ReadApartListsAsReadInPlace)
{
    for (int i = 0; i < 14; ++i) {
        const LONG id = addCustomer(QStringLiteral("%1고객%2").arg(i % 2 ? "b" : "A").arg((i * 5) % 14, 2, 10, QLatin1Char('0')),
                                    i % 3 ? QStringLiteral("c%1@example.com").arg(i) : QString(), i % 2 ? "02-100-" + QString::number(i) : QString(),
                                    "031-200-" + QString::number(i), i % 4 ? QString() : "010-3" + QString::number(i));
        if (i % 5 == 0)
            join(addGroup(QStringLiteral("모임%1").arg(i)), id);
    }
    const auto reset = qScopeGuard([] {
        CRecipientsDlg::s_nInPlaceRows = 2000;
    });
    auto listed = [](const CRecipientsDlg& dlg) {
        QStringList out;
        for (int i = 0; i < dlg.m_pSourceList->RowCount(); ++i) {
            QStringList texts;
            for (int c = 0; c < 6; ++c)
                texts << dlg.m_pSourceList->Text(i, c);
            out << texts.join('|') + '|' + IconOf(dlg.m_pSourceList, i);
        }
        return out;
    };
    for (const int mode : {int(CRecipientsDlg::kMail), int(CRecipientsDlg::kPhone)}) {
        SCOPED_TRACE(mode);
        CRecipientsDlg::s_nInPlaceRows = 2000;
        QStringList atOnce;
        {
            CRecipientsDlg dlg(nullptr);
            dlg.m_nMode = mode;
            dlg.OnInitDialog();
            atOnce = listed(dlg);
        }
        ASSERT_GT(atOnce.size(), 10);
        CRecipientsDlg::s_nInPlaceRows = 0;
        HeldReads held;
        CRecipientsDlg dlg(nullptr);
        dlg.m_nMode = mode;
        dlg.OnInitDialog();
        EXPECT_TRUE(dlg.IsFilling());
        dlg.m_pFind->setText("B고객1");
        held.Release();
        ASSERT_TRUE(velmora::test::PumpUntil([&] { return !dlg.IsFilling(); }, 10000));
        EXPECT_EQ(listed(dlg), atOnce);
        EXPECT_EQ(SelectedNames(dlg.m_pSourceList), QStringList{"b고객11"});

        const int row = int(atOnce.size()) - 2;
        SelectRows(dlg.m_pSourceList, {row});
        dlg.OnAddTo();
        EXPECT_EQ(column(dlg.m_pToList, 1), QStringList{atOnce[row].section('|', 1, 1)});
    }
}
