// The hosted ConnectionManager service of a MediaServer, as a base class: its type, URLs,
// state variables and handlers, and default Do operations that answer from the variables.
// The media-server core derives from it and overrides what it serves.
#ifndef UPNP_CONNECTION_MANAGER_H
#define UPNP_CONNECTION_MANAGER_H

#include <cstdint>

#include "UpnpAvEnumTexts.h"
#include "UpnpCsvString.h"
#include "UpnpCsvUI4.h"
#include "upnpAvHostedService.h"

class UpnpConnectionManager : public upnpAvHostedService
{
  public:
    static const char* const m_SERVICE_TYPE;
    static const char* const m_CONTROL_URL;
    static const char* const m_EVENT_SUB_URL;
    static const upnpAvStateVarInit m_aStateVarInitValues[];
    static const int m_nStateVarInitValues;
    enum { SOURCE_PROTOCOL_INFO = 0, SINK_PROTOCOL_INFO = 1, CURRENT_CONNECTION_IDS = 2 };

    // Binds UpnpCmsHandleActionRequest and UpnpCmsHandleSubscriptionRequest. Not ready when
    // the base, the registration (7000, 7004), a variable or a handler fails.
    UpnpConnectionManager(const char* controlUrl, const char* eventUrl);
    ~UpnpConnectionManager() override;

    // Out-values are new objects of the caller (texts new[]).
    virtual int DoGetProtocolInfo(UpnpCsvString** source, UpnpCsvString** sink);
    virtual int DoGetCurrentConnectionIDs(UpnpCsvUI4** ids);
    virtual int DoGetCurrentConnectionInfo(int connectionId, int* rcsId, int* avTransportId,
                                           char** protocolInfo, char** peerConnectionManager,
                                           int* peerConnectionId, UpnpCmsDirection* direction,
                                           UpnpCmsConnectionStatus* status);
    virtual int DoPrepareForConnection(const char* remoteProtocolInfo, const char* peerConnectionManager,
                                       int peerConnectionId, UpnpCmsDirection direction, int* connectionId,
                                       int* avTransportId, int* rcsId);
    virtual int DoConnectionComplete(int connectionId);

    int GetConstructionResult() const { return m_constructionResult; }

  private:
    int m_constructionResult;
};

int UpnpCmsHandleActionRequest(const char* controlUrl, const char* actionName, int argc, Arguments* args);
void UpnpCmsHandleSubscriptionRequest(const char* eventUrl, const char* sid);

#endif
