// upnpTimer: elapsed whole seconds between tick-clock readings.
#include "upnpTimer.h"

// Takes every clock reading through read, which keeps the latest accepted one, so a clock that
// steps back is caught against the previous call and not just against the start time.
upnpTimer::upnpTimer() : m_state(STATE_STOPPED), m_startTime{0, 0}, m_hasReading(false), m_lastReading{0, 0}
{
}

int upnpTimer::read(PplTime* now)
{
    if (PplGetTickTime(now) != PPL_STATUS_OK) {
        return TIMER_CLOCK_FAILED;
    }
    if (m_hasReading && PplTimeCmp(now, &m_lastReading) < 0) {
        // The earlier reading is not recorded, so later calls fail too until the clock catches up.
        return TIMER_CLOCK_BACK;
    }
    m_lastReading = *now;
    m_hasReading = true;
    return 0;
}

int upnpTimer::Start()
{
    m_state = STATE_RUNNING;
    PplTime now;
    int rc = read(&now);
    if (rc == TIMER_CLOCK_FAILED) {
        m_state = STATE_CLOCK_FAILED;
        return rc;
    }
    if (rc != 0) {
        return rc;
    }
    m_startTime = now;
    return 0;
}

void upnpTimer::Stop()
{
    m_state = STATE_STOPPED;
}

int upnpTimer::GetTime()
{
    if (m_state == STATE_CLOCK_FAILED) {
        return TIMER_CLOCK_FAILED;
    }
    if (m_state == STATE_STOPPED) {
        return 0;
    }
    PplTime now;
    int rc = read(&now);
    if (rc != 0) {
        return rc;
    }
    int64_t seconds = now.sec - m_startTime.sec;
    // Borrow from the seconds: from 10.9 s to 12.1 s gives 2, less 1 because the microseconds went
    // down, so 1.
    if (now.usec - m_startTime.usec < 0) {
        --seconds;
    }
    if (seconds < 0 || seconds >= (int64_t{1} << 31)) {
        return TIMER_OUT_OF_RANGE;
    }
    return static_cast<int>(seconds);
}
