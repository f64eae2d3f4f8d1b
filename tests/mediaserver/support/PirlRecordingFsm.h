// Test double of a state machine: records every event it is given (id, priority, a copy of
// the payload, the thread) and lets a test wait for them with a bound.
#ifndef PIRL_RECORDING_FSM_H
#define PIRL_RECORDING_FSM_H

#include <stdint.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "VaskFsm.h"

struct PirlRecordedEvent {
    uint32_t id = 0;
    uint32_t priority = 0;
    bool hasPayload = false;
    std::string friendlyName; // EV_SET_FN
    bool hasName = false;
    // EV_NW_UPDATE
    std::vector<std::string> ips;
    std::vector<std::string> netmasks;
    std::string udn;
    bool hasUdn = false;
    bool valid = false;
    std::thread::id thread;
};

class PirlRecordingFsm : public VaskFsm
{
  public:
    explicit PirlRecordingFsm(int initResult = 0) : m_initResult(initResult) {}

    int Init() override;
    void Dispatch(const VaskFsmEvent& event) override;

    // Runs inside Dispatch after the event was recorded (on the dispatch thread).
    void SetOnDispatch(std::function<void(const VaskFsmEvent&)> hook);

    // A copy of what was recorded so far.
    std::vector<PirlRecordedEvent> Events();
    // True once at least n events were recorded; false after timeoutMs.
    bool WaitForEvents(size_t n, int timeoutMs);
    int InitCalls();
    void Clear();

  private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<PirlRecordedEvent> m_events;
    std::function<void(const VaskFsmEvent&)> m_hook;
    int m_initResult;
    int m_initCalls = 0;
};

#endif
