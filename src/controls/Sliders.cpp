#include "controls/Sliders.h"

#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionSlider>
#include <algorithm>
#include <cstdlib>
#include <vector>

using vl::controls::ColorFromRef;
using vl::controls::RefFromColor;

namespace {

int Red(COLORREF c) { return int(c & 0xFF); }
int Green(COLORREF c) { return int((c >> 8) & 0xFF); }
int Blue(COLORREF c) { return int((c >> 16) & 0xFF); }
COLORREF MakeRef(int r, int g, int b) { return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16); }

// Per channel a + (b - a) / 2, the half taken by an arithmetic shift.
COLORREF Mix(COLORREF a, COLORREF b)
{
    // The shift rounds down: from 10 to 7 the step is -3 >> 1 = -2, giving 8, where a division
    // would give 9.
    auto half = [](int x, int y) { return x + ((y - x) >> 1); };
    return MakeRef(half(Red(a), Red(b)), half(Green(a), Green(b)), half(Blue(a), Blue(b)));
}

void Plot(QImage& img, int x, int y, COLORREF c)
{
    // Pixels outside the image are dropped, so shapes may overlap its edge; the alpha is set full
    // because the image starts transparent.
    if (img.valid(x, y))
        img.setPixel(x, y, 0xFF000000u | ColorFromRef(c).rgb());
}

// A line from `a` up to, not including, `b`.
void Line(QImage& img, QPoint a, QPoint b, COLORREF c)
{
    int x = a.x(), y = a.y();
    const int dx = std::abs(b.x() - x), dy = -std::abs(b.y() - y);
    const int sx = x < b.x() ? 1 : -1, sy = y < b.y() ? 1 : -1;
    // err weighs the steps in x against those in y; one pass may take both, which gives a diagonal
    // step. Equal end points draw nothing.
    int err = dx + dy;
    while (x != b.x() || y != b.y()) {
        Plot(img, x, y, c);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void Polyline(QImage& img, std::initializer_list<QPoint> points, COLORREF c)
{
    const QPoint* prev = nullptr;
    for (const QPoint& p : points) {
        // A line leaves out its end, which the next one draws as its start; the last point of the
        // list stays unpainted.
        if (prev)
            Line(img, *prev, p, c);
        prev = &p;
    }
}

// Fills the 4-connected region around `seed` up to pixels of the border colour, within `bounds`.
void FloodFill(QImage& img, QPoint seed, COLORREF border, COLORREF fill, const QRect& bounds)
{
    const QRgb stop = 0xFF000000u | ColorFromRef(border).rgb();
    const QRgb with = 0xFF000000u | ColorFromRef(fill).rgb();
    const QRect area = bounds & img.rect();
    // An explicit stack replaces recursion. A point may be pushed several times; the colour test
    // skips it once it is filled, which also ends the loop.
    std::vector<QPoint> todo{seed};
    while (!todo.empty()) {
        const QPoint p = todo.back();
        todo.pop_back();
        if (!area.contains(p))
            continue;
        const QRgb px = img.pixel(p);
        if (px == stop || px == with)
            continue;
        img.setPixel(p, with);
        todo.push_back(p + QPoint(1, 0));
        todo.push_back(p + QPoint(-1, 0));
        todo.push_back(p + QPoint(0, 1));
        todo.push_back(p + QPoint(0, -1));
    }
}

void FillRect(QImage& img, const WinRect& r, COLORREF c)
{
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            Plot(img, x, y, c);
}

constexpr int kThumbWidth = 11;
constexpr int kThumbTop = 2;

int ThumbHeight(int widgetHeight)
{
    // A widget 20 high gets a thumb of 14; heights from 27 up get 21 and from 14 down get 8.
    return std::clamp(widgetHeight - 6, 8, 21);
}

// Puts the slider's hit testing and value mapping on the thumb and channel it draws.
class SliderGeometryStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_SliderLength)
            return kThumbWidth;
        if ((metric == PM_SliderThickness || metric == PM_SliderControlThickness) && widget)
            return ThumbHeight(widget->height());
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override
    {
        const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_Slider || !slider || slider->orientation != Qt::Horizontal)
            return QProxyStyle::subControlRect(control, option, sub, widget);
        const QRect r = slider->rect;
        const int h = ThumbHeight(r.height());
        if (sub == SC_SliderGroove)
            return QRect(r.x(), r.y() + kThumbTop, r.width(), h);
        if (sub == SC_SliderHandle) {
            // The thumb travels the width less its own: at width 211 with range 0 to 100, value 50
            // puts it at x = 100, its centre column at 105.
            const int x = sliderPositionFromValue(slider->minimum, slider->maximum, slider->sliderPosition,
                                                  r.width() - kThumbWidth, slider->upsideDown);
            return QRect(r.x() + x, r.y() + kThumbTop, kThumbWidth, h);
        }
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }
};

}   // namespace

COLORREF LightenColor(COLORREF c, int n)
{
    // A channel that would pass 255 keeps its value instead of being cut to 255: adding 51 turns
    // 200 into 251 but leaves 210.
    auto up = [n](int v) { return v + n <= 255 ? v + n : v; };
    return MakeRef(up(Red(c)), up(Green(c)), up(Blue(c)));
}

COLORREF DarkenColor(COLORREF c, int n)
{
    // Likewise a channel below n stays as it is: taking 51 off 40 leaves 40.
    auto down = [n](int v) { return v >= n ? v - n : v; };
    return MakeRef(down(Red(c)), down(Green(c)), down(Blue(c)));
}

SliderColors DeriveSliderColors(COLORREF face, COLORREF shadow, COLORREF darkShadow, COLORREF highlight)
{
    // With all face channels at 192, light1 is 243 and light2 stays 243, as 294 is too large;
    // dark1 is 141 and dark2 is 90.
    SliderColors c;
    c.light1 = LightenColor(face, 51);
    c.light2 = LightenColor(c.light1, 51);
    c.dark1 = DarkenColor(face, 51);
    c.dark2 = DarkenColor(c.dark1, 51);
    c.shadowMix = Mix(shadow, darkShadow);
    c.faceMix = Mix(face, shadow);
    c.highlight = highlight;
    c.face = face;
    return c;
}

void DrawSliderThumb(QImage& img, const WinRect& rc, const SliderColors& c, COLORREF frame, bool enabled)
{
    const int L = rc.left, T = rc.top, R = rc.right, B = rc.bottom;
    const int w = R - L, h = w / 2;
    Polyline(img, {{L, T + 1}, {L, B - h}, {L + h - 1, B - 1}, {R - h, B - 1}, {R - 1, B - h}, {R - 1, T + 1}, {R - 2, T}, {L, T}},
             frame);
    FloodFill(img, {L + h, T + h}, frame, c.face, QRect(QPoint(L, T), QPoint(R - 1, B - 1)));
    if (w <= 5)
        return;
    Plot(img, L + 1, T + 1, c.light2);
    Line(img, {L + 1, T + 2}, {L + 1, B - h + 1}, c.light1);
    Line(img, {L + 2, T + 1}, {R - 2, T + 1}, c.light1);
    Polyline(img, {{L + 2, B - h + 1}, {L + h - 1, B - 2}, {R - h, B - 2}}, c.dark1);
    Line(img, {R - 2, B - h - 1}, {R - 2, T + 1}, c.dark1);
    Line(img, {R - h, B - 2}, {R - 1, B - h - 1}, c.dark2);
    if (!enabled)
        return;
    const int l = L + 1, t = T, b = B - 2;
    auto ridge = [&](int dx) {
        Line(img, {l + dx, t + 5}, {l + dx, b - 5}, c.light1);
        Plot(img, l + dx, t + 4, c.light2);
    };
    auto groove = [&](int dx) { Line(img, {l + dx, t + 5}, {l + dx, b - 4}, c.dark2); };
    ridge(1);
    ridge(3);
    groove(2);
    groove(4);
    if (w > 9) {
        ridge(5);
        ridge(7);
        groove(6);
    }
}

void DrawSliderChannel(QImage& img, const WinRect& item, const SliderColors& c, COLORREF channel,
                       COLORREF selection, int rangeMin, int rangeMax, int selStart, int selEnd)
{
    // r first shrinks to the channel's inner box and is widened again below for the outer edge;
    // item stays untouched because the selection is measured from it.
    WinRect r = item;
    if (rangeMin != 0 || rangeMax != 0) {
        r.top += 1;
        r.bottom -= 1;
    }
    r.left += 1;
    r.right -= 1;
    r.bottom += 1;
    if (r.height() > 3) {
        // Rectangle with corners rounded by 2: the corner pixels stay out.
        FillRect(img, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, channel);
        Line(img, {r.left + 1, r.top}, {r.right - 1, r.top}, c.shadowMix);
        Line(img, {r.left + 1, r.bottom - 1}, {r.right - 1, r.bottom - 1}, c.shadowMix);
        Line(img, {r.left, r.top + 1}, {r.left, r.bottom - 1}, c.shadowMix);
        Line(img, {r.right - 1, r.top + 1}, {r.right - 1, r.bottom - 1}, c.shadowMix);
    }
    r.left -= 1;
    r.top -= 1;
    r.right += 1;
    const int L = r.left, T = r.top, R = r.right, B = r.bottom;
    Polyline(img, {{L, B - 2}, {L, T + 2}, {L + 2, T}, {R - 2, T}}, c.faceMix);
    Polyline(img, {{L + 1, B - 1}, {L + 2, B}, {R - 2, B}, {R - 2, B - 1}, {R - 1, B - 1}, {R - 1, T + 2}, {R - 3, T}},
             c.highlight);
    // An empty range has no place for a selection.
    if (selStart < selEnd && rangeMax != rangeMin) {
        // With item from 5 to 206 and a range of 0 to 100 the scale is 2.01: a selection from 20
        // to 60 gives x1 = 45 and x2 = 125, filled from 47 to 122. At four pixels or less between
        // x1 and x2 nothing is filled.
        const double scale = double(item.width()) / double(rangeMax - rangeMin);
        const int x1 = item.left + int((selStart - rangeMin) * scale);
        const int x2 = item.left + int((selEnd - rangeMin) * scale);
        FillRect(img, {x1 + 2, item.top + 2, x2 - 2, item.bottom - 1}, selection);
    }
}

CCustomDrawSlider::CCustomDrawSlider(QWidget* parent) : CDragSlider(parent)
{
    auto* geometry = new SliderGeometryStyle;
    geometry->setParent(this);
    setStyle(geometry);
    const QPalette& pal = palette();
    m_crSelection = RefFromColor(pal.color(QPalette::Highlight));
    m_crChannel = RefFromColor(pal.color(QPalette::Base));
    m_crFace = RefFromColor(pal.color(QPalette::Button));
    RemakeColors();
}

CCustomDrawSlider::~CCustomDrawSlider() = default;

void CCustomDrawSlider::RemakeColors()
{
    const QPalette& pal = palette();
    m_colors = DeriveSliderColors(m_crFace, RefFromColor(pal.color(QPalette::Dark)),
                                  RefFromColor(pal.color(QPalette::Shadow)), RefFromColor(pal.color(QPalette::Light)));
}

void CCustomDrawSlider::SetChannelColor(COLORREF color)
{
    m_crChannel = color;
    RemakeColors();
}

void CCustomDrawSlider::SetFaceColor(COLORREF color)
{
    m_crFace = color;
    RemakeColors();
    repaint();
}

void CCustomDrawSlider::SetSelectionColor(COLORREF color)
{
    m_crSelection = color;
    RemakeColors();
    repaint();
}

void CCustomDrawSlider::SetSelection(int start, int end)
{
    m_nSelStart = start;
    m_nSelEnd = end;
    update();
}

void CCustomDrawSlider::GetSelection(int& start, int& end) const
{
    start = m_nSelStart;
    end = m_nSelEnd;
}

WinRect CCustomDrawSlider::ThumbRect() const
{
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect r = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

WinRect CCustomDrawSlider::ChannelRect() const
{
    // Across the thumb's middle, from the thumb's centre at the minimum to its centre at the maximum.
    const int top = kThumbTop + ThumbHeight(height()) / 2 - 6;
    // A widget 30 high gives top = 2 + 21 / 2 - 6 = 6 and a channel from 6 to 14.
    return {kThumbWidth / 2, std::max(top, 0), width() - kThumbWidth / 2, std::max(top, 0) + 8};
}

void CCustomDrawSlider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    if (tickPosition() != NoTicks) {
        // Asking for the tick marks alone keeps the style from drawing its own groove and handle,
        // which the image replaces.
        opt.subControls = QStyle::SC_SliderTickmarks;
        style()->drawComplexControl(QStyle::CC_Slider, &opt, &p, this);
    }

    QImage img(size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    const bool enabled = isEnabled();
    const COLORREF channel = enabled ? m_crChannel : RefFromColor(palette().color(QPalette::Button));
    DrawSliderChannel(img, ChannelRect(), m_colors, channel, m_crSelection, minimum(), maximum(), m_nSelStart,
                      m_nSelEnd);
    // A thumb being dragged is drawn a shade darker.
    SliderColors thumb = m_colors;
    if (isSliderDown()) {
        const QPalette& pal = palette();
        thumb = DeriveSliderColors(DarkenColor(m_crFace, 51), RefFromColor(pal.color(QPalette::Dark)),
                                   RefFromColor(pal.color(QPalette::Shadow)), RefFromColor(pal.color(QPalette::Light)));
    }
    DrawSliderThumb(img, ThumbRect(), thumb, RefFromColor(palette().color(QPalette::WindowText)), enabled);
    p.drawImage(0, 0, img);
}

CDragSlider::CDragSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

CDragSlider::~CDragSlider() = default;

void CDragSlider::mousePressEvent(QMouseEvent* event)
{
    // The flag follows the left button as in the slider above, while drawing stays with QSlider.
    if (event->button() == Qt::LeftButton)
        m_bPressed = TRUE;
    QSlider::mousePressEvent(event);
}

void CDragSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_bPressed = FALSE;
    QSlider::mouseReleaseEvent(event);
}
