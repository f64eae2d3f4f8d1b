// Builds the GENA subscription for one service of one listed device: UDN, service type and
// minimum version, and the callback path. Made on the caller's stack for each request.
#ifndef CCL_GENA_SUBSCRIPTION_BUILDER_H
#define CCL_GENA_SUBSCRIPTION_BUILDER_H

#include <memory>

#include "CclGenaSubscription.h"
#include "CclServiceHandler.h"
#include "VaskMutex.h"

class CclControlPoint;
class CclDeviceList;
class UpnpGenaControlPoint;

class CclGenaSubscriptionBuilder : public CclServiceHandler
{
  public:
    static constexpr int m_SUBSCRIPTION_TIMEOUT = 300;

    CclGenaSubscriptionBuilder(const char* udn, const char* serviceType, int minimumVersion,
                               const char* callbackPath);
    ~CclGenaSubscriptionBuilder() override; // deletes a built subscription not taken

    // Takes the control point's device-list mutex itself: the caller must not hold it. The
    // subscription is the caller's, attached to the generic control point (whose stop
    // detaches it); null when nothing matched or building failed.
    CclGenaSubscription* CreateGenaSubscription(CclControlPoint& controlPoint);
    CclGenaSubscription* CreateGenaSubscription(CclDeviceList& list, VaskMutex& deviceListMutex,
                                                UpnpGenaControlPoint* genaControlPoint);

    void HandleService(UpnpCpService& service) override;

  private:
    std::unique_ptr<CclGenaSubscription> m_subscription;
    VaskString m_callbackPath;
    UpnpGenaControlPoint* m_genaControlPoint; // not owned; null until CreateGenaSubscription
};

#endif
