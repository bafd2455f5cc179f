/*
 * Paints a section heading as an etched line with the label's text over it; a setter stores the
 * prefix mode and requests a repaint, and the paint handler reads it together with the label's
 * alignment, font and palette.
 */
#include "controls/HeaderStatic.h"

#include "controls/ControlDraw.h"

#include <QPainter>

CHeaderStatic::CHeaderStatic(QWidget* parent) : QLabel(parent) {}

CHeaderStatic::~CHeaderStatic() = default;

void CHeaderStatic::SetNoPrefix(bool noPrefix)
{
    m_bNoPrefix = noPrefix;
    update();
}

void CHeaderStatic::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    const QColor shadow = pal.color(QPalette::Dark), highlight = pal.color(QPalette::Light);
    const int w = width(), h = height();
    if (h > w) {
        vl::controls::Draw3dRect(p, QRect(w / 2, 0, 2, h), shadow, highlight);
        return;
    }
    vl::controls::Draw3dRect(p, QRect(0, h / 2, w, 2), shadow, highlight);

    const Qt::Alignment align = alignment() & Qt::AlignHorizontal_Mask;
    QString caption;
    int flags = Qt::AlignTop | Qt::TextSingleLine;
    // The spaces go on the sides where the line continues past the caption.
    if (align & Qt::AlignHCenter) {
        caption = QStringLiteral("  ") + text() + QStringLiteral("  ");
        flags |= Qt::AlignHCenter;
    } else if (align & Qt::AlignRight) {
        caption = QStringLiteral("  ") + text();
        flags |= Qt::AlignRight;
    } else {
        caption = text() + QStringLiteral("  ");
        flags |= Qt::AlignLeft;
    }
    flags |= m_bNoPrefix ? 0 : Qt::TextShowMnemonic;
    p.setFont(font());
    // Measured with the same flags and font as the drawing below, so the filled box lies where the
    // text lands.
    const QRect box = p.boundingRect(rect(), flags, caption);
    // The opaque face behind the caption interrupts the line.
    p.fillRect(box, pal.color(QPalette::Button));
    p.setPen(pal.color(QPalette::WindowText));
    p.drawText(rect(), flags, caption);
}
