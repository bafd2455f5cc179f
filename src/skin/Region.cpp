/*
 * Scans a mask image row by row for the pixels that stay in a window outline. One scan serves both
 * results: it reports runs through a callback, which either lists them or gathers them in blocks
 * united into one region.
 */
#include "skin/Region.h"

#include <functional>
#include <vector>

namespace vl::skin {
namespace {

struct Bounds {
    int low[3];
    int high[3];
};

// A COLORREF keeps red in its lowest byte, hence the shifts 0, 8 and 16. Key 0xFFFFFF with
// tolerance 0x101010 gives low 255 and high min(255, 255 + 16) = 255 per channel, so just pure
// white matches.
Bounds MakeBounds(COLORREF key, COLORREF tolerance)
{
    Bounds b{};
    for (int c = 0; c < 3; ++c) {   // red, green, blue
        const int k = int((key >> (8 * c)) & 0xFFu);
        const int t = int((tolerance >> (8 * c)) & 0xFFu);
        b.low[c] = k;
        b.high[c] = qMin(255, k + t);
    }
    return b;
}

bool IsTransparent(QRgb pixel, const Bounds& b)
{
    const int rgb[3] = {qRed(pixel), qGreen(pixel), qBlue(pixel)};
    for (int c = 0; c < 3; ++c) {
        if (rgb[c] < b.low[c] || rgb[c] > b.high[c])
            return false;
    }
    return true;
}

// Calls `run` for every run of non-transparent pixels, in walk order. False when the image is
// missing or cannot be converted.
bool ForEachRun(const QImage& mask, COLORREF key, COLORREF tolerance, int dx, int dy,
                const std::function<void(const QRect&)>& run)
{
    if (mask.isNull())
        return false;
    const QImage pixels = mask.convertToFormat(QImage::Format_RGB32);
    if (pixels.isNull())
        return false;
    const Bounds bounds = MakeBounds(key, tolerance);
    const int width = pixels.width();
    for (int row = 0; row < pixels.height(); ++row) {
        const QRgb* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(row));
        int x = 0;
        while (x < width) {
            while (x < width && IsTransparent(line[x], bounds))
                ++x;
            const int x0 = x;
            while (x < width && !IsTransparent(line[x], bounds))
                ++x;
            // In a row of five pixels with the first and last transparent, x0 is 1 and the width
            // 3; the next pass ends with x equal to x0 and reports nothing.
            if (x > x0)
                run(QRect(x0 + dx, row + dy, x - x0, 1));
        }
    }
    return true;
}

}   // namespace

QList<QRect> MaskRuns(const QImage& mask, COLORREF key, COLORREF tolerance, int dx, int dy)
{
    QList<QRect> runs;
    ForEachRun(mask, key, tolerance, dx, dy, [&](const QRect& r) { runs.append(r); });
    return runs;
}

std::optional<QRegion> BitmapToRegion(const QImage& mask, COLORREF key, COLORREF tolerance, int dx, int dy)
{
    std::optional<QRegion> result;
    std::vector<QRect> block;
    block.reserve(kRegionBlockGrowth);
    const auto flush = [&] {
        QRegion part;
        // setRects needs sorted rectangles that neither overlap nor touch sideways; the scan order
        // and unbroken runs provide that.
        part.setRects(block.data(), int(block.size()));
        result = result ? result->united(part) : part;
        block.clear();
    };
    const bool converted = ForEachRun(mask, key, tolerance, dx, dy, [&](const QRect& r) {
        if (block.size() == block.capacity())
            block.reserve(block.capacity() + kRegionBlockGrowth);
        block.push_back(r);
        if (int(block.size()) == kRegionBlockRects)
            flush();
    });
    if (!converted)
        return std::nullopt;
    // Adds the last, partly filled block; a fully transparent mask thus yields an empty region,
    // not nullopt.
    flush();
    return result;
}

}   // namespace vl::skin
