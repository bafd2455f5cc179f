/*
 * Draws a line or block of text over an optional background, on top of the button's mouse
 * handling. The setters store a value and ask for a repaint, and paintEvent puts the stored values
 * together. CSkinText adds the reports to the parent dialog: clicks and double clicks by index,
 * moves by name.
 */
#include "skin/MarqueeText.h"

#include "skin/SkinDialog.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

using namespace vl::skin;

CMarqueeText::CMarqueeText(QWidget* parent) : CImageButton(parent), m_font(QApplication::font()) {}

CMarqueeText::~CMarqueeText() = default;

void CMarqueeText::SetText(const QString& text)
{
    m_strWindowText = text;
    m_strText = text;
    update();
}

void CMarqueeText::SetBackground(const QPixmap& background)
{
    m_background = background;
    update();
}

void CMarqueeText::SetTextColor(COLORREF color)
{
    m_crText = color;
    update();
}

void CMarqueeText::SetTextFont(const QFont& font)
{
    m_font = QFont(font);   // a value of its own: the caller's font may go at once
    update();
}

void CMarqueeText::SetAlignment(const QString& keyword)
{
    m_strAlignment = keyword;
    update();
}

// "L" wraps from the top left; "R" and everything else, an empty keyword included, give a single
// line centred vertically.
int CMarqueeText::DrawFlags(const QString& keyword)
{
    if (keyword == u"R")
        return Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine;
    if (keyword == u"L")
        return Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    return Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine;
}

// Replaces the base painting, so the button's looks are not drawn here.
void CMarqueeText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_background.isNull())
        painter.drawPixmap(QPoint(0, 0), m_background, QRect(QPoint(0, 0), size()));
    painter.setFont(m_font);
    painter.setPen(ColorFromColorRef(m_crText));
    painter.drawText(rect(), DrawFlags(m_strAlignment), m_strText);
}

CSkinText::CSkinText(QWidget* parent) : CMarqueeText(parent) {}

CSkinText::~CSkinText() = default;

// The press captured the mouse, so the release counts wherever the pointer went meanwhile.
void CSkinText::mouseReleaseEvent(QMouseEvent* event)
{
    // The base handler emits the click signals, and a slot may delete this widget; the guard is
    // checked before any member is used.
    QPointer<CSkinText> self(this);
    CMarqueeText::mouseReleaseEvent(event);
    if (!self || event->button() != Qt::LeftButton)
        return;
    if (CSkinDialog* dialog = ParentDialog())
        dialog->OnSkinTextClickedIndex(m_nIndex);
}

void CSkinText::mouseDoubleClickEvent(QMouseEvent* event)
{
    CMarqueeText::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    if (CSkinDialog* dialog = ParentDialog())
        dialog->OnSkinTextDblClkIndex(m_nIndex);
}

void CSkinText::mouseMoveEvent(QMouseEvent* event)
{
    // The base handler is left out, so moving over the text starts no hover look and takes no
    // capture.
    event->accept();
    if (CSkinDialog* dialog = ParentDialog())
        dialog->OnSkinMouseMove(m_strName, event->position().toPoint());
}
