#include "SkinFixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QStyleHints>
#include <QPainter>
#include <QTest>
#include <memory>

using namespace skintest;
using namespace vl::skin;

namespace {

// QTest moves the pointer by placing the cursor, which makes no move where it already is: each
// test starts with the cursor on a corner of the body.
void ParkCursor(QWidget* dialog)
{
    QCursor::setPos(dialog->mapToGlobal(QPoint(dialog->width() - 1, dialog->height() - 1)));
    QCoreApplication::processEvents();
}

// A dialog with a cut-form button "Play" at (10, 20, 30, 15), a static "Logo" at (50, 20, 30, 15)
// and a text "Phone" at (100, 50, 80, 20); the body is free at (150, 90).
class SkinControls : public SkinTest {
protected:
    void SetUp() override
    {
        SaveScreenImages();
        WriteIni(Screen() + "[BUTTONS]\n"
                            "1=Play, 10, 20, 30, 15, Play it, F\n"
                            "2=Logo, 50, 20, 30, 15, , T\n"
                            "[TEXTS]\n"
                            "1=Phone, , F, F, 0, 0,0,0, 100, 50, 80, 20, , , 0,0,0, idle, x\n");
        dialog = MakeDialog();
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        ParkCursor(dialog.get());
        play = dialog->FindButton("Play");
        logo = dialog->FindButton("Logo");
        phone = dialog->FindText("Phone");
        ASSERT_TRUE(play && logo && phone);
    }
    void TearDown() override { QApplication::setActiveWindow(nullptr); }

    // A point of the dialog's body in `element`'s coordinates.
    QPoint Body(QWidget* element) const { return element->mapFrom(dialog.get(), QPoint(150, 90)); }

    std::unique_ptr<RecordingDialog> dialog;
    CSkinButton* play = nullptr;
    CSkinButton* logo = nullptr;
    CSkinText* phone = nullptr;
};

// Mouse input with times of our own, as the window system stamps it.
void Send(QWidget* widget, QEvent::Type type, quint64 time, QPoint pos = QPoint(5, 5))
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), Qt::LeftButton, held, Qt::NoModifier);
    event.setTimestamp(time);
    QApplication::sendEvent(widget, &event);
}

QImage Render(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    widget->render(&image);
    return image;
}

}   // namespace

// WHEN a button is pressed and released inside THEN it reports the press and the click, shows
// its pressed look while held and holds the capture only until the release.
TEST_F(SkinControls, PressAndReleaseInside)
{
    QTest::mousePress(play, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(dialog->events, QStringList{"down:Play"});
    EXPECT_TRUE(play->isDown());
    EXPECT_TRUE(play->HasCapture());
    EXPECT_EQ(play->CurrentLook(), LookDown);
    EXPECT_EQ(Render(play).pixel(0, 0), qRgb(10, 20, 30));   // the pressed look is what is drawn

    QTest::mouseRelease(play, Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_EQ(dialog->events, (QStringList{"down:Play", "click:Play"}));
    EXPECT_FALSE(play->isDown());
    EXPECT_FALSE(play->HasCapture());
    EXPECT_EQ(Render(play).pixel(0, 0), qRgb(10, 20, 10));
}

// WHEN the pointer leaves the pressed button and the button is released outside THEN the press
// is reported but no click; the pushed look follows the pointer meanwhile.
TEST_F(SkinControls, ReleaseOutsideReportsNoClick)
{
    QTest::mouseMove(play, QPoint(5, 5));   // hovering first
    EXPECT_TRUE(play->IsHover());
    QTest::mousePress(play, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(play, Body(play));
    EXPECT_FALSE(play->isDown());
    EXPECT_FALSE(play->IsHover());
    EXPECT_TRUE(play->HasCapture());   // kept while the button is held
    EXPECT_EQ(play->CurrentLook(), LookNormal);
    QTest::mouseMove(play, QPoint(7, 7));
    EXPECT_TRUE(play->isDown());
    QTest::mouseMove(play, Body(play));
    QTest::mouseRelease(play, Qt::LeftButton, {}, Body(play));
    EXPECT_EQ(dialog->events, QStringList{"down:Play"});
    EXPECT_FALSE(play->HasCapture());
    EXPECT_FALSE(play->isDown());
}

// WHEN a button is double-clicked THEN, as an owner-drawn button, the second press is only the
// double click: one press report and two clicks, and no pushed look for the second press. A
// press after the double-click time is a press again.
TEST_F(SkinControls, DoubleClickIsNoSecondPress)
{
    const quint64 interval = quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    const quint64 t0 = 1000000;
    Send(play, QEvent::MouseButtonPress, t0);
    Send(play, QEvent::MouseButtonRelease, t0 + 10);
    Send(play, QEvent::MouseButtonPress, t0 + 20);   // Qt's press before its double click
    EXPECT_FALSE(play->isDown());
    EXPECT_FALSE(play->HasCapture());
    Send(play, QEvent::MouseButtonDblClick, t0 + 20);
    Send(play, QEvent::MouseButtonRelease, t0 + 30);
    EXPECT_EQ(dialog->events, (QStringList{"down:Play", "click:Play", "click:Play"}));

    // A third quick press starts over; a late one, or one far away, is a plain press.
    Send(play, QEvent::MouseButtonPress, t0 + 40);
    Send(play, QEvent::MouseButtonRelease, t0 + 50);
    Send(play, QEvent::MouseButtonPress, t0 + 50 + interval);
    Send(play, QEvent::MouseButtonRelease, t0 + 60 + interval);
    Send(play, QEvent::MouseButtonPress, t0 + 70 + interval, QPoint(25, 12));
    Send(play, QEvent::MouseButtonRelease, t0 + 80 + interval, QPoint(25, 12));
    EXPECT_EQ(dialog->events.count("down:Play"), 4) << dialog->events.join(" ").toStdString();
}

// WHEN a static button is hovered, pressed or disabled THEN it keeps its normal look, and it
// still reports its press and click.
TEST_F(SkinControls, StaticButtonKeepsItsLook)
{
    QTest::mouseMove(logo, QPoint(5, 5));
    EXPECT_FALSE(logo->IsHover());
    EXPECT_FALSE(logo->HasCapture());
    QTest::mousePress(logo, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(logo->isDown());
    EXPECT_EQ(logo->CurrentLook(), LookNormal);
    EXPECT_EQ(Render(logo).pixel(0, 0), qRgb(50, 20, 10));
    QTest::mouseRelease(logo, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(dialog->events, (QStringList{"down:Logo", "click:Logo"}));
    dialog->EnableButton("Logo", false);
    EXPECT_EQ(logo->CurrentLook(), LookNormal);
    EXPECT_EQ(Render(logo).pixel(0, 0), qRgb(50, 20, 10));
}

// WHEN the pointer moves over a button while the program has an active window THEN it hovers
// with the capture, reports the move with its name, and leaves the hover when the pointer is
// over another window; without an active window nothing changes.
TEST_F(SkinControls, HoverNeedsAnActiveWindow)
{
    QTest::mouseMove(play, QPoint(3, 4));
    EXPECT_TRUE(play->IsHover());
    EXPECT_TRUE(play->HasCapture());
    EXPECT_EQ(play->CurrentLook(), LookOver);
    EXPECT_EQ(Render(play).pixel(0, 0), qRgb(10, 20, 20));
    ASSERT_FALSE(dialog->moves.isEmpty());
    EXPECT_EQ(dialog->moves.last(), qMakePair(QString("Play"), QPoint(3, 4)));

    QTest::mouseMove(dialog.get(), QPoint(150, 90));   // delivered to the button holding the capture
    EXPECT_FALSE(play->IsHover());
    EXPECT_FALSE(play->HasCapture());
    EXPECT_EQ(play->CurrentLook(), LookNormal);

    // Over the static button next door the hover moves with the pointer.
    QTest::mouseMove(play, QPoint(3, 4));
    QTest::mouseMove(dialog.get(), QPoint(55, 25));
    EXPECT_FALSE(play->IsHover());

    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    QTest::mouseMove(play, QPoint(5, 5));
    EXPECT_FALSE(play->IsHover());
    EXPECT_FALSE(play->HasCapture());
    EXPECT_EQ(play->CurrentLook(), LookNormal);
}

// WHEN a hovered button loses the focus or is clicked THEN the hover look goes.
TEST_F(SkinControls, FocusLossAndClickEndTheHover)
{
    QTest::mouseMove(play, QPoint(3, 4));
    ASSERT_TRUE(play->IsHover());
    QTest::mouseClick(play, Qt::LeftButton, {}, QPoint(3, 4));
    EXPECT_FALSE(play->IsHover());
    EXPECT_FALSE(play->HasCapture());
    EXPECT_TRUE(play->hasFocus());   // a click gives the focus, as to any button

    QTest::mouseMove(play, QPoint(4, 4));
    ASSERT_TRUE(play->IsHover());
    phone->setFocus();
    EXPECT_FALSE(play->IsHover());
}

// WHEN a click opens a modal window THEN the button holding the capture lets it go, so the
// modal window gets the mouse.
TEST_F(SkinControls, ModalWindowTakesTheCapture)
{
    struct Opening : RecordingDialog {
        std::unique_ptr<QDialog> modal;
        QWidget* grabberWhileModal = nullptr;
        void OnSkinButtonClicked(const QString& name) override
        {
            RecordingDialog::OnSkinButtonClicked(name);
            modal = std::make_unique<QDialog>();
            modal->setWindowModality(Qt::ApplicationModal);
            modal->show();   // exec() would run its loop from here on
            grabberWhileModal = QWidget::mouseGrabber();
        }
    } opening;
    dialog->hide();   // one window under the pointer
    opening.SetSkinFile(Ini());
    opening.SetSections("SCREEN", "BUTTONS", "", "", false);
    opening.show();
    QApplication::setActiveWindow(&opening);
    ParkCursor(&opening);
    CSkinButton* button = opening.FindButton("Play");
    QTest::mouseMove(button, QPoint(5, 5));
    ASSERT_TRUE(button->HasCapture());
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(opening.modal);
    EXPECT_EQ(opening.grabberWhileModal, nullptr);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_FALSE(button->isDown());
    opening.modal.reset();
}

// WHEN a text is pressed and released after the pointer left it THEN it reports a click; a
// text has no hover of its own and reports moves with its name; a double click is reported.
TEST_F(SkinControls, TextClicksAndMoves)
{
    QTest::mouseMove(phone, QPoint(5, 5));
    EXPECT_FALSE(phone->IsHover());
    EXPECT_FALSE(phone->HasCapture());
    EXPECT_EQ(dialog->moves.last(), qMakePair(QString("Phone"), QPoint(5, 5)));

    QTest::mousePress(phone, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(phone, Body(phone));
    QTest::mouseRelease(phone, Qt::LeftButton, {}, Body(phone));
    EXPECT_EQ(dialog->events, QStringList{"text:Phone"});

    // A double click as it arrives: click, double click, release.
    dialog->events.clear();
    QTest::mouseClick(phone, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseDClick(phone, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(phone, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(dialog->events, (QStringList{"text:Phone", "dbl:Phone", "text:Phone"}))
        << dialog->events.join(" ").toStdString();
}

// WHEN a text with "L" is longer than its width THEN it shows several lines from the top;
// with any other alignment one line, vertically centred and clipped.
TEST(SkinTextDrawing, AlignmentWrapsOnlyForL)
{
    QFont font("Liberation Sans");
    font.setPixelSize(12);
    const QString longText = "one two three four five six seven eight nine ten eleven twelve";

    // The bands of rows with ink, as (first row, last row).
    const auto bands = [](const QImage& image) {
        QList<QPair<int, int>> found;
        for (int y = 0; y < image.height(); ++y) {
            bool ink = false;
            for (int x = 0; x < image.width() && !ink; ++x)
                ink = qGray(image.pixel(x, y)) < 128;
            if (ink && (found.isEmpty() || found.last().second != y - 1))
                found.append({y, y});
            else if (ink)
                found.last().second = y;
        }
        return found;
    };
    const auto inkColumns = [](const QImage& image) {
        int left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                }
        return qMakePair(left, right);
    };

    const auto draw = [&](const QString& alignment, const QString& text) {
        CMarqueeText element;
        element.resize(120, 80);
        QPixmap white(120, 80);
        white.fill(Qt::white);
        element.SetBackground(white);
        element.SetTextColor(0x000000);
        element.SetTextFont(font);
        element.SetAlignment(alignment);
        element.SetText(text);
        return Render(&element);
    };

    const QList<QPair<int, int>> wrapped = bands(draw("L", longText));
    ASSERT_GE(wrapped.size(), 3);
    EXPECT_LT(wrapped.first().first, 8);   // from the top

    for (const char* other : {"", "C", "r", "Left"}) {
        const QImage image = draw(other, longText);
        const QList<QPair<int, int>> one = bands(image);
        ASSERT_EQ(one.size(), 1) << other;
        const int middle = (one[0].first + one[0].second) / 2;
        EXPECT_NEAR(middle, 40, 4) << other;
        // Wider than the element: clipped at both sides.
        EXPECT_EQ(inkColumns(image).first, 0) << other;
    }

    const QImage right = draw("R", "Hi");
    EXPECT_EQ(bands(right).size(), 1);
    EXPECT_GT(inkColumns(right).first, 60);
    EXPECT_GE(inkColumns(right).second, 110);
    const QImage centred = draw("x", "Hi");
    EXPECT_NEAR((inkColumns(centred).first + inkColumns(centred).second) / 2, 60, 4);
}

// WHEN a text's font is replaced and the caller's font is released THEN the text is still drawn
// with the new font.
TEST(SkinTextDrawing, FontSurvivesTheCallersFont)
{
    const auto make = [](CMarqueeText& element) {
        element.resize(120, 60);
        QPixmap white(120, 60);
        white.fill(Qt::white);
        element.SetBackground(white);
        element.SetTextColor(0x0000FF);
        element.SetText("Wg 12");
    };
    CMarqueeText replaced, reference, plain;
    make(replaced);
    make(reference);
    make(plain);

    auto callers = std::make_unique<QFont>("Liberation Serif");
    callers->setPixelSize(36);
    callers->setBold(true);
    replaced.SetTextFont(*callers);
    const QFont same = *callers;
    callers.reset();
    reference.SetTextFont(same);

    const QImage drawn = Render(&replaced);
    EXPECT_EQ(drawn, Render(&reference));
    EXPECT_NE(drawn, Render(&plain));
    EXPECT_EQ(replaced.GetTextFont().pixelSize(), 36);
    // Red text (red in the low byte of the colour).
    bool red = false;
    for (int y = 0; y < drawn.height() && !red; ++y)
        for (int x = 0; x < drawn.width() && !red; ++x)
            red = drawn.pixel(x, y) == qRgb(255, 0, 0);
    EXPECT_TRUE(red);
}
