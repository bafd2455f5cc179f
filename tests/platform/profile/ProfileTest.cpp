/*
 * Writes ints, texts and bytes through Profile and reads them back, from the live object and from
 * a second one opened on the same path after Sync. A table of cases drives the read rules: each
 * case runs its writes in order through one helper and its expected reads through another. The
 * remaining tests look at the raw file text, at the shared user profile across two config homes,
 * and at one Profile used by several threads. Each TestHome has to exist before the path or user
 * profile that depends on it is taken.
 */
#include "TestHome.h"
#include "platform/profile/Profile.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

using velmora::test::TestHome;
using vl::Profile;

namespace {

// One write: an int, a text or bytes by the value's type; an invalid value deletes.
struct Write {
    const char* section;
    const char* key;
    QVariant value;
};

enum class Get { Int,
                 String,
                 Binary };

struct Expect {
    const char* section;
    const char* key;
    Get get;
    QVariant fallback;   // the default passed (Int, String)
    QVariant expected;   // Binary: invalid = no binary value
};

struct Case {
    const char* what;
    std::vector<Write> writes;
    std::vector<Expect> expects;
};

// ASSERT_TRUE needs a void function and leaves only this helper, so after a failed write the test
// is marked failed but the case's later writes and reads still run.
void apply(Profile& p, const Write& w)
{
    // The literals in the table choose the call: 22 becomes an Int, "02" a QString, and {} an
    // invalid QVariant that ends in the default branch. Any other type, a bool for instance, would
    // land there too and delete the key.
    switch (w.value.typeId()) {
    case QMetaType::Int: ASSERT_TRUE(p.WriteProfileInt(w.section, w.key, w.value.toInt())); break;
    case QMetaType::QString: ASSERT_TRUE(p.WriteProfileString(w.section, w.key, w.value.toString())); break;
    case QMetaType::QByteArray: ASSERT_TRUE(p.WriteProfileBinary(w.section, w.key, w.value.toByteArray())); break;
    default: ASSERT_TRUE(p.DeleteValue(w.section, w.key)); break;
    }
}

void check(const Profile& p, const Expect& e, const char* when)
{
    SCOPED_TRACE(testing::Message() << when << ": [" << e.section << "] " << e.key);
    switch (e.get) {
    case Get::Int:
        EXPECT_EQ(p.GetProfileInt(e.section, e.key, e.fallback.toInt()), e.expected.toInt());
        break;
    case Get::String:
        EXPECT_EQ(p.GetProfileString(e.section, e.key, e.fallback.toString()), e.expected.toString());
        break;
    case Get::Binary: {
        // Starts empty, and an invalid expected value converts to an empty array, so a read that
        // returns false must also leave no bytes behind.
        QByteArray got;
        EXPECT_EQ(p.GetProfileBinary(e.section, e.key, &got), e.expected.isValid());
        EXPECT_EQ(got, e.expected.toByteArray());
        break;
    }
    }
}

// The length is given because the literal holds a zero byte; without it the array would end after
// "q". The 0xFF byte is not valid UTF-8, so a detour through text would show.
const QByteArray kBytes("q\0r\xffZ", 5);

}   // namespace

// WHEN values are written through the profile THEN they read back with the framework's
// semantics, both from the live object and from the file after reopening it.
TEST(Profile, OperationsTable)
{
    const std::vector<Case> cases = {
        {"missing values give the defaults", {}, {{"Ars", "nRingCount", Get::Int, 15, 15}, {"Run", "BranchCode", Get::String, "000001", "000001"}, {"User", "Admin Password", Get::Binary, {}, {}}}},
        {"ints, texts and bytes read back", {{"Run", "nModel", 1}, {"Wave", "nRecSec", -7}, {"Tel", "strLocalNo", "02"}, {"User", "strSite", "a, b = c; 한국어"}, {"User", "Admin Password", kBytes}}, {{"Run", "nModel", Get::Int, 0, 1}, {"Wave", "nRecSec", Get::Int, 5, -7}, {"Tel", "strLocalNo", Get::String, "", "02"}, {"User", "strSite", Get::String, "", "a, b = c; 한국어"}, {"User", "Admin Password", Get::Binary, {}, kBytes}, {"Run", "nModel", Get::String, "", "1"}}},
        {"names compare without regard to case", {{"Recording", "fAutomatic", 0}}, {{"RECORDING", "FAUTOMATIC", Get::Int, 1, 0}, {"recording", "fautomatic", Get::Int, 1, 0}}},
        {"another spelling overwrites the stored key", {{"Email", "POP3Addr", "old"}, {"EMAIL", "pop3addr", "new"}}, {{"Email", "POP3Addr", Get::String, "", "new"}}},
        {"the empty section is the top level", {{"", "Language", 22}}, {{"", "Language", Get::Int, 18, 22}, {"", "LANGUAGE", Get::Int, 18, 22}, {"Run", "Language", Get::Int, 18, 18}}},
        {"a stored text reads as its leading number", {{"Vol", "nMainVol", "3x"}, {"Vol", "nMailVol", "x"}, {"Vol", "nMainMicVol", "-4"}}, {{"Vol", "nMainVol", Get::Int, 9, 3}, {"Vol", "nMailVol", Get::Int, 9, 9}, {"Vol", "nMainMicVol", Get::Int, 9, -4}}},
        {"bytes are not text and texts not bytes", {{"User", "Admin Password", kBytes}, {"User", "strEmail", "a@b"}}, {{"User", "Admin Password", Get::String, "none", "none"}, {"User", "strEmail", Get::Binary, {}, {}}}},
        {"a deleted key gives its default again", {{"Tel", "nPrefix", 0}, {"TEL", "NPREFIX", {}}}, {{"Tel", "nPrefix", Get::Int, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new home for each case keeps values written by one from satisfying the defaults
        // expected by the next.
        TestHome home;
        const QString path = home.configHome() + "/test.conf";
        {
            Profile p(path);
            for (const Write& w : c.writes)
                apply(p, w);
            // These reads run before Sync, so they cover values the object has not yet been asked
            // to store.
            for (const Expect& e : c.expects)
                check(p, e, "live");
            ASSERT_TRUE(p.Sync());
        }
        const Profile reopened(path);
        for (const Expect& e : c.expects)
            check(reopened, e, "reopened");
    }
}

// WHEN a key is written again under another spelling THEN the file holds it once.
TEST(Profile, OverwriteKeepsOneKey)
{
    TestHome home;
    const QString path = home.configHome() + "/test.conf";
    {
        Profile p(path);
        p.WriteProfileString("Email", "POP3Addr", "old");
        p.WriteProfileString("email", "POP3ADDR", "new");
        ASSERT_TRUE(p.Sync());
    }
    const QString text = QString::fromUtf8(velmora::test::readFile(path));
    EXPECT_EQ(text.count(QRegularExpression("pop3addr", QRegularExpression::CaseInsensitiveOption)), 1) << text.toStdString();
    // MultilineOption lets ^ match at every line start, so a second [email] header anywhere in the
    // file would be counted.
    EXPECT_EQ(text.count(QRegularExpression("^\\[email\\]", QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption)),
              1)
        << text.toStdString();
    // The section keeps the spelling of the first write, although the second used "email".
    EXPECT_TRUE(text.contains("[Email]"));
}

// WHEN the environment points at a new config folder and the user profile is reset THEN the
// same object reads and writes $XDG_CONFIG_HOME/DRAV/Velmora Desk.conf there.
TEST(Profile, UserProfileFollowsConfigHome)
{
    // Declared outside the block so the address can be compared once the first home is gone.
    Profile* first = nullptr;
    {
        TestHome home;
        Profile::resetUser();
        first = &Profile::user();
        EXPECT_EQ(Profile::user().fileName(), home.configHome() + "/DRAV/Velmora Desk.conf");
        ASSERT_TRUE(Profile::user().WriteProfileInt("Run", "nModel", 3));
        ASSERT_TRUE(Profile::user().Sync());
        EXPECT_TRUE(QFile::exists(home.configHome() + "/DRAV/Velmora Desk.conf"));
    }
    TestHome other;
    Profile::resetUser();
    EXPECT_EQ(&Profile::user(), first);
    // The first home stored 3 here; getting the default 0 shows that no value was carried over.
    EXPECT_EQ(Profile::user().GetProfileInt("Run", "nModel", 0), 0);
    EXPECT_EQ(Profile::user().fileName(), other.configHome() + "/DRAV/Velmora Desk.conf");
}

// WHEN several threads write and read one profile at once THEN every value arrives.
TEST(Profile, ConcurrentUse)
{
    TestHome home;
    const QString path = home.configHome() + "/test.conf";
    constexpr int kThreads = 8, kKeys = 200;
    {
        Profile p(path);
        std::vector<std::thread> threads;
        // t is captured by value because the loop changes it while the threads run; p is shared by
        // reference.
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&p, t] {
                for (int k = 0; k < kKeys; ++k) {
                    // Since k stays below 1000, each thread and key pair has its own number: t=3,
                    // k=17 gives 3017.
                    p.WriteProfileInt(QString("T%1").arg(t), QString("k%1").arg(k), t * 1000 + k);
                    // Reads the section the next thread is writing, with thread 7 wrapping round
                    // to T0. The result is ignored, as that value may not have been written yet.
                    p.GetProfileInt(QString("T%1").arg((t + 1) % kThreads), QString("K%1").arg(k), 0);
                }
            });
        for (auto& th : threads)
            th.join();
        ASSERT_TRUE(p.Sync());
    }
    const Profile reopened(path);
    // Reads with the other letter case, and with -1 as default because 0 is a real value (t=0,
    // k=0).
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kKeys; ++k)
            ASSERT_EQ(reopened.GetProfileInt(QString("t%1").arg(t), QString("K%1").arg(k), -1), t * 1000 + k);
}
