#pragma once
#include <QDateTime>
#include <QString>
#include <mutex>

// A value that several threads read and write: each read is a copy taken under a lock, so a
// reader never sees half of a write. Used for the texts and times of the shared call state.
template <class T>
class Locked {
public:
    Locked() = default;
    Locked(const T& v) : m_value(v) {}
    Locked(const Locked& other) : m_value(other.get()) {}
    Locked& operator=(const Locked& other)
    {
        if (this != &other)
            set(other.get());
        return *this;
    }
    Locked& operator=(const T& v)
    {
        set(v);
        return *this;
    }

    T get() const
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_value;
    }
    void set(const T& v)
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_value = v;
    }
    operator T() const { return get(); }

    // Read-modify-write under the lock.
    template <class F>
    void update(F&& f)
    {
        std::lock_guard<std::mutex> g(m_lock);
        f(m_value);
    }

private:
    mutable std::mutex m_lock;
    T m_value{};
};

using LockedString = Locked<QString>;
using LockedTime = Locked<QDateTime>;

inline bool operator==(const LockedString& a, const QString& b) { return a.get() == b; }
