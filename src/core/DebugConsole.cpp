#include "core/DebugConsole.h"

#include <mutex>

namespace {
std::mutex g_factoryLock;
CDebugConsole::Factory g_factory;
}   // namespace

void CDebugConsole::SetFactory(Factory factory)
{
    std::lock_guard<std::mutex> lock(g_factoryLock);
    g_factory = std::move(factory);
}

bool CDebugConsole::Create()
{
    if (m_sink)
        return false;
    Factory factory;
    {
        // The factory is copied under the lock and run after its release, so it may itself call
        // SetFactory without deadlock.
        std::lock_guard<std::mutex> lock(g_factoryLock);
        factory = g_factory;
    }
    if (!factory)
        return false;
    m_sink = factory();
    return m_sink != nullptr;
}

void CDebugConsole::SetColor(int attribute)
{
    if (!m_sink)
        return;
    m_attribute = attribute == 0 ? 7 : attribute;
}

void CDebugConsole::Write(const QString& text)
{
    if (m_sink)
        m_sink->Write(text, m_attribute);
}
