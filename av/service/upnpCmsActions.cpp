// ConnectionManager action handlers over the service's Do operations.
#include "upnpCmsActions.h"

#include <cstring>
#include <memory>

#include "UpnpAvStatus.h"
#include "UpnpConnectionManager.h"
#include "VaskLock.h"
#include "upnpAvDevArgs.h"

using namespace upnpAvDev;

namespace
{

// Turns each ConnectionManager request into one call on the service and its answer into named
// out-arguments. A DoAction takes m_lock, clears the out-list, parses the arguments if there are
// any, calls the Do operation and passes the results to generateResponse. The list is cleared
// before anything can fail, so an early return leaves a count of 0 and a null list. Objects and
// texts that the service hands back are put into owners before the status is looked at, which
// frees them on failure too. Errors travel back unchanged as the return value.
void noOut(int* outCount, Arguments*** out)
{
    *outCount = 0;
    *out = nullptr;
}

// One signed argument; 402 when it is missing, repeated or does not parse.
int parseConnectionId(int argc, Arguments* in, int* connectionId)
{
    // FindArguments fills values in the order of names, so the index used below must follow this
    // table.
    static const char* const names[] = {"ConnectionID"};
    const char* values[1];
    int rc = FindArguments(argc, in, names, 1, values);
    // The parser's own code is replaced, so that an unreadable number is reported just like a
    // missing argument. The && keeps values[0] from being read when the lookup failed.
    if (rc == UPNP_AV_OK && ParseI32(values[0], connectionId) != UPNP_AV_OK) {
        rc = UPNP_AV_DEV_ERR_BAD_ARGS;
    }
    return rc;
}

} // namespace

// These texts are the action names passed to the base class. They are constant-initialised, so
// they are ready even for handlers constructed during static initialisation.
const char* const upnpCmsGetProtocolInfo::m_ACTION_NAME = "GetProtocolInfo";
const char* const upnpCmsGetCurrentConnectionIDs::m_ACTION_NAME = "GetCurrentConnectionIDs";
const char* const upnpCmsGetCurrentConnectionInfo::m_ACTION_NAME = "GetCurrentConnectionInfo";
const char* const upnpCmsPrepareForConnection::m_ACTION_NAME = "PrepareForConnection";
const char* const upnpCmsConnectionComplete::m_ACTION_NAME = "ConnectionComplete";

upnpCmsGetProtocolInfo::upnpCmsGetProtocolInfo(UpnpConnectionManager* service)
    : upnpAvDevAction(service, m_ACTION_NAME)
{
}

int upnpCmsGetProtocolInfo::DoAction(int, Arguments*, int* outCount, Arguments*** out)
{
    // The guard lives until the return, so the service call and the building of the list both run
    // under m_lock.
    VaskLock guard(&m_lock);
    noOut(outCount, out);
    UpnpCsvString* source = nullptr;
    UpnpCsvString* sink = nullptr;
    // The cast relies on the constructor, which accepts nothing but a UpnpConnectionManager.
    int rc = static_cast<UpnpConnectionManager*>(m_service)->DoGetProtocolInfo(&source, &sink);
    // Takes ownership before rc is tested, so a list that the service made before failing is still
    // freed. The raw pointers stay usable below because the owners live to the end of the
    // function.
    std::unique_ptr<UpnpCsvString> sourceOwner(source);
    std::unique_ptr<UpnpCsvString> sinkOwner(sink);
    if (rc == UPNP_AV_OK) {
        rc = generateResponse(outCount, out, source, sink);
    }
    return rc;
}

int upnpCmsGetProtocolInfo::generateResponse(int* outCount, Arguments*** out, const UpnpCsvString* source,
                                             const UpnpCsvString* sink)
{
    // The service may report success and still leave a list null; this check comes before
    // NewOutList, so the out-list then stays empty.
    if (source == nullptr || sink == nullptr) {
        return UPNP_AV_ERR_FAILED;
    }
    // The size must match the indexes filled below, here 0 and 1. After a failed step the later
    // ones are skipped and the first error is returned.
    int rc = NewOutList(2, outCount, out);
    if (rc == UPNP_AV_OK) {
        rc = SetList(*out, 0, "Source", source);
    }
    if (rc == UPNP_AV_OK) {
        rc = SetList(*out, 1, "Sink", sink);
    }
    return rc;
}

upnpCmsGetCurrentConnectionIDs::upnpCmsGetCurrentConnectionIDs(UpnpConnectionManager* service)
    : upnpAvDevAction(service, m_ACTION_NAME)
{
}

int upnpCmsGetCurrentConnectionIDs::DoAction(int, Arguments*, int* outCount, Arguments*** out)
{
    VaskLock guard(&m_lock);
    noOut(outCount, out);
    UpnpCsvUI4* ids = nullptr;
    int rc = static_cast<UpnpConnectionManager*>(m_service)->DoGetCurrentConnectionIDs(&ids);
    std::unique_ptr<UpnpCsvUI4> idsOwner(ids);
    if (rc == UPNP_AV_OK) {
        rc = generateResponse(outCount, out, ids);
    }
    return rc;
}

int upnpCmsGetCurrentConnectionIDs::generateResponse(int* outCount, Arguments*** out, const UpnpCsvUI4* ids)
{
    // A null pointer is a failure, which is different from a list object that holds no
    // connections.
    if (ids == nullptr) {
        return UPNP_AV_ERR_FAILED;
    }
    int rc = NewOutList(1, outCount, out);
    if (rc == UPNP_AV_OK) {
        rc = SetList(*out, 0, "ConnectionIDs", ids);
    }
    return rc;
}

upnpCmsGetCurrentConnectionInfo::upnpCmsGetCurrentConnectionInfo(UpnpConnectionManager* service)
    : upnpAvDevAction(service, m_ACTION_NAME)
{
}

int upnpCmsGetCurrentConnectionInfo::parseRequest(int argc, Arguments* in, int* connectionId)
{
    // The shared helper does the work; this virtual wrapper exists as the point where a subclass
    // can read the argument differently.
    return parseConnectionId(argc, in, connectionId);
}

int upnpCmsGetCurrentConnectionInfo::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    VaskLock guard(&m_lock);
    noOut(outCount, out);
    int connectionId = 0;
    int rc = parseRequest(argc, in, &connectionId);
    if (rc != UPNP_AV_OK) {
        return rc;
    }
    int rcsId = 0;
    int avTransportId = 0;
    int peerConnectionId = 0;
    char* protocolInfo = nullptr;
    char* peerConnectionManager = nullptr;
    // This value and the status below are only starting values; they are read after the service
    // has returned success.
    UpnpCmsDirection direction = UPNP_CMS_OUTPUT;
    UpnpCmsConnectionStatus status = UPNP_CMS_STATUS_UNKNOWN;
    rc = static_cast<UpnpConnectionManager*>(m_service)->DoGetCurrentConnectionInfo(
        connectionId, &rcsId, &avTransportId, &protocolInfo, &peerConnectionManager, &peerConnectionId,
        &direction, &status);
    // The array form of unique_ptr releases with delete[], so the service must allocate both texts
    // with new[].
    std::unique_ptr<char[]> protocolInfoOwner(protocolInfo);
    std::unique_ptr<char[]> peerOwner(peerConnectionManager);
    if (rc == UPNP_AV_OK) {
        rc = generateResponse(outCount, out, rcsId, avTransportId, protocolInfo, peerConnectionManager,
                              peerConnectionId, direction, status);
    }
    return rc;
}

int upnpCmsGetCurrentConnectionInfo::generateResponse(int* outCount, Arguments*** out, int rcsId,
                                                      int avTransportId, const char* protocolInfo,
                                                      const char* peerConnectionManager, int peerConnectionId,
                                                      UpnpCmsDirection direction,
                                                      UpnpCmsConnectionStatus status)
{
    if (protocolInfo == nullptr || peerConnectionManager == nullptr) {
        return UPNP_AV_ERR_FAILED;
    }
    // Both enum values are translated before the list is allocated. A value without a text thus
    // returns 7000 with the out-list still empty, not half filled.
    const char* directionText = UpnpCmsUtilDirection2String(direction);
    const char* statusText = UpnpCmsUtilConnectionStatus2String(status);
    if (directionText == nullptr || statusText == nullptr) {
        return UPNP_AV_ERR_INVALID;
    }
    // Seven slots for indexes 0 to 6. An argument added here needs a larger size as well as its
    // own index.
    int rc = NewOutList(7, outCount, out);
    if (rc == UPNP_AV_OK) {
        rc = SetI32(*out, 0, "RcsID", rcsId);
    }
    if (rc == UPNP_AV_OK) {
        rc = SetI32(*out, 1, "AVTransportID", avTransportId);
    }
    if (rc == UPNP_AV_OK) {
        rc = SetText(*out, 2, "ProtocolInfo", protocolInfo);
    }
    if (rc == UPNP_AV_OK) {
        rc = SetText(*out, 3, "PeerConnectionManager", peerConnectionManager);
    }
    if (rc == UPNP_AV_OK) {
        rc = SetI32(*out, 4, "PeerConnectionID", peerConnectionId);
    }
    if (rc == UPNP_AV_OK) {
        rc = SetText(*out, 5, "Direction", directionText);
    }
    if (rc == UPNP_AV_OK) {
        rc = SetText(*out, 6, "Status", statusText);
    }
    return rc;
}

upnpCmsPrepareForConnection::upnpCmsPrepareForConnection(UpnpConnectionManager* service)
    : upnpAvDevAction(service, m_ACTION_NAME)
{
}

int upnpCmsPrepareForConnection::parseRequest(int argc, Arguments* in, const char** remoteProtocolInfo,
                                              const char** peerConnectionManager, int* peerConnectionId,
                                              UpnpCmsDirection* direction)
{
    // The order here fixes the meaning of values[0] to values[3] below.
    static const char* const names[] = {"RemoteProtocolInfo", "PeerConnectionManager", "PeerConnectionID",
                                        "Direction"};
    const char* values[4];
    int rc = FindArguments(argc, in, names, 4, values);
    if (rc != UPNP_AV_OK) {
        return rc;
    }
    *remoteProtocolInfo = values[0];
    *peerConnectionManager = values[1];
    // By this point the two texts are already stored, so after a 402 the outputs may be partly set
    // and the caller must not use them.
    if (ParseI32(values[2], peerConnectionId) != UPNP_AV_OK) {
        return UPNP_AV_DEV_ERR_BAD_ARGS;
    }
    // The comparison is exact and case-sensitive: "Output" and "Input" pass, while "output"
    // matches neither branch and gives 402.
    if (strcmp(values[3], "Output") == 0) {
        *direction = UPNP_CMS_OUTPUT;
    } else if (strcmp(values[3], "Input") == 0) {
        *direction = UPNP_CMS_INPUT;
    } else {
        return UPNP_AV_DEV_ERR_BAD_ARGS;
    }
    return UPNP_AV_OK;
}

int upnpCmsPrepareForConnection::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    VaskLock guard(&m_lock);
    noOut(outCount, out);
    // Both texts are borrowed from the request, so they are not wrapped in owners as service
    // results are.
    const char* remoteProtocolInfo = nullptr;
    const char* peerConnectionManager = nullptr;
    int peerConnectionId = 0;
    UpnpCmsDirection direction = UPNP_CMS_OUTPUT;
    int rc =
        parseRequest(argc, in, &remoteProtocolInfo, &peerConnectionManager, &peerConnectionId, &direction);
    if (rc != UPNP_AV_OK) {
        return rc;
    }
    int connectionId = 0;
    int avTransportId = 0;
    int rcsId = 0;
    // The results come back as connection, AVTransport, RCS. All three are int, so a swapped pair
    // would compile and send wrong IDs.
    rc = static_cast<UpnpConnectionManager*>(m_service)->DoPrepareForConnection(
        remoteProtocolInfo, peerConnectionManager, peerConnectionId, direction, &connectionId, &avTransportId,
        &rcsId);
    if (rc == UPNP_AV_OK) {
        rc = generateResponse(outCount, out, connectionId, avTransportId, rcsId);
    }
    return rc;
}

int upnpCmsPrepareForConnection::generateResponse(int* outCount, Arguments*** out, int connectionId,
                                                  int avTransportId, int rcsId)
{
    // RcsID comes last here but first in the answer of GetCurrentConnectionInfo; do not copy
    // indexes from one to the other.
    int rc = NewOutList(3, outCount, out);
    if (rc == UPNP_AV_OK) {
        rc = SetI32(*out, 0, "ConnectionID", connectionId);
    }
    if (rc == UPNP_AV_OK) {
        rc = SetI32(*out, 1, "AVTransportID", avTransportId);
    }
    if (rc == UPNP_AV_OK) {
        rc = SetI32(*out, 2, "RcsID", rcsId);
    }
    return rc;
}

upnpCmsConnectionComplete::upnpCmsConnectionComplete(UpnpConnectionManager* service)
    : upnpAvDevAction(service, m_ACTION_NAME)
{
}

int upnpCmsConnectionComplete::parseRequest(int argc, Arguments* in, int* connectionId)
{
    return parseConnectionId(argc, in, connectionId);
}

int upnpCmsConnectionComplete::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    VaskLock guard(&m_lock);
    // This action has no out-arguments, so the empty list set here is also the answer on success.
    noOut(outCount, out);
    int connectionId = 0;
    int rc = parseRequest(argc, in, &connectionId);
    // The service is asked to complete a connection only when an ID was read; otherwise
    // connectionId would still be the 0 it started with.
    if (rc == UPNP_AV_OK) {
        rc = static_cast<UpnpConnectionManager*>(m_service)->DoConnectionComplete(connectionId);
    }
    return rc;
}
