#include "controls/DebugConsoleWnd.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMetaObject>
#include <QTextBlock>
#include <QTextCursor>
#include <QThread>

namespace {

class WindowSink final : public ConsoleSink {
public:
    explicit WindowSink(CDebugConsoleWnd* wnd) : m_wnd(wnd) {}
    ~WindowSink() override
    {
        // The sink may be destroyed on another thread, but a widget must die on the GUI thread, so
        // the deletion is posted there.
        if (m_wnd)
            QMetaObject::invokeMethod(m_wnd, "deleteLater", Qt::QueuedConnection);
    }
    void Write(const QString& text, int attribute) override
    {
        // AppendText is looked up by name at run time: it must stay invokable with these parameter
        // types, or the text is lost with only a Qt warning.
        if (m_wnd)
            QMetaObject::invokeMethod(m_wnd, "AppendText", Qt::QueuedConnection, Q_ARG(QString, text),
                                      Q_ARG(int, attribute));
    }

private:
    // Becomes null when the window is destroyed first; later writes are then dropped.
    QPointer<CDebugConsoleWnd> m_wnd;
};

}   // namespace

CDebugConsoleWnd::CDebugConsoleWnd(QWidget* parent) : QPlainTextEdit(parent)
{
    setWindowTitle("Velmora Desk - Debug Console");
    setReadOnly(true);
    setMaximumBlockCount(20000);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::black);
    p.setColor(QPalette::Text, AttributeColor(7));
    setPalette(p);
    resize(720, 420);
}

QColor CDebugConsoleWnd::AttributeColor(int attribute)
{
    // The sixteen console colours: bit 0 blue, 1 green, 2 red, 3 bright.
    const int a = attribute & 0x0F;
    const int on = (a & 8) ? 255 : 128;
    // 7 and 8 leave the bit rule, which would give 128 grey for 7 and black for 8. An ordinary
    // value such as 12 is bright red (255, 0, 0).
    if (a == 7)
        return QColor(192, 192, 192);
    if (a == 8)
        return QColor(128, 128, 128);
    return QColor((a & 4) ? on : 0, (a & 2) ? on : 0, (a & 1) ? on : 0);
}

void CDebugConsoleWnd::AppendText(const QString& text, int attribute)
{
    QTextCharFormat format;
    format.setForeground(AttributeColor(attribute));
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    QString normalized = text;
    normalized.remove('\r');
    cursor.insertText(normalized, format);
    ensureCursorVisible();
}

void InstallDebugConsoleWindow()
{
    CDebugConsole::SetFactory([]() -> std::unique_ptr<ConsoleSink> {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return nullptr;
        CDebugConsoleWnd* wnd = nullptr;
        auto make = [&wnd] {
            wnd = new CDebugConsoleWnd;
            // Closing only hides the window, so the sink can go on writing to it.
            wnd->setAttribute(Qt::WA_DeleteOnClose, false);
            wnd->show();
        };
        // A blocking queued call to the current thread would deadlock, so the GUI thread builds
        // directly. Other threads wait here until wnd is set, which keeps the captured reference
        // valid.
        if (QThread::currentThread() == qApp->thread())
            make();
        else
            QMetaObject::invokeMethod(qApp, make, Qt::BlockingQueuedConnection);
        return std::make_unique<WindowSink>(wnd);
    });
}

namespace {

class ConsoleHotkey : public QObject {
public:
    ConsoleHotkey(QObject* parent, std::function<void()> open) : QObject(parent), m_open(std::move(open)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const auto mods = key->modifiers();
            if (key->key() == Qt::Key_Delete && (mods & Qt::ShiftModifier) && (mods & Qt::ControlModifier) &&
                !key->isAutoRepeat())
                m_open();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_open;
};

}   // namespace

void InstallConsoleHotkey(QObject* application, std::function<void()> open)
{
    application->installEventFilter(new ConsoleHotkey(application, std::move(open)));
}
