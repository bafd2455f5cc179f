// The voice-message sheet with its mail page and its telephone page against the real database, a
// real SMTP server and the real queued-message sender: what is sent at once, queued or saved,
// what each stored row holds, and the refusals.
#include "NotifierFixture.h"
#include "messaging/ComposeSupport.h"
#include "messaging/MailSend.h"
#include "messaging/NotifierWindows.h"
#include "messaging/VoiceMessageDlg.h"
#include "platform/strings/StringTable.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

using namespace notifiertest;

// Fixture that drives the sheet through its real widgets while the dialogs it opens for recording,
// picking recipients and choosing a file are replaced by handlers answering from the fields below.
// A test fills pickedTo, pickedCc or attachChoice before the click that opens the dialog, and
// reads recorded or pickerModes afterwards.
class VoiceMessageDlgTest : public NotifierTest {
protected:
    void SetUp() override
    {
        // The base fixture goes up before the handlers are installed and, in TearDown, comes down
        // after they are removed, so the handlers exist only while it is in place.
        NotifierTest::SetUp();
        theApp.m_nLanguage = 18;
        // Plays a user who records and accepts: the bytes of recording are written to the path the
        // page proposes, and that same path is handed back. Later checks on attachments and file
        // copies therefore have a real file with known contents.
        SetVoiceRecorderHandler([this](QWidget*, const QString& file, bool allowRecord, QString* result) {
            recorded << file;
            EXPECT_TRUE(allowRecord);
            velmora::test::writeFile(file, recording);
            *result = file;
            return true;
        });
        // The picker can be called without a Cc list, so cc is tested before it is written. The
        // mode is kept because it tells the callers apart: the mail page passes 0 and the
        // telephone page 1.
        SetRecipientPickerHandler([this](QWidget*, int mode, QList<RecipientEntry>* to, QList<RecipientEntry>* cc) {
            pickerModes << mode;
            *to = pickedTo;
            if (cc)
                *cc = pickedCc;
            return true;
        });
        // An empty attachChoice returns false, which is the answer of a user who cancels. A test
        // must set the path before it clicks the attach button.
        SetAttachFileDialogHandler([this](QWidget*, QString* path) {
            *path = attachChoice;
            return !attachChoice.isEmpty();
        });
        // The empty prefix and the order 9 before 0 are deliberate input: the telephone page is
        // expected to list two entries, with 0 first and selected.
        SetOutsideLinePrefixSource([] { return QStringList{"", "9", "0"}; });
    }
    void TearDown() override
    {
        // Three of these handlers capture this fixture and are registered outside it, so they must
        // be cleared before the object goes, or a later call would run on a destroyed test.
        SetVoiceRecorderHandler({});
        SetRecipientPickerHandler({});
        SetAttachFileDialogHandler({});
        SetOutsideLinePrefixSource({});
        // One test switches the language while it loops, so it is put back here, also when that
        // test stops early at a failed ASSERT.
        theApp.m_nLanguage = 18;
        NotifierTest::TearDown();
    }

    // Opens the sheet as its caller would: mode and row are set first because OnInitDialog fills
    // the pages from them. Mode 0 is a new message, 1 a stored e-mail and 2 a stored telephone
    // message. The sheet is shown with show() and not run modally, so the test goes on while it is
    // open and reads result() after a click has closed it.
    std::unique_ptr<CVoiceMessageDlg> openSheet(int openMode = 0, LONG rowId = 0)
    {
        auto sheet = std::make_unique<CVoiceMessageDlg>(nullptr, poster);
        sheet->m_nOpenMode = openMode;
        sheet->m_strRowId = QString::number(rowId);
        sheet->OnInitDialog();
        sheet->show();
        return sheet;
    }
    static void click(QWidget* parent, const char* name)
    {
        QPushButton* b = parent->findChild<QPushButton*>(name);
        // ASSERT_NE returns from this helper only. The test body continues after a missing button,
        // with the failure recorded under the button's name.
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Chooses a send time in the real set-time dialog of the page.
    static void chooseSendTime(QWidget* page, const QDateTime& t)
    {
        // The click at the end does not return until the modal dialog closes, so the answers have
        // to come from inside the dialog's own event loop. The timer does that: it fires there,
        // and each tick finds either no CSetTimeDlg yet and waits, or the dialog, which it fills
        // in and confirms.
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [poll, t] {
            auto* dlg = qobject_cast<CSetTimeDlg*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            // Stopped before the confirming click, so no further tick can act on a dialog that is
            // already closing. The timer is inside its own signal here, hence deleteLater and not
            // delete.
            poll->stop();
            poll->deleteLater();
            dlg->DatePicker()->setDate(t.date());
            dlg->TimePicker()->setTime(t.time());
            QTest::mouseClick(dlg->findChild<QPushButton*>("button1"), Qt::LeftButton);
        });
        // Must run before the click, since nothing after the click executes while the dialog is
        // open.
        poll->start(10);
        click(page, "button1156");
    }
    QList<QVariantList> queueRows()
    {
        // The column order has to match the enum below, position by position. Sorting by ID puts
        // rows in the order they were stored, so last() is the newest one and index 0 the oldest.
        return rows("SELECT ID, fReplyID, fto, fmailcc, fsendflag, fsendkind, ftitle, ftext, fattatchfile, fresult, "
                    "CustomerID, fsendtime, fPrefix FROM VStampMail ORDER BY ID");
    }
    // Positions in a row of queueRows(), from cId = 0 to cPrefix = 12. A column added to the
    // SELECT needs its name at the same place here.
    enum { cId,
           cReply,
           cTo,
           cCc,
           cFlag,
           cKind,
           cTitle,
           cText,
           cFile,
           cResult,
           cCustomer,
           cTime,
           cPrefix };

    // Looks at the next recording name without using it up: a sheet opened afterwards gets the
    // same name. Tests call it before opening a sheet and again at the end, where a different name
    // means the number was taken and an equal one that it is still free.
    QString peekName() { return theApp.GetWaveFileName(3); }

    // 1504 bytes: the four letters plus 1500 filler bytes. Only equality with what arrives or is
    // copied matters, not whether it can be played.
    QByteArray recording = QByteArray("RIFF") + QByteArray(1500, '\x22');
    QStringList recorded;
    QList<int> pickerModes;
    QList<RecipientEntry> pickedTo, pickedCc;
    QString attachChoice;
};

// ---- the mail page

// WHEN a new message with the "at once" text of the language is sent THEN the recipients get the
// recording and the attached file, and the queue stores it as sent under the recording's number.
TEST_F(VoiceMessageDlgTest, MailSentAtOnceIsStoredAsSent)
{
    auto server = startServer();
    const QString memo = writeWave("memo.txt", "memo");
    const struct {
        int language;
        QString nowText;
    } cases[] = {{18, QString::fromUtf8("즉시")}, {9, "Now"}, {22, "Now"}};
    // The server and the recorded list live through all the languages, so their contents add up.
    // After the second pass the server must hold 2 messages, and last() is the one just sent.
    int sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        theApp.m_nLanguage = c.language;
        const QString number = peekName();
        auto sheet = openSheet();
        CMailComposeDlg* page = sheet->MailPage();
        EXPECT_TRUE(page->isVisibleTo(sheet.get()));
        EXPECT_EQ(page->SendTimeEdit()->text(), c.nowText);
        EXPECT_EQ(page->m_strVoiceFile, home->path("VoiceMail/" + number));
        EXPECT_EQ(page->MessageFileEdit()->text(), page->m_strVoiceFile);

        click(page, "button1536");
        ASSERT_EQ(recorded.size(), sent + 1);
        EXPECT_EQ(recorded.last(), page->m_strVoiceFile);
        attachChoice = memo;
        click(page, "button1036");
        // Text left in the edit line is not an entry of the list yet. The send has to pick it up
        // by itself, or this message would have no To address.
        page->ToBox()->SetEditText("to@example.com");   // typed, Enter not pressed
        page->CcBox()->AddEntry("cc@example.com", QString(), '?');
        page->SubjectEdit()->setText(QString::fromUtf8("회의 안내"));
        page->TextEdit()->setPlainText("at ten");
        click(sheet.get(), "button1066");
        ASSERT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join("|"));
        EXPECT_EQ(sheet->result(), QDialog::Accepted);
        EXPECT_FALSE(sheet->isVisible());
        ++sent;

        const QList<QJsonObject> got = server->messages();
        ASSERT_EQ(got.size(), sent);
        EXPECT_EQ(Strings(got.last()["to_addresses"]), QStringList{"to@example.com"});
        EXPECT_EQ(Strings(got.last()["cc_addresses"]), QStringList{"cc@example.com"});
        EXPECT_EQ(got.last()["subject"].toString(), QString::fromUtf8("회의 안내"));
        const QJsonArray parts = got.last()["attachments"].toArray();
        // The recording comes first and the chosen file second. The stored row keeps the same
        // order in one field, joined with a semicolon, and reopening relies on it: the first path
        // becomes the message file, the rest attachments.
        ASSERT_EQ(parts.size(), 2);
        EXPECT_EQ(parts[0]["filename"].toString(), number);
        EXPECT_EQ(QByteArray::fromBase64(parts[0]["data"].toString().toLatin1()), recording);
        EXPECT_EQ(parts[1]["filename"].toString(), "memo.txt");

        const QVariantList r = queueRows().last();
        // The row refers to itself, so its reply ID can only be known once the insert has produced
        // the ID.
        EXPECT_EQ(r[cReply].toInt(), r[cId].toInt());
        EXPECT_EQ(r[cTo].toString(), "to@example.com");
        EXPECT_EQ(r[cCc].toString(), "cc@example.com");
        // Flag and result together tell the three outcomes apart: 1 and 1 for a message sent at
        // once, 2 and 0 for one waiting in the queue, 0 and 0 for one that was only saved.
        EXPECT_EQ(r[cFlag].toInt(), 1);
        EXPECT_EQ(r[cKind].toInt(), 0);
        EXPECT_EQ(r[cResult].toInt(), 1);
        EXPECT_EQ(r[cCustomer].toInt(), 1);
        EXPECT_EQ(r[cFile].toString(), home->path("VoiceMail/" + number) + ";" + memo);
        EXPECT_EQ(r[cTime].toDateTime(), clock.localNow());
        EXPECT_NE(peekName(), number);   // the number was taken
    }
    EXPECT_EQ(queueRows().size(), 3);
    // A row already sent leaves nothing to do for the queue, so the sender is not woken.
    EXPECT_EQ(poster.count(TM_CHECK_STAMPMAIL), 0);
}

// WHEN a send time is chosen THEN the message is queued with that time and the sender woken two
// seconds later; the real sender sends it once it is due.
TEST_F(VoiceMessageDlgTest, MailForAChosenTimeIsQueuedAndTheSenderSendsIt)
{
    auto server = startServer();
    auto sheet = openSheet();
    CMailComposeDlg* page = sheet->MailPage();
    // The seconds are not zero, so a time cut to whole minutes on its way through the dialog, the
    // edit field or the database would show up.
    const QDateTime due(QDate(2026, 12, 16), QTime(14, 30, 15));
    chooseSendTime(page, due);
    EXPECT_EQ(page->SendTimeEdit()->text(), "2026-12-16 14:30:15");
    click(page, "button1536");
    page->ToBox()->AddEntry("to@example.com", QString(), '?');
    page->SubjectEdit()->setText("later");

    const std::uint32_t before = clock.tickCount();
    click(sheet.get(), "button1066");
    ASSERT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join("|"));
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    // The pause before waking the sender is measured on the test clock, as the difference of two
    // tick counts. The telephone page waits 1000 ms instead.
    EXPECT_EQ(clock.tickCount() - before, 2000u);
    ASSERT_EQ(poster.posts.size(), 1u);
    EXPECT_TRUE(poster.posts[0].toNotifier);
    EXPECT_EQ(poster.posts[0].message, TM_CHECK_STAMPMAIL);
    EXPECT_EQ(poster.posts[0].wParam, 0u);
    EXPECT_TRUE(server->messages().isEmpty());

    const QList<QVariantList> queued = queueRows();
    ASSERT_EQ(queued.size(), 1);
    EXPECT_EQ(queued[0][cFlag].toInt(), 2);
    EXPECT_EQ(queued[0][cResult].toInt(), 0);
    EXPECT_EQ(queued[0][cTime].toDateTime(), due);

    // Created only now, so its first scan already finds the row. The message is still in the
    // future at that point, which is why it is selected but not sent.
    CStampMailNotifyWnd sender(poster);
    sender.Create();
    EXPECT_EQ(sender.CurrentMessageId(), queued[0][cId].toInt());
    // The clock is put to 14:30:16, one second past the chosen time, and then one timer period
    // runs. The tick compares the row's time with the clock and sends.
    clock.setLocalTime(due.addSecs(1));
    advance(kNotifierTimerMs);
    ASSERT_EQ(server->messages().size(), 1);
    EXPECT_EQ(server->messages()[0]["subject"].toString(), "later");
    EXPECT_EQ(queueRows()[0][cResult].toInt(), 1);
}

// Saving stores the message unsent and sends nothing; the recording number is taken.
TEST_F(VoiceMessageDlgTest, MailSavedIsStoredUnsent)
{
    auto server = startServer();
    const QString number = peekName();
    auto sheet = openSheet();
    CMailComposeDlg* page = sheet->MailPage();
    // This entry is there to be replaced: after the picker returns, the list equals pickedTo
    // exactly and the old address is gone.
    page->ToBox()->AddEntry("old@example.com", QString(), '?');
    pickedTo = {{"Kim", "kim@example.com", 'U'}, {"typed@example.com", "typed@example.com", '?'}};
    // A group is one entry whose value holds several addresses. Saving writes the value and not
    // the name, so the row gets both addresses and never the word Team.
    pickedCc = {{"Team", "a@example.com;b@example.com", 'G'}};
    click(page, "button1313");   // either button takes back both lists
    EXPECT_EQ(pickerModes, QList<int>{0});
    EXPECT_EQ(page->ToBox()->Entries(), pickedTo);
    EXPECT_EQ(page->CcBox()->Entries(), pickedCc);
    click(sheet.get(), "button1");
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    const QList<QVariantList> saved = queueRows();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0][cFlag].toInt(), 0);
    EXPECT_EQ(saved[0][cResult].toInt(), 0);
    // Nothing was recorded in this test, yet the row names the path that the page proposed when it
    // opened.
    EXPECT_EQ(saved[0][cFile].toString(), home->path("VoiceMail/" + number));
    EXPECT_EQ(saved[0][cTo].toString(), "kim@example.com;typed@example.com");   // the typed entry not twice
    EXPECT_EQ(saved[0][cCc].toString(), "a@example.com;b@example.com");
    EXPECT_TRUE(server->messages().isEmpty());
    EXPECT_TRUE(poster.posts.empty());
    EXPECT_NE(peekName(), number);
}

// Opened from the address book on a group, the page's first To entry is the group with its
// members' addresses; each member gets the mail.
TEST_F(VoiceMessageDlgTest, AddressBookGroupAddressesEveryMember)
{
    auto server = startServer();
    exec("INSERT INTO Customer (Name, Email) VALUES ('Kim', 'kim@example.com')");
    // Lee belongs to the group but has no address, and Choi has an address but belongs to another
    // group. Neither may turn up among the recipients, which leaves two of the four customers.
    exec("INSERT INTO Customer (Name, Email) VALUES ('Lee', '')");
    exec("INSERT INTO Customer (Name, Email) VALUES ('Park', 'park@example.com')");
    exec("INSERT INTO Customer (Name, Email) VALUES ('Choi', 'choi@example.com')");
    exec("INSERT INTO \"Group\" (Name) VALUES ('Sales')");
    exec("INSERT INTO \"Group\" (Name) VALUES ('Other')");
    const int sales = rows("SELECT GroupID FROM \"Group\" WHERE Name = 'Sales'")[0][0].toInt();
    const int other = rows("SELECT GroupID FROM \"Group\" WHERE Name = 'Other'")[0][0].toInt();
    for (const char* name : {"Kim", "Lee", "Park"})
        exec("INSERT INTO GroupInfo (GroupID, CustomerID) SELECT ?, CustomerID FROM Customer WHERE Name = ?", {sales, name});
    exec("INSERT INTO GroupInfo (GroupID, CustomerID) SELECT ?, CustomerID FROM Customer WHERE Name = 'Choi'", {other});

    auto sheet = std::make_unique<CVoiceMessageDlg>(nullptr, poster);
    sheet->m_nMode = CVoiceMessageDlg::kFromAddressBook;
    sheet->m_addrSelection = {"G", "Sales", QString()};
    sheet->OnInitDialog();
    // The mode is used up during initialisation: it is back at 0 once the selection has been
    // turned into the first To entry.
    EXPECT_EQ(sheet->m_nMode, 0);
    const QList<RecipientEntry> to = sheet->MailPage()->ToBox()->Entries();
    ASSERT_EQ(to.size(), 1);
    EXPECT_EQ(to[0].text, "Sales");
    EXPECT_EQ(to[0].kind, 'G');
    EXPECT_EQ(CStampMailNotifyWnd::SplitAddressList(to[0].value), (QStringList{"kim@example.com", "park@example.com"}));
    // The group's value ends with a separator. SplitAddressList drops empty pieces, so two
    // addresses and a trailing semicolon still give two recipients.
    EXPECT_TRUE(to[0].value.endsWith(';'));

    sheet->MailPage()->MessageFileEdit()->clear();   // text only
    click(sheet.get(), "button1066");
    ASSERT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join("|"));
    ASSERT_EQ(server->messages().size(), 1);
    EXPECT_EQ(Strings(server->messages()[0]["to_addresses"]), (QStringList{"kim@example.com", "park@example.com"}));

    auto customer = std::make_unique<CVoiceMessageDlg>(nullptr, poster);
    customer->m_nMode = CVoiceMessageDlg::kFromAddressBook;
    customer->m_addrSelection = {"U", "Choi", "choi@example.com"};
    customer->OnInitDialog();
    EXPECT_EQ(customer->MailPage()->ToBox()->Entries(), (QList<RecipientEntry>{{"Choi", "choi@example.com", 'U'}}));
}

// WHEN a group of 120 members is sent to THEN the mail reaches every member and the queue row keeps
// every recipient, however long the list, so a resend from the queue reaches them all again.
TEST_F(VoiceMessageDlgTest, GroupSendKeepsEveryRecipientInTheQueue)
{
    auto server = startServer();
    exec("INSERT INTO \"Group\" (Name) VALUES ('All')");
    QStringList addresses;
    // Each address has 21 characters, so 120 of them with 119 separators make at least 2639
    // characters in one field. Padding the number to three digits, as in member007, keeps
    // alphabetical order and insertion order the same.
    for (int i = 0; i < 120; ++i) {
        addresses << QStringLiteral("member%1@example.com").arg(i, 3, 10, QLatin1Char('0'));
        exec("INSERT INTO Customer (Name, Email) VALUES (?, ?)", {QStringLiteral("M%1").arg(i), addresses.last()});
        // MAX(CustomerID) is the customer inserted on the line before. The fixed group number 1
        // holds because this test's group is the first in its database.
        exec("INSERT INTO GroupInfo (GroupID, CustomerID) SELECT 1, MAX(CustomerID) FROM Customer");
    }
    auto sheet = std::make_unique<CVoiceMessageDlg>(nullptr, poster);
    sheet->m_nMode = CVoiceMessageDlg::kFromAddressBook;
    sheet->m_addrSelection = {"G", "All", QString()};
    sheet->OnInitDialog();
    sheet->MailPage()->MessageFileEdit()->clear();
    click(sheet.get(), "button1066");
    ASSERT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join("|"));
    ASSERT_EQ(server->messages().size(), 1);
    EXPECT_EQ(Strings(server->messages()[0]["to_addresses"]).size(), 120);
    const auto queued = rows("SELECT fto FROM VStampMail");
    ASSERT_EQ(queued.size(), 1);
    // Compares the whole list and not only its length, so a last address cut in the middle or a
    // changed order fails as well.
    EXPECT_EQ(CStampMailNotifyWnd::SplitAddressList(queued[0][0].toString()), addresses);
}

// A stored e-mail message opens on the mail tab with its recipients, file, attachments and time;
// sending it again adds a second row with a copy of the file and leaves the first as it was.
TEST_F(VoiceMessageDlgTest, StoredMailReopensAndIsStoredAgainWithACopy)
{
    const QString voice = writeWave("00000077.wav", recording);
    const QDateTime when(QDate(2026, 12, 20), QTime(9, 5, 0));
    // One field holds the recording and the attachment. The checks below expect it to be taken
    // apart: the part before the first semicolon in the message file box, the remainder in the
    // attachment list.
    exec("INSERT INTO VStampMail (fReplyID, fto, fmailcc, ftitle, ftext, fattatchfile, fsendtime, fsendflag, fsendkind, "
         "CustomerID, fresult) VALUES (0, 'a@example.com;b@example.com', 'c@example.com', 'title', 'text', ?, ?, 0, 0, 1, 0)",
         {voice + ";/docs/memo.txt", when});
    const int id = rows("SELECT MAX(ID) FROM VStampMail")[0][0].toInt();

    const QString number = peekName();
    auto sheet = openSheet(1, id);
    CMailComposeDlg* page = sheet->MailPage();
    EXPECT_EQ(sheet->TabBar()->currentIndex(), 0);
    EXPECT_TRUE(page->isVisibleTo(sheet.get()));
    EXPECT_FALSE(sheet->PhonePage()->isVisibleTo(sheet.get()));
    EXPECT_EQ(page->ToBox()->Entries(), (QList<RecipientEntry>{{"a@example.com", "a@example.com", '?'}, {"b@example.com", "b@example.com", '?'}}));
    EXPECT_EQ(page->CcBox()->Entries().size(), 1);
    EXPECT_EQ(page->MessageFileEdit()->text(), voice);
    EXPECT_EQ(page->AttachmentBox()->Entries(), (QList<RecipientEntry>{{"/docs/memo.txt", "/docs/memo.txt", '?'}}));
    EXPECT_EQ(page->SendTimeEdit()->text(), "2026-12-20 09:05:00");
    EXPECT_EQ(page->SubjectEdit()->text(), "title");
    EXPECT_EQ(page->TextEdit()->toPlainText(), "text");

    useMailServer("127.0.0.1:25");   // set, never reached: the message is queued
    click(sheet.get(), "button1066");
    ASSERT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join("|"));
    const QList<QVariantList> stored = queueRows();
    ASSERT_EQ(stored.size(), 2);
    // The first row must still point to its own file and stay unsent. The new row differs in the
    // path of the recording only; the attachment path is carried over as it is, without a copy.
    EXPECT_EQ(stored[0][cFile].toString(), voice + ";/docs/memo.txt");
    EXPECT_EQ(stored[0][cFlag].toInt(), 0);
    const QString copy = home->path("VoiceMail/" + number);
    EXPECT_EQ(stored[1][cFile].toString(), copy + ";/docs/memo.txt");
    EXPECT_EQ(stored[1][cFlag].toInt(), 2);
    EXPECT_EQ(stored[1][cTime].toDateTime(), when);
    EXPECT_EQ(stored[1][cTo].toString(), "a@example.com;b@example.com");
    // Both files are read, since the recording has to be duplicated and not moved: the old row
    // still refers to the original.
    EXPECT_EQ(velmora::test::readFile(copy), recording);
    EXPECT_EQ(velmora::test::readFile(voice), recording);
}

// WHEN the server setting or the recipient is missing, or the send fails THEN the user sees why,
// nothing is stored and the sheet stays open with its buttons usable.
TEST_F(VoiceMessageDlgTest, MailRefusalsStoreNothing)
{
    const struct {
        const char* name;
        QString server;
        QString to;
        QString box;
    } cases[] = {
        {"no server", QString(), "to@example.com", vl::strings::LoadString(61583)},
        {"no recipient", "127.0.0.1:25", QString(), vl::strings::LoadString(61573)},
        {"server unreachable", QStringLiteral("127.0.0.1:%1").arg(velmora::test::ClosedLoopbackPort()),
         "to@example.com", MailResultText(vl::mail::kErrConnect)},
    };
    const QString number = peekName();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        useMailServer(c.server);
        auto sheet = openSheet();
        sheet->MailPage()->MessageFileEdit()->clear();
        sheet->MailPage()->ToBox()->SetEditText(c.to);
        click(sheet.get(), "button1066");
        EXPECT_EQ(boxes, QStringList{c.box});
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_TRUE(sheet->SaveButton()->isEnabled());
        EXPECT_TRUE(sheet->CancelButton()->isEnabled());
    }
    EXPECT_TRUE(queueRows().isEmpty());
    // Three refused sends later the name is the same as before the first, so a refusal does not
    // use up a recording number.
    EXPECT_EQ(peekName(), number);
}

// ---- the telephone page

// WHEN a message to three numbers is sent "at once" on an idle line THEN three queued rows share
// the file, texts and prefix, the sender is woken after a second and calls the first number.
TEST_F(VoiceMessageDlgTest, PhoneMessageQueuesOneRowPerNumber)
{
    const QString number = peekName();
    auto sheet = openSheet();
    sheet->TabBar()->setCurrentIndex(1);
    CSendByPhoneDlg* page = sheet->PhonePage();
    ASSERT_TRUE(page->isVisibleTo(sheet.get()));
    EXPECT_FALSE(sheet->MailPage()->isVisibleTo(sheet.get()));
    EXPECT_EQ(page->SendTimeEdit()->text(), QString::fromUtf8("즉시"));
    ASSERT_EQ(page->PrefixBox()->count(), 2);
    EXPECT_EQ(page->PrefixBox()->itemText(0), "0");
    EXPECT_EQ(page->PrefixBox()->currentText(), "0");

    // The values carry a label in front of the number. The queue stores them with the label, and
    // it is dropped only when the sender dials.
    pickedTo = {{QString::fromUtf8("김철수"), QString::fromUtf8("휴대전화 010-1111-2222"), 'U'},
                {QString::fromUtf8("이영희"), QString::fromUtf8("집전화 02-333-4444"), 'U'}};
    click(page, "button1312");
    EXPECT_EQ(pickerModes, QList<int>{1});
    page->NumberBox()->SetEditText("0315556666");   // typed, Enter not pressed
    click(page, "button1536");
    EXPECT_EQ(recorded, QStringList{home->path("VoiceMail/" + number)});
    page->SubjectEdit()->setText(QString::fromUtf8("안내"));
    page->TextEdit()->setPlainText("message");

    const std::uint32_t before = clock.tickCount();
    click(sheet.get(), "button1066");
    ASSERT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join("|"));
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(clock.tickCount() - before, 1000u);
    ASSERT_EQ(poster.posts.size(), 1u);
    EXPECT_EQ(poster.posts[0].message, TM_CHECK_STAMPMAIL);

    const QList<QVariantList> queued = queueRows();
    ASSERT_EQ(queued.size(), 3);
    const QStringList expectedTo = {QString::fromUtf8("휴대전화 010-1111-2222"), QString::fromUtf8("집전화 02-333-4444"),
                                    "0315556666"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QVariantList& r = queued[i];
        EXPECT_EQ(r[cTo].toString(), expectedTo[i]);
        EXPECT_EQ(r[cReply].toInt(), r[cId].toInt());
        EXPECT_EQ(r[cFlag].toInt(), 2);
        EXPECT_EQ(r[cKind].toInt(), 1);
        EXPECT_EQ(r[cResult].toInt(), 0);
        EXPECT_EQ(r[cFile].toString(), home->path("VoiceMail/" + number));
        EXPECT_EQ(r[cTitle].toString(), QString::fromUtf8("안내"));
        EXPECT_EQ(r[cText].toString(), "message");
        EXPECT_EQ(r[cPrefix].toString(), "0");
        // The time is fixed before the one-second pause, so it lies 1000 ms behind the clock by
        // the time the sheet has closed.
        EXPECT_EQ(r[cTime].toDateTime(), clock.localNow().addMSecs(-1000));
    }

    CStampMailNotifyWnd sender(poster);
    sender.Create();
    advance(kNotifierTimerMs);
    ASSERT_EQ(poster.count(TM_STAMPMAIL_STEP), 1);
    // The three rows have the same time, so the expected number is built from whichever row the
    // sender selected. For the first it would be 0 followed by 010-1111-2222, dialled as
    // 0010-1111-2222.
    EXPECT_EQ(g_env.m_line.strDialNumber.get(), "0" + CStampMailNotifyWnd::DialNumberOf(sender.CurrentRecipient()));
    EXPECT_EQ(sender.CurrentMessageFile(), home->path("VoiceMail/" + number));
}

// No number, or "at once" while the line is busy, is refused; a chosen time is queued regardless
// of the line; saving with no number stores nothing yet takes the recording number.
TEST_F(VoiceMessageDlgTest, PhoneRefusalsAndSaving)
{
    const struct {
        const char* name;
        QString number;
        // LINE_IDLE + 1 stands for a line that is not idle. Only the comparison with idle matters
        // here, not which state it is.
        int lineState;
        bool chosenTime;
        QString box;
        int rows;
    } cases[] = {
        {"no number", QString(), LINE_IDLE, false, vl::strings::LoadString(61574), 0},
        {"line busy", "0212345678", LINE_IDLE + 1, false, vl::strings::LoadString(61527), 0},
        {"line busy, chosen time", "0212345678", LINE_IDLE + 1, true, QString(), 1},
    };
    int expectedRows = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        g_env.m_line.nLineState = c.lineState;
        auto sheet = openSheet();
        sheet->ShowPage(TRUE);
        CSendByPhoneDlg* page = sheet->PhonePage();
        page->NumberBox()->SetEditText(c.number);
        if (c.chosenTime)
            chooseSendTime(page, clock.localNow().addSecs(3600));
        click(sheet.get(), "button1066");
        EXPECT_EQ(boxes, c.box.isEmpty() ? QStringList() : QStringList{c.box});
        // The sheet stays open exactly when the message was refused, which in this table are the
        // cases with no new row.
        EXPECT_EQ(sheet->isVisible(), c.rows == 0);
        if (c.rows == 0) {
            EXPECT_TRUE(sheet->SaveButton()->isEnabled());
            EXPECT_TRUE(sheet->CancelButton()->isEnabled());
        }
        // Rows of earlier cases stay in the table, so the count runs on: 0, 0, then 1. The save at
        // the end must leave it at 1.
        expectedRows += c.rows;
        EXPECT_EQ(queueRows().size(), expectedRows);
    }
    g_env.m_line.nLineState = LINE_IDLE;

    const QString number = peekName();
    auto sheet = openSheet();
    sheet->ShowPage(TRUE);
    click(sheet.get(), "button1");
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(queueRows().size(), expectedRows);
    EXPECT_NE(peekName(), number);
}

// A stored telephone message opens on the phone tab with its number, prefix, file, texts and
// time; sending it again stores a new row with a copy of the file.
TEST_F(VoiceMessageDlgTest, StoredPhoneMessageReopensAndIsStoredAgainWithACopy)
{
    const QString voice = writeWave("00000088.wav", recording);
    const QDateTime when(QDate(2026, 12, 21), QTime(18, 0, 0));
    exec("INSERT INTO VStampMail (fReplyID, fto, ftitle, ftext, fattatchfile, fsendtime, fsendflag, fsendkind, CustomerID, "
         "fresult, fPrefix) VALUES (0, ?, 'call', 'please', ?, ?, 0, 1, 1, 0, '9')",
         {QString::fromUtf8("휴대전화 010-1111-2222"), voice, when});
    const int id = rows("SELECT MAX(ID) FROM VStampMail")[0][0].toInt();

    const QString number = peekName();
    auto sheet = openSheet(2, id);
    CSendByPhoneDlg* page = sheet->PhonePage();
    EXPECT_EQ(sheet->TabBar()->currentIndex(), 1);
    EXPECT_TRUE(page->isVisibleTo(sheet.get()));
    EXPECT_EQ(page->NumberBox()->Entries().size(), 1);
    // The number is both the only list entry and the text in the edit line. The send must not
    // count it twice: the table ends with two rows, the stored one and one new one.
    EXPECT_EQ(page->NumberBox()->EditText(), QString::fromUtf8("휴대전화 010-1111-2222"));
    EXPECT_EQ(page->PrefixBox()->currentText(), "9");
    EXPECT_EQ(page->MessageFileEdit()->text(), voice);
    EXPECT_EQ(page->SubjectEdit()->text(), "call");
    EXPECT_EQ(page->TextEdit()->toPlainText(), "please");
    EXPECT_EQ(page->SendTimeEdit()->text(), "2026-12-21 18:00:00");

    click(sheet.get(), "button1066");
    ASSERT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join("|"));
    const QList<QVariantList> stored = queueRows();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0][cFlag].toInt(), 0);
    const QString copy = home->path("VoiceMail/" + number);
    EXPECT_EQ(stored[1][cFile].toString(), copy);
    EXPECT_EQ(stored[1][cTo].toString(), QString::fromUtf8("휴대전화 010-1111-2222"));
    EXPECT_EQ(stored[1][cPrefix].toString(), "9");
    // The reopened time counts as a chosen one, so the new row keeps it and is queued with flag 2,
    // although the first row was only saved.
    EXPECT_EQ(stored[1][cTime].toDateTime(), when);
    EXPECT_EQ(stored[1][cFlag].toInt(), 2);
    EXPECT_EQ(velmora::test::readFile(copy), recording);
}

// The sheet keeps its position in the profile.
TEST_F(VoiceMessageDlgTest, SheetKeepsItsPosition)
{
    {
        // The inner block destroys the first sheet before the second opens, so the position can
        // only come from what was stored and not from a sheet still alive.
        auto sheet = openSheet();
        sheet->move(140, 160);
        click(sheet.get(), "button2");
        EXPECT_EQ(sheet->result(), QDialog::Rejected);
    }
    auto again = openSheet();
    EXPECT_EQ(again->pos(), QPoint(140, 160));
    EXPECT_TRUE(queueRows().isEmpty());
}
