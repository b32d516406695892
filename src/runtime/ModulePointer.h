#pragma once

#include <windows.h>

#include <memory>

/// A module-wide shared pointer that any thread may read or replace.
///
/// Not std::atomic: that is a spin lock, and a thread that the process's exit kills inside it would leave the
/// library's destructors spinning for ever. The system notices when that happens to a lock of its own.
template <typename T>
class ModulePointer {
public:
    /// The result stays good when the pointer is replaced meanwhile.
    std::shared_ptr<T> Get() noexcept
    {
        AcquireSRWLockShared(&m_lock);
        std::shared_ptr<T> copy = m_value;
        ReleaseSRWLockShared(&m_lock);
        return copy;
    }

    /// Gives the old value back.
    std::shared_ptr<T> Replace(std::shared_ptr<T> value) noexcept
    {
        AcquireSRWLockExclusive(&m_lock);
        m_value.swap(value);
        ReleaseSRWLockExclusive(&m_lock);
        return value;
    }

private:
    SRWLOCK m_lock = SRWLOCK_INIT;
    std::shared_ptr<T> m_value;
};
