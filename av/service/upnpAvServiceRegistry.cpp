// Per-type registry of the hosted AV services, created and deleted with its entries.
#include "upnpAvServiceRegistry.h"

#include <new>

#include "UpnpAvStatus.h"
#include "UpnpDevAction.h"
#include "UpnpService.h"
#include "UpnpStateVariable.h"
#include "VaskLock.h"

// Keeps the services of one type findable by URL and runs the set-up steps they share. A new
// service enters through upnpAvSetUpService, which registers it before filling its state table;
// requests enter later through the dispatch functions, which look the service up and forward the
// call. The lock covers the lookup but not the forwarded call, so a long action does not hold up
// other lookups.
int upnpAvServiceRegistry::Register(const UpnpService* service)
{
    VaskLock guard(&m_lock);
    if (m_registry == nullptr) {
        m_registry.reset(new (std::nothrow) UpnpServiceRegistry());
        if (m_registry == nullptr) {
            return UPNP_AV_ERR_NO_MEMORY;
        }
    }
    int rc = m_registry->RegisterService(service);
    // A refused first registration would leave an empty registry behind and make Exists answer
    // true, so it is dropped. With one service held and a duplicate refused, the count is 1 and
    // the registry stays.
    if (rc != UPNP_AV_OK && m_registry->GetCount() == 0) {
        m_registry.reset();
    }
    return rc;
}

void upnpAvServiceRegistry::Unregister(const UpnpService* service)
{
    VaskLock guard(&m_lock);
    if (m_registry == nullptr) {
        return;
    }
    m_registry->UnregisterService(service);
    if (m_registry->GetCount() == 0) {
        m_registry.reset();
    }
}

UpnpService* upnpAvServiceRegistry::FindByControlUrl(const char* url)
{
    VaskLock guard(&m_lock);
    return m_registry != nullptr ? m_registry->GetServiceFromControlUrl(url) : nullptr;
}

UpnpService* upnpAvServiceRegistry::FindByEventSubUrl(const char* url)
{
    VaskLock guard(&m_lock);
    return m_registry != nullptr ? m_registry->GetServiceFromEventSubUrl(url) : nullptr;
}

bool upnpAvServiceRegistry::Exists()
{
    VaskLock guard(&m_lock);
    return m_registry != nullptr;
}

int upnpAvSetUpService(upnpAvServiceRegistry& registry, UpnpService* service, const upnpAvStateVarInit* rows,
                       int rowCount, UpnpDevAction** handlers, int handlerCount, bool* registered)
{
    int rc = registry.Register(service);
    *registered = rc == UPNP_AV_OK;
    UpnpStateVariable* table = service->GetStateVariable();
    // A missing table is noticed only after registration. The entry is left in place on this and
    // later failures; *registered is already true, which tells the caller to remove it.
    if (rc == UPNP_AV_OK && table == nullptr) {
        rc = UPNP_AV_ERR_NOT_INITIALISED;
    }
    for (int i = 0; rc == UPNP_AV_OK && i < rowCount; ++i) {
        rc = table->AddStateVariable(rows[i].name, rows[i].value, rows[i].evented != 0,
                                     static_cast<int>(rows[i].maxEventRateMs), rows[i].initValue,
                                     rows[i].flag != 0);
    }
    for (int i = 0; rc == UPNP_AV_OK && i < handlerCount; ++i) {
        if (handlers[i] == nullptr) {
            rc = UPNP_AV_ERR_NO_MEMORY;
        }
    }
    // Any failure, not only a missing handler, deletes the handlers. Clearing the slots leaves no
    // dangling pointers in the caller's array.
    if (rc != UPNP_AV_OK) {
        for (int i = 0; i < handlerCount; ++i) {
            delete handlers[i];
            handlers[i] = nullptr;
        }
    }
    return rc;
}

int upnpAvDispatchAction(upnpAvServiceRegistry& registry, const char* controlUrl, const char* actionName,
                         int argc, Arguments* args)
{
    UpnpService* service = registry.FindByControlUrl(controlUrl);
    if (service == nullptr) {
        return UPNP_AV_DEV_ERR_ACTION_FAILED;
    }
    return service->HandleActionRequest(controlUrl, actionName, argc, args);
}

void upnpAvDispatchSubscription(upnpAvServiceRegistry& registry, const char* eventUrl, const char* sid)
{
    UpnpService* service = registry.FindByEventSubUrl(eventUrl);
    if (service != nullptr) {
        service->HandleSubscriptionRequest(eventUrl, sid);
    }
}
