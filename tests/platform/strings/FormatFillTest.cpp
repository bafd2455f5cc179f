// Placeholders of loaded texts filled by replacement: printf-style numbers and texts, with the
// values checked against the placeholders, and the time placeholders of file names and lists.
#include "TestHome.h"
#include "platform/strings/FormatFill.h"
#include "platform/strings/StringTable.h"

#include <gtest/gtest.h>

namespace strings = vl::strings;

// WHEN a text is filled THEN widths, zero padding, signs and bases come out as printf would give
// them, and a text that does not fit its values (a %n, a %p, one placeholder too many or too few,
// a text where a number belongs) is reported, its odd placeholders left as written.
TEST(FormatFill, PlaceholdersFilledAndCounted)
{
    struct Case {
        const char* format;
        std::initializer_list<strings::FormatArg> args;
        const char* out;
        bool fits;
    };
    const Case cases[] = {
        {"%4d/%02d/%02d %02d:%02d:%02d", {2024, 5, 7, 9, 3, 4}, "2024/05/07 09:03:04", true},
        {"%2s/%2s/%4s  %2s:%2s:%2s", {"05", "7", "2024", "9", "03", "04"}, "05/ 7/2024   9:03:04", true},
        {"%5ld:%02ld:%02ld", {1L, 2L, 3L}, "    1:02:03", true},
        {"[%s]님 %-4d| %+d %x %#X %o %c %.2s %%", {"Kim", 7, 3, 255, 255, 8, 65, "abc"}, "[Kim]님 7   | +3 ff 0XFF 10 A ab %", true},
        {"%d초", {-12}, "-12초", true},
        {"no placeholder", {}, "no placeholder", true},
        {"%n%s", {"x"}, "%nx", false},
        {"%p %d", {1}, "%p 1", false},
        {"%d %d", {1}, "1 %d", false},
        {"%d", {1, 2}, "1", false},
        {"%s %d", {1, 2}, "%s 2", false},
        {"%*d %d", {4, 5}, "%*d 4", false},
        {"trailing %", {}, "trailing %", false},
    };
    for (const Case& c : cases) {
        QString out;
        EXPECT_EQ(strings::FillFormat(QString::fromUtf8(c.format), c.args, &out), c.fits) << c.format;
        EXPECT_EQ(out, QString::fromUtf8(c.out)) << c.format;
    }
    QString huge;
    strings::FillFormat(QStringLiteral("%999999999999d"), {1}, &huge);
    EXPECT_LE(huge.size(), 512) << "a width is bounded";
}

// WHEN a pack's text does not fit its values THEN the built-in text (or the caller's own form) is
// filled instead; a fitting pack text is used as it stands.
TEST(FormatFill, PackTextThatDoesNotFitFallsBack)
{
    velmora::test::TestHome home;
    velmora::test::writeFile(home.path("RcOdd.lang"), "[strings]\n62073\t%s%n seconds\n61270\t%d-%d\n61283\t%d h %02d m %02d s\n");
    ASSERT_TRUE(strings::LoadLanguagePack(home.home(), "RcOdd"));
    QStringList told;
    strings::SetMissingTextLog([&told](const QString& line) { told << line; });
    EXPECT_EQ(strings::FormatString(62073, {99}), QString::fromUtf8("99초"));
    EXPECT_EQ(strings::FormatString(62073, {98}), QString::fromUtf8("98초"));
    EXPECT_EQ(told, QStringList{"language pack RcOdd: string 62073 does not take its 1 values; the built-in form is used"});
    EXPECT_EQ(strings::FormatString(61270, {12, 18, 2026, 10, 15, 30}, QStringLiteral("%02d/%02d/%4d %02d:%02d:%02d")),
              "12/18/2026 10:15:30");
    EXPECT_EQ(strings::FormatString(61283, {1, 2, 3}), "1 h 02 m 03 s");
    EXPECT_EQ(told.size(), 2);
    strings::SetMissingTextLog({});
    strings::UnloadLanguagePack();
}

// WHEN a time format is filled THEN only %Y %y %m %d %H %M %S and %% are replaced.
TEST(FormatFill, TimeFormat)
{
    const QDateTime t(QDate(2026, 3, 4), QTime(5, 6, 7));
    EXPECT_EQ(strings::FillTimeFormat(QString::fromUtf8("%Y년%m월%d일 %H:%M:%S %y %% %n %s %"), t),
              QString::fromUtf8("2026년03월04일 05:06:07 26 % %n %s %"));
}
