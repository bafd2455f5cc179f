#include "controls/ScopeCtrl.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

using vl::controls::ColorFromRef;

const QColor kLevelBars[20] = {
    {38, 255, 38},
    {136, 255, 39},
    {116, 254, 39},
    {197, 255, 39},
    {217, 255, 39},
    {237, 254, 39},
    {248, 254, 39},
    {255, 242, 39},
    {255, 220, 39},
    {255, 200, 39},
    {255, 180, 39},
    {255, 160, 39},
    {255, 140, 39},
    {255, 120, 39},
    {255, 100, 39},
    {255, 80, 39},
    {255, 60, 39},
    {255, 40, 39},
    {254, 20, 38},
    {255, 10, 39},
};

const QColor kLevelBlocks[15] = {
    {38, 254, 38},
    {124, 254, 38},
    {170, 254, 38},
    {226, 254, 38},
    {247, 254, 38},
    {254, 221, 38},
    {254, 190, 38},
    {254, 160, 38},
    {254, 140, 38},
    {254, 109, 38},
    {254, 79, 38},
    {254, 53, 38},
    {222, 12, 38},
    {140, 22, 38},
    {98, 10, 38},
};

int BytesPerSample(int bits)
{
    return bits == 8 ? 1 : bits == 16 ? 2
                                      : 4;
}

void SetPixelSafe(QImage& img, int x, int y, const QColor& c)
{
    if (img.valid(x, y))
        img.setPixel(x, y, c.rgb());
}

}   // namespace

CScopePlot::CScopePlot()
{
    SetClientSize(QSize(0, 0));
}

void CScopePlot::SetClientSize(QSize size)
{
    // A client area of 104 by 54 gives a plot from (2, 2) to (100, 50), so 98 by 48, with the
    // midline at 26.
    m_nClientWidth = size.width();
    m_nClientHeight = size.height();
    m_nPlotLeft = 2;
    m_nPlotTop = 2;
    m_nPlotRight = m_nClientWidth - 4;
    m_nPlotBottom = m_nClientHeight - 4;
    m_nPlotWidth = m_nPlotRight - m_nPlotLeft;
    m_nPlotHeight = m_nPlotBottom - m_nPlotTop;
    m_nMidline = (m_nPlotTop + m_nPlotBottom) / 2;
    // Surfaces of the old size would cut the frame and the data of a resized chart.
    if (!m_background.isNull() && m_background.size() != size) {
        m_background = QImage();
        m_plot = QImage();
        InvalidateCtrl();
    }
}

void CScopePlot::MakeSurfaces()
{
    // A QImage of width or height 0 is a null image that cannot be painted on, hence at least one
    // pixel.
    const QSize size(std::max(m_nClientWidth, 1), std::max(m_nClientHeight, 1));
    if (m_background.isNull())
        m_background = QImage(size, QImage::Format_RGB32);
    if (m_plot.isNull())
        m_plot = QImage(size, QImage::Format_RGB32);
}

void CScopePlot::InvalidateCtrl()
{
    MakeSurfaces();
    m_background.fill(ColorFromRef(m_crBackColor));
    const QColor grid = ColorFromRef(m_crGridColor);
    const int l = m_nPlotLeft, t = m_nPlotTop, r = m_nPlotRight, b = m_nPlotBottom;
    // The frame's far sides lie at r + 1 and b + 1, outside the exclusive plot area; clearing
    // m_plot at the end also drops the data drawn so far.
    for (int x = l; x <= r + 1; ++x) {
        SetPixelSafe(m_background, x, t, grid);
        SetPixelSafe(m_background, x, b + 1, grid);
    }
    for (int y = t; y <= b + 1; ++y) {
        SetPixelSafe(m_background, l, y, grid);
        SetPixelSafe(m_background, r + 1, y, grid);
    }
    for (int x = l; x < r; x += 2)
        SetPixelSafe(m_background, x, (t + b) / 2, grid);
    m_plot.fill(ColorFromRef(m_crBackColor));
}

int CScopePlot::SampleValue(const BYTE* data, DWORD offset, int bitsPerSample)
{
    // Eight-bit samples are unsigned around 128: a byte of 0 gives 128 and 255 gives -127.
    if (bitsPerSample == 8)
        return 128 - int(data[offset]);
    if (bitsPerSample == 16) {
        std::int16_t s;
        std::memcpy(&s, data + offset, sizeof s);
        return s / 255;
    }
    std::int32_t i;
    std::memcpy(&i, data + offset, sizeof i);
    return i / 65535;
}

QColor CScopePlot::LevelBarColor(int segment)
{
    // Bars of more than 20 segments keep the top colour.
    return kLevelBars[std::clamp(segment, 0, 19)];
}

QColor CScopePlot::LevelBlockColor(int block)
{
    return kLevelBlocks[std::clamp(block, 0, 14)];
}

bool CScopePlot::AppendPoint(const ScopeSampleBlock& block)
{
    if (!block.active || block.bitsPerSample < 8 || !block.data)
        return false;
    const int pw = m_nPlotWidth;
    // A bar takes 7 columns: 5 painted, 2 left free. Checking bars here also keeps the step below
    // from dividing by zero.
    const int bars = pw / 7;
    if (pw <= 0 || (m_nMode == kBars && bars == 0))
        return false;   // no column to draw in
    const DWORD length = block.length;
    DWORD step = m_nMode == kTrace ? (length >= DWORD(pw) ? length / DWORD(pw) : 1) : length / DWORD(bars);
    // The step is in bytes. 500 bytes over 98 columns give 5, made even to 4 so that 16-bit
    // samples are not read from their middle.
    step &= ~DWORD(1);
    // A short block is walked sample by sample instead of repeating its first sample.
    step = std::max<DWORD>(step, 2);
    const DWORD width = DWORD(BytesPerSample(block.bitsPerSample));

    MakeSurfaces();
    QPainter p(&m_plot);
    if (m_nMode == kTrace) {
        m_plot.fill(ColorFromRef(m_crBackColor));
        QPolygon line;
        // The block's first sample lands at the right end and later ones go left.
        int column = pw;
        // Only whole samples are read: the last one may not run past the block.
        for (DWORD offset = 0; offset < length && length - offset >= width && block.active; offset += step) {
            // A value of 128 on a plot 48 high lies 48 * 128 / 255 = 24 pixels below the midline.
            const int v = SampleValue(block.data, offset, block.bitsPerSample);
            line << QPoint(m_nPlotLeft + column, m_nMidline + m_nPlotHeight * v / 255);
            if (--column < 0)
                break;
        }
        p.setPen(QPen(ColorFromRef(m_crPlotColor), 0));
        if (line.size() > 1)
            p.drawPolyline(line);
    } else {
        const int s = m_nPlotHeight / 20;
        int column = pw;
        for (DWORD offset = 0; offset < length && length - offset >= width && block.active; offset += step) {
            const int v = SampleValue(block.data, offset, block.bitsPerSample);
            // A value of 60 gives 120 / 17 = 7 and so 14 segments; the count is even by
            // construction.
            const int n = 2 * (std::abs(v) * 2 / 17);
            const int x = pw - (pw - column) * 7;
            for (int i = 0; i < n; ++i)
                p.fillRect(QRect(x, m_nPlotBottom - i * s, 5, s - 1), LevelBarColor(i));
            // Clear above this bar's top segment what a higher bar left there.
            const int top = n > 0 ? m_nPlotBottom - (n - 1) * s : m_nPlotBottom + s - 1;
            // With n = 0 top lies just below the bottom segment, so that segment is erased too.
            const int clearTop = m_nPlotTop - 4;
            if (top > clearTop)
                p.fillRect(QRect(x, clearTop, 5, top - clearTop), Qt::black);
            if (--column < 0)
                break;
        }
    }
    return true;
}

void CScopePlot::SetLevel(int n)
{
    // With 98 pixels there are 9 places: 12 shows 12 % 9 = 3 blocks. A plot narrower than 10
    // pixels has no place and draws none, which also avoids a modulo by zero.
    const int places = m_nPlotWidth / 10;
    const int blocks = places > 0 ? n % places : 0;
    MakeSurfaces();
    QPainter p(&m_plot);
    for (int j = 0; j < blocks; ++j)
        p.fillRect(QRect(m_nPlotLeft + 10 * j, m_nPlotTop, 9, m_nPlotHeight), LevelBlockColor(j));
}

void CScopePlot::ShowText(const QString& text, int /*number*/, const QString& position)
{
    const int x = m_nPlotLeft + 2;
    const int y = position == QLatin1String("T") ? m_nPlotTop + 1
        : position == QLatin1String("B")         ? m_nPlotHeight / 2 + 3
                                                 : m_nPlotHeight / 2 + 7;
    MakeSurfaces();
    QPainter p(&m_plot);
    p.fillRect(QRect(x, y, m_nPlotWidth - 4, m_nPlotHeight / 2 - 2), ColorFromRef(m_crBackColor));
    p.setPen(Qt::white);
    p.setFont(QFont());
    p.drawText(QPoint(x, y + p.fontMetrics().ascent()), text);
}

void CScopePlot::ToggleMode()
{
    MakeSurfaces();
    // Bar painting does not clear the whole surface, so an old trace would stay between the bars.
    m_plot.fill(ColorFromRef(m_crBackColor));
    m_nMode = m_nMode == kTrace ? kBars : kTrace;
}

QImage CScopePlot::Compose() const
{
    if (m_background.isNull())
        return QImage();
    QImage out = m_background.copy();
    QPainter p(&out);
    // With OR a black pixel of the plot leaves the background pixel as it is, so the frame and
    // midline show through where no data is drawn.
    p.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
    p.drawImage(0, 0, m_plot);
    return out;
}

CScopeCtrl::CScopeCtrl(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CScopeCtrl::~CScopeCtrl() = default;

BOOL CScopeCtrl::Create(DWORD style, const QRect& rect, QWidget* parent, UINT id)
{
    // setParent hides the widget, so visibility is set at the end; the size is passed on directly
    // because a hidden widget gets its resize event later.
    setParent(parent);
    m_nId = id;
    setGeometry(rect);
    m_plot.SetClientSize(rect.size() - QSize(2 * kEdge, 2 * kEdge));
    InvalidateCtrl();
    setVisible((style & kStyleVisible) != 0);
    return TRUE;
}

void CScopeCtrl::SetRange(double lower, double upper, int decimals)
{
    m_plot.m_dLowerLimit = lower;
    m_plot.m_dUpperLimit = upper;
    m_plot.m_nDecimals = decimals;
    InvalidateCtrl();
}

void CScopeCtrl::SetGridColor(COLORREF color)
{
    m_plot.m_crGridColor = color;
    InvalidateCtrl();
}

void CScopeCtrl::SetPlotColor(COLORREF color)
{
    m_plot.m_crPlotColor = color;
    InvalidateCtrl();
}

void CScopeCtrl::SetBackgroundColor(COLORREF color)
{
    m_plot.m_crBackColor = color;
    InvalidateCtrl();
}

void CScopeCtrl::InvalidateCtrl()
{
    m_plot.InvalidateCtrl();
    update();
}

void CScopeCtrl::AppendPoint(const ScopeSampleBlock& block)
{
    if (m_plot.AppendPoint(block))
        update();
}

void CScopeCtrl::SetLevel(int n)
{
    m_plot.SetLevel(n);
    update();
}

void CScopeCtrl::ShowText(const QString& text, int number, const QString& position)
{
    m_plot.ShowText(text, number, position);
    update();
}

void CScopeCtrl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Sunken client edge.
    const QPalette& pal = palette();
    vl::controls::Draw3dRect(p, rect(), pal.color(QPalette::Dark), pal.color(QPalette::Light));
    vl::controls::Draw3dRect(p, rect().adjusted(1, 1, -1, -1), pal.color(QPalette::Shadow),
                             pal.color(QPalette::Button));
    const QImage image = m_plot.Compose();
    if (!image.isNull())
        p.drawImage(kEdge, kEdge, image);
}

void CScopeCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A changed size replaces both images, so the data is gone until the next append.
    m_plot.SetClientSize(size() - QSize(2 * kEdge, 2 * kEdge));
}

void CScopeCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    m_plot.ToggleMode();
    update();
}
