// The record a listener of the control point's access-control table receives for one change.
#ifndef CCL_NAC_EVENT_H
#define CCL_NAC_EVENT_H

#include "CclNacEntry.h"
#include "VaskNacT.h"

class CclNacCore;
class CclNacVisitor;

// Valid only during the listener's call. For an added event the old state is NONE, for a
// removed event the new state is NONE (the entry is still valid then, deleted right after).
class CclNacEvent
{
  public:
    CclNacEvent(VaskNacEvent event, CclNacEntry* entry, VaskNacState newState, VaskNacState oldState,
                CclNacCore* core)
        : m_event(event), m_entry(entry), m_newState(newState), m_oldState(oldState), m_core(core)
    {
    }
    virtual ~CclNacEvent() {}

    VaskNacEvent GetEvent() const { return m_event; }
    CclNacEntry* GetEntry() const { return m_entry; }
    VaskNacState GetNewState() const { return m_newState; }
    VaskNacState GetOldState() const { return m_oldState; }
    CclNacCore* GetCore() const { return m_core; }

    // Every entry of the table, through the core, without taking a lock (the table mutex is
    // held while events are delivered). 0, or VASK_ERR_FAILURE.
    int AcceptVisitor(CclNacVisitor& visitor);
    int NumOfEntries() const;

  private:
    VaskNacEvent m_event;
    CclNacEntry* m_entry;
    VaskNacState m_newState;
    VaskNacState m_oldState;
    CclNacCore* m_core;
};

#endif
