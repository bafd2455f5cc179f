// The protection key in the desktop's Secret Service: a private session bus with gnome-keyring
// for each test (each runs in its own process), the key file only where no service runs.
#include "PrivateSecretService.h"
#include "OwnProcess.h"
#include "TestHome.h"
#include "platform/secret/KeyStore.h"
#include "platform/secret/Secret.h"

#include <QFile>
#include <gtest/gtest.h>

using velmora::test::PrivateSecretService;
using velmora::test::readFile;
using velmora::test::TestHome;
namespace secret = vl::secret;

namespace {

QString keyFile(const TestHome& home) { return home.configHome() + "/DRAV/velmora.key"; }

}   // namespace

// WHEN a Secret Service runs THEN the first protection keeps its key there and writes no key file,
// and the values read back.
TEST(SecretService, KeyIsKeptByTheService)
{
    if (!velmora::test::RunsInItsOwnProcess())
        return;
    TestHome home;
    PrivateSecretService service;
    ASSERT_TRUE(service.start()) << qPrintable(service.error());
    const QString stored = secret::Protect("mail password");
    ASSERT_TRUE(stored.startsWith("vlp1:"));
    EXPECT_FALSE(QFile::exists(keyFile(home)));
    EXPECT_EQ(secret::Unprotect(stored), "mail password");
    EXPECT_TRUE(secret::IsProtected(stored));
    QByteArray key;
    ASSERT_EQ(secret::service::ReadKey(&key), secret::service::Result::Ok);
    EXPECT_EQ(key.size(), 32);
}

// WHEN values were protected under a key file while no service ran, and a service runs now THEN
// the key moves into it and the file goes; old and new values read back.
TEST(SecretService, KeyFileFromBeforeMovesIntoTheService)
{
    if (!velmora::test::RunsInItsOwnProcess())
        return;
    TestHome home;
    const QString old = secret::Protect("protected before");   // the test main's bus: no service
    ASSERT_TRUE(QFile::exists(keyFile(home)));
    const QByteArray fileKey = readFile(keyFile(home));

    PrivateSecretService service;
    ASSERT_TRUE(service.start()) << qPrintable(service.error());
    EXPECT_EQ(secret::Unprotect(old), "protected before");
    EXPECT_FALSE(QFile::exists(keyFile(home)));
    QByteArray key;
    ASSERT_EQ(secret::service::ReadKey(&key), secret::service::Result::Ok);
    EXPECT_EQ(key, fileKey);
    EXPECT_EQ(secret::Unprotect(secret::Protect("protected now")), "protected now");
    EXPECT_EQ(secret::Unprotect("typed in the clear"), "typed in the clear");
    EXPECT_FALSE(QFile::exists(keyFile(home)));
}

// WHEN no Secret Service answers THEN the key file serves, as the fallback.
TEST(SecretService, NoServiceFallsBackToTheKeyFile)
{
    if (!velmora::test::RunsInItsOwnProcess())
        return;
    TestHome home;
    QByteArray key;
    EXPECT_EQ(secret::service::ReadKey(&key), secret::service::Result::Unavailable);
    const QString stored = secret::Protect("x");
    EXPECT_TRUE(QFile::exists(keyFile(home)));
    EXPECT_EQ(secret::Unprotect(stored), "x");
}
