#include "data/DeferredWrites.h"

#include "data/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/RecordSet.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct KeptRow {
    DeferredRow row;
    int tries = 0;
};

struct Ask {
    std::function<QString()> job;
    std::mutex lock;
    std::condition_variable cv;
    bool started = false;
    bool abandoned = false;
    bool done = false;
    QString result;
};

class Writer {
public:
    ~Writer() { stop(0); }

    void add(DeferredRow row)
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_rows.push_back(KeptRow{std::move(row), 0});
        startLocked();
        m_cv.notify_all();
    }

    std::optional<QString> ask(std::function<QString()> job, int waitMs)
    {
        auto a = std::make_shared<Ask>();
        a->job = std::move(job);
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_asks.push_back(a);
            startLocked();
            m_cv.notify_all();
        }
        std::unique_lock<std::mutex> g(a->lock);
        if (!a->cv.wait_for(g, std::chrono::milliseconds(waitMs), [&] { return a->done; })) {
            a->abandoned = true;
            return std::nullopt;
        }
        return a->result;
    }

    bool flush(int waitMs)
    {
        std::unique_lock<std::mutex> g(m_lock);
        m_cv.notify_all();
        return m_idle.wait_for(g, std::chrono::milliseconds(waitMs), [&] { return m_rows.empty() && !m_busy; });
    }

    void stop(int waitMs)
    {
        {
            std::unique_lock<std::mutex> g(m_lock);
            if (!m_thread.joinable())
                return;
            // A last try now, not after the pause.
            m_retryAt = Clock::now();
            m_cv.notify_all();
            m_idle.wait_for(g, std::chrono::milliseconds(waitMs), [&] { return m_rows.empty() && !m_busy; });
            m_stopping = true;
            m_cv.notify_all();
        }
        m_thread.join();
        std::lock_guard<std::mutex> g(m_lock);
        for (const KeptRow& kept : m_rows)
            LogDatabaseError(kept.row.what, QStringLiteral("not written, the database did not answer before the end"));
        m_rows.clear();
        m_stopping = false;
    }

private:
    void startLocked()
    {
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }

    void run()
    {
        // Kept open for the thread's life: every connection opened costs memory that the ODBC
        // layers do not all give back when it closes.
        vl::db::Database db;
        std::unique_lock<std::mutex> g(m_lock);
        for (;;) {
            auto due = [&] { return m_stopping || !m_asks.empty() || (!m_rows.empty() && Clock::now() >= m_retryAt); };
            if (m_rows.empty())
                m_cv.wait(g, due);
            else
                m_cv.wait_until(g, m_retryAt, due);
            if (m_stopping)
                return;
            m_busy = true;
            // Asks first: they are what a call waits for; kept rows wait anyway.
            while (!m_asks.empty()) {
                std::shared_ptr<Ask> a = m_asks.front();
                m_asks.pop_front();
                {
                    std::lock_guard<std::mutex> ga(a->lock);
                    if (a->abandoned)
                        continue;
                    a->started = true;
                }
                g.unlock();
                QString result = a->job();
                g.lock();
                std::lock_guard<std::mutex> ga(a->lock);
                a->result = result;
                a->done = true;
                a->cv.notify_all();
            }
            if (!m_rows.empty() && Clock::now() >= m_retryAt)
                writeRows(db, g);
            m_busy = false;
            m_idle.notify_all();
        }
    }

    // Writes the kept rows in order on the thread's connection; stops at the first refusal.
    void writeRows(vl::db::Database& db, std::unique_lock<std::mutex>& g)
    {
        while (!m_rows.empty()) {
            KeptRow kept = m_rows.front();
            g.unlock();
            QString error;
            bool ok = db.IsOpen() || db.Open(GetDefaultConnect());
            if (ok)
                ok = db.Execute(vl::db::RecordSet::NormalizeNames(kept.row.sql), kept.row.params);
            if (!ok)
                error = db.LastError();
            if (ok && kept.tries > 0)
                LogDatabaseError(kept.row.what, QStringLiteral("written after %1 tries").arg(kept.tries + 1));
            if (ok && kept.row.written)
                kept.row.written();
            if (!ok && kept.tries == 0)
                LogDatabaseError(kept.row.what, error.left(200) + QStringLiteral("; kept until the database answers"));
            g.lock();
            if (!ok) {
                // The connection may be what failed: a new one next time.
                g.unlock();
                db.Discard();
                g.lock();
                const int tries = ++m_rows.front().tries;
                m_retryAt = Clock::now() + std::chrono::milliseconds(DeferredRetryMs(tries));
                return;
            }
            m_rows.pop_front();
        }
        m_retryAt = Clock::now();
    }

    std::mutex m_lock;
    std::condition_variable m_cv, m_idle;
    std::deque<KeptRow> m_rows;
    std::deque<std::shared_ptr<Ask>> m_asks;
    Clock::time_point m_retryAt = Clock::now();
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread;
};

Writer& TheWriter()
{
    static Writer writer;
    return writer;
}

}   // namespace

int DeferredRetryMs(int tries)
{
    const int shift = std::clamp(tries - 1, 0, 5);
    return std::min(1000 << shift, 30000);
}

void DeferWrite(DeferredRow row) { TheWriter().add(std::move(row)); }

std::optional<QString> AskWriter(std::function<QString()> job, int waitMs) { return TheWriter().ask(std::move(job), waitMs); }

bool FlushDeferredWrites(int waitMs) { return TheWriter().flush(waitMs); }

void StopDeferredWrites(int waitMs) { TheWriter().stop(waitMs); }
