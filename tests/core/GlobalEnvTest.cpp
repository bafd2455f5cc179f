/*
 * Checks the resets of the shared call state, the making of nested folders, and the way the admin
 * password is stored, read back and asked for. The tests put values into g_env or the user
 * profile, call the code, then read the same places again. The password tests rely on the
 * fixture's fresh profile: with nothing stored there, loading falls back to a default.
 */
#include "CoreFixture.h"
#include "core/ThreadMessages.h"
#include "platform/secret/Secret.h"
#include "settings/PasswordDlg.h"

#include <QDir>
#include <QLineEdit>

class GlobalEnvTest : public CoreTest {};

TEST_F(GlobalEnvTest, CallStateResetKeepsTheLastReportedLetters)
{
    LineState& l = g_env.m_line;
    // All twelve letters get the same mark, so that afterwards the seven kept ones still read 'X'
    // and the five cleared ones read 0.
    for (AChar* c : {&l.m_chStatusP, &l.m_chStatusS, &l.m_chStatusM, &l.m_chStatusN, &l.m_chStatusI, &l.m_chStatusQ,
                     &l.m_chStatusU, &l.m_chStatusR, &l.m_chStatusB, &l.m_chStatusH, &l.m_chStatusT, &l.m_chStatusK})
        c->store('X');
    l.nLineState = LINE_ARS;
    l.strDialNumber = "0212345678";
    l.nRingCount = 4;
    // Starts at 0 because the reset stores 1 here; a reset that merely zeroed the call fields
    // would fail the check below.
    g_env.m_call.nCallFlag = 0;
    g_env.m_call.bIncoming = 1;
    g_env.m_dwOutcallTick = 77;
    ResetCallState();
    EXPECT_EQ(l.nLineState.load(), LINE_IDLE);
    EXPECT_EQ(g_env.m_call.nCallFlag.load(), 1);
    EXPECT_EQ(g_env.m_call.bIncoming.load(), 0);
    EXPECT_EQ(g_env.m_dwOutcallTick.load(), 0u);
    EXPECT_TRUE(l.strDialNumber.get().isEmpty());
    EXPECT_EQ(l.nRingCount.load(), 0);
    for (AChar* kept : {&l.m_chStatusP, &l.m_chStatusS, &l.m_chStatusM, &l.m_chStatusN, &l.m_chStatusI,
                        &l.m_chStatusQ, &l.m_chStatusU})
        EXPECT_EQ(kept->load(), 'X');
    for (AChar* cleared : {&l.m_chStatusR, &l.m_chStatusB, &l.m_chStatusH, &l.m_chStatusT, &l.m_chStatusK})
        EXPECT_EQ(cleared->load(), 0);
}

TEST_F(GlobalEnvTest, CallRecordResetKeepsFlagAndTimes)
{
    const QDateTime start(QDate(2026, 5, 1), QTime(8, 0));
    CallRecord& c = g_env.m_call;
    // A flag of 3 differs from both 0 and the 1 that ResetCallState stores, so finding it again
    // shows that this reset leaves the flag alone.
    c.nCallFlag = 3;
    c.tmStart = start;
    c.tmEnd = start.addSecs(60);
    c.strNumber = "021234";
    c.lCustomerID = 9;
    c.bLogIncoming = 1;
    EXPECT_EQ(ResetCallRecord(), 0);
    EXPECT_EQ(c.nCallFlag.load(), 3);
    EXPECT_EQ(c.tmStart.get(), start);
    EXPECT_EQ(c.tmEnd.get(), start.addSecs(60));
    EXPECT_TRUE(c.strNumber.get().isEmpty());
    EXPECT_EQ(c.lCustomerID.load(), 0);
    EXPECT_EQ(c.bLogIncoming.load(), 0);
}

TEST_F(GlobalEnvTest, CreateFoldersMakesEveryLevel)
{
    CGlobalEnv::CreateFolders(home->path("A/B"));
    EXPECT_TRUE(QDir(home->path("A/B")).exists());
    // The trailing slash must neither stop the last level from being made nor count as a further,
    // unnamed level.
    CGlobalEnv::CreateFolders(home->path("C/D/"));
    EXPECT_TRUE(QDir(home->path("C/D")).exists());
    CGlobalEnv::CreateFolders(home->path("A/B"));   // existing: no error
}

class AdminPasswordTest : public CoreTest {};

TEST_F(AdminPasswordTest, ScrambleRoundTripsAndRepeatsTheKey)
{
    // Equal input characters make the key's period visible: position 13 can match position 0 only
    // if the same key character is applied to both.
    QByteArray a(14, 'a');
    QByteArray s = a;
    CGlobalEnv::ScramblePassword(s, s.size());
    EXPECT_NE(s, a);
    EXPECT_EQ(s[13], s[0]);   // the 14th character uses the first key character again
    // Scrambling is its own inverse, so the same call with the same length restores the text.
    CGlobalEnv::ScramblePassword(s, s.size());
    EXPECT_EQ(s, a);
    QByteArray none = a;
    // The length argument decides how much is changed; with 0 the bytes stay as they are.
    CGlobalEnv::ScramblePassword(none, 0);
    EXPECT_EQ(none, a);
}

TEST_F(AdminPasswordTest, OnlyTheRightPasswordOpensTheSettingsInPortuguese)
{
    g_env.m_strAdminPassword = g_env.LoadAdminPassword();   // nothing stored: the default
    // The second argument stands in for the prompt, and an empty optional for a prompt without an
    // answer. The comparison is exact, so other case or a trailing space is refused.
    EXPECT_TRUE(CPasswordDlg::MayOpenSettings(22, [] { return std::optional<QString>("qorbe"); }));
    EXPECT_FALSE(CPasswordDlg::MayOpenSettings(22, [] { return std::optional<QString>("QORBE"); }));
    EXPECT_FALSE(CPasswordDlg::MayOpenSettings(22, [] { return std::optional<QString>("qorbe "); }));
    EXPECT_FALSE(CPasswordDlg::MayOpenSettings(22, [] { return std::optional<QString>(); }));
    bool asked = false;
    // For language 18 the settings open without a prompt: the callback would return no password,
    // yet the result is true and asked stays false.
    EXPECT_TRUE(CPasswordDlg::MayOpenSettings(18, [&] { asked = true; return std::optional<QString>(); }));
    EXPECT_FALSE(asked);
}

TEST_F(AdminPasswordTest, StoredProtectedNeverInTheClearAndOlderFormsStillRead)
{
    g_env.m_strAdminPassword = "s3cret-admin";
    ASSERT_TRUE(g_env.SaveAdminPassword());
    EXPECT_FALSE(velmora::test::readFile(vl::Profile::user().fileName()).contains("s3cret-admin"));
    EXPECT_EQ(g_env.LoadAdminPassword(), "s3cret-admin");

    // An empty password is stored as the default.
    g_env.m_strAdminPassword = QString();
    ASSERT_TRUE(g_env.SaveAdminPassword());
    EXPECT_EQ(g_env.LoadAdminPassword(), "qorbe");

    // The scrambled bytes of an older version.
    QByteArray scrambled("legacy-pw");
    CGlobalEnv::ScramblePassword(scrambled, scrambled.size());
    // Written under the same key as the other forms, so LoadAdminPassword has to tell from the
    // stored value itself whether it is protected, scrambled or clear.
    vl::Profile::user().WriteProfileBinary("User", "Admin Password", scrambled);
    EXPECT_EQ(g_env.LoadAdminPassword(), "legacy-pw");

    // A clear value written by hand.
    vl::Profile::user().WriteProfileString("User", "Admin Password", "typed-by-hand");
    EXPECT_EQ(g_env.LoadAdminPassword(), "typed-by-hand");

    // The installation's own default applies when nothing is stored.
    vl::Profile::user().DeleteValue("User", "Admin Password");
    // This default is reached only because the profile value was deleted just before; it then
    // takes precedence over the built-in one.
    velmora::test::writeFile(home->path("Velmora.ini"), "[Install]\nAdmin Password=site-default\n");
    EXPECT_EQ(g_env.LoadAdminPassword(), "site-default");
}

TEST_F(AdminPasswordTest, PasswordDialogEditsAndLoadsTheStoredPassword)
{
    // Must be stored before the dialog is constructed, since the constructor loads the password
    // into g_env.
    vl::Profile::user().WriteProfileString("User", "Admin Password", vl::secret::Protect("from-profile"));
    CPasswordDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("패스워드입력"));
    EXPECT_EQ(g_env.m_strAdminPassword.get(), "from-profile");
    dlg.passwordEdit()->setText("typed");
    // Accepting copies the edit's text to m_strEnteredPassword.
    dlg.accept();
    EXPECT_EQ(dlg.m_strEnteredPassword, "typed");
}
