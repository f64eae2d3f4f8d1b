// Rebuilds of the launched device on interface and description changes.
#include "UpnpDevLauncher.h"

#include "VaskStatus.h"

// Swaps the single hosted device for a new one when the interfaces or the description change. The
// public methods take the base class's mutex and pass on to the lower-case ones, which tear down,
// update the enabled flags and, where a device is still wanted, create and start it. Teardown has
// to come first, because the device stack is one per process and UpnpDevInit refuses a second
// initialisation with 2004.
UpnpDevLauncher::UpnpDevLauncher(UpnpDD& description) : m_device(nullptr), m_description(description) {}

UpnpDevLauncher::~UpnpDevLauncher()
{
    // A plain delete, since the derived part is already gone here and its deleteDevice can no
    // longer be reached.
    delete m_device;
    m_device = nullptr;
}

void UpnpDevLauncher::tearDown()
{
    if (m_device != nullptr) {
        m_device->FinishDevice();
        deleteDevice();
    }
}

int UpnpDevLauncher::ChangeDD(UpnpDDChange& change)
{
    int rc = change.ChangeDD(m_description);
    if (rc != 0) {
        return rc;
    }
    VaskMutexGuard guard(m_mutex);
    return restart(nullptr);
}

int UpnpDevLauncher::Enable(const char* name)
{
    VaskMutexGuard guard(m_mutex);
    return enable(name);
}

int UpnpDevLauncher::Disable(const char* name)
{
    VaskMutexGuard guard(m_mutex);
    return disable(name);
}

int UpnpDevLauncher::EnableAll()
{
    VaskMutexGuard guard(m_mutex);
    return enableAll();
}

int UpnpDevLauncher::DisableAll()
{
    VaskMutexGuard guard(m_mutex);
    return disableAll();
}

int UpnpDevLauncher::Restart(const char* /*name*/)
{
    VaskMutexGuard guard(m_mutex);
    return restart(nullptr);
}

int UpnpDevLauncher::SetPort(const char* name, uint32_t port)
{
    VaskMutexGuard guard(m_mutex);
    return setPort(name, port);
}

int UpnpDevLauncher::enable(const char* name)
{
    int rc = addNwIf(name);
    if (rc != 0) {
        return rc;
    }
    tearDown();
    // Set before createDevice, which builds for the enabled interfaces; the flag stays set when
    // creation or start fails.
    setState(name, true);
    rc = createDevice();
    if (rc != 0) {
        return rc;
    }
    return m_device != nullptr ? m_device->StartDevice() : VASK_ERR_FAILURE;
}

int UpnpDevLauncher::disable(const char* name)
{
    if (!isRegistered(name)) {
        return VASK_ERR_ABSENT;
    }
    tearDown();
    setState(name, false);
    // With the last interface disabled no device is left, and that counts as success.
    if (getEnabledCount(true) == 0) {
        return 0;
    }
    int rc = createDevice();
    if (rc != 0) {
        return rc;
    }
    return m_device != nullptr ? m_device->StartDevice() : VASK_ERR_FAILURE;
}

int UpnpDevLauncher::enableAll()
{
    // Counts the disabled records: with one of three disabled the device is rebuilt, with none
    // disabled a running device is left untouched.
    if (getEnabledCount(false) > 0) {
        tearDown();
        setStateAll(true);
    }
    if (m_device != nullptr) {
        return 0;
    }
    int rc = createDevice();
    if (rc != 0) {
        return rc;
    }
    return m_device != nullptr ? m_device->StartDevice() : VASK_ERR_FAILURE;
}

int UpnpDevLauncher::disableAll()
{
    tearDown();
    setStateAll(false);
    return 0;
}

int UpnpDevLauncher::restart(const char* /*name*/)
{
    tearDown();
    int rc = createDevice();
    if (rc != 0) {
        return rc;
    }
    return m_device != nullptr ? m_device->StartDevice() : VASK_ERR_FAILURE;
}
