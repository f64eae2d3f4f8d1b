// A table-driven state machine: one transition cell per (state, event) and optional entry and
// exit actions per state. The media server's launcher is one; the dispatcher drives it.
#ifndef VASK_STT_H
#define VASK_STT_H

#include <stdint.h>

#include "VaskFsm.h"

class VaskStt : public VaskFsm
{
  public:
    // Any member of a derived machine without arguments; derived members are stored through
    // static_cast and are only ever called on that derived machine.
    typedef void (VaskStt::*Action)();

    struct StateTransition {
        uint32_t nextState;
        Action action; // null: the event has no transition in this state
    };
    struct StateAction {
        Action entry;
        Action exit;
    };

    // transitions: numberOfStates x numberOfEvents cells, row by row (state s, event e at
    // s * numberOfEvents + e). actions: one entry per state, or null. Both are not owned.
    VaskStt(uint32_t initialState, uint32_t numberOfStates, uint32_t numberOfEvents,
            const StateTransition* transitions, const StateAction* actions);
    ~VaskStt() override {}

    int Init() override { return 0; }
    // Exit action, transition action, new state, entry action (without an action table: new
    // state, then the transition action). A cell without action, an unknown event or next state
    // leaves the state as it is.
    void Dispatch(const VaskFsmEvent& event) override;
    virtual void Ignore() {}
    virtual void CantHappen() {}
    // The number in decimal, in a buffer shared by every machine.
    virtual const char* GetStateName(int state);
    virtual const char* GetEventName(int event);

    void DoNothing() {}
    // The event being dispatched; null outside Dispatch.
    const VaskFsmEvent* GetEvent() const { return m_currentEvent; }
    uint32_t GetCurrentState() const { return m_currentState; }

    VaskStt(const VaskStt&) = delete;
    VaskStt& operator=(const VaskStt&) = delete;

  private:
    void run(Action action)
    {
        if (action != nullptr) {
            (this->*action)();
        }
    }

    uint32_t m_currentState;
    uint32_t m_numberOfEvents;
    uint32_t m_numberOfStates;
    const StateTransition* m_transitions;
    const StateAction* m_actions;
    const VaskFsmEvent* m_currentEvent;
};

#endif
