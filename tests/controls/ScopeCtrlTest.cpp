#include "controls/ScopeCtrl.h"

#include <QTest>
#include <gtest/gtest.h>
#include <cstring>
#include <vector>

namespace {

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);

// Client 156 by 66: plot rectangle (2, 2, 152, 62), 150 by 60, midline 32, bar segments 3 high.
class ScopeCtrlTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(chart.Create(CScopeCtrl::kStyleVisible, QRect(0, 0, 160, 70), nullptr, 7)); }
    QColor At(int x, int y) const { return QColor(chart.ClientImage().pixel(x, y)); }
    void Append(std::vector<BYTE> bytes, int bits, BOOL active = TRUE)
    {
        block = bytes;
        chart.AppendPoint({block.data(), DWORD(block.size()), bits, active});
    }
    static std::vector<BYTE> Samples16(int count, std::int16_t value)
    {
        std::vector<BYTE> out(size_t(count) * 2);
        for (int i = 0; i < count; ++i)
            std::memcpy(out.data() + 2 * i, &value, 2);
        return out;
    }
    CScopeCtrl chart;
    std::vector<BYTE> block;
};

}   // namespace

// WHEN the main window's colours are set THEN the background shows the frame around the plot and
// a dotted midline in the grid colour (red in the low byte of each colour).
TEST_F(ScopeCtrlTest, FrameAndDottedMidline)
{
    chart.SetRange(-10.0, 10.0, 0);
    chart.SetBackgroundColor(0x400000);
    chart.SetGridColor(0xFFC0C0);
    chart.SetPlotColor(0xFFFFFF);
    const QColor bg(0, 0, 0x40), grid(0xC0, 0xC0, 0xFF);
    for (QPoint p : {QPoint(2, 2), QPoint(153, 2), QPoint(153, 63), QPoint(2, 63), QPoint(80, 2), QPoint(2, 40)})
        EXPECT_EQ(At(p.x(), p.y()), grid) << p.x() << "," << p.y();
    EXPECT_EQ(At(2, 32), grid);
    EXPECT_EQ(At(3, 32), bg);
    EXPECT_EQ(At(150, 32), grid);
    EXPECT_EQ(At(151, 32), bg);
    EXPECT_EQ(At(152, 32), bg);   // the dots stop before the right edge
    EXPECT_EQ(At(50, 20), bg);
    EXPECT_EQ(At(1, 1), bg);
    EXPECT_EQ(At(154, 64), bg);
    // On screen the client area lies inside the 2-pixel sunken edge.
    const QImage screen = chart.grab().toImage();
    EXPECT_EQ(QColor(screen.pixel(4, 4)), grid);
    EXPECT_EQ(QColor(screen.pixel(52, 22)), bg);
}

TEST(ScopeSampleValue, BySampleWidth)
{
    struct Case {
        int bits;
        std::int64_t raw;
        int v;
    } cases[] = {
        {8, 255, -127},
        {8, 0, 128},
        {8, 128, 0},
        {16, 32767, 128},
        {16, -32768, -128},
        {16, 254, 0},
        {16, -300, -1},
        {32, 65535 * 3, 3},
        {32, -65536, -1},
        {24, 70000, 1},
    };
    for (const Case& c : cases) {
        BYTE data[4] = {};
        const auto value = std::int32_t(c.raw);
        std::memcpy(data, &value, c.bits == 8 ? 1 : c.bits == 16 ? 2
                                                                 : 4);
        EXPECT_EQ(CScopePlot::SampleValue(data, 0, c.bits), c.v) << c.bits << " " << c.raw;
    }
}

// WHEN a block is drawn as a trace THEN each column gets y = midline + plot height * v / 255
// (truncated), and the next block replaces the trace.
TEST_F(ScopeCtrlTest, TraceScalesSamplesAroundMidline)
{
    struct Case {
        int bits;
        std::vector<BYTE> bytes;
        int y;
    } cases[] = {
        {16, Samples16(300, 32767), 62},       // v 128: below the midline
        {8, std::vector<BYTE>(300, 255), 3},   // v -127: above it
        {8, std::vector<BYTE>(300, 128), 32},
        {16, Samples16(300, -16384), 17},
    };
    int lastY = -1;
    for (Case& c : cases) {
        Append(c.bytes, c.bits);
        EXPECT_EQ(At(100, c.y), kWhite) << c.y;
        EXPECT_EQ(At(152, c.y), kWhite) << c.y;   // the line starts at the right edge
        if (lastY >= 0 && lastY != c.y) {
            EXPECT_NE(At(100, lastY), kWhite) << lastY;
        }
        lastY = c.y;
    }
}

// WHEN a block is not active, or its samples are under 8 bits THEN the chart stays as it was.
TEST_F(ScopeCtrlTest, InactiveOrNarrowBlockLeavesChart)
{
    Append(Samples16(300, 32767), 16);
    const QImage before = chart.ClientImage();
    Append(Samples16(300, -16384), 16, FALSE);
    EXPECT_EQ(chart.ClientImage(), before);
    Append(Samples16(300, -16384), 0);
    EXPECT_EQ(chart.ClientImage(), before);
    Append(Samples16(300, -16384), 4);
    EXPECT_EQ(chart.ClientImage(), before);
}

// WHEN a block is shorter than the plot is wide THEN it is walked sample by sample (no sample
// read past its end) and the trace runs from the right edge leftwards.
TEST_F(ScopeCtrlTest, ShortBlockWalksEverySample)
{
    std::vector<BYTE> bytes = Samples16(3, 32767);
    bytes.push_back(0x7F);   // half a sample at the end is not read
    std::int16_t up = -16384;
    std::memcpy(bytes.data() + 2, &up, 2);
    Append(bytes, 16);
    EXPECT_EQ(At(152, 62), kWhite);
    EXPECT_EQ(At(151, 17), kWhite);
    EXPECT_EQ(At(150, 62), kWhite);
    EXPECT_NE(At(148, 62), kWhite);
    EXPECT_NE(At(100, 32), kWhite);
}

// WHEN the chart is double-clicked THEN it shows level bars: v 60 gives 14 segments in the
// bar colours from the bottom, a lower bar clears what a higher one left above it, and a second
// double click clears the bars and shows the next block as a trace.
TEST_F(ScopeCtrlTest, LevelBarsAndBackToTrace)
{
    QTest::mouseDClick(&chart, Qt::LeftButton, Qt::NoModifier, QPoint(50, 30));
    ASSERT_EQ(chart.GetMode(), CScopePlot::kBars);

    Append(std::vector<BYTE>(42, 0), 8);   // v 128: 30 segments, over the top of the plot
    EXPECT_EQ(At(151, 20), CScopePlot::LevelBarColor(14));
    Append(std::vector<BYTE>(42, 68), 8);   // v 60
    // Rightmost bar at x 150, the next ones 7 pixels further left each.
    for (int x : {151, 144, 11}) {
        EXPECT_EQ(At(x, 62), CScopePlot::LevelBarColor(0)) << x;
        EXPECT_EQ(At(x, 62 - 3 * 7), CScopePlot::LevelBarColor(7)) << x;
        EXPECT_EQ(At(x, 62 - 3 * 13), CScopePlot::LevelBarColor(13)) << x;
        EXPECT_EQ(At(x, 62 - 3 * 14), kBlack) << x;
        EXPECT_EQ(At(x, 5), kBlack) << x;
        EXPECT_EQ(At(x, 61), kBlack) << x;   // the gap between segments
    }

    QTest::mouseDClick(&chart, Qt::LeftButton, Qt::NoModifier, QPoint(50, 30));
    ASSERT_EQ(chart.GetMode(), CScopePlot::kTrace);
    EXPECT_EQ(At(151, 62), kBlack);
    Append(Samples16(300, -16384), 16);
    EXPECT_EQ(At(100, 17), kWhite);
    EXPECT_EQ(At(144, 62), kBlack);
}

// WHEN a level is set THEN n modulo (plot width / 10) blocks are drawn from the left in the
// level-block colours; earlier blocks stay.
TEST_F(ScopeCtrlTest, LevelBlocksModuloSlots)
{
    struct Case {
        int n, blocks;
    } cases[] = {{16, 1}, {15, 0}, {3, 3}, {29, 14}, {-4, 0}};
    for (const Case& c : cases) {
        CScopeCtrl fresh;
        fresh.Create(0, QRect(0, 0, 160, 70), nullptr, 1);
        fresh.SetLevel(c.n);
        const QImage img = fresh.ClientImage();
        for (int j = 0; j < 15; ++j) {
            const QColor want = j < c.blocks ? CScopePlot::LevelBlockColor(j) : kBlack;
            EXPECT_EQ(QColor(img.pixel(2 + 10 * j + 4, 30)), want) << c.n << " block " << j;
        }
        EXPECT_EQ(QColor(img.pixel(2 + 9, 30)), kBlack) << c.n;   // the gap after block 0
    }
    chart.SetLevel(3);
    chart.SetLevel(1);
    EXPECT_EQ(At(2 + 20 + 4, 30), CScopePlot::LevelBlockColor(2));
}

// WHEN text is shown THEN a band of the plot is cleared at the position's row and the text is
// white (grey where smoothed) in it; what lies above the band stays.
TEST_F(ScopeCtrlTest, TextBandByPosition)
{
    struct Case {
        QString position;
        int top;
    } cases[] = {{"B", 33}, {"T", 3}, {"X", 37}};
    for (const Case& c : cases) {
        CScopeCtrl fresh;
        fresh.Create(0, QRect(0, 0, 160, 70), nullptr, 1);
        fresh.SetLevel(14);
        fresh.ShowText("MMMM", 0, c.position);
        const QImage img = fresh.ClientImage();
        const int bottom = c.top + 60 / 2 - 2;   // band height plot height / 2 - 2
        int white = 0, whiteOutside = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (const QColor px(img.pixel(x, y)); px.red() == px.green() && px.green() == px.blue() && px.red() > 100)
                    (y >= c.top && y < bottom && x >= 4) ? ++white : ++whiteOutside;
        EXPECT_GT(white, 10) << c.position.toStdString();
        EXPECT_EQ(whiteOutside, 0) << c.position.toStdString();
        EXPECT_EQ(QColor(img.pixel(137, bottom - 1)), kBlack) << c.position.toStdString();   // cleared
        if (c.top > 3) {
            EXPECT_EQ(QColor(img.pixel(137, c.top - 1)), CScopePlot::LevelBlockColor(13));
        }
        if (bottom < 60) {
            EXPECT_EQ(QColor(img.pixel(137, bottom)), CScopePlot::LevelBlockColor(13));
        }
    }
}

// WHEN a chart is too small for one column or one bar THEN drawing does nothing (and does not
// fail); WHEN a chart is resized THEN its frame is drawn at the new size.
TEST(ScopeCtrlSize, TinyChartAndResize)
{
    for (int width : {4, 8, 12}) {
        CScopeCtrl tiny;
        tiny.Create(0, QRect(0, 0, width, 30), nullptr, 1);
        std::vector<BYTE> bytes(64, 0);
        tiny.AppendPoint({bytes.data(), DWORD(bytes.size()), 8, TRUE});
        QTest::mouseDClick(&tiny, Qt::LeftButton);
        tiny.AppendPoint({bytes.data(), DWORD(bytes.size()), 8, TRUE});
        tiny.SetLevel(5);
        tiny.ShowText("x", 0, "B");
    }
    CScopeCtrl chart;
    chart.Create(CScopeCtrl::kStyleVisible, QRect(0, 0, 160, 70), nullptr, 1);
    chart.resize(204, 104);
    const QImage img = chart.ClientImage();
    ASSERT_EQ(img.size(), QSize(200, 100));
    EXPECT_EQ(QColor(img.pixel(197, 97)), QColor(0, 0xFF, 0xFF));
    EXPECT_EQ(QColor(img.pixel(153, 63)), kBlack);
}
