// SSDP message writers on top of VaskHttpRequest and VaskHttpResponse.
#include "upnpSsdpMessage.h"

#include <stdio.h>
#include <string.h>

#include <memory>
#include <new>

#include "UpnpStatus.h"
#include "VaskArrayListT.h"
#include "VaskHttpRequest.h"
#include "VaskHttpResponse.h"
#include "upnpSsdpBase.h"

namespace
{

// Each public builder fills a local header set in the order its setters run and serializes it into
// the caller's buffer as the very last step. An error return before that step therefore leaves the
// buffer untouched, and this code keeps no state between calls. Both advertisement kinds share one
// path through buildNotify, while searches and search responses assemble their own header sets.
// Results from setFixed calls are dropped, but a failed LOCATION allocation or a refused
// advertisement extra ends the build.
const char kXAvPhysicalUnitInfo[] = "X-AV-Physical-Unit-Info";
const char kXAvServerInfo[] = "X-AV-Server-Info";
const char kXAvClientInfo[] = "X-AV-Client-Info";

// Fixed lines are simply missing when the header set refuses them.
void setFixed(VaskHttpHeader& head, const char* name, const char* value)
{
    // Null means the caller has no such line, so optional fields can be passed straight in without
    // a test at each call.
    if (value != nullptr) {
        head.SetHeader(name, value);
    }
}

int setLocation(VaskHttpHeader& head, const upnpSsdpMessageFields& fields)
{
    // The heap keeps these 8193 bytes off the calling thread's stack, and nothrow turns exhaustion
    // into a return code.
    std::unique_ptr<char[]> location(new (std::nothrow) char[upnpSsdpMessage::m_LOCATION_BUFFER_SIZE]);
    if (!location) {
        return VASK_ERR_NO_MEMORY;
    }
    // snprintf cuts the text at 8192 characters.
    snprintf(location.get(), upnpSsdpMessage::m_LOCATION_BUFFER_SIZE, "http://%s:%d%s",
             fields.ipAddress != nullptr ? fields.ipAddress : "", fields.port,
             fields.path != nullptr ? fields.path : "");
    head.SetHeader("LOCATION", location.get());
    return VASK_OK;
}

void setMaxAge(VaskHttpHeader& head)
{
    // Ample room: with m_MAX_AGE at 1800 the text is "max-age=1800", 12 characters plus the
    // terminator.
    char value[32];
    snprintf(value, sizeof value, "max-age=%d", upnpSsdpMessage::m_MAX_AGE);
    head.SetHeader("CACHE-CONTROL", value);
}

// The X-AV lines and the caller's extra headers of an advertisement; any refusal is returned.
int setAdvertisementExtras(VaskHttpHeader& head, const upnpSsdpMessageFields& fields,
                           const upnpSsdpHeaderMap* extra)
{
    int rc;
    // The null test comes first, so rc is assigned, and read, only when there is a value to set.
    if (fields.physicalUnitInfo != nullptr &&
        (rc = head.SetHeader(kXAvPhysicalUnitInfo, fields.physicalUnitInfo)) != 0) {
        return rc;
    }
    if (fields.serverInfo != nullptr && (rc = head.SetHeader(kXAvServerInfo, fields.serverInfo)) != 0) {
        return rc;
    }
    if (extra == nullptr || extra->size() == 0) {
        return VASK_OK;
    }
    // The list is sized from the map's count, which the check above has already shown to be
    // nonzero.
    VaskArrayListT<VaskString> keys(extra->size());
    if (!extra->getKeys(keys)) {
        return VASK_ERR_NO_MEMORY;
    }
    for (int i = 0; i < keys.size(); ++i) {
        const VaskString& name = keys.get(i);
        const VaskString& value = extra->get(name);
        // A skipped pair is not an error; the loop goes on with the remaining keys. The test must
        // precede the CStr calls below.
        if (name.IsNull() || value.IsNull()) {
            continue;
        }
        // The first refusal ends the loop. Headers set so far are discarded with the request,
        // because buildNotify then returns without serializing.
        if ((rc = head.SetHeader(name.CStr(), value.CStr())) != 0) {
            return rc;
        }
    }
    return VASK_OK;
}

int buildRequest(VaskHttpRequest& request, char* buffer)
{
    request.SetVersion(VASK_HTTP_VERSION_1_1);
    // The buffer arrives without a length, so this limit holds only if the caller really provides
    // m_SEND_BUFFER_SIZE bytes.
    return request.BuildHeader(buffer, upnpSsdpBase::m_SEND_BUFFER_SIZE);
}

int buildNotify(const upnpSsdpMessageFields& fields, const upnpSsdpHeaderMap* extra, bool alive, char* buffer)
{
    VaskHttpRequest request;
    // Short-circuit order matters: the method and URI are set only once the request reports its
    // memory as allocated. Any failure here is reported as VASK_ERR_NO_MEMORY.
    if (!request.IsMemoryAllocated() || request.SetMethod("NOTIFY") != 0 || request.SetURI("*") != 0) {
        return VASK_ERR_NO_MEMORY;
    }
    setFixed(request, "HOST", upnpSsdpBase::m_HOST_VALUE);
    // A byebye withdraws the advertisement, so it carries no lifetime or location and cannot fail
    // on the LOCATION allocation.
    if (alive) {
        setMaxAge(request);
        int rc = setLocation(request, fields);
        if (rc != VASK_OK) {
            return rc;
        }
    }
    setFixed(request, "NT", fields.type);
    setFixed(request, "NTS", alive ? "ssdp:alive" : "ssdp:byebye");
    if (alive) {
        setFixed(request, "SERVER", fields.server);
    }
    setFixed(request, "USN", fields.usn);
    int rc = setAdvertisementExtras(request, fields, extra);
    if (rc != VASK_OK) {
        return rc;
    }
    return buildRequest(request, buffer);
}

} // namespace

int upnpSsdpMessage::BuildSearchRequest(const char* target, int mx, const char* physicalUnitInfo,
                                        const char* clientInfo, char* buffer)
{
    VaskHttpRequest request;
    if (!request.IsMemoryAllocated() || request.SetMethod("M-SEARCH") != 0 || request.SetURI("*") != 0) {
        return VASK_ERR_NO_MEMORY;
    }
    // Sixteen bytes hold any 32-bit int: at most 11 characters with the sign, plus the terminator.
    char mxText[16];
    snprintf(mxText, sizeof mxText, "%d", mx);
    setFixed(request, "HOST", upnpSsdpBase::m_HOST_VALUE);
    setFixed(request, "ST", target);
    // The inner quotes are part of the header value that UPnP prescribes.
    setFixed(request, "MAN", "\"ssdp:discover\"");
    setFixed(request, "MX", mxText);
    setFixed(request, kXAvPhysicalUnitInfo, physicalUnitInfo);
    setFixed(request, kXAvClientInfo, clientInfo);
    return buildRequest(request, buffer);
}

int upnpSsdpMessage::BuildAlive(const upnpSsdpMessageFields& fields, const upnpSsdpHeaderMap* extra,
                                char* buffer)
{
    return buildNotify(fields, extra, true, buffer);
}

int upnpSsdpMessage::BuildByebye(const upnpSsdpMessageFields& fields, const upnpSsdpHeaderMap* extra,
                                 char* buffer)
{
    return buildNotify(fields, extra, false, buffer);
}

int upnpSsdpMessage::BuildSearchResponse(const upnpSsdpMessageFields& fields, char* buffer)
{
    VaskHttpResponse response;
    if (!response.IsMemoryAllocated()) {
        return VASK_ERR_NO_MEMORY;
    }
    response.SetStatusCode(200);
    response.SetVersion(VASK_HTTP_VERSION_1_1);
    setMaxAge(response);
    setFixed(response, "EXT", "");
    int rc = setLocation(response, fields);
    if (rc != VASK_OK) {
        return rc;
    }
    setFixed(response, "SERVER", fields.server);
    // The same type field that goes out as NT in an advertisement is sent as ST here.
    setFixed(response, "ST", fields.type);
    setFixed(response, "USN", fields.usn);
    setFixed(response, kXAvPhysicalUnitInfo, fields.physicalUnitInfo);
    setFixed(response, kXAvServerInfo, fields.serverInfo);
    return response.BuildHeader(buffer, upnpSsdpBase::m_SEND_BUFFER_SIZE);
}
