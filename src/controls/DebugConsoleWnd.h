#pragma once
#include "core/DebugConsole.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <functional>

// The debug console: a window of coloured lines. Text may come from any thread; it is
// appended on the window's own thread in the order written.
class CDebugConsoleWnd : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CDebugConsoleWnd(QWidget* parent = nullptr);
    static QColor AttributeColor(int attribute);

public slots:
    void AppendText(const QString& text, int attribute);
};

// Installs the console window as the debug console's output (on the UI thread).
void InstallDebugConsoleWindow();

// Shift+Ctrl+Delete pressed in any window of the program calls `open`.
void InstallConsoleHotkey(QObject* application, std::function<void()> open);
