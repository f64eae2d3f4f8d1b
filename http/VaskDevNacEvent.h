// The record a device access-control listener receives for one change of the table.
#ifndef VASK_DEV_NAC_EVENT_H
#define VASK_DEV_NAC_EVENT_H

#include "VaskDevNacEntry.h"
#include "VaskNacT.h"

class VaskDevNacCore;
class VaskDevNacVisitor;

// Valid only during the listener's call. For an added event the old state is NONE, for a
// removed event the new state is NONE.
class VaskDevNacEvent
{
  public:
    VaskDevNacEvent(VaskNacEvent event, VaskDevNacEntry* entry, VaskNacState newState, VaskNacState oldState,
                    VaskDevNacCore* core)
        : m_event(event), m_entry(entry), m_newState(newState), m_oldState(oldState), m_core(core)
    {
    }
    virtual ~VaskDevNacEvent() {}

    VaskNacEvent GetEvent() const { return m_event; }
    VaskDevNacEntry* GetEntry() const { return m_entry; }
    VaskNacState GetNewState() const { return m_newState; }
    VaskNacState GetOldState() const { return m_oldState; }
    VaskDevNacCore* GetCore() const { return m_core; }

    // Every entry of the table, through the core, without taking a lock (the table mutex is
    // held while events are delivered). 0, or VASK_ERR_FAILURE.
    int AcceptVisitor(VaskDevNacVisitor& visitor);
    int NumOfEntries() const;

  private:
    VaskNacEvent m_event;
    VaskDevNacEntry* m_entry;
    VaskNacState m_newState;
    VaskNacState m_oldState;
    VaskDevNacCore* m_core;
};

#endif
