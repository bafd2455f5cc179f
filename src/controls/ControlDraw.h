#pragma once
#include "platform/WinTypes.h"

#include <QColor>
#include <QRect>
#include <QStringView>

class QPainter;

using COLORREF = DWORD;   // 0x00BBGGRR, red in the low byte

namespace vl::controls {

inline QColor ColorFromRef(COLORREF c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

inline COLORREF RefFromColor(const QColor& c)
{
    return COLORREF(c.red()) | (COLORREF(c.green()) << 8) | (COLORREF(c.blue()) << 16);
}

// A 3D frame one pixel thick: top and left edges in `topLeft`, bottom and right edges in
// `bottomRight` (the bottom-right colour owns the right column and the bottom row).
void Draw3dRect(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight);

// Width of a text as the 8-bit code page counts it: characters up to U+00FF take one byte,
// all others (Korean) two. Line widths and splits of our fixed-pitch displays rely on it.
int AnsiWidth(QChar c);
int AnsiLength(QStringView text);

}   // namespace vl::controls
