#include "TestHome.h"
#include "platform/profile/Profile.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

using velmora::test::readFile;
using velmora::test::TestHome;
using velmora::test::writeFile;

namespace {

// Each of these characters takes three bytes in UTF-8, 900 in all, so a size limit counted in
// bytes would cut at a different place than one counted in characters.
const QString kLong = QString(300, u'가');

QByteArray sampleIni()
{
    return QByteArray("; Velmora Desk line settings\n"
                      "[Telephone]\n"
                      "Line Reversal = 1\n"
                      "\n"
                      "[config]\n"
                      "Debug Level=3x\n"
                      "  CallBack Method =  \"CALLBACK_THREAD\"  \n"
                      "Use Primary Sound=  x\n"
                      "Quoted = \"  padded  \"\n"
                      "Half Quoted=\"open\n"
                      "; Commented Key=1\n"
                      "\n"
                      "[Voice-mail]\n"
                      "Voice Detection=t\n"
                      "Ringback interval=\n"
                      "Retry count=-2\n"
                      "Greeting=") +
        kLong.toUtf8() + "\n";
}

// The size counts the terminator as the Windows call does, so the default of 255 yields at most
// 254 characters. The length returned by the call is handed out only when a caller asks for it.
QString readString(const QString& section, const QString& key, const QString& def, const QString& file,
                   DWORD size = 255, DWORD* length = nullptr)
{
    QString out;
    const DWORD n = vl::GetPrivateProfileString(section, key, def, &out, size, file);
    if (length)
        *length = n;
    return out;
}

class PrivateProfile : public ::testing::Test {
protected:
    // Must stay declared before the ini path, because members are initialised in declaration order
    // and the path is built from it.
    TestHome home;
    QString ini = home.path("Velmora.ini");
};

}   // namespace

// WHEN a hand-written Velmora.ini is read THEN names match without regard to case, keys keep
// their inner blanks, values are trimmed and unquoted, and numbers are leading decimals.
TEST_F(PrivateProfile, ReadsWithWindowsSemantics)
{
    writeFile(ini, sampleIni());
    struct IntCase {
        const char* section;
        const char* key;
        int def;
        UINT expected;
    };
    const IntCase ints[] = {
        {"Telephone", "Line Reversal", 0, 1},
        {"TELEPHONE", "line reversal", 0, 1},
        {"Config", "Debug Level", 0, 3},
        {"Config", "Use Primary Sound", 7, 0},   // not a number
        {"Config", "No Such Key", 5, 5},
        {"No Such Section", "Debug Level", 9, 9},
        {"Voice-mail", "Retry count", 3, UINT(-2)},
        {"Voice-mail", "Ringback interval", 5, 5},   // empty value: the default
        {"Config", "; Commented Key", 4, 4},
    };
    for (const IntCase& c : ints)
        EXPECT_EQ(vl::GetPrivateProfileInt(c.section, c.key, c.def, ini), c.expected) << c.section << "/" << c.key;

    struct StringCase {
        const char* section;
        const char* key;
        const char* def;
        QString expected;
    };
    const StringCase strings[] = {
        {"Voice-mail", "Voice Detection", "T", "t"},
        {"CONFIG", "callback method", "CALLBACK_WINDOW", "CALLBACK_THREAD"},
        {"Config", "Quoted", "", "  padded  "},
        {"Config", "Half Quoted", "", "\"open"},
        {"Config", "Missing", "CALLBACK_WINDOW  ", "CALLBACK_WINDOW"},
        {"Telephone", "Debug Level", "0", "0"},   // keys belong to their own section only
    };
    for (const StringCase& c : strings)
        EXPECT_EQ(readString(c.section, c.key, c.def, ini), c.expected) << c.section << "/" << c.key;

    DWORD length = 0;
    EXPECT_EQ(readString("Voice-mail", "Greeting", "", ini, 255, &length), kLong.left(254));
    EXPECT_EQ(length, 254u);
    EXPECT_EQ(readString("Voice-mail", "Greeting", "", ini, 10, &length), kLong.left(9));
    EXPECT_EQ(readString("Voice-mail", "Greeting", "", ini, 0, &length), QString());
    EXPECT_EQ(length, 0u);

    EXPECT_EQ(vl::GetPrivateProfileSectionNames(ini), QStringList({"Telephone", "config", "Voice-mail"}));
    EXPECT_EQ(vl::GetPrivateProfileKeys("CONFIG", ini),
              QStringList({"Debug Level", "CallBack Method", "Use Primary Sound", "Quoted", "Half Quoted"}));
    EXPECT_EQ(vl::GetPrivateProfileInt("Config", "Debug Level", 6, home.path("missing.ini")), 6u);
}

// WHEN values are written, replaced and deleted THEN exactly the line concerned changes; the
// comments, blank lines, byte-order mark and line ends of the file stay as they stand.
TEST_F(PrivateProfile, WritesKeepTheRestOfTheFile)
{
    // The sample mixes a byte-order mark, CRLF line ends, comments and uneven blanks around "=",
    // so a writer that normalised the file would fail the byte comparison below.
    writeFile(ini, "\xEF\xBB\xBF; device settings\r\n"
                   "[Config]\r\n"
                   "Debug Level=0\r\n"
                   "; kept = comment\r\n"
                   "Use Primary Sound = 0\r\n"
                   "\r\n"
                   "; what the telephone reported\r\n"
                   "[Device Info]\r\n"
                   "DTMF GAIN=64\r\n"
                   "[Old]\r\n"
                   "A=1\r\n");
    // The replaced line keeps the key's stored spelling but is rewritten without blanks around
    // "=": "Use Primary Sound = 0" becomes "Use Primary Sound=1".
    EXPECT_TRUE(vl::WritePrivateProfileString("CONFIG", "use primary sound", "1", ini));
    // A new key goes right after the section's last key, before the blank line that separates it
    // from what follows.
    EXPECT_TRUE(vl::WritePrivateProfileString("Config", "CallBack Method", "CALLBACK_THREAD", ini));
    // A null value deletes the key. Its section header stays, and the next write puts a key under
    // it.
    EXPECT_TRUE(vl::WritePrivateProfileString("device info", "dtmf gain", QString(), ini));
    EXPECT_TRUE(vl::WritePrivateProfileString("Device Info", "Driver Version", "2.1 한글", ini));
    // A null key deletes the whole section, header and keys together.
    EXPECT_TRUE(vl::WritePrivateProfileString("OLD", QString(), QString(), ini));
    // A section not yet in the file is appended at its end after a blank line, using the file's
    // CRLF.
    EXPECT_TRUE(vl::WritePrivateProfileString("Telephone", "Line Reversal", "1", ini));
    EXPECT_EQ(readFile(ini), QByteArray("\xEF\xBB\xBF; device settings\r\n"
                                        "[Config]\r\n"
                                        "Debug Level=0\r\n"
                                        "; kept = comment\r\n"
                                        "Use Primary Sound=1\r\n"
                                        "CallBack Method=CALLBACK_THREAD\r\n"
                                        "\r\n"
                                        "; what the telephone reported\r\n"
                                        "[Device Info]\r\n"
                                        "Driver Version=2.1 한글\r\n"
                                        "\r\n"
                                        "[Telephone]\r\n"
                                        "Line Reversal=1\r\n"));
    EXPECT_EQ(readString("device info", "DRIVER VERSION", "", ini), "2.1 한글");
    EXPECT_EQ(vl::GetPrivateProfileInt("Telephone", "Line Reversal", 0, ini), 1u);
}

// WHEN the file is missing THEN a write creates it with its section, and a delete creates
// nothing; WHEN it cannot be written THEN the write fails.
TEST_F(PrivateProfile, CreatesAndFails)
{
    // Deleting from a missing file counts as success, since there is nothing left to remove.
    EXPECT_TRUE(vl::WritePrivateProfileString("Config", "Debug Level", QString(), ini));
    EXPECT_TRUE(vl::WritePrivateProfileString("Config", QString(), QString(), ini));
    EXPECT_FALSE(QFile::exists(ini));

    EXPECT_TRUE(vl::WritePrivateProfileString("Config", "Debug Level", "2", ini));
    // A new file starts directly with the header, with no byte-order mark or blank line, and uses
    // plain LF.
    EXPECT_EQ(readFile(ini), QByteArray("[Config]\nDebug Level=2\n"));

    // Missing parent folders are not created, so the write fails.
    EXPECT_FALSE(vl::WritePrivateProfileString("Config", "Debug Level", "2", home.path("no/such/folder/x.ini")));
    EXPECT_FALSE(vl::WritePrivateProfileString("Config", "Debug Level", "2", home.home()));   // a folder
}

// WHEN a written value holds a line break THEN it stays one value and adds no other key.
TEST_F(PrivateProfile, ValueCannotAddLines)
{
    // Written as it stands, this value would add a [Config] section with Debug Level 9; the checks
    // below would then see a second section and read 9 instead of 0.
    EXPECT_TRUE(vl::WritePrivateProfileString("Device Info", "Device Version", "1.0\n[Config]\nDebug Level=9", ini));
    EXPECT_EQ(vl::GetPrivateProfileSectionNames(ini), QStringList({"Device Info"}));
    EXPECT_EQ(vl::GetPrivateProfileInt("Config", "Debug Level", 0, ini), 0u);
    // Names are refused rather than altered: a line break would split the line, and "A=B" with
    // value "1" would read back as key "A" with value "B=1".
    EXPECT_FALSE(vl::WritePrivateProfileString("Config", "Debug\nLevel", "1", ini));
    EXPECT_FALSE(vl::WritePrivateProfileString("Config", "A=B", "1", ini));
}

// WHEN a section's name holds ']' THEN it is listed, read, written and deleted like any other;
// WHEN a name could not read back as itself THEN the write is refused with a warning line.
TEST_F(PrivateProfile, BracketInSectionName)
{
    writeFile(ini, "[a]b]\nk=v\n[x]\nk=1\n");
    EXPECT_EQ(vl::GetPrivateProfileSectionNames(ini), QStringList({"a]b", "x"}));
    EXPECT_EQ(readString("a]b", "k", "def", ini), "v");
    EXPECT_TRUE(vl::WritePrivateProfileString("a]b", "k", "w", ini));
    EXPECT_TRUE(vl::WritePrivateProfileString("a]b", "new", "n", ini));
    EXPECT_TRUE(vl::WritePrivateProfileString("]c]", "k", "2", ini));
    EXPECT_EQ(readFile(ini), QByteArray("[a]b]\nk=w\nnew=n\n[x]\nk=1\n\n[]c]]\nk=2\n"));
    EXPECT_EQ(readString("]c]", "k", "def", ini), "2");
    EXPECT_EQ(vl::GetPrivateProfileKeys("a]b", ini), QStringList({"k", "new"}));
    EXPECT_TRUE(vl::WritePrivateProfileString("a]b", QString(), QString(), ini));
    EXPECT_EQ(vl::GetPrivateProfileSectionNames(ini), QStringList({"x", "]c]"}));

    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg)
                warnings << text;
        });
    const QByteArray before = readFile(ini);
    EXPECT_FALSE(vl::WritePrivateProfileString(" x", "k", "9", ini));
    EXPECT_FALSE(vl::WritePrivateProfileString("x\n[y", "k", "9", ini));
    EXPECT_FALSE(vl::WritePrivateProfileString("x", " k", "9", ini));
    qInstallMessageHandler(previous);
    EXPECT_EQ(readFile(ini), before);
    ASSERT_EQ(warnings.size(), 3);
    EXPECT_TRUE(warnings[0].contains("section name \" x\" cannot be written")) << warnings[0].toStdString();
    EXPECT_TRUE(warnings[1].contains("x\\n[y")) << warnings[1].toStdString();
}

// WHEN several threads write their own keys into one file at once THEN none is lost.
TEST_F(PrivateProfile, ConcurrentWritersLoseNothing)
{
    // Three threads share each of the two sections, and all six share the file. A writer that
    // saved an older copy of the file would drop keys that another had just added.
    constexpr int kThreads = 6, kKeys = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([this, t] {
            for (int k = 0; k < kKeys; ++k)
                vl::WritePrivateProfileString(QString("S%1").arg(t % 2), QString("K%1 %2").arg(t).arg(k),
                                              QString::number(k), ini);
        });
    for (auto& th : threads)
        th.join();
    // The default -1 wraps to a value outside 0 to 24, so a lost key cannot pass for a stored one,
    // not even for k = 0.
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kKeys; ++k)
            ASSERT_EQ(vl::GetPrivateProfileInt(QString("S%1").arg(t % 2), QString("K%1 %2").arg(t).arg(k), -1, ini),
                      UINT(k));
}

// WHEN batches are posted to the writer thread and a direct write of the same key follows THEN
// reads see them in order, the direct write last, and each file gets its own; WHEN a write
// would leave every line as it stands THEN the file is not written again.
TEST_F(PrivateProfile, PostedWritesKeepTheirOrder)
{
    const QString other = home.path("Other.ini");
    vl::PostPrivateProfileStrings({{"Device Info", "DTMF GAIN", "10"}, {"Device Info", "CID MODE", "Enable"}}, ini);
    vl::PostPrivateProfileStrings({{"Device Info", "DTMF GAIN", "11"}, {"Device Info", "CID MODE", QString()}}, ini);
    vl::PostPrivateProfileStrings({{"Config", "A", "1"}}, other);
    EXPECT_EQ(readString("Device Info", "DTMF GAIN", "", ini), "11");
    vl::PostPrivateProfileStrings({{"Device Info", "DTMF GAIN", "12"}}, ini);
    EXPECT_TRUE(vl::WritePrivateProfileString("Device Info", "DTMF GAIN", "13", ini));
    vl::FlushPrivateProfileWrites();
    EXPECT_EQ(readFile(ini), QByteArray("[Device Info]\nDTMF GAIN=13\n"));
    EXPECT_EQ(readFile(other), QByteArray("[Config]\nA=1\n"));

    const auto inode = [&] {
        struct stat st {};
        return ::stat(QFile::encodeName(ini).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t written = inode();
    EXPECT_TRUE(vl::WritePrivateProfileStrings({{"Device Info", "DTMF GAIN", "13"}, {"Device Info", "CID MODE", QString()}}, ini));
    EXPECT_EQ(inode(), written) << "nothing changed, yet the file was written again";
    EXPECT_TRUE(vl::WritePrivateProfileStrings({{"Device Info", "DTMF GAIN", "14"}}, ini));
    EXPECT_NE(inode(), written);
}

// WHEN the writer thread is held up by a disk that does not answer (another file it writes is a
// pipe) THEN reads of files with writes still posted to them do not wait for it: they see those
// writes, a missing file included; once the disk answers, the writes reach the files.
TEST_F(PrivateProfile, ReadsDoNotWaitForTheWriterThread)
{
    writeFile(ini, "[Config]\nDebug Level=1\n[Old]\nA=1\n");
    const QString stuck = home.path("Stuck.ini"), fresh = home.path("Fresh.ini");
    ASSERT_TRUE(velmora::test::makePipe(stuck));
    vl::PostPrivateProfileStrings({{"Config", "A", "1"}}, stuck);
    vl::PostPrivateProfileStrings({{"Device Info", "DTMF GAIN", "33"}, {"Config", "Debug Level", QString()}, {"Old", QString(), QString()}}, ini);
    vl::PostPrivateProfileStrings({{"Config", "CallBack Method", "CALLBACK_THREAD"}}, fresh);

    // Lets the writer go on should a read wait for it, so that a fault fails instead of hanging.
    std::promise<void> readsDone;
    std::atomic<bool> released{false};
    std::thread watchdog([&, done = readsDone.get_future()] {
        if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
            released = true;
        velmora::test::releasePipe(stuck);
    });
    const QString gain = readString("Device Info", "DTMF GAIN", "", ini);
    const UINT debugLevel = vl::GetPrivateProfileInt("Config", "Debug Level", 7, ini);
    const QStringList sections = vl::GetPrivateProfileSectionNames(ini);
    const QStringList keys = vl::GetPrivateProfileKeys("Device Info", ini);
    const QString method = readString("Config", "CallBack Method", "", fresh);
    const bool waited = released;
    readsDone.set_value();
    watchdog.join();

    EXPECT_FALSE(waited) << "a read waited for the writer thread";
    EXPECT_EQ(gain, "33");
    EXPECT_EQ(debugLevel, 7u);
    EXPECT_EQ(sections, QStringList({"Config", "Device Info"}));
    EXPECT_EQ(keys, QStringList({"DTMF GAIN"}));
    EXPECT_EQ(method, "CALLBACK_THREAD");
    vl::FlushPrivateProfileWrites();
    EXPECT_EQ(readFile(ini), QByteArray("[Config]\n[Device Info]\nDTMF GAIN=33\n"));
    EXPECT_EQ(readFile(fresh), QByteArray("[Config]\nCallBack Method=CALLBACK_THREAD\n"));
}
