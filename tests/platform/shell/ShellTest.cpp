/*
 * Checks how a command line is split into arguments, and how ShellExecute starts programs, using
 * real child processes. The splitting test is a plain table without a fixture. The launch tests
 * write a small script into a temporary folder, start it, and compare the working folder and
 * arguments it recorded with the ones passed in. The recorded file is the child's only channel
 * back, so a test either waits for it to appear or checks that it never does.
 */
#include "TestHome.h"
#include "platform/shell/Shell.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace vl::shell;

namespace {

// Backslashes are special only in front of a quote: each pair gives one, and an odd one left over
// makes the quote literal, while c\\d keeps both. Blank input gives no arguments, but "" gives one
// empty argument.
TEST(SplitCommandLine, FollowsThePlatformRules)
{
    const struct {
        QString line;
        QStringList args;
    } cases[] = {
        {"", {}},
        {" \t ", {}},
        {"RESTART", {"RESTART"}},
        {"  a   b\tc  ", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\"", {""}},
        {"a \"\" b", {"a", "", "b"}},
        {"a\"\"b", {"ab"}},
        {"\"open to the end", {"open to the end"}},
        {R"(\"a\")", {R"("a")"}},           // 1 backslash: a literal quote
        {R"(a\\"b c")", {R"(a\b c)"}},      // 2: one backslash, the quote groups
        {R"(a\\\"b)", {R"(a\"b)"}},         // 3: one backslash and a literal quote
        {R"(a\\\\"b c")", {R"(a\\b c)"}},   // 4: two backslashes, the quote groups
        {R"("a\\" b)", {R"(a\)", "b"}},     // an argument ending in a backslash
        {R"(C:\Program Files\x c\\d)", {R"(C:\Program)", R"(Files\x)", R"(c\\d)"}},
        {"홍 \"길 동\"", {"홍", "길 동"}},
        {"; rm -rf x $(id) `id` a|b", {";", "rm", "-rf", "x", "$(id)", "`id`", "a|b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitCommandLine(c.line), c.args) << qPrintable(c.line);
}

class ShellExecuteTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }

    // A program that writes its working folder and its arguments (NUL-separated) to `out`.
    QString writeProbe(const QString& file, const QString& out)
    {
        // The script fills a .tmp file and renames it at the end, so once `out` exists it is
        // complete. `out` stands inside single quotes in the script and must not contain one
        // itself.
        velmora::test::writeFile(file, "#!/bin/sh\n"
                                       "pwd > '" +
                                     out.toUtf8() + ".tmp'\n"
                                                    "printf '%s\\0' \"$@\" >> '" +
                                     out.toUtf8() + ".tmp'\n"
                                                    "mv '" +
                                     out.toUtf8() + ".tmp' '" + out.toUtf8() + "'\n");
        ::chmod(QFile::encodeName(file).constData(), 0755);
        return file;
    }

    // The working folder and arguments the probe saw, once it has run.
    QStringList probeOutput(const QString& out)
    {
        // On a timeout the placeholder makes the caller's comparison fail with a readable message.
        if (!QTest::qWaitFor([&] { return QFile::exists(out); }, 10000))
            return {QStringLiteral("<probe did not run>")};
        const QByteArray content = velmora::test::readFile(out);
        // For "/w\nRESTART\0a b\0" the folder is /w, and the split gives RESTART, "a b" and an
        // empty tail, which is dropped. A run without arguments reads as one empty argument,
        // because printf still prints one NUL.
        const qsizetype eol = content.indexOf('\n');
        QStringList result{QString::fromUtf8(content.left(eol))};
        for (const QByteArray& arg : content.mid(eol + 1).split('\0'))
            result << QString::fromUtf8(arg);
        result.removeLast();   // after the last NUL
        return result;
    }

    QTemporaryDir m_dir;
};

TEST_F(ShellExecuteTest, ProgramGetsItsArgumentsLiterallyNeverThroughAShell)
{
    const QString out = path("argv.out");
    const QString probe = writeProbe(path("probe"), out);
    const QString work = path("work");
    QDir().mkpath(work);
    velmora::test::writeFile(work + "/x", "still here");

    // A shell would act on nearly every piece here: delete x, create out2, expand $HOME or run id.
    const QString parameters = QStringLiteral(
        R"(RESTART "; rm -rf x" $(id) "a b" \"q\" `id` x|y &&z >out2 'single' $HOME %PATH% "벨모라 데스크")");
    ASSERT_EQ(ShellExecute("open", probe, parameters, work), SE_OK);

    const QStringList expected{work, "RESTART", "; rm -rf x", "$(id)", "a b", "\"q\"", "`id`",
                               "x|y", "&&z", ">out2", "'single'", "$HOME", "%PATH%", "벨모라 데스크"};
    EXPECT_EQ(probeOutput(out), expected);
    // These checks come after probeOutput has waited, so the probe has already run.
    EXPECT_TRUE(QFile::exists(work + "/x"));
    EXPECT_FALSE(QFile::exists(work + "/out2"));
}

TEST_F(ShellExecuteTest, ProgramWithoutAFolderIsFoundOnPath)
{
    const QString bin = path("bin");
    QDir().mkpath(bin);
    const QString out = path("path.out");
    writeProbe(bin + "/velmora-probe", out);
    const QByteArray savedPath = qgetenv("PATH");
    // The old PATH stays behind the new folder because the probe's script still has to find mv.
    qputenv("PATH", QFile::encodeName(bin) + ":" + savedPath);

    const int result = ShellExecute(QString(), "velmora-probe", "RESTART");
    // Restored before the assertion, since a failing ASSERT leaves the test at once and later
    // tests would inherit the changed PATH.
    qputenv("PATH", savedPath);

    ASSERT_EQ(result, SE_OK);
    EXPECT_EQ(probeOutput(out), (QStringList{QDir::currentPath(), "RESTART"}));
}

// The tests run on the offscreen platform, which has no handler for documents or URLs.
TEST_F(ShellExecuteTest, FailuresReportThePlatformsCodes)
{
    const QString probe = writeProbe(path("probe"), path("never.out"));
    velmora::test::writeFile(path("notes.txt"), "a document");
    velmora::test::writeFile(path("not-a-program"), "echo no interpreter line\n");
    ::chmod(QFile::encodeName(path("not-a-program")).constData(), 0755);
    // A FIFO exists but is neither a regular file nor a folder, which gives the last row its case.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0644), 0);

    const struct {
        const char* name;
        QString verb, file, directory;
        int expected;
    } cases[] = {
        {"missing file", "open", path("VelmoraFTP"), {}, SE_ERR_FNF},
        {"missing folder", "open", path("Update/VelmoraFTP"), {}, SE_ERR_PNF},
        {"empty file name", "open", {}, {}, SE_ERR_FNF},
        {"no such program on PATH", "open", "velmora-no-such-program", {}, SE_ERR_FNF},
        {"missing working folder", "open", probe, path("gone"), SE_ERR_PNF},
        {"another verb", "print", probe, {}, SE_ERR_NOASSOC},
        {"document without a handler", "open", path("notes.txt"), {}, SE_ERR_NOASSOC},
        {"folder without a handler", "", m_dir.path(), {}, SE_ERR_NOASSOC},
        {"URL without a handler", "open", "https://example.invalid/help", {}, SE_ERR_NOASSOC},
        {"executable that cannot start", "open", path("not-a-program"), {}, SE_ERR_ACCESSDENIED},
        {"not a file", "open", path("fifo"), {}, SE_ERR_ACCESSDENIED},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShellExecute(c.verb, c.file, "RESTART", c.directory), c.expected) << c.name;
    // Checked at once, a missing never.out would prove little, as a wrongly started probe might
    // still be running.
    QTest::qWait(200);   // nothing started late either
    EXPECT_FALSE(QFile::exists(path("never.out")));
}

}   // namespace
