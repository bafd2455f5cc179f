#pragma once
// Window outlines cut from mask images.
#include "skin/SkinFile.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QRegion>
#include <optional>

namespace vl::skin {

constexpr COLORREF kMaskKey = 0xFFFFFF;         // pure white is cut away
constexpr COLORREF kMaskTolerance = 0x101010;   // added upwards, capped at 255 per channel
constexpr int kRegionBlockRects = 2000;         // rectangles per region block
constexpr int kRegionBlockGrowth = 100;

// The horizontal runs of non-transparent pixels, row by row from the top, left to right, each a
// rectangle one pixel high shifted by (dx, dy). A pixel is transparent when red, green and blue
// each lie from the key's value to the key's value plus the tolerance's (at most 255).
QList<QRect> MaskRuns(const QImage& mask, COLORREF key, COLORREF tolerance, int dx, int dy);

// The region of those runs, made in blocks of at most 2000 rectangles united one by one, so that
// a large mask never needs one huge block. None for an image that is missing.
std::optional<QRegion> BitmapToRegion(const QImage& mask, COLORREF key, COLORREF tolerance, int dx, int dy);

}   // namespace vl::skin
