// Building an application subscription from the current tree of a listed device.
#include "CclGenaSubscriptionBuilder.h"

#include <new>

#include "CclControlPoint.h"
#include "CclDeviceList.h"
#include "UpnpCpService.h"
#include "UpnpGenericCP.h"
#include "VaskStatus.h"

// Builds a subscription by walking the device list under its mutex, with HandleService leaving its
// result in m_subscription for CreateGenaSubscription to hand over. The control point overload
// then attaches that result to the generic control point, after the list mutex has been released.
// A failure at either stage gives the caller null.
CclGenaSubscriptionBuilder::CclGenaSubscriptionBuilder(const char* udn, const char* serviceType,
                                                       int minimumVersion, const char* callbackPath)
    : CclServiceHandler(udn, serviceType, minimumVersion), m_callbackPath(callbackPath),
      m_genaControlPoint(nullptr)
{
}

CclGenaSubscriptionBuilder::~CclGenaSubscriptionBuilder() {}

CclGenaSubscription* CclGenaSubscriptionBuilder::CreateGenaSubscription(CclControlPoint& controlPoint)
{
    UpnpGenericCP& generic = controlPoint.GetGenericCP();
    std::unique_ptr<CclGenaSubscription> sub(CreateGenaSubscription(
        controlPoint.GetDeviceList(), controlPoint.GetDeviceListMutex(), generic.GetGenaControlPoint()));
    // Attached, so that the generic control point's stop detaches it.
    if (sub && sub->AttachGenericCP(generic) != 0) {
        sub.reset();
    }
    return sub.release();
}

CclGenaSubscription*
CclGenaSubscriptionBuilder::CreateGenaSubscription(CclDeviceList& list, VaskMutex& mutex,
                                                   UpnpGenaControlPoint* genaControlPoint)
{
    if (genaControlPoint == nullptr) {
        return nullptr;
    }
    // Set before the walk, because HandleService passes it to the subscription's constructor.
    m_genaControlPoint = genaControlPoint;
    {
        VaskMutexGuard guard(mutex);
        HandleDeviceList(list);
    }
    // Ownership leaves the builder here, so its destructor has nothing to delete and a further
    // call starts with null.
    return m_subscription.release();
}

void CclGenaSubscriptionBuilder::HandleService(UpnpCpService& service)
{
    // Dropped first, so that an early return below leaves null and not the result of an earlier
    // call.
    m_subscription.reset();
    if (m_udn.IsNull() || m_udn.Length() == 0 || m_callbackPath.IsNull()) {
        return;
    }
    // An empty event URL is one the tree refused (another host than the description's).
    const char* eventUrl = service.GetEventSubURL();
    if (eventUrl == nullptr || eventUrl[0] == '\0') {
        return;
    }
    std::unique_ptr<CclGenaSubscription> sub(new (std::nothrow)
                                                 CclGenaSubscription(m_udn.CStr(), m_genaControlPoint));
    // The setters run while only this local pointer knows the subscription; if one fails, the
    // partly configured object is deleted on return and m_subscription stays null.
    if (!sub || !sub->IsMemoryAllocated() ||
        sub->SetServiceType(m_serviceType.CStr(), m_minimumVersion) != VASK_OK ||
        sub->SetEventSubURL(eventUrl) != VASK_OK || sub->SetCallbackPath(m_callbackPath.CStr()) != VASK_OK ||
        sub->SetTimeout(m_SUBSCRIPTION_TIMEOUT) != VASK_OK) {
        return;
    }
    m_subscription = std::move(sub);
}
