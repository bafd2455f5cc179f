#pragma once
#include "platform/WinTypes.h"

#include <QAbstractButton>
#include <QImage>
#include <QPixmap>
#include <QRect>

// Images of the program's resources by id: ":/vl/res/bitmap/<id>" and ":/vl/res/icon/<id>".
QImage LoadBitmapResource(UINT id);
QPixmap LoadIconResource(UINT id);

// Where an icon button puts its icon (top left, drawn at the icon's size) and its caption area.
struct IconButtonLayout {
    QPoint icon;
    QRect caption;
};
IconButtonLayout LayoutIconButton(const QRect& item, int iconWidth, int iconHeight, bool hasCaption, bool pressed);

// The raised-border state of an icon button under the pointer. Each call says whether the
// button must repaint.
class IconButtonHover {
public:
    bool OnMouseMove(bool leftDown, bool overButton, bool appActive);
    bool OnFocusLost();
    bool OnCaptureLost();   // the program lost the pointer (another application became active)
    bool IsHover() const { return m_bHover; }
    bool IsTracking() const { return m_bTracking; }

private:
    bool m_bHover = false;
    bool m_bTracking = false;   // the button follows the pointer until it leaves
};

// A flat button with an icon above its caption; a thin raised border under the pointer while the
// program is active, a sunken one while pressed.
class CIconButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CIconButton(QWidget* parent = nullptr);
    ~CIconButton() override;

    BOOL SetIcon(UINT iconId);
    void SetIcon(const QPixmap& icon);
    void SetAlign(int align);   // 1: icon above the caption

    int GetIconWidth() const { return m_cxIcon; }
    int GetIconHeight() const { return m_cyIcon; }
    bool IsHover() const { return m_hover.IsHover(); }

protected:
    virtual bool IsAppActive() const;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QPixmap m_icon;
    int m_cxIcon = 0, m_cyIcon = 0;   // 0 to 255
    int m_nAlign = 1;
    IconButtonHover m_hover;
};

// Frame of a five-frame strip a flat button shows: 2 disabled, 1 pushed, 3 pointer over, else 0.
int FlatButtonFrame(bool enabled, bool pushed, bool tracking);

// A button drawn as one frame of a five-frame strip (normal, pressed, disabled, pointer over,
// mask) through the strip's mask: black mask pixels show the frame, white ones what lies under
// the button. Without a strip it draws nothing.
class CFlatButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CFlatButton(QWidget* parent = nullptr);
    ~CFlatButton() override;

    BOOL SetBitmap(UINT bitmapId);
    void SetBitmap(const QImage& strip);

    int CurrentFrame() const { return FlatButtonFrame(isEnabled(), isDown(), m_bTracking); }
    QSize FrameSize() const;

    bool m_bPressed = false;
    bool m_bTracking = false;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QImage m_strip;
    bool m_bHasBitmap = false;
};
