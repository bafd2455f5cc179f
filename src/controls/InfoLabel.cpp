/*
 * Shows a text on up to two lines: setting a text splits it and records the current rectangle, and
 * painting draws both halves from that record.
 */
#include "controls/InfoLabel.h"

#include "controls/ControlDraw.h"

#include <QPainter>

std::pair<QString, QString> SplitInfoText(const QString& text)
{
    if (vl::controls::AnsiLength(text) < 41)
        return {text, QString()};
    int bytes = 0;
    qsizetype cut = 0;
    // 39 single-byte characters and a two-byte one make 41 bytes: the next step would reach 41, so
    // the cut stays at 39.
    while (cut < text.size() && bytes + vl::controls::AnsiWidth(text[cut]) <= 40)
        bytes += vl::controls::AnsiWidth(text[cut++]);
    return {text.left(cut), text.mid(cut)};
}

CInfoLabel::CInfoLabel(QWidget* parent) : QWidget(parent) {}

CInfoLabel::~CInfoLabel() = default;

void CInfoLabel::SetText(const QString& text)
{
    m_rcDraw = rect();
    std::tie(m_strLine1, m_strLine2) = SplitInfoText(text);
    update(m_rcDraw);
}

void CInfoLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(m_rcDraw, Qt::black);
    p.setPen(QColor(40, 252, 254));
    const int ascent = p.fontMetrics().ascent();
    p.drawText(m_rcDraw.topLeft() + QPoint(0, ascent), m_strLine1);
    p.drawText(m_rcDraw.topLeft() + QPoint(0, 15 + ascent), m_strLine2);
}
