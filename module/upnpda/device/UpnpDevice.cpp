// A hosted root device and the life of the shared thread factory and timer.
#include "UpnpDevice.h"

#include <new>

#include "PplString.h"
#include "UpnpDev.h"
#include "UpnpStatus.h"
#include "VaskLock.h"
#include "VaskStatus.h"

namespace
{

// Drives the process-wide device stack through one device object: the constructor obtains the
// shared thread factory and timer, initialises the stack and registers the description,
// StartDevice starts it, and FinishDevice or the destructor ends it. Two flags carry the state
// between these calls: m_startAllowed gates the start, and m_devInitialised records that a finish
// is due. m_created notes which shared objects this device made, so that its destructor deletes
// those alone.
const int kTimerCapacity = 10;

} // namespace

UpnpDevice::UpnpDevice()
    : m_ipAddress(nullptr), m_port(nullptr), m_descDir(nullptr), m_descUrl(nullptr), m_descText(nullptr),
      m_startAllowed(true), m_devInitialised(false), m_created(0)
{
    obtainSharedObjects();
}

UpnpDevice::UpnpDevice(const char* ipAddress, const char* port, const char* descDir, const char* descUrl,
                       const char* descText, VaskDeviceObserver* observer)
    : m_ipAddress(ipAddress), m_port(port), m_descDir(descDir), m_descUrl(descUrl), m_descText(descText),
      m_startAllowed(false), m_devInitialised(false), m_created(0)
{
    m_addressList.reset(new (std::nothrow) UpnpAddress{ipAddress, -1});
    // Noted before the allocation is checked, so that IsMemoryAllocated can report a failed one.
    m_created |= CREATED_ADDRESS_LIST;
    if (!obtainSharedObjects() || !m_addressList) {
        return;
    }
    int32_t value = 0;
    // A port text that is no number leaves start forbidden and the stack uninitialised; the -1
    // above is only a filler until the text is parsed.
    if (port == nullptr || PplStrToInt32(port, &value) != PPL_STATUS_OK) {
        return;
    }
    m_addressList->port = value;
    m_startAllowed = upnpAvDeviceInitialize(m_addressList.get(), 1, observer) == 0;
}

UpnpDevice::UpnpDevice(const UpnpAddress* addresses, unsigned int count, const char* descDir,
                       const char* descUrl, const char* descText, VaskDeviceObserver* observer)
    : m_ipAddress(nullptr), m_port(nullptr), m_descDir(descDir), m_descUrl(descUrl), m_descText(descText),
      m_startAllowed(false), m_devInitialised(false), m_created(0)
{
    if (!obtainSharedObjects()) {
        return;
    }
    upnpAvDeviceInitialize(addresses, count, observer);
    m_startAllowed = true;
}

// Stops the timer before finishing the stack, and deletes it before the thread factory it was
// built on. A device that found the shared objects in place leaves them alone.
UpnpDevice::~UpnpDevice()
{
    if ((m_created & CREATED_TIMER) != 0 && g_ptimer != nullptr) {
        // Runs the cancel handlers of queued moderated events.
        g_ptimer->Stop();
    }
    m_addressList.reset();
    UpnpDevice::FinishDevice();
    if ((m_created & CREATED_TIMER) != 0) {
        delete g_ptimer;
        g_ptimer = nullptr;
    }
    if ((m_created & CREATED_THREAD_FACTORY) != 0) {
        delete g_pthreadFactory;
        g_pthreadFactory = nullptr;
    }
}

// Creates what is still missing and marks it in m_created before the allocation, so the mark also
// stands for an attempt that failed. The factory comes first because the timer is built on it.
bool UpnpDevice::obtainSharedObjects()
{
    if (g_pthreadFactory == nullptr) {
        m_created |= CREATED_THREAD_FACTORY;
        g_pthreadFactory = new (std::nothrow) VaskThreadFactoryImpl(-1, -1);
        if (g_pthreadFactory == nullptr) {
            return false;
        }
    }
    if (g_ptimer == nullptr) {
        m_created |= CREATED_TIMER;
        g_ptimer = new (std::nothrow) VaskTimerImpl(*g_pthreadFactory, kTimerCapacity, false);
        if (g_ptimer == nullptr) {
            return false;
        }
    }
    g_ptimer->Start(); // refused when it runs already, which is harmless
    return true;
}

int UpnpDevice::upnpAvDeviceInitialize(const UpnpAddress* addresses, unsigned int count,
                                       VaskDeviceObserver* observer)
{
    UpnpRegisterHttpServerRootDir(m_descDir);
    int rc = UpnpDevInit(addresses, count, observer);
    if (rc != 0) {
        return rc;
    }
    // From here UpnpDevFinish is due. A refused description pays it at once, which takes the stack
    // back to state 0, where it can be initialised again.
    m_devInitialised = true;
    rc = UpnpSsdpRegisterDeviceDescription(m_descUrl, m_descText);
    if (rc != 0) {
        UpnpDevFinish();
        m_devInitialised = false;
        return rc;
    }
    return 0;
}

int UpnpDevice::StartDevice()
{
    VaskLock lock(&m_lock);
    int rc = UPNP_ERR_NOT_INITIALISED;
    if (m_startAllowed) {
        rc = UpnpDevStart();
        // One failed start is final for this object: later calls give 7005. m_devInitialised is
        // kept, so the stack is still finished.
        if (rc != 0) {
            m_startAllowed = false;
        }
    }
    m_addressList.reset();
    return rc;
}

int UpnpDevice::StopDevice()
{
    return m_startAllowed ? 0 : UPNP_ERR_NOT_INITIALISED;
}

int UpnpDevice::FinishDevice()
{
    VaskLock lock(&m_lock);
    if (!m_devInitialised) {
        return 0;
    }
    // Cleared before the call, so a second finish, such as the destructor's after the launcher's
    // tearDown, returns 0 without touching the stack.
    m_devInitialised = false;
    return UpnpDevFinish();
}

const char* UpnpDevice::GetIpAddress() const
{
    return m_ipAddress;
}

const char* UpnpDevice::GetSsdpPortNumber() const
{
    return m_port;
}

const char* UpnpDevice::GetDescriptionDirectory() const
{
    return m_descDir;
}

const char* UpnpDevice::GetDescriptionUrl() const
{
    return m_descUrl;
}

const char* UpnpDevice::GetDescription() const
{
    return m_descText;
}

int UpnpDevice::SetHttpNac(VaskHttpNac* nac)
{
    return UpnpSetHttpNac(nac);
}

int UpnpDevice::SetDeviceInfo(const char* os, const char* osVersion, const char* product,
                              const char* productVersion)
{
    return UpnpSetServerName(os, osVersion, product, productVersion);
}

int UpnpDevice::SetPometDeviceInfo(PometDeviceInformation* info)
{
    return UpnpSetPometDeviceInformation(info);
}

int UpnpDevice::SsdpNotify(UpnpSsdpNotifyCallback callback, void* user, UpnpSsdpNotificationType type,
                           const upnpSsdpHeaderMap* headers)
{
    return UpnpSsdpNotify(callback, user, type, headers);
}

bool UpnpDevice::IsMemoryAllocated() const
{
    // Tests just the objects marked as made by this device; one found in place is not looked at.
    if ((m_created & CREATED_THREAD_FACTORY) != 0 && g_pthreadFactory == nullptr) {
        return false;
    }
    if ((m_created & CREATED_TIMER) != 0 && g_ptimer == nullptr) {
        return false;
    }
    if ((m_created & CREATED_ADDRESS_LIST) != 0 && !m_addressList) {
        return false;
    }
    return true;
}
