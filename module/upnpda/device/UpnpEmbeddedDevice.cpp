// An embedded device that follows its root device.
#include "UpnpEmbeddedDevice.h"

#include "UpnpStatus.h"
#include "VaskLock.h"

// Answers for a device that lives inside a root: the getters pass the question to the root, or
// give null without one. Start and finish touch no stack, yet the base constructor still obtains
// the shared thread factory and timer. Since nothing here sets m_devInitialised, the base
// destructor does not finish the root's stack either.
UpnpEmbeddedDevice::UpnpEmbeddedDevice(const UpnpDevice* root) : UpnpDevice(), m_root(root) {}

int UpnpEmbeddedDevice::StartDevice()
{
    VaskLock lock(&m_embeddedLock);
    return m_startAllowed ? 0 : UPNP_ERR_NOT_INITIALISED;
}

int UpnpEmbeddedDevice::StopDevice()
{
    return m_startAllowed ? 0 : UPNP_ERR_NOT_INITIALISED;
}

int UpnpEmbeddedDevice::FinishDevice()
{
    return 0;
}

const char* UpnpEmbeddedDevice::GetIpAddress() const
{
    return m_root != nullptr ? m_root->GetIpAddress() : nullptr;
}

const char* UpnpEmbeddedDevice::GetSsdpPortNumber() const
{
    return m_root != nullptr ? m_root->GetSsdpPortNumber() : nullptr;
}

const char* UpnpEmbeddedDevice::GetDescriptionDirectory() const
{
    return m_root != nullptr ? m_root->GetDescriptionDirectory() : nullptr;
}

const char* UpnpEmbeddedDevice::GetDescriptionUrl() const
{
    return m_root != nullptr ? m_root->GetDescriptionUrl() : nullptr;
}

const char* UpnpEmbeddedDevice::GetDescription() const
{
    return m_root != nullptr ? m_root->GetDescription() : nullptr;
}
