// Task state of a renderer instance.
#include "UpnpServiceTask.h"

#include <cstring>
#include <new>

#include "UpnpAvStatus.h"
#include "UpnpAvUtil.h"
#include "VaskLock.h"

// Stores an instance's variables behind one lock and decides which changes are reported in
// LastChange. The derived constructor supplies m_pStateVariable and then adds variables; m_flags
// runs parallel to it, so one index serves both. SetStateVariable stores and reports a change,
// while InitStateVariable has no reporting step. Texts returned by the getters belong to the
// caller.
UpnpServiceTask::UpnpServiceTask(UpnpService* service, unsigned int instanceID)
    : m_instanceID(instanceID), m_service(service), m_count(0),
      m_flags(new (std::nothrow) uint8_t[MAX_VARIABLES]()), m_max(MAX_VARIABLES)
{
}

UpnpServiceTask::~UpnpServiceTask() {}

int UpnpServiceTask::AddStateVariable(const char* name, const char* startingValue, bool evented, int maxRate,
                                      bool inLastChange)
{
    VaskLock lock(&m_lock);
    // Also keeps m_count a valid index into m_flags, which has MAX_VARIABLES entries.
    // GetMaxVariables takes no lock, so it can be called while m_lock is held.
    if (m_count >= GetMaxVariables()) {
        return UPNP_AV_ERR_VARIABLES_FULL;
    }
    if (startingValue == nullptr) {
        return UPNP_AV_DEV_ERR_BAD_ARGS;
    }
    if (strlen(startingValue) >= MAX_VALUE_LENGTH) {
        return UPNP_AV_ERR_TRUNCATED;
    }
    if (!m_pStateVariable || !m_flags) {
        return UPNP_AV_ERR_NO_MEMORY;
    }
    int rc = m_pStateVariable->AddStateVariable(name, startingValue, evented, maxRate, nullptr, false);
    // The count moves only on success, which keeps flags and variables aligned. The transport's
    // RelativeTimePosition, added as number 21, stores 0 in m_flags[21].
    if (rc == UPNP_AV_OK) {
        m_flags[m_count] = inLastChange ? 1 : 0;
        m_count++;
    }
    return rc;
}

int UpnpServiceTask::SetStateVariable(int i, const char* value)
{
    if (value == nullptr) {
        return UPNP_AV_DEV_ERR_BAD_ARGS;
    }
    if (strlen(value) > MAX_VALUE_LENGTH) {
        return UPNP_AV_ERR_TRUNCATED;
    }
    VaskLock lock(&m_lock);
    if (!m_pStateVariable) {
        return UPNP_AV_ERR_NO_MEMORY;
    }
    std::unique_ptr<char[]> current(m_pStateVariable->GetValue(i));
    if (!current) {
        return UPNP_AV_ERR_NO_MEMORY;
    }
    // Writing the value already held, such as "0" over "0", succeeds without a store or a
    // LastChange report.
    if (strcmp(current.get(), value) == 0) {
        return UPNP_AV_OK;
    }
    int rc = m_pStateVariable->SetValue(i, value);
    if (rc != UPNP_AV_OK || m_flags[i] == 0) {
        return rc;
    }
    // The new value is already stored at this point, so an error from here on concerns only the
    // report.
    std::unique_ptr<char[]> name(m_pStateVariable->GetName(i));
    if (!name) {
        return UPNP_AV_ERR_NO_MEMORY;
    }
    return m_pStateVariable->SetLastChange(name.get(), value, nullptr);
}

char* UpnpServiceTask::GetStateVariable(int i)
{
    VaskLock lock(&m_lock);
    return m_pStateVariable ? m_pStateVariable->GetValue(i) : nullptr;
}

int UpnpServiceTask::InitStateVariable(int i, const char* value)
{
    if (value != nullptr && strlen(value) > MAX_VALUE_LENGTH) {
        return UPNP_AV_ERR_TRUNCATED;
    }
    VaskLock lock(&m_lock);
    return m_pStateVariable ? m_pStateVariable->InitValue(i, value) : UPNP_AV_ERR_NO_MEMORY;
}

int UpnpServiceTask::GetStateVariableCount()
{
    VaskLock lock(&m_lock);
    return m_count;
}

char* UpnpServiceTask::GetStateVariableName(int i)
{
    VaskLock lock(&m_lock);
    return m_pStateVariable ? m_pStateVariable->GetName(i) : nullptr;
}

bool UpnpServiceTask::GetStateVariableIsLastChange(int i)
{
    VaskLock lock(&m_lock);
    // The range test comes before the array access, so a negative index or one equal to m_count
    // gives false.
    return i >= 0 && i < m_count && m_flags[i] != 0;
}

unsigned int UpnpServiceTask::GetInstanceID() const
{
    return m_instanceID;
}

int UpnpServiceTask::GetMaxVariables() const
{
    return static_cast<int>(m_max);
}

// Turns the null result into an error code and always writes *out, which the Get methods of the
// tasks rely on when they clean up.
int UpnpServiceTask::readVariable(int i, char** out)
{
    *out = GetStateVariable(i);
    return *out != nullptr ? UPNP_AV_OK : UPNP_AV_ERR_NO_MEMORY;
}
