// The media server's network listener: keeps the state of each interface the application
// chose, turns the monitor's reports into EV_NW_UPDATE (the interfaces that are up) and
// EV_NW_DOWN for the launcher, and picks the MAC address the device's UDN is made from.
#ifndef VASK_IMS_NW_IF_LISTENER_H
#define VASK_IMS_NW_IF_LISTENER_H

#include <stdint.h>

#include "UpnpCsvString.h"
#include "VaskFsmEventDispatcher.h"
#include "VaskNwIfMonitor.h"
#include "vaskImsEvNwIfList.h"

// NwIfChanged runs on the monitor's thread, Init on the application's. The fields need no
// lock of their own: Init unregisters before it changes them and registers again after, and
// the monitor calls a listener only while it is registered, under the monitor's mutex.
class VaskImsNwIfListener : public VaskNwIfListener
{
  public:
    // Neither is owned.
    VaskImsNwIfListener(VaskFsmEventDispatcher* dispatcher, VaskNwIfMonitor* monitor);
    // Unregisters when registered.
    ~VaskImsNwIfListener() override;

    // Chooses the comma-separated interface names (empty names and repeats dropped) and
    // registers with the monitor, which then reports the interfaces already up. When some
    // chosen interface was up, EV_NW_DOWN is queued first. 0 (also for a text without names:
    // nothing is chosen and the listener stays unregistered); VASK_ERR_FAILURE when EV_NW_DOWN
    // was refused or the text does not parse; VASK_ERR_NO_MEMORY; the monitor's code.
    int Init(const char* names);

    int NwIfChanged(VaskNwIfEvent& event) override;

    // For tests: the chosen names and the UDN source.
    int GetNameCount() const { return m_names != nullptr ? m_names->GetCount() : 0; }
    const char* GetName(int i) const { return m_names != nullptr ? m_names->GetElement(i) : nullptr; }
    const char* GetUdnSource() const { return m_udnSource; }
    bool IsRegistered() const { return m_registered; }

    VaskImsNwIfListener(const VaskImsNwIfListener&) = delete;
    VaskImsNwIfListener& operator=(const VaskImsNwIfListener&) = delete;

  private:
    void freeChoice();
    bool anyUp() const;
    // True when the report changed the state of a chosen interface.
    bool updateNwIfInfo(const char* name, int32_t type, const VaskNwIfInfo& info);
    // The interfaces that are up as a payload; null when none is up or memory ran out.
    vaskImsEvNwIfList* createEventData();
    // Queues the event; 0, VASK_ERR_NO_MEMORY, or the dispatcher's code (the event is then deleted).
    int send(uint32_t id, VaskFsmEventPayload* payload);

    VaskFsmEventDispatcher* m_dispatcher;
    VaskNwIfMonitor* m_monitor;
    bool m_registered;
    UpnpCsvString* m_names; // owned
    VaskNwIfInfo* m_states; // owned, one per name
    char* m_udnSource;      // owned, VASK_IMS_UDN_SIZE bytes
    // Up reports of the current pass counted so far, and whether one of them changed a state.
    int32_t m_batchCount;
    bool m_batchChanged;
};

#endif
