// The three cancellers of a control point.
#include "upnpCpCanceller.h"

#include "UpnpCpService.h"
#include "UpnpDescriptionGetter.h"
#include "UpnpScpd.h"
#include "VaskLock.h"
#include "upnpCpDiscoveryPool.h"

// Forwards cancel requests to the discovery pool, the description getter or the SCPD, after
// checking under the canceller's lock that the target is known. Invalidating a refresh canceller
// clears m_cp, so a later Cancel does nothing.
void upnpCpRefreshCanceller::Cancel()
{
    VaskLock guard(&m_lock);
    if (m_cp != nullptr && m_pool != nullptr) {
        m_pool->CancelRefresh(m_cp);
    }
}

void upnpCpRefreshCanceller::InvalidateNotify()
{
    VaskLock guard(&m_lock);
    m_cp = nullptr;
}

void upnpCpDDCanceller::Cancel()
{
    VaskLock guard(&m_lock);
    if (m_getter != nullptr) {
        m_getter->Cancel();
    }
}

void upnpCpScpdCanceller::Cancel()
{
    VaskLock guard(&m_lock);
    if (m_service != nullptr && m_service->GetScpd() != nullptr) {
        m_service->GetScpd()->Cancel();
    }
}

void upnpCpScpdCanceller::Uncancel()
{
    VaskLock guard(&m_lock);
    if (m_service != nullptr && m_service->GetScpd() != nullptr) {
        m_service->GetScpd()->Uncancel();
    }
}

void upnpCpScpdCanceller::InvalidateNotify()
{
    VaskLock guard(&m_lock);
    if (m_service != nullptr) {
        // From now on the service's CreateAction finds no SOAP client, and its destructor leaves
        // the canceller list alone.
        m_service->controlPointDestroyed();
    }
}
