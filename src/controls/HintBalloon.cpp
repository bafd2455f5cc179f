#include "controls/HintBalloon.h"

#include "controls/ControlDraw.h"
#include "core/VelmoraApp.h"
#include "platform/msg/MessageThread.h"
#include "platform/strings/StringTable.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QWindow>

CHintBalloon g_hint;

namespace {

const QColor kBalloonColor(255, 255, 206);

// Runs `work` on the UI thread: at once when called there, else queued in call order.
template <class F>
bool OnUiThread(F work)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no thread to run on: the work is dropped and the
    // caller gets false.
    if (!app)
        return false;
    if (QThread::currentThread() == app->thread())
        work();
    else
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
    return true;
}

}   // namespace

QSize HintBalloonSize(const QString& text)
{
    // A text of three bytes, a line feed and two bytes counts two lines and measures the first: 8
    // * 3 = 24 by 23 * 2 = 46 pixels.
    const int lines = int(text.count(QLatin1Char('\n'))) + 1;
    int widest = 0;
    if (lines == 1) {
        widest = vl::controls::AnsiLength(text);
    } else {
        qsizetype start = 0;
        for (qsizetype lf = text.indexOf(QLatin1Char('\n')); lf >= 0;
             lf = text.indexOf(QLatin1Char('\n'), start)) {
            widest = std::max(widest, vl::controls::AnsiLength(QStringView(text).mid(start, lf - start)));
            start = lf + 1;
        }
    }
    return QSize(8 * widest, 23 * lines);
}

std::vector<HintTextRun> LayoutHintText(const QString& text, QPoint origin,
                                        const std::function<int(const QString&)>& width, int lineHeight)
{
    std::vector<HintTextRun> runs;
    QPoint pen = origin;
    QString pending;
    bool red = false;
    bool bracket = false;
    // Uses pen and red as they stand at the call, so a piece has to be drawn before the pen moves
    // past it. For "Press [F1]" the runs are "Press " in black, then "[", "F", "1" and "]" in red,
    // a pen step apart.
    auto draw = [&](const QString& piece) {
        if (!piece.isEmpty())
            runs.push_back({pen, piece, red});
    };
    for (QChar c : text) {
        if (c == QLatin1Char('\n')) {
            draw(pending);
            // Every line moves by a whole line, also one that ended in a bracketed name.
            pen = QPoint(origin.x(), pen.y() + lineHeight);
            // A bracket left open carries its red over the line end, as red and bracket keep their
            // values here.
            pending.clear();
        } else if (c == QLatin1Char('[')) {
            draw(pending);
            pen.rx() += width(pending);
            pending.clear();
            red = true;
            draw(QString(c));
            pen.rx() += width(QString(c));
            bracket = true;
        } else if (bracket && c != QLatin1Char(']')) {
            draw(QString(c));
            pen.rx() += width(QString(c));
        } else if (bracket) {
            draw(QString(c));
            pen.rx() += width(QString(c));
            bracket = false;
            red = false;
        } else {
            pending += c;
        }
    }
    draw(pending);
    return runs;
}

QFont HintBalloonFont(int language)
{
    const bool latin = language == 9 || language == 22;
    QFont font;
    font.setFamilies(latin ? QStringList{QStringLiteral("Arial"), QStringLiteral("Liberation Sans")}
                           : QStringList{QStringLiteral("Gulim"), QStringLiteral("Noto Sans CJK KR")});
    // Cell height 12 (Arial) or 14 (Gulim), characters 7 pixels wide on average.
    const int cell = latin ? 12 : 14;
    int pixels = cell;
    font.setPixelSize(pixels);
    // The pixel size is not the full height of a line, so it shrinks until the font's measured
    // height fits the cell; 4 pixels is the floor.
    while (pixels > 4 && QFontMetrics(font).height() > cell)
        font.setPixelSize(--pixels);
    // An average width of 6 gives a stretch of 100 * 7 / 6 = 116 per cent; a width of 0 must not
    // reach the division.
    const int average = QFontMetrics(font).averageCharWidth();
    if (average > 0)
        font.setStretch(std::clamp(100 * 7 / average, 1, 4000));
    return font;
}

CHintBalloonWnd::CHintBalloonWnd(CHintBalloon& owner)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_owner(owner)
{
    // A hint never takes the keyboard from the window the user is typing in.
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void CHintBalloonWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Thin border, then the client area inside it.
    p.setPen(Qt::black);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const QRect client = rect().adjusted(1, 1, -1, -1);
    p.fillRect(client, kBalloonColor);
    p.setClipRect(client);

    const QFont font = HintBalloonFont(theApp.m_nLanguage);
    p.setFont(font);
    const QFontMetrics fm(font);
    const auto runs = LayoutHintText(
        m_owner.m_strText, client.topLeft() + QPoint(1, 5),
        [&fm](const QString& s) { return fm.horizontalAdvance(s); }, fm.height());
    // Run positions are top left corners while drawText takes the baseline, hence the added
    // ascent.
    for (const HintTextRun& run : runs) {
        p.setPen(run.red ? QColor(255, 0, 0) : QColor(0, 0, 0));
        p.drawText(run.pos + QPoint(0, fm.ascent()), run.text);
    }
}

void CHintBalloonWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // As if the caption were pressed: the window system moves the window where it can (it must,
    // under Wayland), else the balloon follows the mouse itself.
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    m_bDragging = true;
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void CHintBalloonWnd::mouseMoveEvent(QMouseEvent* event)
{
    if (m_bDragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_dragOffset);
}

void CHintBalloonWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_bDragging = false;
}

CHintBalloon::~CHintBalloon()
{
    // At program end the application may be gone already; its windows go with the process.
    QCoreApplication* app = QCoreApplication::instance();
    if (m_wnd && app && QThread::currentThread() == app->thread())
        delete m_wnd.data();
}

BOOL CHintBalloon::Create(const QString& title, QPoint point)
{
    return OnUiThread([this, title, point] { CreateNow(title, point); }) ? TRUE : FALSE;
}

void CHintBalloon::CreateNow(const QString& title, QPoint point)
{
    if (m_wnd)
        return;
    m_wnd = new CHintBalloonWnd(*this);
    m_wnd->setWindowTitle(title);
    m_wnd->setGeometry(QRect(point, QSize(0, 0)));
    m_timer = new vl::TimerHost([this](std::uintptr_t id) { OnTimer(id); }, m_wnd);
    // IsWindow reads this flag on the caller's thread, so it is set last, once window and timer
    // exist.
    m_bWindow = true;
}

void CHintBalloon::ShowText(QPoint point, UINT id, BOOL autoHide)
{
    OnUiThread([this, point, id, autoHide] { ShowNow(point, vl::strings::LoadString(id), autoHide); });
}

void CHintBalloon::ShowString(QPoint point, const QString& text, BOOL autoHide)
{
    OnUiThread([this, point, text, autoHide] { ShowNow(point, text, autoHide); });
}

void CHintBalloon::ShowNow(QPoint point, const QString& text, bool autoHide)
{
    if (!m_wnd)
        return;
    // A hide timer still running for the previous text would otherwise close this one early.
    m_timer->KillTimer(kHideTimer);
    m_strText = text;
    // Point (100, 50) with a single line of five bytes gives a window at (101, 49), 40 by 23
    // pixels.
    m_rcPlace = QRect(QPoint(point.x() + 1, point.y() - 1), HintBalloonSize(text));
    m_wnd->setGeometry(m_rcPlace);
    m_wnd->show();
    m_wnd->raise();
    if (autoHide)
        m_timer->SetTimer(kHideTimer, kHideMs);
    m_wnd->update();
}

BOOL CHintBalloon::DestroyWindow()
{
    return OnUiThread([this] { DestroyNow(); }) ? TRUE : FALSE;
}

void CHintBalloon::DestroyNow()
{
    if (!m_wnd)
        return;
    m_timer->KillTimer(kHideTimer);
    delete m_wnd.data();
    // m_wnd is a QPointer and clears itself on the delete; m_timer died with its parent window and
    // has to be cleared by hand.
    m_timer = nullptr;
    m_bWindow = false;
}

void CHintBalloon::OnTimer(std::uintptr_t id)
{
    if (id != kHideTimer || !m_wnd)
        return;
    m_timer->KillTimer(kHideTimer);
    m_wnd->hide();
}
