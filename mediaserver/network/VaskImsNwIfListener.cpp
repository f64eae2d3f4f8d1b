// VaskImsNwIfListener: interface states of the chosen names and the launcher's network events.
#include "VaskImsNwIfListener.h"

#include <string.h>

#include <memory>
#include <new>

#include "VaskFsmEvent.h"
#include "VaskImsNwIfMonitor.h"
#include "VaskStatus.h"

namespace
{

// Bounded, always terminated copy into a fixed field.
void copyField(char* out, size_t size, const char* text)
{
    // At most size - 1 characters are read, so the source need not be terminated if it is at least
    // that long. An 18-byte field takes 17 characters and the terminator.
    size_t n = strnlen(text, size - 1);
    memmove(out, text, n);
    out[n] = '\0';
}

void copyInfo(VaskNwIfInfo& out, const VaskNwIfInfo& in)
{
    copyField(out.ipAddress, sizeof out.ipAddress, in.ipAddress);
    copyField(out.macAddress, sizeof out.macAddress, in.macAddress);
    copyField(out.netmask, sizeof out.netmask, in.netmask);
    out.isUp = in.isUp;
    out.isActive = in.isActive;
}

// The monitor's reports of type 1 and 2 mean up and down as 3 and 4 do.
int32_t normalType(int32_t type)
{
    if (type == 1) {
        return VASK_NWIF_EVENT_UP;
    }
    if (type == 2) {
        return VASK_NWIF_EVENT_DOWN;
    }
    return type;
}

} // namespace

VaskImsNwIfListener::VaskImsNwIfListener(VaskFsmEventDispatcher* dispatcher, VaskNwIfMonitor* monitor)
    : m_dispatcher(dispatcher), m_monitor(monitor), m_registered(false), m_names(nullptr), m_states(nullptr),
      m_udnSource(nullptr), m_batchCount(0), m_batchChanged(false)
{
}

VaskImsNwIfListener::~VaskImsNwIfListener()
{
    // Unregistering comes first: while registered, the monitor's thread may still call
    // NwIfChanged, which reads the names and states freed below.
    if (m_registered && m_monitor != nullptr) {
        m_monitor->RemoveNwIfListener(this);
    }
    freeChoice();
}

// Names and states are paired by index, so they are dropped together. The batch count goes too, or
// up reports counted for the old choice would close the first batch of the new one early.
void VaskImsNwIfListener::freeChoice()
{
    delete m_names;
    delete[] m_states;
    delete[] m_udnSource;
    m_names = nullptr;
    m_states = nullptr;
    m_udnSource = nullptr;
    m_batchCount = 0;
    m_batchChanged = false;
}

bool VaskImsNwIfListener::anyUp() const
{
    // Without names the count is 0, so the null m_states is not read.
    for (int i = 0; i < GetNameCount(); ++i) {
        if (m_states[i].isUp) {
            return true;
        }
    }
    return false;
}

// Takes over the payload whatever the outcome: it is deleted here on failure and left with the
// queued event on success. Callers must not touch it afterwards.
int VaskImsNwIfListener::send(uint32_t id, VaskFsmEventPayload* payload)
{
    VaskFsmEvent* event = new (std::nothrow) VaskFsmEvent(id, payload, VASK_IMS_PRIORITY_REQUEST);
    if (event == nullptr) {
        delete payload;
        return VASK_ERR_NO_MEMORY;
    }
    int rc = m_dispatcher != nullptr ? m_dispatcher->Enqueue(*event) : VASK_ERR_FAILURE;
    if (rc != VASK_OK) {
        delete event; // and its payload
    }
    return rc;
}

int VaskImsNwIfListener::Init(const char* names)
{
    if (m_monitor == nullptr) {
        return VASK_ERR_FAILURE;
    }
    if (m_registered) {
        int rc = m_monitor->RemoveNwIfListener(this);
        if (rc != VASK_OK) {
            // Still registered, so the old choice stays in use unchanged.
            return rc;
        }
        m_registered = false;
        if (anyUp()) {
            // The launcher takes the servers down before the new choice is reported.
            rc = send(EV_NW_DOWN, nullptr);
            if (rc != VASK_OK) {
                return rc;
            }
        }
    }
    freeChoice();
    if (names == nullptr) {
        return VASK_OK;
    }

    UpnpCsvString parsed(names);
    if (!parsed.IsValid()) {
        return parsed.GetStatus() == VASK_ERR_NO_MEMORY ? VASK_ERR_NO_MEMORY : VASK_ERR_FAILURE;
    }
    int total = parsed.GetCount();
    // No more than total names can survive the filter; a text without elements still gets a size
    // of 1.
    std::unique_ptr<UpnpCsvString> chosen(new (std::nothrow) UpnpCsvString(total > 0 ? total : 1));
    if (!chosen) {
        return VASK_ERR_NO_MEMORY;
    }
    for (int i = 0; i < total; ++i) {
        const char* name = parsed.GetElement(i);
        // Empty elements name nothing; repeats are compared whole, so "eth1" after "eth10" stays.
        if (name == nullptr || name[0] == '\0' || chosen->IsIncluded(name)) {
            continue;
        }
        if (chosen->AddElement(name) != VASK_OK) {
            return VASK_ERR_NO_MEMORY;
        }
    }
    // Example: "eth0,,wlan0,eth0" leaves eth0 and wlan0, so count is 2 and two zeroed states are
    // made, both down.
    int count = chosen->GetCount();
    if (count < 1) {
        return VASK_OK; // nothing chosen: not registered
    }
    std::unique_ptr<VaskNwIfInfo[]> states(new (std::nothrow) VaskNwIfInfo[count]());
    std::unique_ptr<char[]> udnSource(new (std::nothrow) char[VASK_IMS_UDN_SIZE]());
    if (!states || !udnSource) {
        return VASK_ERR_NO_MEMORY;
    }
    // The fields are filled before registering, because the monitor's thread may call NwIfChanged
    // as soon as the listener is known. Up to here the smart pointers free everything on an early
    // return.
    m_names = chosen.release();
    m_states = states.release();
    m_udnSource = udnSource.release();
    int rc = m_monitor->AddNwIfListener(this);
    if (rc != VASK_OK) {
        freeChoice();
        return rc;
    }
    m_registered = true;
    return VASK_OK;
}

bool VaskImsNwIfListener::updateNwIfInfo(const char* name, int32_t type, const VaskNwIfInfo& info)
{
    // The position of the name is also the position of its state. Reports for interfaces that were
    // not chosen end here as no change.
    int index = -1;
    for (int i = 0; i < GetNameCount(); ++i) {
        const char* chosen = m_names->GetElement(i);
        if (chosen != nullptr && strcmp(chosen, name) == 0) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        return false;
    }
    VaskNwIfInfo& state = m_states[index];
    switch (normalType(type)) {
    case VASK_NWIF_EVENT_UP:
        // Repeated up reports are normal: when another listener registers, the monitor reports the
        // interfaces that are up once more.
        if (state.isUp) {
            return false;
        }
        copyInfo(state, info);
        state.isUp = state.isActive = true;
        // The first interface to come up with an address outside 127.x supplies the MAC address.
        // It is then kept until the next Init, so the UDN does not change when that interface goes
        // down or others come up.
        if (m_udnSource[0] == '\0' && strncmp(state.ipAddress, "127.", 4) != 0) {
            copyField(m_udnSource, VASK_IMS_UDN_SIZE, state.macAddress);
        }
        return true;
    case VASK_NWIF_EVENT_DOWN:
        if (!state.isUp) {
            return false;
        }
        state.isUp = state.isActive = false; // address, MAC and netmask stay
        return true;
    case VASK_NWIF_EVENT_ADDRESS_CHANGED: {
        char address[sizeof state.ipAddress];
        // The new address is cut to the field size before the comparison. Comparing the uncut text
        // would report a change each time for an address too long for the field.
        copyField(address, sizeof address, info.ipAddress);
        if (strcmp(address, state.ipAddress) == 0) {
            return false;
        }
        memcpy(state.ipAddress, address, sizeof address);
        return true;
    }
    default:
        return false;
    }
}

vaskImsEvNwIfList* VaskImsNwIfListener::createEventData()
{
    int total = GetNameCount();
    std::unique_ptr<VaskNwIfInfo[]> up(new (std::nothrow) VaskNwIfInfo[total > 0 ? total : 1]());
    if (!up) {
        return nullptr;
    }
    // The interfaces that are up are packed to the front in the order chosen: with eth0 down and
    // wlan0 up, wlan0 becomes up[0] and count is 1.
    uint32_t count = 0;
    for (int i = 0; i < total; ++i) {
        if (m_states[i].isUp) {
            copyInfo(up[count++], m_states[i]);
        }
    }
    if (count == 0) {
        return nullptr;
    }
    // The list's UDN is made from the first record's MAC field.
    copyField(up[0].macAddress, sizeof up[0].macAddress, m_udnSource);
    std::unique_ptr<vaskImsEvNwIfList> list(new (std::nothrow) vaskImsEvNwIfList);
    if (!list || list->SetNwIfInfo(count, up.get()) != VASK_OK) {
        return nullptr;
    }
    return list.release();
}

int VaskImsNwIfListener::NwIfChanged(VaskNwIfEvent& event)
{
    if (GetNameCount() < 1) {
        return VASK_OK;
    }
    VaskImsNwIfMonitor* imsMonitor = dynamic_cast<VaskImsNwIfMonitor*>(m_monitor);
    // With another kind of monitor there is no pass count; 0 sends each report down the unbatched
    // path below.
    int upCount = imsMonitor != nullptr ? imsMonitor->GetNumOfNwIfsUp() : 0;
    // Taken before the update, so that the loss of the last interface can be told from a report
    // that arrives when none was up.
    bool wasUp = anyUp();
    VaskNwIfInfo info;
    memset(&info, 0, sizeof info);
    event.GetNwIfInfo(info);
    const char* name = event.GetNwIfName();
    int32_t type = normalType(event.type);
    bool changed = name != nullptr && updateNwIfInfo(name, type, info);

    // Example: eth0 and eth1 are chosen and a pass delivers three up reports, the third for
    // another interface. The count goes 1, 2, 3, and only the third report sends the list, with
    // both chosen interfaces in it. With a single chosen name there is nothing to gather, so its
    // report is handled at once.
    if (type == VASK_NWIF_EVENT_UP && upCount >= 1 && GetNameCount() >= 2) {
        // A pass delivers its up reports together: every one is counted, whatever it changed,
        // so the batch always closes, and it ends in at most one EV_NW_UPDATE.
        ++m_batchCount;
        m_batchChanged = m_batchChanged || changed;
        if (m_batchCount >= upCount) {
            if (m_batchChanged) {
                // The list is built when the batch closes, from the states as they are by then, so
                // it also contains interfaces that were up before this pass.
                if (vaskImsEvNwIfList* list = createEventData()) {
                    send(EV_NW_UPDATE, list);
                }
            }
            m_batchCount = 0;
            m_batchChanged = false;
            // Marks the batch as handled. A count of at least 1 implies the cast succeeded, so
            // imsMonitor is not null here.
            imsMonitor->SetNumOfNwIfsUp(0);
        }
        return VASK_OK;
    }
    if (!changed) {
        return VASK_OK;
    }
    // EV_NW_DOWN is for the loss of the last interface only. If one of two goes down, the launcher
    // gets an update listing the one that remains; if none is up, createEventData returns null and
    // nothing is queued.
    if (wasUp && !anyUp()) {
        send(EV_NW_DOWN, nullptr);
    } else if (vaskImsEvNwIfList* list = createEventData()) {
        send(EV_NW_UPDATE, list);
    }
    return VASK_OK;
}
