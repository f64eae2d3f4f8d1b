// The hosted ConnectionManager: construction, the registry callbacks and the defaults.
#include "UpnpConnectionManager.h"

#include <memory>
#include <new>

#include "UpnpAvStatus.h"
#include "UpnpDevAction.h"
#include "upnpAvDevArgs.h"
#include "upnpCmsActions.h"

namespace
{

// Hosts the ConnectionManager service and answers its queries from its state variables. All
// instances share the one registry created here on first use: the constructor passes it to the
// base class, and the two UpnpCms callbacks at the end dispatch through the same object.
// Construction sets up variables and action handlers before the service is marked ready, and the
// outcome is kept in m_constructionResult.
upnpAvServiceRegistry& registry()
{
    static upnpAvServiceRegistry cms;
    return cms;
}

} // namespace

const char* const UpnpConnectionManager::m_SERVICE_TYPE = "urn:schemas-upnp-org:service:ConnectionManager:1";
const char* const UpnpConnectionManager::m_CONTROL_URL = "/upnp/control/ConnectionManager";
const char* const UpnpConnectionManager::m_EVENT_SUB_URL = "/upnp/event/ConnectionManager";
// The "0" in the last row is the one connection id that DoGetCurrentConnectionInfo accepts.
const upnpAvStateVarInit UpnpConnectionManager::m_aStateVarInitValues[] = {
    {"SourceProtocolInfo", "", 1, 0, "", 0},
    {"SinkProtocolInfo", "", 1, 0, "", 0},
    {"CurrentConnectionIDs", "0", 1, 0, "", 0},
};
// Has to be changed together with the rows above, as setUp is told the table's size by this number
// alone.
const int UpnpConnectionManager::m_nStateVarInitValues = 3;

UpnpConnectionManager::UpnpConnectionManager(const char* controlUrl, const char* eventUrl)
    : upnpAvHostedService(registry(), m_SERVICE_TYPE, controlUrl, eventUrl, UpnpCmsHandleActionRequest,
                          UpnpCmsHandleSubscriptionRequest),
      m_constructionResult(UPNP_AV_OK)
{
    UpnpDevAction* handlers[] = {
        new (std::nothrow) upnpCmsGetProtocolInfo(this),
        new (std::nothrow) upnpCmsGetCurrentConnectionIDs(this),
        new (std::nothrow) upnpCmsGetCurrentConnectionInfo(this),
    };
    m_constructionResult =
        setUp(m_aStateVarInitValues, m_nStateVarInitValues, handlers, sizeof handlers / sizeof handlers[0]);
    // A service whose setup failed is not marked ready; m_constructionResult then holds the
    // reason.
    if (m_constructionResult == UPNP_AV_OK) {
        markReady();
    }
}

UpnpConnectionManager::~UpnpConnectionManager()
{
    // Done in this destructor and not left to the base class, so it runs while the object is still
    // a complete UpnpConnectionManager.
    tearDown();
}

// The sink is cleared first, because a failure on the source returns without ever reaching it.
int UpnpConnectionManager::DoGetProtocolInfo(UpnpCsvString** source, UpnpCsvString** sink)
{
    *sink = nullptr;
    int rc = upnpAvDev::ListOfVariable(GetStateVariable(), SOURCE_PROTOCOL_INFO, source);
    if (rc == UPNP_AV_OK) {
        rc = upnpAvDev::ListOfVariable(GetStateVariable(), SINK_PROTOCOL_INFO, sink);
    }
    return rc;
}

int UpnpConnectionManager::DoGetCurrentConnectionIDs(UpnpCsvUI4** ids)
{
    return upnpAvDev::ListOfVariable(GetStateVariable(), CURRENT_CONNECTION_IDS, ids);
}

// For an id other than 0 no output is written. For 0 the answers are fixed values and not looked
// up anywhere.
int UpnpConnectionManager::DoGetCurrentConnectionInfo(int connectionId, int* rcsId, int* avTransportId,
                                                      char** protocolInfo, char** peerConnectionManager,
                                                      int* peerConnectionId, UpnpCmsDirection* direction,
                                                      UpnpCmsConnectionStatus* status)
{
    if (connectionId != 0) {
        return UPNP_AV_DEV_ERR_NO_CONNECTION;
    }
    *rcsId = -1;
    *avTransportId = -1;
    *peerConnectionId = -1;
    *direction = UPNP_CMS_OUTPUT;
    *status = UPNP_CMS_STATUS_UNKNOWN;
    *protocolInfo = upnpAvDev::CopyText("");
    *peerConnectionManager = upnpAvDev::CopyText("");
    // Both copies are attempted before either is checked, so with a no-memory result one of the
    // two may still be set.
    return *protocolInfo != nullptr && *peerConnectionManager != nullptr ? UPNP_AV_OK : UPNP_AV_ERR_NO_MEMORY;
}

// Refused with a code and the outputs left as they were; the constructor creates no handler for
// this action or for DoConnectionComplete.
int UpnpConnectionManager::DoPrepareForConnection(const char*, const char*, int, UpnpCmsDirection, int*, int*,
                                                  int*)
{
    return UPNP_AV_DEV_ERR_NOT_IMPLEMENTED;
}

int UpnpConnectionManager::DoConnectionComplete(int)
{
    return UPNP_AV_DEV_ERR_NOT_IMPLEMENTED;
}

// A plain function, since its address is given to the base class. It receives no service object,
// so the control URL and the shared registry are all there is to find the target by.
int UpnpCmsHandleActionRequest(const char* controlUrl, const char* actionName, int argc, Arguments* args)
{
    return upnpAvDispatchAction(registry(), controlUrl, actionName, argc, args);
}

// The counterpart for new subscribers, working with the event URL. It has no result to return to
// its caller.
void UpnpCmsHandleSubscriptionRequest(const char* eventUrl, const char* sid)
{
    upnpAvDispatchSubscription(registry(), eventUrl, sid);
}
