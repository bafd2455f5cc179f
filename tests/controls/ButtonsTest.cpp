#include "controls/Buttons.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QColor kFace(200, 200, 200), kShadow(100, 0, 0), kLight(0, 150, 0), kIcon(255, 0, 255);

void SendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void Move(QWidget* w, QPoint pos, Qt::MouseButtons buttons)
{
    SendMouse(w, QEvent::MouseMove, pos, Qt::NoButton, buttons);
}

// An icon button whose program counts as active or not, as the test says.
class TestIconButton : public CIconButton {
public:
    bool active = true;

protected:
    bool IsAppActive() const override { return active; }
};

class IconButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QPalette pal = button.palette();
        pal.setColor(QPalette::Button, kFace);
        pal.setColor(QPalette::Dark, kShadow);
        pal.setColor(QPalette::Light, kLight);
        pal.setColor(QPalette::ButtonText, Qt::black);
        button.setPalette(pal);
        QPixmap icon(32, 32);
        icon.fill(kIcon);
        button.SetIcon(icon);
        button.resize(60, 50);
        button.show();
    }
    QColor At(int x, int y) { return QColor(button.grab().toImage().pixel(x, y)); }
    TestIconButton button;
};

}   // namespace

TEST(IconButtonLayout, IconCentredOrAtTopAndPressedShift)
{
    struct Case {
        bool caption, pressed;
        QPoint icon;
        QRect area;
    } cases[] = {
        {true, false, {14, 0}, {0, 32, 60, 18}},
        {false, false, {14, 9}, {0, 0, 60, 50}},
        {true, true, {15, 1}, {1, 33, 60, 18}},
        {false, true, {15, 10}, {1, 1, 60, 50}},
    };
    for (const Case& c : cases) {
        const IconButtonLayout l = LayoutIconButton(QRect(0, 0, 60, 50), 32, 32, c.caption, c.pressed);
        EXPECT_EQ(l.icon, c.icon) << c.caption << c.pressed;
        EXPECT_EQ(l.caption, c.area) << c.caption << c.pressed;
    }
}

// WHEN the pointer moves over a button THEN the raised border shows only while the program is
// active; it goes when the pointer leaves (kept tracking while the left button is down), on
// focus loss, and when the program loses the pointer.
TEST(IconButtonHoverState, FollowsPointerWhileActive)
{
    struct Step {
        enum { Move,
               Focus,
               Capture } what;
        bool leftDown, over, active;
        bool hover, repaint;
    };
    const std::vector<std::vector<Step>> sequences = {
        {{Step::Move, false, true, false, false, false}, {Step::Move, false, true, true, true, true}, {Step::Move, false, true, true, true, false}, {Step::Move, false, false, true, false, true}},
        {{Step::Move, true, true, true, false, false}},   // pressed elsewhere and dragged in
        {{Step::Move, false, true, true, true, true}, {Step::Move, true, false, true, false, true}, {Step::Move, true, true, true, false, false}},
        {{Step::Move, false, true, true, true, true}, {Step::Focus, false, false, false, false, true}, {Step::Focus, false, false, false, false, false}},
        {{Step::Move, false, true, true, true, true}, {Step::Capture, false, false, false, false, true}, {Step::Move, false, true, true, true, true}},
    };
    int n = 0;
    for (const auto& sequence : sequences) {
        IconButtonHover hover;
        int i = 0;
        for (const Step& s : sequence) {
            const bool repaint = s.what == Step::Move ? hover.OnMouseMove(s.leftDown, s.over, s.active)
                : s.what == Step::Focus               ? hover.OnFocusLost()
                                                      : hover.OnCaptureLost();
            EXPECT_EQ(repaint, s.repaint) << "sequence " << n << " step " << i;
            EXPECT_EQ(hover.IsHover(), s.hover) << "sequence " << n << " step " << i;
            ++i;
        }
        ++n;
    }
}

// WHEN an icon button is drawn THEN the face has no border at rest, a raised border under the
// pointer of the active program, none when it is not active.
TEST_F(IconButtonTest, RaisedBorderUnderPointerOnlyWhenActive)
{
    button.setText("Play");
    EXPECT_EQ(At(0, 0), kFace);
    EXPECT_EQ(At(14, 0), kIcon);   // with a caption the icon touches the top edge
    EXPECT_EQ(At(13, 0), kFace);

    button.active = false;
    Move(&button, {30, 40}, Qt::NoButton);
    EXPECT_FALSE(button.IsHover());
    EXPECT_EQ(At(0, 0), kFace);

    button.active = true;
    Move(&button, {30, 40}, Qt::NoButton);
    EXPECT_TRUE(button.IsHover());
    EXPECT_EQ(At(0, 0), kLight);
    EXPECT_EQ(At(59, 49), kShadow);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_EQ(At(0, 0), kFace);
}

// WHEN an icon button is pressed THEN icon and caption move one pixel right and down in a sunken
// border; dragged off it stays pressed-looking, and releasing off it sends no click.
TEST_F(IconButtonTest, PressedLookAndClickOnlyOverButton)
{
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    EXPECT_EQ(At(14, 9), kIcon);   // no caption: centred both ways
    EXPECT_EQ(At(13, 9), kFace);

    SendMouse(&button, QEvent::MouseButtonPress, {30, 25}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(At(0, 0), kShadow);
    EXPECT_EQ(At(59, 49), kLight);
    EXPECT_EQ(At(15, 10), kIcon);
    EXPECT_EQ(At(14, 10), kFace);

    Move(&button, {200, 200}, Qt::LeftButton);
    EXPECT_TRUE(button.isDown());
    EXPECT_EQ(At(0, 0), kShadow);
    SendMouse(&button, QEvent::MouseButtonRelease, {200, 200}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(At(0, 0), kFace);

    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, {30, 25});
    EXPECT_EQ(clicks.count(), 1);
}

// WHEN an icon button is double-clicked THEN the second press counts as a press: two clicks.
TEST_F(IconButtonTest, DoubleClickIsASecondPress)
{
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    SendMouse(&button, QEvent::MouseButtonPress, {30, 25}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(&button, QEvent::MouseButtonRelease, {30, 25}, Qt::LeftButton, Qt::NoButton);
    SendMouse(&button, QEvent::MouseButtonDblClick, {30, 25}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(&button, QEvent::MouseButtonRelease, {30, 25}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(clicks.count(), 2);
}

// WHEN an icon button is disabled THEN its icon is drawn greyed.
TEST_F(IconButtonTest, DisabledIconIsGreyed)
{
    button.setText("Stop");
    button.setEnabled(false);
    const QColor icon = At(30, 10);
    EXPECT_NE(icon, kIcon);
    EXPECT_EQ(icon.red(), icon.green());
}

namespace {

const QColor kUnder(255, 0, 0);
const QColor kFrames[4] = {{0, 255, 0}, {0, 0, 255}, {128, 128, 128}, {255, 255, 0}};

// A strip of `frameWidth`-wide frames in the colours above, the mask black on its left half,
// plus `extra` magenta columns at the right.
QImage MakeStrip(int frameWidth, int height, int extra = 0)
{
    QImage strip(5 * frameWidth + extra, height, QImage::Format_RGB32);
    strip.fill(QColor(255, 0, 255));
    for (int f = 0; f < 4; ++f)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < frameWidth; ++x)
                strip.setPixel(f * frameWidth + x, y, kFrames[f].rgb());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < frameWidth; ++x)
            strip.setPixel(4 * frameWidth + x, y, x < frameWidth / 2 ? 0xFF000000u : 0xFFFFFFFFu);
    return strip;
}

class FlatButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent.resize(80, 50);
        QPalette pal = parent.palette();
        pal.setColor(QPalette::Window, kUnder);
        parent.setPalette(pal);
        parent.setAutoFillBackground(true);
        button = new CFlatButton(&parent);
        button->setGeometry(10, 5, 24, 34);
        parent.show();
    }
    // Colour at button-local point.
    QColor At(int x, int y) { return QColor(parent.grab().toImage().pixel(10 + x, 5 + y)); }
    QWidget parent;
    CFlatButton* button = nullptr;
};

}   // namespace

TEST(FlatButtonFrameChoice, ByState)
{
    struct Case {
        bool enabled, pushed, tracking;
        int frame;
    } cases[] = {{true, false, false, 0}, {true, true, false, 1}, {true, true, true, 1}, {true, false, true, 3}, {false, true, true, 2}, {false, false, false, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(FlatButtonFrame(c.enabled, c.pushed, c.tracking), c.frame);
}

// WHEN a flat button is drawn THEN the frame of its state shows where the mask is black and
// the parent's background where it is white: pointer over, pressed, dragged off and back, and
// releasing off it sends no click.
TEST_F(FlatButtonTest, FramesThroughMaskByState)
{
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    EXPECT_EQ(At(5, 10), kUnder);   // no strip yet: nothing drawn
    button->SetBitmap(MakeStrip(24, 34));
    ASSERT_EQ(button->FrameSize(), QSize(24, 34));
    EXPECT_EQ(At(5, 10), kFrames[0]);
    EXPECT_EQ(At(18, 10), kUnder);

    Move(button, {5, 5}, Qt::NoButton);
    EXPECT_EQ(At(5, 10), kFrames[3]);
    SendMouse(button, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(At(5, 10), kFrames[1]);
    EXPECT_EQ(At(18, 10), kUnder);

    Move(button, {100, 100}, Qt::LeftButton);
    const QColor off = At(5, 10);
    EXPECT_TRUE(off == kFrames[0] || off == kFrames[3]);
    Move(button, {6, 6}, Qt::LeftButton);
    EXPECT_EQ(At(5, 10), kFrames[1]);
    Move(button, {100, 100}, Qt::LeftButton);
    SendMouse(button, QEvent::MouseButtonRelease, {100, 100}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_FALSE(button->m_bPressed);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_EQ(At(5, 10), kFrames[0]);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, {5, 5});
    EXPECT_EQ(clicks.count(), 1);

    button->setEnabled(false);
    EXPECT_EQ(At(5, 10), kFrames[2]);
    Move(button, {5, 5}, Qt::NoButton);
    EXPECT_EQ(At(5, 10), kFrames[2]);
}

// WHEN a flat button is double-clicked THEN only the first press clicks: the second press of
// a double click is no press for it.
TEST_F(FlatButtonTest, DoubleClickIsNoSecondPress)
{
    button->SetBitmap(MakeStrip(24, 34));
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    SendMouse(button, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(button, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
    SendMouse(button, QEvent::MouseButtonDblClick, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(button->isDown());
    EXPECT_NE(At(5, 10), kFrames[1]);
    SendMouse(button, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(clicks.count(), 1);
}

// WHEN a strip's width is not a multiple of five THEN the columns past five whole frames are lost.
TEST_F(FlatButtonTest, StripRemainderColumnsAreLost)
{
    button->SetBitmap(MakeStrip(5, 10, 2));
    EXPECT_EQ(button->FrameSize(), QSize(5, 10));
    const QImage img = parent.grab().toImage();
    for (int y = 5; y < 5 + 34; ++y)
        for (int x = 10; x < 10 + 24; ++x)
            ASSERT_NE(QColor(img.pixel(x, y)), QColor(255, 0, 255)) << x << "," << y;
    EXPECT_EQ(At(1, 3), kFrames[0]);
    EXPECT_EQ(At(3, 3), kUnder);
    EXPECT_EQ(At(6, 3), kUnder);   // outside the frame
}

// WHEN a strip id has no image in the resources THEN no strip is taken and nothing is drawn.
TEST_F(FlatButtonTest, MissingResourceLeavesNoStrip)
{
    EXPECT_FALSE(button->SetBitmap(297u + 100000u));
    EXPECT_EQ(At(5, 10), kUnder);
    CIconButton icon;
    EXPECT_FALSE(icon.SetIcon(449u + 100000u));
    EXPECT_EQ(icon.GetIconWidth(), 0);
}
