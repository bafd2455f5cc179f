#pragma once
#include "platform/WinTypes.h"

#include <QFont>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace vl {
class TimerHost;
}

// Size of a hint text: 8 pixels per byte of the widest measured line, 23 pixels per line.
// With several lines only the lines ending in a line feed are measured.
QSize HintBalloonSize(const QString& text);

// One piece of hint text at its pen position (top left of the text cell).
struct HintTextRun {
    QPoint pos;
    QString text;
    bool red = false;
};

// Places the hint text: bracketed key names are drawn in red one character at a time, the
// plain text in black segments. `width` measures a text; `lineHeight` is the height of a line.
std::vector<HintTextRun> LayoutHintText(const QString& text, QPoint origin,
                                        const std::function<int(const QString&)>& width, int lineHeight);

// The font of the hint for a language setting (9 English, 22 Brazilian Portuguese: Arial).
QFont HintBalloonFont(int language);

class CHintBalloon;

// The balloon's window: topmost, thin border, dragged by any point.
class CHintBalloonWnd : public QWidget {
    Q_OBJECT
public:
    explicit CHintBalloonWnd(CHintBalloon& owner);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CHintBalloon& m_owner;
    bool m_bDragging = false;
    QPoint m_dragOffset;
};

// The one hint balloon of the program. Its window lives on the UI thread: called from another
// thread (the call thread's dialling hint), Create, ShowText and DestroyWindow are carried over to
// the UI thread and run there in the order called (Create then answers TRUE for the queued
// creation). Create does nothing while a window exists, so two callers that both found no window
// still make only one.
class CHintBalloon {
public:
    enum { kHideTimer = 1,
           kHideMs = 5000 };

    CHintBalloon() = default;
    ~CHintBalloon();
    CHintBalloon(const CHintBalloon&) = delete;
    CHintBalloon& operator=(const CHintBalloon&) = delete;

    BOOL Create(const QString& title, QPoint point);
    // Shows string-table text `id` at (point.x + 1, point.y - 1); hides itself after 5 s when asked.
    void ShowText(QPoint point, UINT id, BOOL autoHide);
    // The same with a text already loaded (the main window's hint link hands texts over).
    void ShowString(QPoint point, const QString& text, BOOL autoHide);
    BOOL DestroyWindow();
    BOOL IsWindow() const { return m_bWindow.load(); }

    // UI thread only.
    QWidget* GetWindow() const { return m_wnd; }
    QString GetText() const { return m_strText; }
    QRect GetPlacement() const { return m_rcPlace; }

private:
    friend class CHintBalloonWnd;
    void CreateNow(const QString& title, QPoint point);
    void ShowNow(QPoint point, const QString& text, bool autoHide);
    void DestroyNow();
    void OnTimer(std::uintptr_t id);

    QString m_strText;
    QRect m_rcPlace;
    QPointer<CHintBalloonWnd> m_wnd;
    vl::TimerHost* m_timer = nullptr;   // child of the window
    std::atomic<bool> m_bWindow{false};
};

// The program's one balloon.
extern CHintBalloon g_hint;
