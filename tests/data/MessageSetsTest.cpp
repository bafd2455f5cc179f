/*
 * Exercises the stamp-mail queue and the voice-mail notification state through the database. The
 * first test queues one message, ties two replies to it by its ID and reads the rows back with
 * plain SQL and through the set. The second fixes today's date, varies two alarm switches and
 * follows the notification columns of four calls. Later steps build on the rows that earlier ones
 * left.
 */
#include "DataFixture.h"
#include "data/MessageSets.h"
#include "platform/msg/Clock.h"

TEST_F(DataTest, RepliesAndQueuedMessages)
{
    theApp.m_strVoiceMailPath = home->path("VoiceMail");
    theApp.m_nLanguage = 18;
    CStampMailSet mail;
    ASSERT_TRUE(mail.EditOrAddByAttachment("/v/a.wav"));
    mail.m_fattatchfile = "/v/a.wav";
    mail.m_fsendflag = 2;
    mail.m_fsendtime = QDateTime(QDate(2026, 12, 24), QTime(9, 30));
    ASSERT_TRUE(mail.Update());
    // Taken before the replies are added, since each of those inserts a row of its own; the
    // replies must carry this ID in fReplyID.
    const LONG queued = mail.GetLastInsertId().toInt();
    EXPECT_FALSE(mail.EditOrAddByAttachment("/v/a.wav"));   // the same file edits its row
    // FALSE left the set on the existing row, so this Update changes the title there and the row
    // count stays at 1.
    mail.m_ftitle = "t";
    ASSERT_TRUE(mail.Update());
    EXPECT_EQ(rows("SELECT COUNT(*) FROM VStampMail")[0][0].toInt(), 1);

    ASSERT_TRUE(mail.AddReply(queued, QStringLiteral("고객"), "00000009.wav"));
    theApp.m_nLanguage = 9;
    ASSERT_TRUE(mail.AddReply(queued, "client", "00000010.wav"));
    const auto r = rows("SELECT ID, fReplyID, fto, fattatchfile, CustomerID, fsendkind, fIsReply, fresult "
                        "FROM VStampMail WHERE fIsReply = 1 ORDER BY ID");
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0][1].toInt(), queued);
    EXPECT_EQ(r[0][2].toString(), QStringLiteral("회신메일 :고객"));
    EXPECT_EQ(r[1][2].toString(), "Reply :client");
    EXPECT_EQ(r[0][3].toString(), home->path("VoiceMail/00000009.wav"));
    EXPECT_EQ(r[0][4].toInt(), 1);
    EXPECT_EQ(r[0][5].toInt(), 1);
    EXPECT_EQ(r[0][7].toInt(), 0);

    ASSERT_TRUE(mail.SetResult(queued, 102));
    ASSERT_TRUE(mail.OpenById(queued));
    EXPECT_EQ(mail.m_fresult, 102);
    EXPECT_EQ(mail.m_fsendtime, QDateTime(QDate(2026, 12, 24), QTime(9, 30)));
    EXPECT_TRUE(mail.m_fIsReply == FALSE);
    EXPECT_FALSE(mail.OpenById(999));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(DataTest, VoiceMailAnnouncements)
{
    // Makes 20261217 today: calls 2 and 3 are today's, call 1 is yesterday's and call 4
    // tomorrow's.
    vl::ManualClock clock(QDateTime(QDate(2026, 12, 17), QTime(10, 0)));
    vl::ScopedClock scoped(clock);
    // CallInfoID 1..4: (StartDate, NotifiedTel, NotifiedEmail)
    exec("INSERT INTO VmsInfo (StartDate, NotifiedTel, NotifiedEmail) VALUES "
         "('20261216', 0, 0), ('20261217', 3, 1), ('20261217', 0, 3), ('20261218', 3, 3)");
    const struct {
        int call, email, pending;
    } cases[] = {{1, 1, 3}, {1, 0, 1}, {0, 1, 1}, {0, 0, 1}};
    CVMSInfoSet set;
    for (const auto& c : cases) {
        g_env.m_ars.fCallAlarm = c.call;
        g_env.m_ars.fEmailAlarm = c.email;
        EXPECT_EQ(set.CountPending(), c.pending) << c.call << c.email;
        EXPECT_EQ(g_env.m_line.nPendingVoiceMail, c.pending);
    }
    EXPECT_EQ(set.FindUnnotifiedToday(), 3);

    g_env.m_ars.fCallAlarm = 1;
    g_env.m_ars.fEmailAlarm = 1;
    // With both alarms on, TRUE writes only the e-mail column: call 3 goes from 0, 3 to 0, 2.
    ASSERT_TRUE(set.SetNotified(3, TRUE, 2));
    g_env.m_ars.fEmailAlarm = 0;
    // With the e-mail alarm off, FALSE puts 101 into both columns of call 1.
    ASSERT_TRUE(set.SetNotified(1, FALSE, 101));
    ASSERT_TRUE(set.MarkNotifyDone(2));
    const auto r = rows("SELECT NotifiedTel, NotifiedEmail FROM VmsInfo ORDER BY CallInfoID");
    EXPECT_EQ(r[0], (QVariantList{101, 101}));
    EXPECT_EQ(r[1], (QVariantList{3, 3}));
    EXPECT_EQ(r[2], (QVariantList{0, 2}));
    EXPECT_EQ(set.FindUnnotifiedToday(), 3);
    // g_env outlives this test, so the alarm is switched off again; the e-mail alarm is already 0.
    g_env.m_ars.fCallAlarm = 0;
}
