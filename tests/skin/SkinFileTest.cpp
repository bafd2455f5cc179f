/*
 * Pins down how the text of a skin's ini file becomes typed entries, from single fields up to
 * whole sections. A field taker removes one comma-separated field from the front of the string it
 * is given, so the entry parsers read their fields strictly in order. The section readers turn an
 * ini file into numbered values, or into a set of screen images with defaults. Malformed, missing
 * or empty input is expected to give zeros, empty rectangles or empty lists.
 */
#include "TestHome.h"
#include "skin/SkinFile.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

using namespace vl::skin;
using velmora::test::TestHome;
using velmora::test::writeFile;

TEST(SkinFields, TakingFieldsTrimsCutsAndRunsTheLastToTheEnd)
{
    // Each call also removes the field and its comma from rest, so the calls walk along the
    // string. The two adjacent commas enclose an empty field that still counts.
    QString rest = "  Play , 12,,last field, with comma";
    EXPECT_EQ(TakeField(&rest), "Play");
    EXPECT_EQ(TakeField(&rest), "12");
    EXPECT_EQ(TakeField(&rest), "");
    EXPECT_EQ(TakeField(&rest), "last field");
    EXPECT_EQ(TakeField(&rest), "with comma");
    EXPECT_EQ(rest, "");
    EXPECT_EQ(TakeField(&rest), "");   // beyond the last field

    // Cut to 255 characters before trimming: the blanks in front count.
    QString longField = QString(10, ' ') + QString(300, 'x') + ",next";
    // Of 310 characters the first 255 are kept, 10 blanks and 245 x; the other 55 x are dropped
    // and do not become the next field.
    const QString cut = TakeField(&longField);
    EXPECT_EQ(cut, QString(245, 'x'));
    EXPECT_EQ(longField, "next");
}

TEST(SkinFields, NumbersColoursAndFlags)
{
    // Reading stops at the first character that is not a digit, so "1.9" gives 1. A sign must
    // touch its digits: "- 2" gives 0.
    const struct {
        const char* text;
        int value;
    } numbers[] = {{"12", 12}, {"  7", 7}, {"-3", -3}, {"+4", 4}, {"7abc", 7}, {"x5", 0}, {"", 0}, {"- 2", 0}, {"1.9", 1}};
    for (const auto& n : numbers)
        EXPECT_EQ(FieldNumber(QString::fromLatin1(n.text)), n.value) << n.text;

    // The fields are x, y, width and height. A zero or negative size has to come out as an empty
    // rectangle, because the button parser chooses its form by that.
    QString rect = "10, 20, 30, 40";
    EXPECT_EQ(TakeRect(&rect), QRect(10, 20, 30, 40));
    QString zeroWidth = "5,5,0,9";
    EXPECT_TRUE(TakeRect(&zeroWidth).isEmpty());
    QString negative = "5,5,-3,9";
    EXPECT_TRUE(TakeRect(&negative).isEmpty());

    // Red sits in the lowest byte and each part keeps its low 8 bits: 256 becomes 0, 300 becomes
    // 0x2C and -1 becomes 0xFF, together 0xFF2C00. Missing parts count as 0.
    const struct {
        const char* text;
        COLORREF color;
    } colours[] = {{"255,0,0", 0x0000FF}, {"0,0,255", 0xFF0000}, {"256,300,-1", 0xFF2C00}, {"1,2", 0x000201}, {"a,b,c", 0}};
    for (const auto& c : colours) {
        QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(TakeColor(&text), c.color) << c.text;
    }

    // The first character alone decides, with regard to case. Blanks are not skipped, so a field
    // has to be trimmed before this check.
    EXPECT_TRUE(StartsWithFlag(u"True", u'T'));
    EXPECT_TRUE(StartsWithFlag(u"T", u'T'));
    EXPECT_FALSE(StartsWithFlag(u"true", u'T'));
    EXPECT_FALSE(StartsWithFlag(u"", u'T'));
    EXPECT_FALSE(StartsWithFlag(u" T", u'T'));
}

TEST(SkinEntries, CutFormNeedsANonEmptyRectangleElseTheFileForm)
{
    const ButtonEntry cut = ParseButtonEntry("Play, 10, 20, 30, 40, Start playing, TRUE");
    EXPECT_TRUE(cut.cutForm);
    EXPECT_EQ(cut.name, "Play");
    EXPECT_EQ(cut.rect, QRect(10, 20, 30, 40));
    EXPECT_EQ(cut.tooltip, "Start playing");
    EXPECT_TRUE(cut.isStatic);

    // "n.bmp" and its neighbours read as the number 0, so they make no rectangle. The same four
    // fields are then image names, and the rectangle follows them.
    const ButtonEntry files = ParseButtonEntry(
        "Rec, n.bmp, o.bmp, d.bmp, x.bmp, 3, 4, 25, 15, Record, F, Arial, T, F, 12");
    EXPECT_FALSE(files.cutForm);
    EXPECT_EQ(files.images[LookNormal], "n.bmp");
    EXPECT_EQ(files.images[LookOver], "o.bmp");
    EXPECT_EQ(files.images[LookDown], "d.bmp");
    EXPECT_EQ(files.images[LookDisabled], "x.bmp");
    EXPECT_EQ(files.rect, QRect(3, 4, 25, 15));
    EXPECT_EQ(files.tooltip, "Record");
    EXPECT_FALSE(files.isStatic);

    // Zero fields are not a rectangle either: the file form, with "0" as the image names.
    const ButtonEntry zeros = ParseButtonEntry("Z, 0, 0, 0, 0, 1, 2, 3, 4, tip, t");
    EXPECT_FALSE(zeros.cutForm);
    EXPECT_EQ(zeros.images[LookNormal], "0");
    EXPECT_EQ(zeros.rect, QRect(1, 2, 3, 4));
    EXPECT_FALSE(zeros.isStatic);   // lower-case t is not the flag

    // A rectangle with a width but no height is empty too.
    EXPECT_FALSE(ParseButtonEntry("W, 1, 1, 10, 0, a, b, c, d").cutForm);
}

TEST(SkinEntries, TextFieldsAndFlags)
{
    // The text ends at its comma, so the trailing "x" is not part of it. Both colours are given as
    // red, green, blue: 255, 128, 0 becomes 0x0080FF.
    const TextEntry t = ParseTextEntry(
        "Phone, Liberation Sans, True, False, 14, 255, 128, 0, 5, 6, 100, 20, R, M, 1, 2, 3, 010-1234, x");
    EXPECT_EQ(t.name, "Phone");
    EXPECT_EQ(t.face, "Liberation Sans");
    EXPECT_EQ(t.weight, 700);
    EXPECT_FALSE(t.italic);
    EXPECT_EQ(t.height, 14);
    EXPECT_EQ(t.color, COLORREF(0x0080FF));
    EXPECT_EQ(t.rect, QRect(5, 6, 100, 20));
    EXPECT_EQ(t.alignment, "R");
    EXPECT_TRUE(t.styleM);
    EXPECT_EQ(t.color2, COLORREF(0x030201));
    EXPECT_EQ(t.text, "010-1234");

    // The two flags have opposite defaults: bold needs a leading T, while italic is on unless the
    // field starts with F. Empty fields therefore give weight 400 and italic.
    const struct {
        const char* bold;
        const char* italic;
        int weight;
        bool isItalic;
    } flags[] = {{"True", "False", 700, false}, {"true", "N", 400, true}, {"", "", 400, true}, {"T", "f", 700, true}, {"F", "Fx", 400, false}};
    for (const auto& f : flags) {
        const TextEntry e = ParseTextEntry(QString("n, face, %1, %2, 10").arg(f.bold, f.italic));
        EXPECT_EQ(e.weight, f.weight) << f.bold;
        EXPECT_EQ(e.italic, f.isItalic) << f.italic;
    }

    EXPECT_EQ(ParseTextEntry("n," + QString(40, 'F')).face.size(), kMaxFaceLength);
    EXPECT_FALSE(ParseTextEntry("n,f,F,F,1,0,0,0,0,0,1,1,L,m").styleM);
}

TEST(SkinEntries, TextFontHeights)
{
    TextEntry e;
    e.face = "Liberation Sans";
    e.italic = false;
    // A negative height is the pixel size itself. A positive one is ascent plus descent, so the
    // pixel size must come out smaller; rounding may cost one pixel.
    e.height = -20;
    EXPECT_EQ(MakeTextFont(e).pixelSize(), 20);
    e.height = 30;   // the cell height
    const QFont cell = MakeTextFont(e);
    EXPECT_NEAR(QFontMetrics(cell).ascent() + QFontMetrics(cell).descent(), 30, 1);
    EXPECT_LT(cell.pixelSize(), 30);
    e.weight = 700;
    e.italic = true;
    const QFont bold = MakeTextFont(e);
    EXPECT_EQ(bold.weight(), QFont::Bold);
    EXPECT_TRUE(bold.italic());
    EXPECT_FALSE(bold.underline());
}

TEST(SkinEntries, ControlEntries)
{
    // The number is the entry's key in its section and is passed in; the text starts with the id.
    const ControlEntry c = ParseControlEntry(4, "1005, 10, 20, 30, 40");
    EXPECT_EQ(c.number, 4);
    EXPECT_EQ(c.id, 1005);
    EXPECT_EQ(c.rect, QRect(10, 20, 30, 40));
    EXPECT_TRUE(ParseControlEntry(1, "1005, 10, 20, 0, 40").rect.isEmpty());
}

TEST(SkinSections, EntriesAreNumberedByTheKeyCount)
{
    TestHome home;
    const QString ini = home.path("Skin/Skin.ini");
    writeFile(ini, "[BUTTONS]\n"
                   "1=first\n"
                   "2=second\n"
                   "5=fifth\n"
                   "[GAPS]\n"
                   "1=one\n"
                   "2=\n"
                   "3=three\n"
                   "[named]\n"
                   "a=x\nb=y\n1=one\n");
    // Three keys: "1", "2" and "3" are read; "3" is missing and "5" is never read.
    QList<SkinEntry> entries = ReadSectionEntries(ini, "BUTTONS");
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].number, 1);
    EXPECT_EQ(entries[0].value, "first");
    EXPECT_EQ(entries[1].number, 2);

    entries = ReadSectionEntries(ini, "gaps");   // section names without regard to case
    // "2=" has no value and is left out, but the numbers are not closed up: the second entry keeps
    // number 3.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[1].number, 3);
    EXPECT_EQ(entries[1].value, "three");

    EXPECT_EQ(ReadSectionEntries(ini, "named").size(), 1);   // three keys, only "1" is an entry
    EXPECT_TRUE(ReadSectionEntries(ini, "").isEmpty());
    EXPECT_TRUE(ReadSectionEntries(ini, "MISSING").isEmpty());
    EXPECT_TRUE(ReadSectionEntries(home.path("Skin/none.ini"), "BUTTONS").isEmpty());
}

TEST(SkinSections, ScreenImagesDefaultToMainAndValuesAreCut)
{
    TestHome home;
    const QString ini = home.path("Skin/Skin.ini");
    writeFile(ini, "[SCREEN]\nMain=main.bmp\nDown=down.png\n[LONG]\n1=" + QByteArray(3000, 'v') + "\n");
    const ScreenImages images = ReadScreenSection(ini, "SCREEN");
    EXPECT_EQ(images.main, "main.bmp");
    EXPECT_EQ(images.mask, "main.bmp");
    EXPECT_EQ(images.over, "main.bmp");
    EXPECT_EQ(images.down, "down.png");
    EXPECT_EQ(images.disabled, "main.bmp");
    // Without a Main value the default itself is empty.
    EXPECT_EQ(ReadScreenSection(ini, "NONE").mask, "");
    // value(0) gives a default entry for an empty list, so a failed read shows as a wrong size and
    // not as an access out of range.
    EXPECT_EQ(ReadSectionEntries(ini, "LONG").value(0).value.size(), 2047);

    // The slash at the end stays, so an image name can be appended directly.
    EXPECT_EQ(SkinFolder("/opt/velmora/Skin/Skin.ini"), "/opt/velmora/Skin/");
}
