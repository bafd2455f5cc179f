#pragma once
// Buttons that draw themselves from prepared looks. UI thread only.
#include "skin/SkinFile.h"

#include <QAbstractButton>
#include <QPixmap>

class CSkinDialog;

// The drawing and mouse behaviour of a skin button: one of four looks copied unscaled to the
// client origin, a hover look while the pointer is over it, and the platform button's own press
// handling (pushed state while the pointer is inside, mouse capture from press to release).
// Hovering takes the mouse capture so that leaving is seen, and starts only while the program
// has an active window.
class CImageButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CImageButton(QWidget* parent = nullptr);
    ~CImageButton() override;

    void SetLook(vl::skin::Look look, const QPixmap& pixmap);
    QPixmap GetLook(vl::skin::Look look) const { return m_looks[look]; }
    void SetStatic(bool isStatic) { m_bStatic = isStatic; }
    bool IsStatic() const { return m_bStatic; }
    // The tool (id 1) covering the button shows `text` while the tooltip is active.
    void SetTooltipText(const QString& text, bool activate = true);
    QString GetTooltipText() const { return m_strTooltip; }
    bool IsTooltipActive() const { return m_bTooltipActive; }

    // Ends a press and gives up the capture, as when the window is disabled or blocked.
    void CancelMode();

    bool IsHover() const { return m_bHover; }
    bool HasCapture() const;
    // The look the next paint copies.
    vl::skin::Look CurrentLook() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

    CSkinDialog* ParentDialog() const;
    // The press being handled is the second one of a double click. An owner-drawn button gets
    // only the double click for it: no pushed state, no capture, no press report.
    bool IsDoubleClickPress() const { return m_bDblClkPress; }
    void SetHover(bool hover) { m_bHover = hover; }
    void SetCapture();
    void ReleaseCapture();

private:
    void OnCaptureChanged();
    void NoteLostCapture();
    void LeaveHover(bool leftDown);
    bool TakesDoubleClick(const QMouseEvent* press);

    bool m_bHover = false;
    bool m_bStatic = false;
    bool m_bCapture = false;   // this button took the capture and has not let it go
    bool m_bPressed = false;   // a left press on it has not been released yet
    bool m_bDblClkPress = false;
    Qt::MouseButton m_lastPressButton = Qt::NoButton;
    quint64 m_lastPressTime = 0;
    QPoint m_lastPressPos;
    bool m_bTooltipActive = false;
    QString m_strTooltip;
    QPixmap m_looks[vl::skin::LookCount];
};

// A button of the skin file: reports presses, clicks and moves to its dialog by index and name.
class CSkinButton : public CImageButton {
    Q_OBJECT
public:
    explicit CSkinButton(QWidget* parent = nullptr);
    ~CSkinButton() override;

    QString m_strName;
    int m_nIndex = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};
