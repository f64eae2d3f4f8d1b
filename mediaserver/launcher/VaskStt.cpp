// The generic table-driven machine of the media server's launcher.
#include "VaskStt.h"

#include <stdio.h>

namespace
{
// Shared by GetStateName and GetEventName, so the next call of either overwrites the text returned
// before. The longest value, "-2147483648", needs 12 bytes.
char g_numberName[15];
}

VaskStt::VaskStt(uint32_t initialState, uint32_t numberOfStates, uint32_t numberOfEvents,
                 const StateTransition* transitions, const StateAction* actions)
    : m_currentState(initialState), m_numberOfEvents(numberOfEvents), m_numberOfStates(numberOfStates),
      m_transitions(transitions), m_actions(actions), m_currentEvent(nullptr)
{
}

void VaskStt::Dispatch(const VaskFsmEvent& event)
{
    // Actions can read the event only during this call; the pointer is cleared at the end.
    m_currentEvent = &event;
    if (event.m_id >= m_numberOfEvents || m_currentState >= m_numberOfStates) {
        CantHappen();
    } else {
        // One row per state: state 3 with event 3 of 7 reads cell 3 * 7 + 3 = 24.
        const StateTransition& cell = m_transitions[m_currentState * m_numberOfEvents + event.m_id];
        if (cell.action == nullptr) {
            Ignore();
        } else if (cell.nextState >= m_numberOfStates) {
            CantHappen();
        } else if (m_actions == nullptr) {
            m_currentState = cell.nextState;
            run(cell.action);
        } else {
            run(m_actions[m_currentState].exit);
            run(cell.action);
            // Exit and transition actions still see the old state; only the entry action sees the
            // new one.
            m_currentState = cell.nextState;
            run(m_actions[m_currentState].entry);
        }
    }
    m_currentEvent = nullptr;
}

const char* VaskStt::GetStateName(int state)
{
    snprintf(g_numberName, sizeof g_numberName, "%d", state);
    return g_numberName;
}

const char* VaskStt::GetEventName(int event)
{
    snprintf(g_numberName, sizeof g_numberName, "%d", event);
    return g_numberName;
}
