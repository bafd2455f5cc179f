#include "skin/Region.h"

#include <gtest/gtest.h>

using namespace vl::skin;

namespace {

QImage Mask(int width, int height, QRgb fill)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

// Regions hold the same pixels (their rectangle lists may be banded differently).
bool SameArea(const QRegion& a, const QRegion& b)
{
    return a.xored(b).isEmpty();
}

}   // namespace

TEST(MaskRegion, HalfWhiteMaskGivesOneRunPerRow)
{
    QImage mask = Mask(10, 10, qRgb(0, 0, 0));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 5; ++x)
            mask.setPixel(x, y, qRgb(255, 255, 255));
    const QList<QRect> runs = MaskRuns(mask, kMaskKey, kMaskTolerance, 0, 0);
    ASSERT_EQ(runs.size(), 10);
    for (int row = 0; row < 10; ++row)
        EXPECT_EQ(runs[row], QRect(QPoint(5, row), QPoint(9, row))) << row;   // (5, row, 10, row + 1)

    const std::optional<QRegion> region = BitmapToRegion(mask, kMaskKey, kMaskTolerance, 0, 0);
    ASSERT_TRUE(region.has_value());
    EXPECT_TRUE(SameArea(*region, QRegion(5, 0, 5, 10)));
    // Shifted by the offset.
    EXPECT_TRUE(SameArea(*BitmapToRegion(mask, kMaskKey, kMaskTolerance, 3, 7), QRegion(8, 7, 5, 10)));
}

TEST(MaskRegion, OnlyColoursWithinKeyAndToleranceAreCut)
{
    // Against white the tolerance reaches past 255 and is capped: only pure white goes.
    QImage mask = Mask(4, 1, qRgb(255, 255, 255));
    mask.setPixel(1, 0, qRgb(255, 255, 254));
    mask.setPixel(3, 0, qRgb(254, 255, 255));
    EXPECT_EQ(MaskRuns(mask, kMaskKey, kMaskTolerance, 0, 0),
              (QList<QRect>{QRect(1, 0, 1, 1), QRect(3, 0, 1, 1)}));

    // Against black the tolerance counts upwards per channel: 0x10 is cut, 0x11 is not.
    QImage dark = Mask(3, 1, qRgb(0x10, 0x10, 0x10));
    dark.setPixel(1, 0, qRgb(0x10, 0x11, 0x00));
    EXPECT_EQ(MaskRuns(dark, 0x000000, 0x101010, 0, 0), (QList<QRect>{QRect(1, 0, 1, 1)}));
    // Each channel has its own bounds (red is the low byte of the key).
    QImage red = Mask(2, 1, qRgb(200, 0, 0));
    red.setPixel(1, 0, qRgb(0, 0, 200));
    EXPECT_EQ(MaskRuns(red, 0x0000C8, 0, 0, 0), (QList<QRect>{QRect(1, 0, 1, 1)}));
}

TEST(MaskRegion, LargeMasksAreUnitedFromBlocks)
{
    // A checkerboard of 100 x 100 has 5000 one-pixel runs: three blocks.
    QImage mask = Mask(100, 100, qRgb(255, 255, 255));
    QRegion expected;
    for (int y = 0; y < 100; ++y)
        for (int x = (y % 2); x < 100; x += 2) {
            mask.setPixel(x, y, qRgb(0, 0, 0));
            expected += QRect(x, y, 1, 1);
        }
    EXPECT_EQ(MaskRuns(mask, kMaskKey, kMaskTolerance, 0, 0).size(), 5000);
    const std::optional<QRegion> region = BitmapToRegion(mask, kMaskKey, kMaskTolerance, 0, 0);
    ASSERT_TRUE(region.has_value());
    EXPECT_TRUE(SameArea(*region, expected));
}

TEST(MaskRegion, MissingAndAllWhiteMasks)
{
    EXPECT_FALSE(BitmapToRegion(QImage(), kMaskKey, kMaskTolerance, 0, 0).has_value());
    const std::optional<QRegion> white = BitmapToRegion(Mask(8, 8, qRgb(255, 255, 255)), kMaskKey, kMaskTolerance, 0, 0);
    ASSERT_TRUE(white.has_value());
    EXPECT_TRUE(white->isEmpty());
    // An image with alpha is judged by its colours.
    QImage argb(2, 1, QImage::Format_ARGB32);
    argb.setPixel(0, 0, qRgba(255, 255, 255, 255));
    argb.setPixel(1, 0, qRgba(10, 10, 10, 255));
    EXPECT_TRUE(SameArea(*BitmapToRegion(argb, kMaskKey, kMaskTolerance, 0, 0), QRegion(1, 0, 1, 1)));
}
