#include "skin/ImageButton.h"

#include "skin/SkinDialog.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QStyleHints>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

using namespace vl::skin;

CImageButton::CImageButton(QWidget* parent) : QAbstractButton(parent)
{
    // Owner-drawn and out of the tab order; a click still gives it the focus, as buttons take it.
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    // Mouse input stays with the element, as window messages do.
    setAttribute(Qt::WA_NoMousePropagation);
}

CImageButton::~CImageButton()
{
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
}

void CImageButton::SetLook(Look look, const QPixmap& pixmap)
{
    m_looks[look] = pixmap;
    update();
}

void CImageButton::SetTooltipText(const QString& text, bool activate)
{
    m_strTooltip = text;
    m_bTooltipActive = activate;
    setToolTip(activate ? text : QString());
}

bool CImageButton::HasCapture() const
{
    return m_bCapture && QWidget::mouseGrabber() == this;
}

Look CImageButton::CurrentLook() const
{
    if (m_bStatic)
        return LookNormal;
    if (isDown())
        return LookDown;
    if (!isEnabled())
        return LookDisabled;
    if (m_bHover)
        return LookOver;
    return LookNormal;
}

void CImageButton::paintEvent(QPaintEvent*)
{
    const QPixmap& look = m_looks[CurrentLook()];
    if (look.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(QPoint(0, 0), look, QRect(QPoint(0, 0), size()));
}

CSkinDialog* CImageButton::ParentDialog() const
{
    return qobject_cast<CSkinDialog*>(parentWidget());
}

void CImageButton::SetCapture()
{
    if (QWidget::mouseGrabber() != this && isVisible())
        grabMouse();
    m_bCapture = true;
}

void CImageButton::ReleaseCapture()
{
    const bool had = m_bCapture;
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    m_bCapture = false;
    if (had)
        OnCaptureChanged();
}

// The capture went away: the hover look is redrawn; the flag itself stays until the next move
// or the loss of the focus.
void CImageButton::OnCaptureChanged()
{
    if (m_bHover) {
        if (QWidget::mouseGrabber() == this)
            releaseMouse();
        m_bCapture = false;
        update();
    }
}

// Another widget may take the grab without telling this one.
void CImageButton::NoteLostCapture()
{
    if (m_bCapture && QWidget::mouseGrabber() != this) {
        m_bCapture = false;
        OnCaptureChanged();
    }
}

void CImageButton::LeaveHover(bool leftDown)
{
    if (m_bHover) {
        m_bHover = false;
        update();
    }
    if (!leftDown)
        ReleaseCapture();
}

// Qt delivers the second press of a double click as a press before the double click itself;
// it is told apart by the same time and distance rules that make the double click.
bool CImageButton::TakesDoubleClick(const QMouseEvent* press)
{
    const QStyleHints* hints = QGuiApplication::styleHints();
    const QPoint at = press->globalPosition().toPoint();
    const int distance = hints->mouseDoubleClickDistance();
    const bool doubleClick = press->button() == m_lastPressButton && press->timestamp() >= m_lastPressTime && press->timestamp() - m_lastPressTime < quint64(hints->mouseDoubleClickInterval()) && qAbs(at.x() - m_lastPressPos.x()) <= distance && qAbs(at.y() - m_lastPressPos.y()) <= distance;
    // A third press starts over, as the double click used up the second.
    m_lastPressButton = doubleClick ? Qt::NoButton : press->button();
    m_lastPressTime = press->timestamp();
    m_lastPressPos = at;
    return doubleClick;
}

bool CImageButton::event(QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress)
        m_bDblClkPress = TakesDoubleClick(static_cast<QMouseEvent*>(event));
    return QAbstractButton::event(event);
}

void CImageButton::mousePressEvent(QMouseEvent* event)
{
    NoteLostCapture();
    if (m_bDblClkPress) {
        event->accept();
        return;
    }
    QAbstractButton::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        m_bPressed = true;
        SetCapture();
    }
    event->accept();
}

void CImageButton::mouseReleaseEvent(QMouseEvent* event)
{
    NoteLostCapture();
    QAbstractButton::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && m_bPressed) {
        m_bPressed = false;
        setDown(false);
        ReleaseCapture();
    }
    event->accept();
}

// An owner-drawn button only notifies a double click: no pushed state and no capture.
void CImageButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void CImageButton::mouseMoveEvent(QMouseEvent* event)
{
    NoteLostCapture();
    QAbstractButton::mouseMoveEvent(event);
    event->accept();
    if (m_bStatic)
        return;
    const bool leftDown = event->buttons() & Qt::LeftButton;
    if (leftDown && !m_bHover)
        return;
    if (!HasCapture()) {
        if (QApplication::activeWindow()) {
            m_bHover = true;
            SetCapture();
            update();
        }
    } else if (QApplication::widgetAt(event->globalPosition().toPoint()) != this) {
        LeaveHover(leftDown);
    }
}

// Where the grab does not reach beyond the program's windows, leaving is seen here instead.
void CImageButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    if (m_bHover && !m_bStatic && QApplication::widgetAt(QCursor::pos()) != this)
        LeaveHover(QApplication::mouseButtons() & Qt::LeftButton);
}

void CImageButton::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    m_bHover = false;
    update();
}

void CImageButton::hideEvent(QHideEvent* event)
{
    QAbstractButton::hideEvent(event);
    if (m_bCapture)
        ReleaseCapture();
}

void CImageButton::CancelMode()
{
    m_bPressed = false;
    setDown(false);
    if (m_bCapture)
        ReleaseCapture();
}

// A window being disabled loses the capture.
void CImageButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        CancelMode();
}

CSkinButton::CSkinButton(QWidget* parent) : CImageButton(parent) {}

namespace {
// Hands `button`'s dialog (when it has one) to `notify`; false when the dialog deleted the
// button meanwhile, so the caller must not touch it again.
template <typename Notify>
bool NotifyDialog(CSkinButton* button, CSkinDialog* dialog, Notify notify)
{
    QPointer<CSkinButton> self(button);
    if (dialog)
        notify(*dialog);
    return !self.isNull();
}
}   // namespace

CSkinButton::~CSkinButton() = default;

void CSkinButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !IsDoubleClickPress() && rect().contains(event->position().toPoint())) {
        update();
        if (!NotifyDialog(this, ParentDialog(), [this](CSkinDialog& d) { d.OnSkinButtonDownIndex(m_nIndex); }))
            return;
    }
    CImageButton::mousePressEvent(event);
}

void CSkinButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        SetHover(false);
        update();
        if (!NotifyDialog(this, ParentDialog(), [this](CSkinDialog& d) { d.OnSkinButtonClickedIndex(m_nIndex); }))
            return;
    }
    CImageButton::mouseReleaseEvent(event);
}

void CSkinButton::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (!NotifyDialog(this, ParentDialog(), [&](CSkinDialog& d) { d.OnSkinMouseMove(m_strName, at); }))
        return;
    CImageButton::mouseMoveEvent(event);
}
