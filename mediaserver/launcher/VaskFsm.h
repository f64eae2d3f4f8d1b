// A state machine driven by the event dispatcher: initialised once before any event, then
// handed each event on the dispatch thread.
#ifndef VASK_FSM_H
#define VASK_FSM_H

#include "VaskFsmEvent.h"

class VaskFsm
{
  public:
    virtual ~VaskFsm() {}
    // 0, or the dispatcher's Init fails with this code.
    virtual int Init() = 0;
    // Runs on the dispatch thread with the dispatcher's lock held; the event stays the
    // dispatcher's.
    virtual void Dispatch(const VaskFsmEvent& event) = 0;
};

#endif
