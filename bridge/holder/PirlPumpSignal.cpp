// Counting wake-up with a generation number: a WakeAll moves the generation on, and every
// waiter that saw the old one returns.
#include "PirlPumpSignal.h"

void PirlPumpSignal::Reset()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_count = 0;
}

void PirlPumpSignal::Post()
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_count < UINT32_MAX) {
            ++m_count;
        }
    }
    m_wake.notify_one();
}

void PirlPumpSignal::WakeAll()
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        ++m_generation;
    }
    m_wake.notify_all();
}

bool PirlPumpSignal::Wait(bool (*live)())
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (live != nullptr && !live()) {
        return false;
    }
    const uint64_t generation = m_generation;
    m_wake.wait(lock, [&] { return m_count > 0 || m_generation != generation; });
    if (m_generation != generation) {
        return false;
    }
    --m_count;
    return true;
}

int PirlPumpSignal::Pending()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return static_cast<int>(m_count);
}
