/*
 * Checks the string table three ways: the texts built into the program, the language packs kept in
 * the source tree, and small packs written on the spot to probe the file format. Lookups go
 * through process-wide state, namely the selected built-in table and the loaded pack, so the
 * fixture puts both back after each test. ReadPack only parses a file into a map, while
 * LoadLanguagePack puts a pack into use for the lookups that follow.
 */
#include "TestHome.h"
#include "platform/strings/StringTable.h"

#include <QFile>
#include <gtest/gtest.h>

using velmora::test::TestHome;
using velmora::test::writeFile;
using vl::strings::Table;
namespace strings = vl::strings;

namespace {

// The macro has to expand to a string literal, because it is joined with the path at compile time.
const QString kSourceStrings = QStringLiteral(VELMORA_SOURCE_DIR "/resources/strings");

class StringTable : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends a test early, so a pack or table left in use cannot change
    // what the next test reads.
    void TearDown() override
    {
        strings::UnloadLanguagePack();
        strings::SelectBuiltinTable(Table::Main);
    }
    TestHome home;
};

} // namespace

// WHEN nothing is loaded THEN the built-in Korean texts are served, line breaks included.
TEST_F(StringTable, BuiltinKoreanTexts)
{
    struct Case {
        Table table;
        unsigned id;
        QString text;
    };
    // Id 61469 appears twice on purpose: Main has a text for it, Dialbook gives an empty string.
    // An unknown id such as 1 also reads as empty.
    const Case cases[] = {
        {Table::Main, 104, "Windows 소켓 초기화에 실패하였습니다."},
        {Table::Main, 61207, "연결실패하였습니다..."},
        {Table::Main, 61272, "DRAV"},
        {Table::Main, 61452, "서버전송 에이전트를 기동중에 에러가 발생했습니다"},
        {Table::Main, 61453, "VelmoraFTP"},
        {Table::Main, 61469, "현재 선택된 드라이버가 없습니다. 옵션에서 변경하십시오."},
        {Table::Main, 61750, "Drav USB Audio오디오장치 오류가 발생하여 프로그램을 실행 할 수 없습니다.\n"
                             "[제어판]->[시스템]->[장치관리자]에서 오디오장치를 확인 하십시오."},
        {Table::Main, 61547, "USER"},
        {Table::Main, 62070, "날짜;DT|녹음시작시간;ST|녹음시간;DR|고객명;UM|고객전화번호;UN|"},
        {Table::Main, 62071, "%Y년%m월%d일"},
        {Table::Main, 61745, "벨모라 데스크 통화내역"},
        {Table::Dialbook, 61448, "벨모라 데스크 통화내역"},
        {Table::Dialbook, 61446, "발신내역"},
        {Table::Dialbook, 61447, "수신내역"},
        {Table::Dialbook, 61469, ""},   // the viewer's table has only its own ids
        {Table::Main, 1, ""},
    };
    for (const Case& c : cases) {
        // The last case selects Main again, and the LoadStringById check after the loop relies on
        // that.
        strings::SelectBuiltinTable(c.table);
        EXPECT_EQ(strings::LoadString(c.id), c.text) << c.id;
    }
    EXPECT_EQ(LoadStringById(61746), strings::BuiltinTable(Table::Main).value(61746));
}

// WHEN a language pack is checked against its built-in table THEN it parses and holds every id
// of it (and no id the program does not know); the names stay as they are.
TEST_F(StringTable, EveryPackHoldsEveryBuiltinId)
{
    const struct {
        Table table;
        const char* pack;
    } packs[] = {{Table::Main, "RcEng"}, {Table::Main, "RcBra"},
                 {Table::Dialbook, "RcDialbookEng"}, {Table::Dialbook, "RcDialbookBra"}};
    for (const auto& p : packs) {
        SCOPED_TRACE(p.pack);
        const QMap<unsigned, QString> builtin = strings::BuiltinTable(p.table);
        // With an empty table the loop over the built-in ids would pass without checking a thing.
        ASSERT_FALSE(builtin.isEmpty());
        QMap<unsigned, QString> pack;
        QString error;
        ASSERT_TRUE(strings::ReadPack(kSourceStrings + "/" + p.pack + ".lang", &pack, &error)) << error.toStdString();
        for (auto it = builtin.cbegin(); it != builtin.cend(); ++it) {
            EXPECT_TRUE(pack.contains(it.key())) << "missing id " << it.key();
            // An empty text must be empty on both sides, so a pack cannot leave a text
            // untranslated by blanking it.
            EXPECT_EQ(pack.value(it.key()).isEmpty(), it.value().isEmpty()) << "id " << it.key();
        }
        for (auto it = pack.cbegin(); it != pack.cend(); ++it)
            EXPECT_TRUE(builtin.contains(it.key())) << "unknown id " << it.key();
        if (p.table == Table::Main) {
            EXPECT_EQ(pack.value(61272), "DRAV");
            EXPECT_EQ(pack.value(61453), "VelmoraFTP");
        }
        // Only the presence of the copy is checked here; the content was read from the source
        // tree.
        EXPECT_TRUE(QFile::exists(QStringLiteral(VELMORA_BUILD_HOME "/") + p.pack + ".lang"))
            << "not copied into the runnable home";
    }
}

// WHEN a pack is loaded THEN its texts win, ids it lacks fall back to Korean, and unloading
// brings the built-in texts back.
TEST_F(StringTable, LoadedPackOverrides)
{
    ASSERT_TRUE(strings::LoadLanguagePack(kSourceStrings, "RcEng"));
    EXPECT_EQ(strings::LoadedPackName(), "RcEng");
    EXPECT_EQ(strings::LoadString(61207), "Connection failed...");
    EXPECT_EQ(strings::LoadString(61272), "DRAV");

    writeFile(home.path("RcPart.lang"), "[strings]\n61746\tOutgoing\n");
    // The name is given without ".lang". A new pack replaces the old one instead of adding to it:
    // 61747 comes back in Korean although RcEng was loaded just before.
    ASSERT_TRUE(strings::LoadLanguagePack(home.home(), "RcPart"));
    EXPECT_EQ(strings::LoadString(61746), "Outgoing");
    EXPECT_EQ(strings::LoadString(61747), "수신내역");

    strings::UnloadLanguagePack();
    EXPECT_EQ(strings::LoadedPackName(), QString());
    EXPECT_EQ(strings::LoadString(61746), "발신내역");
}

// WHEN a pack is missing or malformed THEN loading fails and the texts in use stay.
TEST_F(StringTable, BadPackIsNotLoaded)
{
    EXPECT_FALSE(strings::LoadLanguagePack(home.home(), "RcBra"));
    EXPECT_EQ(strings::LoadedPackName(), QString());
    EXPECT_EQ(strings::LoadString(61207), "연결실패하였습니다...");

    // Each entry breaks one rule: text before a section, a blank instead of a tab, a non-numeric
    // id, an id too large, a duplicate id, an unknown escape, a lone backslash at the line end,
    // invalid UTF-8, and an unclosed section header.
    const QByteArray bad[] = {
        "61207\tno section\n",
        "[strings]\n61207 no tab\n",
        "[strings]\nx61207\ttext\n",
        "[strings]\n70000\tid too large\n",
        "[strings]\n61207\ta\n61207\tb\n",
        "[strings]\n61207\tbad \\x escape\n",
        "[strings]\n61207\ttrailing \\\n",
        "[strings]\n61207\t\xff\xfe\n",
        "[strings\n61207\ttext\n",
    };
    // A good pack goes in first, so that a failed load which dropped or changed the texts would
    // show in the last two checks.
    ASSERT_TRUE(strings::LoadLanguagePack(kSourceStrings, "RcBra"));
    for (const QByteArray& content : bad) {
        writeFile(home.path("RcBad.lang"), content);
        QString error;
        // A null map is accepted, which lets a file be checked for its error alone.
        EXPECT_FALSE(strings::ReadPack(home.path("RcBad.lang"), nullptr, &error)) << content.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(strings::LoadLanguagePack(home.home(), "RcBad")) << content.toStdString();
    }
    EXPECT_EQ(strings::LoadedPackName(), "RcBra");
    EXPECT_EQ(strings::LoadString(61207), "Falha na conexão...");
}

// WHEN a pack uses escapes, comments, CR LF ends, a byte-order mark and sections of other
// kinds THEN the texts read back exactly.
TEST_F(StringTable, FormatDetails)
{
    // Escapes are read left to right: the final \\n in the file gives a backslash and the letter
    // n, not a line break. Only the first tab separates id from text, so entry 4 keeps its second
    // one. The dialog lines would be errors inside [strings], and the second [strings] section
    // adds to the first.
    writeFile(home.path("RcFmt.lang"), "\xEF\xBB\xBF# comment\r\n"
                                       "\r\n"
                                       "[strings]\r\n"
                                       "1\tline\\none\\ttab\\\\back\\\\n\r\n"
                                       "2\t  blanks kept  \r\n"
                                       "3\t\r\n"
                                       "4\t#not a comment\tand a tab\n"
                                       "[dialog 100]\n"
                                       "anything\there \\q is not read yet\n"
                                       "[strings]\n"
                                       "5\t한국어\n");
    QMap<unsigned, QString> pack;
    QString error;
    ASSERT_TRUE(strings::ReadPack(home.path("RcFmt.lang"), &pack, &error)) << error.toStdString();
    const QMap<unsigned, QString> expected = {{1, "line\none\ttab\\back\\n"},
                                              {2, "  blanks kept  "},
                                              {3, ""},
                                              {4, "#not a comment\tand a tab"},
                                              {5, "한국어"}};
    // Comparing whole maps also catches extra entries, and shows that id 3 is present with an
    // empty text.
    EXPECT_EQ(pack, expected);
}
