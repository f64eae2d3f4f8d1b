// UpnpCpAvDevice: sorting a remote device's services into the typed AV services.
#include "UpnpCpAvDevice.h"

#include <new>

#include "UpnpCpServiceInfo.h"

namespace
{
// A new S over info, or null (info is freed on every failure path).
template <class S> S* newService(UpnpGenericCP* cp, UpnpCpServiceInfo* info)
{
    S* service = new (std::nothrow) S(cp, info);
    if (service == nullptr) {
        // No service was constructed, so info still has no owner and must be freed here.
        delete info;
        return nullptr;
    }
    // The service already owns info at this point, so deleting the service is enough; deleting
    // info as well would free it twice.
    if (!service->IsMemoryAllocated()) {
        delete service;
        return nullptr;
    }
    return service;
}
} // namespace

UpnpCpAvDevice::UpnpCpAvDevice() : UpnpCpGenericDevice()
{
    init();
}

UpnpCpAvDevice::UpnpCpAvDevice(const char* text, unsigned int length) : UpnpCpGenericDevice(text, length)
{
    // Runs after the base constructor, during which virtual calls cannot reach this class, so no
    // typed pointer set by createService is lost here.
    init();
}

UpnpCpAvDevice::~UpnpCpAvDevice()
{
    // Only forgets the borrowed pointers; the base destructor, which runs next, deals with the
    // services themselves.
    init();
}

void UpnpCpAvDevice::init()
{
    m_cds = nullptr;
    m_cms = nullptr;
    m_avt = nullptr;
    m_rcs = nullptr;
    m_xsrs = nullptr;
    m_fesca = nullptr;
}

UpnpCpService* UpnpCpAvDevice::createService(UpnpGenericCP* cp, UpnpCpServiceInfo* info)
{
    const char* type = info != nullptr ? info->GetServiceType() : nullptr;
    // Info is consumed on this path too, and deleting a null info does nothing.
    if (type == nullptr) {
        delete info;
        return nullptr;
    }
    if (IsServiceCompatible(type, "urn:schemas-upnp-org:service:ContentDirectory", 1)) {
        // The result is both remembered and returned for the caller to own. A later service of the
        // same type replaces the pointer, and a failed creation sets it to null, so the getter
        // reflects the last attempt.
        return m_cds = createCds(cp, info);
    }
    if (IsServiceCompatible(type, "urn:schemas-upnp-org:service:ConnectionManager", 1)) {
        return m_cms = createCms(cp, info);
    }
    if (IsServiceCompatible(type, "urn:schemas-upnp-org:service:AVTransport", 1)) {
        return m_avt = createAvt(cp, info);
    }
    if (IsServiceCompatible(type, "urn:schemas-upnp-org:service:RenderingControl", 1)) {
        return m_rcs = createRcs(cp, info);
    }
    if (IsServiceCompatible(type, "urn:schemas-xsrs-org:service:X_ScheduledRecording", 1)) {
        return m_xsrs = createXSrs(cp, info);
    }
    if (IsServiceCompatible(type, "urn:schemas-tavo-com:service:Fesca", 1)) {
        return m_fesca = createXFesca(cp, info);
    }
    // Other service types stay generic and are reachable only through the base class.
    return UpnpCpGenericDevice::createService(cp, info);
}

void UpnpCpAvDevice::checkViolation()
{
    // Meaningful only after the services have been created, since every pointer starts out null.
    // The renderer and server classes test their own service first and then call this check.
    if (m_cms == nullptr) {
        addViolationCode(VIOLATION_NO_CMS);
    }
}

UpnpCpContentDirectory* UpnpCpAvDevice::createCds(UpnpGenericCP* cp, UpnpCpServiceInfo* info)
{
    UpnpCpContentDirectory* service = newService<UpnpCpContentDirectory>(cp, info);
    if (service != nullptr) {
        // A virtual hook, called once the object is complete because a call from the base
        // constructor would not reach an override.
        service->init();
    }
    return service;
}

UpnpCpConnectionManager* UpnpCpAvDevice::createCms(UpnpGenericCP* cp, UpnpCpServiceInfo* info)
{
    return newService<UpnpCpConnectionManager>(cp, info);
}

UpnpCpAVTransport* UpnpCpAvDevice::createAvt(UpnpGenericCP* cp, UpnpCpServiceInfo* info)
{
    return newService<UpnpCpAVTransport>(cp, info);
}

UpnpCpRenderingControl* UpnpCpAvDevice::createRcs(UpnpGenericCP* cp, UpnpCpServiceInfo* info)
{
    return newService<UpnpCpRenderingControl>(cp, info);
}

UpnpCpXScheduledRecording* UpnpCpAvDevice::createXSrs(UpnpGenericCP* cp, UpnpCpServiceInfo* info)
{
    return newService<UpnpCpXScheduledRecording>(cp, info);
}

UpnpCpXScheduledRecording* UpnpCpAvDevice::createXSrs2(UpnpGenericCP*, UpnpCpServiceInfo* info)
{
    // Creates nothing, but still frees info, because the create methods take it whatever the
    // outcome.
    delete info;
    return nullptr;
}

UpnpCpXFesca* UpnpCpAvDevice::createXFesca(UpnpGenericCP* cp, UpnpCpServiceInfo* info)
{
    return newService<UpnpCpXFesca>(cp, info);
}
