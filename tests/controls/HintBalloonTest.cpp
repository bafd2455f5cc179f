#include "controls/HintBalloon.h"
#include "platform/msg/Clock.h"
#include "platform/strings/StringTable.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <thread>

namespace {

void RunPosted()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Runs on a manual clock so that the 5-second hide needs no waiting.
class HintBalloonTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        balloon.DestroyWindow();
        RunPosted();
    }
    vl::ManualClock clock;
    vl::ScopedClock scoped{clock};
    CHintBalloon balloon;
};

bool IsRed(QRgb px)
{
    return qRed(px) - qGreen(px) > 80;
}

}   // namespace

// WHEN a text is measured THEN the width counts the widest line ending in a line feed (or the
// only line), 8 pixels a byte, and every line is 23 pixels high.
TEST(HintBalloonSize, MeasuresLinesEndingInLineFeed)
{
    struct Case {
        QString text;
        QSize size;
    } cases[] = {
        {"abc", {24, 23}},
        {QString(35, 'a') + "\n" + QString(20, 'b'), {280, 46}},
        {QString(10, 'a') + "\n" + QString(30, 'b'), {80, 46}},   // last line not measured
        {"ab\n", {16, 46}},
        {"", {0, 23}},
        {QString::fromUtf8("통화 중"), {56, 23}},   // Korean characters are two bytes
        {"a\nbbbb\ncc", {32, 69}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HintBalloonSize(c.text), c.size) << c.text.toStdString();
}

// WHEN a text has bracketed key names THEN they are placed one character at a time in red and
// the plain text around them in black segments; an unclosed bracket keeps red to the end (also
// past a line feed); a lone "]" is plain text.
TEST(HintBalloonLayout, BracketedNamesInRed)
{
    auto width = [](const QString& s) { return 7 * int(s.size()); };
    using Runs = std::vector<HintTextRun>;
    auto same = [](const Runs& a, const Runs& b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].pos != b[i].pos || a[i].text != b[i].text || a[i].red != b[i].red)
                return false;
        return true;
    };
    struct Case {
        QString text;
        Runs runs;
    } cases[] = {
        {"ab[#]c", {{{1, 5}, "ab", false}, {{15, 5}, "[", true}, {{22, 5}, "#", true}, {{29, 5}, "]", true}, {{36, 5}, "c", false}}},
        {"a[b\nc", {{{1, 5}, "a", false}, {{8, 5}, "[", true}, {{15, 5}, "b", true}, {{1, 25}, "c", true}}},
        {"x]y\nz", {{{1, 5}, "x]y", false}, {{1, 25}, "z", false}}},
        {"[a]\nb", {{{1, 5}, "[", true}, {{8, 5}, "a", true}, {{15, 5}, "]", true}, {{1, 25}, "b", false}}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(same(LayoutHintText(c.text, {1, 5}, width, 20), c.runs)) << c.text.toStdString();
}

// WHEN a text is shown with auto-hide THEN the balloon stands at (x + 1, y - 1) with the text's
// size and hides (keeping its window) 5 seconds later; shown again it reappears at the new point.
TEST_F(HintBalloonTest, AutoHideAfterFiveSecondsAndShowAgain)
{
    ASSERT_TRUE(balloon.Create("Velmora", {100, 200}));
    ASSERT_TRUE(balloon.IsWindow());
    EXPECT_EQ(balloon.GetWindow()->windowTitle(), "Velmora");
    balloon.ShowText({100, 200}, 61727, TRUE);
    QWidget* wnd = balloon.GetWindow();
    EXPECT_EQ(balloon.GetText(), vl::strings::LoadString(61727));
    EXPECT_EQ(wnd->geometry(), QRect(QPoint(101, 199), HintBalloonSize(balloon.GetText())));
    EXPECT_TRUE(wnd->isVisible());

    clock.advance(4999);
    RunPosted();
    EXPECT_TRUE(wnd->isVisible());
    clock.advance(1);
    RunPosted();
    EXPECT_FALSE(wnd->isVisible());
    EXPECT_TRUE(balloon.IsWindow());

    balloon.ShowText({10, 20}, 61727, FALSE);
    EXPECT_TRUE(wnd->isVisible());
    EXPECT_EQ(wnd->pos(), QPoint(11, 19));
}

// WHEN a text is shown without auto-hide while a hide is pending THEN the hide is cancelled.
TEST_F(HintBalloonTest, ShowWithoutAutoHideCancelsPendingHide)
{
    balloon.Create("Velmora", {0, 0});
    balloon.ShowText({0, 50}, 61727, TRUE);
    clock.advance(3000);
    balloon.ShowText({0, 50}, 61726, FALSE);
    clock.advance(60000);
    RunPosted();
    EXPECT_TRUE(balloon.GetWindow()->isVisible());
}

// WHEN the window is destroyed during a pending hide THEN no tick comes after it, and the
// balloon can be created and shown again; a second Create keeps the one window.
TEST_F(HintBalloonTest, DestroyStopsTimerAndAllowsCreateAgain)
{
    balloon.Create("Velmora", {0, 0});
    QWidget* first = balloon.GetWindow();
    balloon.Create("Velmora", {5, 5});
    EXPECT_EQ(balloon.GetWindow(), first);
    balloon.ShowString({0, 50}, "abc", TRUE);
    balloon.DestroyWindow();
    EXPECT_FALSE(balloon.IsWindow());
    EXPECT_EQ(balloon.GetWindow(), nullptr);
    clock.advance(6000);
    RunPosted();

    balloon.Create("Velmora", {0, 0});
    balloon.ShowString({0, 50}, "abc", TRUE);
    EXPECT_TRUE(balloon.GetWindow()->isVisible());
    EXPECT_EQ(balloon.GetWindow()->size(), QSize(24, 23));
}

// WHEN another thread creates and shows the balloon THEN the window is made and shown on the
// UI thread, in the order called.
TEST_F(HintBalloonTest, OtherThreadIsCarriedToUiThread)
{
    std::thread caller([&] {
        if (!balloon.IsWindow())
            balloon.Create("Velmora", {300, 300});
        balloon.ShowString({300, 300}, "dial [#]", TRUE);
    });
    caller.join();
    EXPECT_FALSE(balloon.IsWindow());   // nothing done off the UI thread
    RunPosted();
    ASSERT_TRUE(balloon.IsWindow());
    QWidget* wnd = balloon.GetWindow();
    EXPECT_EQ(wnd->thread(), qApp->thread());
    EXPECT_TRUE(wnd->isVisible());
    EXPECT_EQ(wnd->geometry(), QRect(301, 299, 64, 23));
    clock.advance(5000);
    RunPosted();
    EXPECT_FALSE(wnd->isVisible());
}

// WHEN the balloon paints THEN its face is light yellow, plain text black, the bracketed name red.
TEST_F(HintBalloonTest, PaintsYellowWithRedKeyName)
{
    balloon.Create("Velmora", {0, 0});
    balloon.ShowString({0, 0}, "MMMM [MMMM] MMMM", FALSE);
    const QImage img = balloon.GetWindow()->grab().toImage();
    ASSERT_EQ(img.size(), QSize(128, 23));
    EXPECT_EQ(QColor(img.pixel(3, 2)), QColor(255, 255, 206));
    EXPECT_EQ(QColor(img.pixel(0, 0)), QColor(0, 0, 0));   // thin border

    const QFontMetrics fm(HintBalloonFont(18));
    const int redFrom = 2 + fm.horizontalAdvance("MMMM ");
    const int redTo = redFrom + fm.horizontalAdvance("[MMMM]");
    int red = 0, redOutside = 0, dark = 0;
    for (int y = 1; y < img.height() - 1; ++y)
        for (int x = 1; x < img.width() - 1; ++x) {
            const QRgb px = img.pixel(x, y);
            if (IsRed(px)) {
                ++red;
                if (x < redFrom - 1 || x > redTo + 1)
                    ++redOutside;
            } else if (qGray(px) < 100 && x < redFrom) {
                ++dark;
            }
        }
    EXPECT_GT(red, 10);
    EXPECT_EQ(redOutside, 0);
    EXPECT_GT(dark, 10);
}

// WHEN the left button is pressed anywhere in the balloon and the mouse moves THEN the balloon
// moves with it.
TEST_F(HintBalloonTest, DraggedByAnyPoint)
{
    balloon.Create("Velmora", {0, 0});
    balloon.ShowString({99, 101}, "drag me", FALSE);
    QWidget* wnd = balloon.GetWindow();
    const QPoint start = wnd->pos();
    const QPoint local(10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, local, wnd->mapToGlobal(local), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(wnd, &press);
    const QPoint to = wnd->mapToGlobal(local) + QPoint(30, 40);
    QMouseEvent move(QEvent::MouseMove, local + QPoint(30, 40), to, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(wnd, &move);
    EXPECT_EQ(wnd->pos(), start + QPoint(30, 40));
}
