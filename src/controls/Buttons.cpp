#include "controls/Buttons.h"

#include "controls/ControlDraw.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

QImage LoadBitmapResource(UINT id)
{
    return QImage(QStringLiteral(":/vl/res/bitmap/%1").arg(id));
}

QPixmap LoadIconResource(UINT id)
{
    return QPixmap(QStringLiteral(":/vl/res/icon/%1").arg(id));
}

IconButtonLayout LayoutIconButton(const QRect& item, int iconWidth, int iconHeight, bool hasCaption, bool pressed)
{
    QPoint icon(item.left() + (item.width() - iconWidth) / 2, item.top());
    QRect caption = item;
    if (hasCaption)
        caption.setTop(item.top() + iconHeight);
    else
        icon.ry() += (item.height() - iconHeight) / 2;
    if (pressed) {
        icon += QPoint(1, 1);
        caption.translate(1, 1);
    }
    return {icon, caption};
}

bool IconButtonHover::OnMouseMove(bool leftDown, bool overButton, bool appActive)
{
    if (leftDown && !m_bHover)
        return false;
    if (!m_bTracking && appActive) {
        m_bHover = true;
        m_bTracking = true;
        return true;
    }
    if (overButton)
        return false;
    const bool was = m_bHover;
    m_bHover = false;
    if (!leftDown)
        m_bTracking = false;
    return was;
}

bool IconButtonHover::OnFocusLost()
{
    const bool was = m_bHover;
    m_bHover = false;
    return was;
}

bool IconButtonHover::OnCaptureLost()
{
    // Without the pointer the button cannot see it leave: the raised border goes now, or it
    // would stay until the pointer came back.
    const bool was = m_bHover;
    m_bHover = false;
    m_bTracking = false;
    return was;
}

CIconButton::CIconButton(QWidget* parent) : QAbstractButton(parent)
{
    setMouseTracking(true);
}

CIconButton::~CIconButton() = default;

BOOL CIconButton::SetIcon(UINT iconId)
{
    const QPixmap icon = LoadIconResource(iconId);
    SetIcon(icon);
    return icon.isNull() ? FALSE : TRUE;
}

void CIconButton::SetIcon(const QPixmap& icon)
{
    m_icon = icon;
    // Twice the hot spot (the icon's centre), within the byte each size is kept in.
    m_cxIcon = std::min(2 * (icon.width() / 2), 255);
    m_cyIcon = std::min(2 * (icon.height() / 2), 255);
    repaint();
}

void CIconButton::SetAlign(int align)
{
    m_nAlign = align;
    update();
}

bool CIconButton::IsAppActive() const
{
    return QApplication::activeWindow() != nullptr;
}

void CIconButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    const QRect item = rect();
    const bool pressed = isDown();
    p.fillRect(item, pal.color(QPalette::Button));
    if (pressed)
        vl::controls::Draw3dRect(p, item, pal.color(QPalette::Dark), pal.color(QPalette::Light));
    else if (m_hover.IsHover())
        vl::controls::Draw3dRect(p, item, pal.color(QPalette::Light), pal.color(QPalette::Dark));

    const QString caption = text();
    const IconButtonLayout layout = LayoutIconButton(item, m_cxIcon, m_cyIcon, !caption.isEmpty(), pressed);
    if (!m_icon.isNull()) {
        QPixmap icon = m_icon;
        if (!isEnabled()) {
            QStyleOption opt;
            opt.initFrom(this);
            icon = style()->generatedIconPixmap(QIcon::Disabled, m_icon, &opt);
        }
        p.drawPixmap(QRect(layout.icon, QSize(m_cxIcon, m_cyIcon)), icon);
    }
    if (caption.isEmpty())
        return;
    const int flags = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
    if (isEnabled()) {
        p.setPen(pal.color(QPalette::ButtonText));
        p.drawText(layout.caption, flags, caption);
    } else {
        // Embossed: a highlight copy one pixel down and right under the shadow-coloured text.
        p.setPen(pal.color(QPalette::Light));
        p.drawText(layout.caption.translated(1, 1), flags, caption);
        p.setPen(pal.color(QPalette::Dark));
        p.drawText(layout.caption, flags, caption);
    }
}

void CIconButton::mouseMoveEvent(QMouseEvent* event)
{
    const bool leftDown = event->buttons() & Qt::LeftButton;
    // A pressed button keeps its pressed look off itself until the release decides on the click.
    if (!(isDown() && leftDown))
        QAbstractButton::mouseMoveEvent(event);
    if (m_hover.OnMouseMove(leftDown, rect().contains(event->position().toPoint()), IsAppActive()))
        update();
}

void CIconButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    if (m_hover.OnMouseMove(QApplication::mouseButtons() & Qt::LeftButton, false, IsAppActive()))
        update();
}

void CIconButton::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    if (m_hover.OnFocusLost())
        update();
}

void CIconButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && m_hover.OnCaptureLost())
        update();
}

int FlatButtonFrame(bool enabled, bool pushed, bool tracking)
{
    if (!enabled)
        return 2;
    if (pushed)
        return 1;
    return tracking ? 3 : 0;
}

CFlatButton::CFlatButton(QWidget* parent) : QAbstractButton(parent)
{
    setMouseTracking(true);
}

CFlatButton::~CFlatButton() = default;

BOOL CFlatButton::SetBitmap(UINT bitmapId)
{
    const QImage strip = LoadBitmapResource(bitmapId);
    if (strip.isNull())
        return FALSE;
    SetBitmap(strip);
    return TRUE;
}

void CFlatButton::SetBitmap(const QImage& strip)
{
    m_strip = strip.convertToFormat(QImage::Format_RGB32);
    m_bHasBitmap = !m_strip.isNull();
    update();
}

QSize CFlatButton::FrameSize() const
{
    return m_bHasBitmap ? QSize(m_strip.width() / 5, m_strip.height()) : QSize();
}

void CFlatButton::paintEvent(QPaintEvent*)
{
    const QSize frameSize = FrameSize();
    if (!m_bHasBitmap || frameSize.width() <= 0)
        return;
    const int w = frameSize.width(), h = frameSize.height();
    // Columns past five whole frames are not part of any frame.
    const QImage frame = m_strip.copy(CurrentFrame() * w, 0, w, h);
    const QImage mask = m_strip.copy(4 * w, 0, w, h);
    // What the parent painted under the button, combined as frame XOR, mask AND, frame XOR:
    // the frame where the mask is black, the content under it where the mask is white.
    QPainter p(this);
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.drawImage(0, 0, frame);
    p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    p.drawImage(0, 0, mask);
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.drawImage(0, 0, frame);
}

void CFlatButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_bPressed = true;
    QAbstractButton::mousePressEvent(event);
}

void CFlatButton::mouseMoveEvent(QMouseEvent* event)
{
    if (m_bPressed && (event->buttons() & Qt::LeftButton)) {
        const bool over = hitButton(event->position().toPoint());
        if (over != isDown()) {
            setDown(over);
            update();
        }
    } else if (!m_bTracking) {
        m_bTracking = true;
        update();
    }
    QAbstractButton::mouseMoveEvent(event);
}

void CFlatButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_bPressed) {
        m_bPressed = false;
        update();
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void CFlatButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // An owner-drawn button reports a double click as such, not as a second press and click
    // (the icon button is the one that turns it into a press).
    event->accept();
}

void CFlatButton::leaveEvent(QEvent* event)
{
    m_bTracking = false;
    update();
    QAbstractButton::leaveEvent(event);
}
