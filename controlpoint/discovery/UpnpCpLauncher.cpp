// UpnpCpLauncher: event kinds to daemon calls. Runs on the monitor's thread.
#include "UpnpCpLauncher.h"

#include <string.h>

#include "UpnpGenericCP.h"

// Restarts, enables or disables discovery on listed interfaces as their events arrive. The
// constructor copies the path and names; each event is then filtered by name, checked against the
// interface's current state and forwarded to UpnpGenericCP with the stored path.
UpnpCpLauncher::UpnpCpLauncher(const char* daemonPath, const char* const* names, int count)
    : m_path(daemonPath != nullptr ? daemonPath : "daemon"), m_count(0), m_allocated(true)
{
    m_allocated = !m_path.IsNull();
    for (int i = 0; names != nullptr && i < count && m_count < MAX_NAMES; ++i) {
        if (names[i] == nullptr) {
            continue;
        }
        m_names[m_count] = names[i];
        if (m_names[m_count].IsNull()) {
            m_allocated = false;
            // The count is not advanced, so the next name reuses this slot and manages never meets
            // a null name.
            continue;
        }
        ++m_count;
    }
}

UpnpCpLauncher::~UpnpCpLauncher() {}

bool UpnpCpLauncher::manages(const char* name) const
{
    for (int i = 0; i < m_count; ++i) {
        if (strcmp(m_names[i].CStr(), name) == 0) {
            return true;
        }
    }
    return false;
}

int UpnpCpLauncher::NwIfChanged(VaskNwIfEvent& event)
{
    const char* name = event.GetNwIfName();
    if (name == nullptr || !manages(name)) {
        return 0;
    }
    VaskNwIfInfo info;
    memset(&info, 0, sizeof(info));
    // When the interface's details cannot be read the event is dropped, even a down event.
    if (event.GetNwIfInfo(info) != 0) {
        return 0;
    }
    bool usable = info.isUp && info.isActive;
    switch (event.type) {
    case 0: // address changed: restart SSDP on the new address
        if (usable) {
            // This result is ignored; Enable runs whether or not the interface was enabled before.
            UpnpGenericCP::Disable(name, m_path.CStr());
            return UpnpGenericCP::Enable(name, m_path.CStr());
        }
        return 0;
    case 1:
    case 3: // up
        return usable ? UpnpGenericCP::Enable(name, m_path.CStr()) : 0;
    case 2:
    case 4: // down
        return UpnpGenericCP::Disable(name, m_path.CStr());
    default:
        return 0;
    }
}
