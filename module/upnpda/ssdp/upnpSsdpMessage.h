// Writers of the SSDP messages: M-SEARCH (control point), NOTIFY ssdp:alive and ssdp:byebye,
// and the unicast search response (device). Every message is built through the HTTP header
// set into a buffer of upnpSsdpBase::m_SEND_BUFFER_SIZE bytes.
#ifndef UPNP_SSDP_MESSAGE_H
#define UPNP_SSDP_MESSAGE_H

#include "VaskMapT.h"
#include "VaskString.h"

typedef VaskMapT<VaskString, VaskString> upnpSsdpHeaderMap;

// What an advertisement or a search response says about one device or service.
struct upnpSsdpMessageFields {
    const char* ipAddress;        // interface address for LOCATION
    int port;                     // interface port for LOCATION
    const char* path;             // description path for LOCATION
    const char* server;           // SERVER value
    const char* type;             // NT (advertisements) or ST (search response)
    const char* usn;              // USN value
    const char* physicalUnitInfo; // X-AV-Physical-Unit-Info, or null
    const char* serverInfo;       // X-AV-Server-Info, or null
};

class upnpSsdpMessage
{
  public:
    static constexpr int m_LOCATION_BUFFER_SIZE = 8193;
    static constexpr int m_MAX_AGE = 1800;
    static constexpr const char* m_DEFAULT_SERVER_NAME = "FedoraCore/2 UPnP/1.0 VASK-X/1.9.1";

    // Each builder writes into buffer (upnpSsdpBase::m_SEND_BUFFER_SIZE bytes). 0,
    // VASK_ERR_BUFFER_TOO_SMALL when the message does not fit, VASK_ERR_NO_MEMORY.
    // A refused fixed line is left out; see each builder for the X-AV lines.

    // HOST, ST, MAN, MX, then the X-AV lines when given (a refused one is left out).
    static int BuildSearchRequest(const char* target, int mx, const char* physicalUnitInfo,
                                  const char* clientInfo, char* buffer);
    // NOTIFY ssdp:alive (HOST, CACHE-CONTROL, LOCATION, NT, NTS, SERVER, USN, X-AV lines,
    // extra headers) or ssdp:byebye (HOST, NT, NTS, USN, X-AV lines, extra headers). A refused
    // X-AV line or extra header fails the builder with that error. Extra headers with a null
    // name or value are skipped.
    static int BuildAlive(const upnpSsdpMessageFields& fields, const upnpSsdpHeaderMap* extra, char* buffer);
    static int BuildByebye(const upnpSsdpMessageFields& fields, const upnpSsdpHeaderMap* extra, char* buffer);
    // HTTP/1.1 200 OK with CACHE-CONTROL, EXT (empty), LOCATION, SERVER, ST, USN and the
    // X-AV lines (a refused one is left out).
    static int BuildSearchResponse(const upnpSsdpMessageFields& fields, char* buffer);
};

#endif
