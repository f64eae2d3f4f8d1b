// Elapsed-seconds stopwatch on the platform tick clock. It notices a reading earlier than
// the last one (-3) instead of reporting a negative or wrapped elapsed time; the discovery
// records measure their max-age with it. One owner serialises its use.
#ifndef UPNP_TIMER_H
#define UPNP_TIMER_H

#include <cstdint>

#include "PplTime.h"

class upnpTimer
{
  public:
    enum { STATE_RUNNING = 0, STATE_STOPPED = 1, STATE_CLOCK_FAILED = 2 };
    enum {
        TIMER_CLOCK_FAILED = -1, // the clock cannot be read
        TIMER_OUT_OF_RANGE = -2, // elapsed time negative or not below 2^31 seconds
        TIMER_CLOCK_BACK = -3,   // the clock reads earlier than its last reading
    };

    upnpTimer(); // stopped, zero start time, no reading recorded
    virtual ~upnpTimer() {}

    // Running from now: 0, -1 (and the state clock failed) or -3 (start time unchanged).
    virtual int Start();
    virtual void Stop();
    // Whole seconds since Start; 0 when stopped; -1, -2 or -3 as above.
    virtual int GetTime();

  protected:
    // A reading, recorded as the last one unless it is earlier than that: 0, -1 or -3.
    int read(PplTime* now);

    int32_t m_state;
    PplTime m_startTime;
    bool m_hasReading;
    PplTime m_lastReading;
};

#endif
