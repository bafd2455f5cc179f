#pragma once
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

// Where the debug console's coloured text goes: a window of coloured lines that the user
// interface provides. Colours are console attributes (7 grey, 10 bright green, 12 bright red).
class ConsoleSink {
public:
    virtual ~ConsoleSink() = default;
    virtual void Write(const QString& text, int attribute) = 0;   // any thread
};

class CDebugConsole {
public:
    using Factory = std::function<std::unique_ptr<ConsoleSink>()>;
    static void SetFactory(Factory factory);   // the user interface installs its window

    bool Create();   // fails when already created or no console can be had
    void SetColor(int attribute);
    void Write(const QString& text);
    bool IsCreated() const { return m_sink != nullptr; }

private:
    std::unique_ptr<ConsoleSink> m_sink;
    std::atomic<int> m_attribute{7};
};
