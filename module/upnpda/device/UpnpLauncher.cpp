// Interface records of a device launcher and the dispatch of interface events.
#include "UpnpLauncher.h"

#include <string.h>

#include <new>

#include "PplNetIf.h"
#include "UpnpMmUtil.h"
#include "VaskStatus.h"

// Keeps a list of interface records and turns monitor events into calls of the derived launcher's
// enable, disable and restart. An interface is added, given a port and enabled; getIpAddressList
// then yields the addresses for a new device. The public methods and NwIfChanged take the mutex,
// and the rest relies on it being held.
UpnpLauncher::UpnpLauncher() : m_nwIfs(1) {}

int UpnpLauncher::indexOf(const char* name) const
{
    if (name == nullptr) {
        return -1;
    }
    for (int i = 0; i < m_nwIfs.size(); i++) {
        const char* own = m_nwIfs.get(i).name.CStr();
        if (own != nullptr && strcmp(own, name) == 0) {
            return i;
        }
    }
    return -1;
}

int UpnpLauncher::NwIfChanged(VaskNwIfEvent& event)
{
    const char* name = event.GetNwIfName();
    if (name == nullptr) {
        return 0;
    }
    VaskMutexGuard guard(m_mutex);
    // Keeps foreign interfaces out: the enable of UpnpDevLauncher would add an unknown name as a
    // new record.
    if (!isRegistered(name)) {
        return 0;
    }
    VaskNwIfInfo info;
    memset(&info, 0, sizeof info);
    if (event.GetNwIfInfo(info) != 0) {
        return 0;
    }
    // Gates restart and enable only; a down event disables whatever the state says. The results of
    // all three are dropped, and the monitor gets 0.
    const bool usable = info.isUp && info.isActive;
    switch (event.type) {
    case VASK_NWIF_EVENT_ADDRESS_CHANGED:
        if (usable) {
            restart(name);
        }
        break;
    case 1:
    case VASK_NWIF_EVENT_UP:
        if (usable) {
            enable(name);
        }
        break;
    case 2:
    case VASK_NWIF_EVENT_DOWN:
        disable(name);
        break;
    default:
        break;
    }
    return 0;
}

int UpnpLauncher::AddNwIf(const char* name)
{
    VaskMutexGuard guard(m_mutex);
    return addNwIf(name);
}

int UpnpLauncher::RemoveNwIf(const char* name)
{
    VaskMutexGuard guard(m_mutex);
    return removeNwIf(name);
}

int UpnpLauncher::addNwIf(const char* name)
{
    if (name == nullptr) {
        return VASK_ERR_INVALID;
    }
    if (isRegistered(name)) {
        return 0;
    }
    NwIfInfo record(name);
    if (record.name.IsNull() || !m_nwIfs.add(record)) {
        return VASK_ERR_LISTENER;
    }
    return 0;
}

int UpnpLauncher::removeNwIf(const char* name)
{
    // Disabling first takes the interface out of the running device; the index is looked up only
    // after the derived code has run.
    int rc = disable(name);
    if (rc != 0) {
        return rc;
    }
    int i = indexOf(name);
    if (i < 0) {
        return VASK_ERR_ABSENT;
    }
    m_nwIfs.removeAt(i);
    return 0;
}

bool UpnpLauncher::isRegistered(const char* name) const
{
    return indexOf(name) >= 0;
}

int UpnpLauncher::setPort(const char* name, uint32_t port)
{
    int i = indexOf(name);
    if (i < 0) {
        return VASK_ERR_ABSENT;
    }
    // Only stored: it is handed out by the next getIpAddressList. A new record has port 0, which
    // UpnpDevInit refuses.
    m_nwIfs.get(i).port = port;
    return 0;
}

int UpnpLauncher::setState(const char* name, bool enabled)
{
    int i = indexOf(name);
    if (i < 0) {
        return VASK_ERR_ABSENT;
    }
    m_nwIfs.get(i).enabled = enabled;
    return 0;
}

void UpnpLauncher::setStateAll(bool enabled)
{
    for (int i = 0; i < m_nwIfs.size(); i++) {
        m_nwIfs.get(i).enabled = enabled;
    }
}

int UpnpLauncher::getEnabledCount(bool enabled) const
{
    int n = 0;
    for (int i = 0; i < m_nwIfs.size(); i++) {
        if (m_nwIfs.get(i).enabled == enabled) {
            n++;
        }
    }
    return n;
}

int UpnpLauncher::getIpAddressList(UpnpAddress** list, unsigned int* count) const
{
    if (list == nullptr || count == nullptr) {
        return VASK_ERR_INVALID;
    }
    *list = nullptr;
    *count = 0;
    const int records = m_nwIfs.size();
    UpnpAddress* out = new (std::nothrow) UpnpAddress[records > 0 ? records : 1];
    if (out == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    unsigned int filled = 0;
    for (int i = 0; i < records; i++) {
        const NwIfInfo& nwIf = m_nwIfs.get(i);
        // Fits the longest dotted IPv4 text, 15 characters and the terminator.
        char address[16];
        if (!nwIf.enabled ||
            PplGetLocalIpAddress(nwIf.name.CStr(), address, sizeof address) != PPL_STATUS_OK) {
            // A record without a readable address is passed over, not an error, so filled can lag
            // behind i: of three records with the second disabled, the first and third land in
            // out[0] and out[1], and the count is 2.
            continue;
        }
        char* copy = UpnpMmUtilCreateCopyString(address);
        if (copy == nullptr) {
            // Frees the copies made so far along with the array; the caller's outputs are still
            // null and 0.
            freeIpAddressList(out, filled);
            return VASK_ERR_NO_MEMORY;
        }
        out[filled].ipAddress = copy;
        out[filled].port = static_cast<int>(nwIf.port);
        filled++;
    }
    *list = out;
    *count = filled;
    return 0;
}

void UpnpLauncher::freeIpAddressList(UpnpAddress*& list, unsigned int count)
{
    if (list == nullptr) {
        return;
    }
    // Only the first count entries hold an address, each an array allocation of its own.
    for (unsigned int i = 0; i < count; i++) {
        delete[] list[i].ipAddress;
    }
    delete[] list;
    list = nullptr;
}
