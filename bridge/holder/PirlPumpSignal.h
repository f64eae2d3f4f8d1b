// The wake-up of a pump: native threads post it, Java threads wait on it in the pumps, and a
// stop releases every waiting thread at once, however many there are.
#ifndef PIRL_PUMP_SIGNAL_H
#define PIRL_PUMP_SIGNAL_H

#include <stdint.h>

#include <condition_variable>
#include <mutex>

class PirlPumpSignal
{
  public:
    PirlPumpSignal() : m_count(0), m_generation(0) {}

    // Forgets posts nobody took (a new start); waiting threads stay waiting.
    void Reset();
    void Post();
    // Releases every thread now waiting; later waits are not affected.
    void WakeAll();
    // Waits for a post (taking it) or a WakeAll. live() is read under the signal's mutex
    // before waiting: false returns at once. A stop clears what live() reads before its
    // WakeAll, so a thread that found it true is always released. True when a post was taken.
    bool Wait(bool (*live)());
    int Pending();

    PirlPumpSignal(const PirlPumpSignal&) = delete;
    PirlPumpSignal& operator=(const PirlPumpSignal&) = delete;

  private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    uint32_t m_count;
    uint64_t m_generation;
};

#endif
