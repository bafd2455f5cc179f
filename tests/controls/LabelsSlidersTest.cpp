#include "controls/HeaderStatic.h"
#include "controls/InfoLabel.h"
#include "controls/Sliders.h"

#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

using vl::controls::ColorFromRef;

namespace {

COLORREF Ref(int r, int g, int b)
{
    return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}

QRgb Px(COLORREF c)
{
    return 0xFF000000u | ColorFromRef(c).rgb();
}

int CountColor(const QImage& img, const QRect& area, const QColor& c)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += img.valid(x, y) && QColor(img.pixel(x, y)) == c;
    return n;
}

bool IsCyan(QRgb px)
{
    return qRed(px) < 120 && qGreen(px) > 120 && qBlue(px) > 120;
}

}   // namespace

TEST(InfoLabel, SplitsAfterFortyBytesOnCharacterBoundary)
{
    const QString kor = QString::fromUtf8("녹");
    struct Case {
        QString text, line1, line2;
    } cases[] = {
        {QString(40, 'a'), QString(40, 'a'), ""},
        {QString(40, 'a') + "b", QString(40, 'a'), "b"},
        {QString(40, 'a') + QString(40, 'b'), QString(40, 'a'), QString(40, 'b')},
        {"", "", ""},
        // 19 + 11 * 2 = 41 bytes: the Korean character at bytes 40 and 41 goes whole to line 2.
        {QString(19, 'a') + kor.repeated(11), QString(19, 'a') + kor.repeated(10), kor},
    };
    for (const Case& c : cases) {
        const auto [one, two] = SplitInfoText(c.text);
        EXPECT_EQ(one, c.line1) << c.text.toStdString();
        EXPECT_EQ(two, c.line2) << c.text.toStdString();
    }
}

// WHEN a text is set THEN the label paints its rectangle black with cyan text, the second line
// 15 pixels under the first.
TEST(InfoLabel, PaintsCyanOnBlackInTwoLines)
{
    for (int length : {40, 60}) {
        CInfoLabel label;
        label.resize(400, 40);
        label.SetText(QString(length, 'M'));
        const QImage img = label.grab().toImage();
        EXPECT_EQ(QColor(img.pixel(399, 39)), QColor(0, 0, 0));
        int first = 0, second = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 400; ++x)
                if (IsCyan(img.pixel(x, y)))
                    (y < 15 ? first : second) += 1;
        EXPECT_GT(first, 20) << length;
        if (length > 40) {
            EXPECT_GT(second, 20);
        } else {
            EXPECT_EQ(second, 0);
        }
        EXPECT_EQ(label.m_rcDraw, QRect(0, 0, 400, 40));
    }
}

TEST(SliderColors, LightenDarkenAndMixes)
{
    struct Case {
        COLORREF in;
        bool lighten;
        COLORREF out;
    } cases[] = {
        {Ref(192, 192, 192), true, Ref(243, 243, 243)},
        {Ref(204, 0, 0), true, Ref(255, 51, 51)},
        {Ref(240, 240, 240), true, Ref(240, 240, 240)},
        {Ref(40, 60, 51), false, Ref(40, 9, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.lighten ? LightenColor(c.in, 51) : DarkenColor(c.in, 51), c.out) << std::hex << c.in;

    const SliderColors d = DeriveSliderColors(Ref(192, 192, 192), Ref(128, 128, 128), Ref(63, 0, 200), Ref(1, 2, 3));
    EXPECT_EQ(d.light1, Ref(243, 243, 243));
    EXPECT_EQ(d.light2, Ref(243, 243, 243));
    EXPECT_EQ(d.dark1, Ref(141, 141, 141));
    EXPECT_EQ(d.dark2, Ref(90, 90, 90));
    EXPECT_EQ(d.shadowMix, Ref(95, 64, 164));   // halves of negative steps round down
    EXPECT_EQ(d.faceMix, Ref(160, 160, 160));
    EXPECT_EQ(d.highlight, Ref(1, 2, 3));
    EXPECT_EQ(d.face, Ref(192, 192, 192));
}

// WHEN a thumb is drawn THEN its outline points down, the inside is the face colour, and the
// grip has four ridges at 11 pixels wide, two at 8, none (nor edge shading) at 5 or when disabled.
TEST(SliderThumb, OutlineFillAndGripByWidth)
{
    const SliderColors c = DeriveSliderColors(Ref(150, 150, 150), Ref(128, 128, 128), Ref(64, 64, 64), Ref(255, 255, 255));
    const COLORREF frame = Ref(0, 0, 0);
    struct Case {
        int width;
        bool enabled;
        int ridges;
    } cases[] = {{11, true, 4}, {8, true, 2}, {5, true, 0}, {11, false, 0}};
    for (const Case& k : cases) {
        QImage img(20, 30, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        const WinRect r{2, 3, 2 + k.width, 3 + 21};
        DrawSliderThumb(img, r, c, frame, k.enabled);
        const int h = k.width / 2;
        EXPECT_EQ(img.pixel(r.left, r.top + 1), Px(frame)) << k.width;
        EXPECT_EQ(img.pixel(r.left, r.top), 0u) << k.width;                         // the corner the outline leaves out
        EXPECT_EQ(img.pixel(r.left + h - 1, r.bottom - 1), Px(frame)) << k.width;   // the point
        EXPECT_EQ(img.pixel(r.left, r.bottom - 1), 0u) << k.width;                  // outside it
        EXPECT_EQ(img.pixel(r.right - 1, r.top + 10), Px(frame)) << k.width;
        EXPECT_EQ(img.pixel(r.right, r.top + 10), 0u) << k.width;
        int ridges = 0;
        for (int x = r.left + 2; x < r.right - 2; ++x)
            ridges += img.pixel(x, r.top + 8) == Px(c.light1);
        EXPECT_EQ(ridges, k.ridges) << k.width;
        if (k.width > 5) {
            EXPECT_EQ(img.pixel(r.left + 1, r.top + 8), Px(c.light1));
            EXPECT_EQ(img.pixel(r.right - 2, r.top + 8), Px(c.dark1));
        } else {
            EXPECT_EQ(CountColor(img, img.rect(), ColorFromRef(c.light1)), 0);
            EXPECT_EQ(img.pixel(r.left + h, r.top + h), Px(c.face));
        }
        if (!k.enabled) {
            EXPECT_EQ(img.pixel(r.left + 3, r.top + 8), Px(c.face));
        }
    }
}

// WHEN a selection is drawn THEN the part of the channel from its start to its end, less 2
// pixels left, top and right and 1 at the bottom, has the selection colour; an empty range or
// selection draws none.
TEST(SliderChannel, SelectionSpan)
{
    const SliderColors c = DeriveSliderColors(Ref(150, 150, 150), Ref(128, 128, 128), Ref(64, 64, 64), Ref(255, 255, 255));
    const COLORREF channel = Ref(255, 255, 255), sel = Ref(0, 0, 255);
    struct Case {
        int min, max, start, end;
        bool drawn;
    } cases[] = {{0, 100, 25, 75, true}, {0, 100, 75, 25, false}, {0, 0, 0, 10, false}, {0, 100, 40, 40, false}};
    for (const Case& k : cases) {
        QImage img(230, 12, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        const WinRect item{10, 1, 210, 10};
        DrawSliderChannel(img, item, c, channel, sel, k.min, k.max, k.start, k.end);
        EXPECT_EQ(CountColor(img, img.rect(), ColorFromRef(sel)) > 0, k.drawn) << k.start << "-" << k.end;
        if (!k.drawn)
            continue;
        for (int y = 3; y < 9; ++y) {
            EXPECT_EQ(img.pixel(62, y), Px(sel)) << y;
            EXPECT_EQ(img.pixel(157, y), Px(sel)) << y;
            EXPECT_NE(img.pixel(61, y), Px(sel)) << y;
            EXPECT_NE(img.pixel(158, y), Px(sel)) << y;
        }
        EXPECT_NE(img.pixel(100, 2), Px(sel));
        EXPECT_NE(img.pixel(100, 9), Px(sel));
        EXPECT_EQ(img.pixel(30, 5), Px(channel));
        EXPECT_EQ(img.pixel(30, 2), Px(c.shadowMix));   // top of the channel after a range shrinks it
    }
}

// WHEN the player's colours are set THEN the slider shows the selection in blue on the white
// channel and a red thumb, darker while it is dragged; dragging moves the value with the thumb.
TEST(CustomDrawSlider, PlayerColoursAndDrag)
{
    CCustomDrawSlider slider;
    slider.resize(211, 30);
    slider.setRange(0, 100);
    slider.SetFaceColor(0x0000FF);
    slider.SetSelectionColor(0xFF0000);
    slider.SetChannelColor(0xFFFFFF);
    slider.SetSelection(25, 75);
    slider.show();

    const WinRect channel = slider.ChannelRect();
    const int mid = (channel.top + channel.bottom) / 2;
    QImage img = slider.grab().toImage();
    EXPECT_EQ(QColor(img.pixel(105, mid)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(img.pixel(190, mid)), QColor(255, 255, 255));
    const WinRect thumb = slider.ThumbRect();
    EXPECT_EQ(thumb.left, 0);
    EXPECT_EQ(thumb.width(), 11);
    const QRect thumbArea(thumb.left, thumb.top, thumb.width(), thumb.height());
    EXPECT_GT(CountColor(img, thumbArea, QColor(255, 0, 0)), 10);

    const QPoint grip(thumb.left + 5, thumb.top + 5);
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, grip);
    ASSERT_TRUE(slider.isSliderDown());
    img = slider.grab().toImage();
    EXPECT_EQ(CountColor(img, thumbArea, QColor(255, 0, 0)), 0);
    EXPECT_GT(CountColor(img, thumbArea, QColor(204, 0, 0)), 10);
    QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(100, 0)), slider.mapToGlobal(QPointF(grip + QPoint(100, 0))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&slider, &move);
    EXPECT_EQ(slider.value(), 50);
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, grip + QPoint(100, 0));
    EXPECT_EQ(slider.ThumbRect().left, 100);
}

// WHEN the left button goes down on either slider THEN its pressed flag is on until the
// release, also while the pointer is outside; another button leaves it off.
TEST(SliderPressedFlag, OnFromPressToRelease)
{
    CCustomDrawSlider custom;
    CDragSlider drag;
    struct Case {
        QSlider* slider;
        BOOL* pressed;
    } cases[] = {{&custom, &custom.m_bPressed}, {&drag, &drag.m_bPressed}};
    for (const Case& c : cases) {
        c.slider->setRange(0, 100);
        c.slider->resize(200, 30);
        c.slider->show();
        QTest::mousePress(c.slider, Qt::RightButton, Qt::NoModifier, QPoint(100, 10));
        EXPECT_FALSE(*c.pressed);
        QTest::mouseRelease(c.slider, Qt::RightButton, Qt::NoModifier, QPoint(100, 10));
        QTest::mousePress(c.slider, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
        EXPECT_TRUE(*c.pressed);
        QMouseEvent away(QEvent::MouseMove, QPointF(300, 80), c.slider->mapToGlobal(QPointF(300, 80)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(c.slider, &away);
        EXPECT_TRUE(*c.pressed);
        QTest::mouseRelease(c.slider, Qt::LeftButton, Qt::NoModifier, QPoint(300, 80));
        EXPECT_FALSE(*c.pressed);
    }
}

namespace {

QImage GrabHeader(CHeaderStatic& header)
{
    QPalette pal = header.palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::Dark, QColor(128, 0, 0));
    pal.setColor(QPalette::Light, QColor(0, 200, 0));
    pal.setColor(QPalette::Button, QColor(10, 20, 30));
    pal.setColor(QPalette::WindowText, Qt::black);
    header.setPalette(pal);
    return header.grab().toImage();
}

}   // namespace

// WHEN a header is wider than tall THEN an etched line runs across its middle, interrupted by
// the caption's face-coloured box at the left, centre or right as its alignment says.
TEST(HeaderStatic, CaptionInterruptsEtchedLine)
{
    const QColor shadow(128, 0, 0), highlight(0, 200, 0), face(10, 20, 30);
    struct Case {
        Qt::Alignment align;
        QColor left, middle, right;
    } cases[] = {
        {Qt::AlignLeft, face, shadow, shadow},
        {Qt::AlignHCenter, shadow, face, shadow},
        {Qt::AlignRight, shadow, shadow, face},
    };
    for (const Case& c : cases) {
        CHeaderStatic header;
        header.setText("Ab");
        header.setAlignment(c.align);
        header.resize(300, 24);
        const QImage img = GrabHeader(header);
        EXPECT_EQ(QColor(img.pixel(1, 12)), c.left) << int(c.align);
        EXPECT_EQ(QColor(img.pixel(150, 12)), c.middle) << int(c.align);
        EXPECT_EQ(QColor(img.pixel(298, 12)), c.right) << int(c.align);
        EXPECT_EQ(QColor(img.pixel(c.align == Qt::AlignLeft ? 298 : 1, 13)), highlight);
    }
}

// WHEN ampersands are processed THEN "&&" shows as one "&" and the caption box is narrower than
// with the no-prefix style.
TEST(HeaderStatic, NoPrefixKeepsAmpersands)
{
    auto boxEnd = [](bool noPrefix) {
        CHeaderStatic header;
        header.setText("&&&&&&&&&&&&");
        header.SetNoPrefix(noPrefix);
        header.resize(400, 24);
        const QImage img = GrabHeader(header);
        int end = 0;
        for (int x = 0; x < 399; ++x)   // the last column is the line's highlight end
            if (QColor(img.pixel(x, 12)) != QColor(128, 0, 0))
                end = x;
        return end;
    };
    EXPECT_LT(boxEnd(false) + 10, boxEnd(true));
}

// WHEN a header is taller than wide THEN only a vertical etched line at its middle is drawn.
TEST(HeaderStatic, TallDrawsOnlyVerticalLine)
{
    CHeaderStatic header;
    header.setText("Caption");
    header.resize(10, 60);
    const QImage img = GrabHeader(header);
    for (int y : {0, 5, 30, 58}) {
        EXPECT_EQ(QColor(img.pixel(5, y)), QColor(128, 0, 0)) << y;
        EXPECT_EQ(QColor(img.pixel(6, y)), QColor(0, 200, 0)) << y;
    }
    EXPECT_EQ(CountColor(img, img.rect(), QColor(10, 20, 30)), 0);
    EXPECT_EQ(CountColor(img, img.rect(), QColor(0, 0, 0)), 0);
}
