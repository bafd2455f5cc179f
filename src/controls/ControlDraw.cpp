#include "controls/ControlDraw.h"

#include <QPainter>

namespace vl::controls {

void Draw3dRect(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    const int x = r.x(), y = r.y(), cx = r.width(), cy = r.height();
    if (cx <= 0 || cy <= 0)
        return;
    // For a 10 by 5 rectangle this run covers 9 pixels, leaving the corner to the right column.
    p.fillRect(QRect(x, y, cx - 1, 1), topLeft);
    p.fillRect(QRect(x, y, 1, cy - 1), topLeft);
    p.fillRect(QRect(x + cx - 1, y, 1, cy), bottomRight);
    p.fillRect(QRect(x, y + cy - 1, cx, 1), bottomRight);
}

int AnsiWidth(QChar c)
{
    return c.unicode() <= 0xFF ? 1 : 2;
}

int AnsiLength(QStringView text)
{
    // Counts UTF-16 units, so a surrogate pair adds 4.
    int n = 0;
    for (QChar c : text)
        n += AnsiWidth(c);
    return n;
}

}   // namespace vl::controls
