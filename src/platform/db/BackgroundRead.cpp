#include "platform/db/BackgroundRead.h"

#include <QDeadlineTimer>

namespace vl::db {

BackgroundRead::~BackgroundRead()
{
    // A delivery already queued finds the read gone and does nothing.
    m_state->alive = false;
    if (!m_thread)
        return;
    QObject::disconnect(m_delivery);
    m_thread->wait();
    delete m_thread;
}

void BackgroundRead::Deliver(std::shared_ptr<State> state)
{
    if (!state->alive || state->delivered)
        return;
    state->delivered = true;
    // Taken out first: the owner may destroy the handle, and with it the connection, meanwhile.
    const std::function<void()> deliver = std::move(state->deliver);
    deliver();
}

bool BackgroundRead::WaitBriefly(int ms)
{
    if (m_state->delivered)
        return true;
    if (m_thread && !m_thread->wait(ms < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(ms)))
        return false;
    Deliver(m_state);   // `this` may be gone after it
    return true;
}

}   // namespace vl::db
