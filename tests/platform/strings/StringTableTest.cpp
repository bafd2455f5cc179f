#include "ShownTexts.h"
#include "TestHome.h"
#include "platform/strings/StringTable.h"

#include <QFile>

#include <algorithm>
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

}   // namespace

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

namespace {

// Every id of one section kind, as "dialog 138 / 1024" -> text.
QMap<QString, QString> flatten(const strings::Texts& t)
{
    QMap<QString, QString> out;
    for (auto it = t.strings.cbegin(); it != t.strings.cend(); ++it)
        out.insert(QStringLiteral("string %1").arg(it.key()), *it);
    for (const auto& [kind, sections] : {std::pair{"dialog", &t.dialogs}, std::pair{"menu", &t.menus}}) {
        for (auto s = sections->cbegin(); s != sections->cend(); ++s) {
            for (auto it = s->cbegin(); it != s->cend(); ++it)
                out.insert(QStringLiteral("%1 %2 / %3").arg(kind).arg(s.key()).arg(it.key()), *it);
        }
    }
    return out;
}

}   // namespace

// WHEN a language pack is checked against its program's built-in texts THEN it parses and holds
// every string, dialog and menu id of them (and no id the program does not know), each with a
// text of its own language: not empty where the Korean is not, no Hangul left over; the names
// stay as they are.
TEST_F(StringTable, EveryPackHoldsEveryBuiltinId)
{
    const struct {
        Table table;
        const char* pack;
    } packs[] = {{Table::Main, "RcEng"}, {Table::Main, "RcBra"}, {Table::Dialbook, "RcDialbookEng"}, {Table::Dialbook, "RcDialbookBra"}};
    for (const auto& p : packs) {
        SCOPED_TRACE(p.pack);
        const QMap<QString, QString> builtin = flatten(strings::BuiltinTexts(p.table));
        ASSERT_FALSE(strings::BuiltinTexts(p.table).strings.isEmpty());
        ASSERT_FALSE(strings::BuiltinTexts(p.table).dialogs.isEmpty());
        ASSERT_FALSE(strings::BuiltinTexts(p.table).menus.isEmpty());
        strings::Texts texts;
        QString error;
        ASSERT_TRUE(strings::ReadPack(kSourceStrings + "/" + p.pack + ".lang", &texts, &error)) << error.toStdString();
        const QMap<QString, QString> pack = flatten(texts);
        for (auto it = builtin.cbegin(); it != builtin.cend(); ++it) {
            const QString text = pack.value(it.key());
            EXPECT_TRUE(pack.contains(it.key())) << "missing " << it.key().toStdString();
            EXPECT_EQ(text.isEmpty(), it.value().isEmpty()) << it.key().toStdString();
            EXPECT_FALSE(velmora::test::HasHangul(text)) << it.key().toStdString() << ": " << text.toStdString();
        }
        for (auto it = pack.cbegin(); it != pack.cend(); ++it)
            EXPECT_TRUE(builtin.contains(it.key())) << "unknown " << it.key().toStdString();
        if (p.table == Table::Main) {
            EXPECT_EQ(texts.strings.value(61272), "DRAV");
            EXPECT_EQ(texts.strings.value(61453), "VelmoraFTP");
        }
        EXPECT_TRUE(QFile::exists(QStringLiteral(VELMORA_BUILD_HOME "/") + p.pack + ".lang"))
            << "not copied into the runnable home";
    }
}

// WHEN a pack is loaded THEN its strings, dialog and menu texts win; an id it lacks gives the
// Korean text and one log line however often it is asked for; unloading brings the built-in
// texts back.
TEST_F(StringTable, LoadedPackOverrides)
{
    QStringList logged;
    strings::SetMissingTextLog([&](const QString& line) { logged << line; });
    ASSERT_TRUE(strings::LoadLanguagePack(kSourceStrings, "RcEng"));
    EXPECT_EQ(strings::LoadedPackName(), "RcEng");
    EXPECT_EQ(strings::LoadString(61207), "Connection failed...");
    EXPECT_EQ(strings::LoadString(61272), "DRAV");
    EXPECT_TRUE(logged.isEmpty()) << logged.join('\n').toStdString();

    const strings::Texts& korean = strings::BuiltinTexts(Table::Main);
    ASSERT_FALSE(korean.dialogs.isEmpty());
    ASSERT_FALSE(korean.menus.isEmpty());
    const unsigned dialog = korean.dialogs.firstKey(), control = korean.dialogs.first().firstKey();
    const unsigned menu = korean.menus.firstKey(), item = korean.menus.first().firstKey();
    writeFile(home.path("RcPart.lang"), QStringLiteral("[strings]\n61746\tOutgoing\n[dialog %1]\n%2\tCaption\n").arg(dialog).arg(control).toUtf8());
    ASSERT_TRUE(strings::LoadLanguagePack(home.home(), "RcPart"));
    EXPECT_EQ(strings::LoadString(61746), "Outgoing");
    EXPECT_EQ(strings::DialogText(dialog, control), "Caption");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(strings::LoadString(61747), "수신내역");
        EXPECT_EQ(strings::MenuText(menu, item), korean.menus.first().first());
    }
    EXPECT_EQ(strings::LoadString(1), QString());   // unknown to the program as well: nothing to log
    ASSERT_EQ(logged.size(), 2) << logged.join('\n').toStdString();
    EXPECT_TRUE(logged[0].contains("RcPart") && logged[0].contains("61747")) << logged[0].toStdString();
    EXPECT_TRUE(logged[1].contains(QStringLiteral("menu %1 item %2").arg(menu).arg(item))) << logged[1].toStdString();

    strings::UnloadLanguagePack();
    EXPECT_EQ(strings::LoadedPackName(), QString());
    EXPECT_EQ(strings::LoadString(61746), "발신내역");
    EXPECT_EQ(strings::DialogText(dialog, control), korean.dialogs.first().first());
    EXPECT_EQ(logged.size(), 2);
    strings::SetMissingTextLog(nullptr);
}

// WHEN a pack is missing or malformed THEN loading fails and the texts in use stay.
TEST_F(StringTable, BadPackIsNotLoaded)
{
    EXPECT_FALSE(strings::LoadLanguagePack(home.home(), "RcBra"));
    EXPECT_EQ(strings::LoadedPackName(), QString());
    EXPECT_EQ(strings::LoadString(61207), "연결실패하였습니다...");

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
        "[strings]\n61207\ttext\n[dialog 138]\n1024\ta\n1024\tb\n",
        "[menu 137]\n0\tno \\q escape\n",
        "[dialog x]\n0\ttext\n",
        "[menu 70000]\n0\ttext\n",
        "[dialog 138]\n-1\ttext\n",
        "[dialog 138]\n0 text\n",
    };
    ASSERT_TRUE(strings::LoadLanguagePack(kSourceStrings, "RcBra"));
    for (const QByteArray& content : bad) {
        writeFile(home.path("RcBad.lang"), content);
        QString error;
        EXPECT_FALSE(strings::ReadPack(home.path("RcBad.lang"), static_cast<strings::Texts*>(nullptr), &error)) << content.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(strings::LoadLanguagePack(home.home(), "RcBad")) << content.toStdString();
    }
    EXPECT_EQ(strings::LoadedPackName(), "RcBra");
    EXPECT_EQ(strings::LoadString(61207), "Falha na conexão...");
}

// WHEN a pack uses escapes, comments, CR LF ends, a byte-order mark, dialog and menu sections
// (given more than once, and the same ids in different sections) and sections of unknown kinds
// THEN every text reads back exactly.
TEST_F(StringTable, FormatDetails)
{
    writeFile(home.path("RcFmt.lang"), "\xEF\xBB\xBF# comment\r\n"
                                       "\r\n"
                                       "[strings]\r\n"
                                       "1\tline\\none\\ttab\\\\back\\\\n\r\n"
                                       "2\t  blanks kept  \r\n"
                                       "3\t\r\n"
                                       "4\t#not a comment\tand a tab\n"
                                       "[dialog 100]\n"
                                       "0\tAbout\n"
                                       "1\t&OK\n"
                                       "[menu  100 ]\n"
                                       "1\tFile\\tCtrl+F\n"
                                       "[toolbar 5]\n"
                                       "anything\there \\q is passed over\n"
                                       "[strings]\n"
                                       "5\t한국어\n"
                                       "[dialog 100]\n"
                                       "2\tCancel\n");
    strings::Texts texts;
    QString error;
    ASSERT_TRUE(strings::ReadPack(home.path("RcFmt.lang"), &texts, &error)) << error.toStdString();
    const QMap<unsigned, QString> expected = {{1, "line\none\ttab\\back\\n"},
                                              {2, "  blanks kept  "},
                                              {3, ""},
                                              {4, "#not a comment\tand a tab"},
                                              {5, "한국어"}};
    EXPECT_EQ(texts.strings, expected);
    const QMap<unsigned, QString> about = {{0, "About"}, {1, "&OK"}, {2, "Cancel"}};
    EXPECT_EQ(texts.dialogs, (QMap<unsigned, QMap<unsigned, QString>>{{100, about}}));
    EXPECT_EQ(texts.menus, (QMap<unsigned, QMap<unsigned, QString>>{{100, {{1, "File\tCtrl+F"}}}}));
    QMap<unsigned, QString> stringsOnly;
    ASSERT_TRUE(strings::ReadPack(home.path("RcFmt.lang"), &stringsOnly));
    EXPECT_EQ(stringsOnly, expected);
}
