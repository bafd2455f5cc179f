#include "OwnProcess.h"
#include "TestHome.h"
#include "platform/secret/Secret.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using velmora::test::readFile;
using velmora::test::TestHome;
using velmora::test::writeFile;
namespace secret = vl::secret;

namespace {

QString keyFile(const TestHome& home)
{
    return home.configHome() + "/DRAV/velmora.key";
}

}   // namespace

// WHEN texts are protected THEN they read back, the stored form hides them, and two
// protections of one text differ.
TEST(Secret, RoundTrip)
{
    if (!velmora::test::RunsInItsOwnProcess())
        return;
    TestHome home;
    for (const QString& clear : {QString("KZWP"), QString("비밀 번호 7394"), QString(300, u'x'), QString("vlp1:")}) {
        bool ok = false;
        const QString stored = secret::Protect(clear, &ok);
        ASSERT_TRUE(ok);
        EXPECT_TRUE(stored.startsWith("vlp1:"));
        const QByteArray box = QByteArray::fromBase64(stored.mid(5).toLatin1());
        EXPECT_FALSE(box.contains(clear.toUtf8()));
        EXPECT_FALSE(stored.mid(5).contains(clear));
        EXPECT_TRUE(secret::IsProtected(stored));
        EXPECT_EQ(secret::Unprotect(stored), clear);
        EXPECT_NE(secret::Protect(clear), stored);
    }
    bool ok = false;
    EXPECT_EQ(secret::Protect(QString(), &ok), QString());
    EXPECT_TRUE(ok);
    EXPECT_EQ(secret::Unprotect(QString()), QString());
}

// WHEN a value is not in the protected form, is damaged, or was protected under another
// user's key THEN it reads back as it stands.
TEST(Secret, UnopenableValuesReadAsStored)
{
    if (!velmora::test::RunsInItsOwnProcess())
        return;
    QString foreign;
    {
        TestHome other;
        foreign = secret::Protect("ftp-password");
    }
    TestHome home;
    QString mine = secret::Protect("mine");
    QString damaged = mine;
    damaged[10] = damaged[10] == u'A' ? u'B' : u'A';
    for (const QString& stored : {QString("KZWP"), QString("vlp1:"), QString("vlp1:%%%not base64"),
                                  QString("vlp1:AAAA"), damaged, foreign}) {
        EXPECT_EQ(secret::Unprotect(stored), stored);
        EXPECT_FALSE(secret::IsProtected(stored));
    }
}

// WHEN the first value is protected THEN the key file is made in the config folder, 32 bytes,
// readable by its owner only, and kept for later values.
TEST(Secret, KeyFileIsPrivate)
{
    if (!velmora::test::RunsInItsOwnProcess())
        return;
    TestHome home;
    EXPECT_EQ(secret::Unprotect("vlp1:AAAA"), "vlp1:AAAA");
    EXPECT_FALSE(QFile::exists(keyFile(home)));   // reading makes no key

    const QString stored = secret::Protect("x");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(keyFile(home)).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_size, 32);
    const QByteArray key = readFile(keyFile(home));
    secret::Protect("y");
    EXPECT_EQ(readFile(keyFile(home)), key);
    EXPECT_EQ(secret::Unprotect(stored), "x");
}

// WHEN the key file is open to the group, not the user's own, or damaged THEN it is refused
// and left as it is: nothing is protected and stored values read as they stand.
TEST(Secret, UnsafeKeyFileIsRefused)
{
    if (!velmora::test::RunsInItsOwnProcess())
        return;
    TestHome home;
    const QString stored = secret::Protect("secret");
    const QByteArray path = QFile::encodeName(keyFile(home));

    ASSERT_EQ(::chmod(path.constData(), 0640), 0);
    bool ok = true;
    EXPECT_EQ(secret::Protect("other", &ok), QString());
    EXPECT_FALSE(ok);
    EXPECT_EQ(secret::Unprotect(stored), stored);

    ASSERT_EQ(::chmod(path.constData(), 0600), 0);
    EXPECT_EQ(secret::Unprotect(stored), "secret");

    if (::geteuid() == 0) {   // only root can give the file away
        ASSERT_EQ(::chown(path.constData(), 65534, 65534), 0);
        EXPECT_EQ(secret::Protect("other", &ok), QString());
        EXPECT_FALSE(ok);
        EXPECT_EQ(secret::Unprotect(stored), stored);
        ASSERT_EQ(::chown(path.constData(), 0, 0), 0);
    }

    TestHome fresh;
    writeFile(keyFile(fresh), "short");
    ::chmod(QFile::encodeName(keyFile(fresh)).constData(), 0600);
    EXPECT_EQ(secret::Protect("other", &ok), QString());
    EXPECT_FALSE(ok);
    EXPECT_EQ(readFile(keyFile(fresh)), QByteArray("short"));
}

// WHEN several threads protect their first values at once THEN one key serves them all.
TEST(Secret, ConcurrentFirstUseMakesOneKey)
{
    if (!velmora::test::RunsInItsOwnProcess())
        return;
    TestHome home;
    constexpr int kThreads = 8;
    std::vector<QString> stored(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&stored, t] { stored[t] = secret::Protect(QString("value %1").arg(t)); });
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(secret::Unprotect(stored[t]), QString("value %1").arg(t));
}
