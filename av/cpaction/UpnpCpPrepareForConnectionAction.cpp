// UpnpCpPrepareForConnectionAction: binds "PrepareForConnection" and converts its arguments through the
// action frame.
#include "UpnpCpPrepareForConnectionAction.h"

// Offers a connection to the remote service and collects the three IDs it answers with. The two
// adjacent string parameters share a type, so swapping them would still compile and send each
// value under the wrong name.
UpnpCpPrepareForConnectionAction::UpnpCpPrepareForConnectionAction(UpnpCpService* service,
                                                                   const char* remoteProtocolInfo,
                                                                   const char* peerConnectionManager,
                                                                   int32_t peerConnectionId,
                                                                   UpnpCmsDirection direction)
    : UpnpCpAvAction("PrepareForConnection", service), m_connectionId(0), m_avTransportId(0), m_rcsId(0)
{
    setInArgs(in("RemoteProtocolInfo", remoteProtocolInfo),
              in("PeerConnectionManager", peerConnectionManager), in("PeerConnectionID", peerConnectionId),
              in("Direction", direction));
}

int UpnpCpPrepareForConnectionAction::storeOutArgs()
{
    // All three IDs are read as signed 32-bit values, matching their members; the status of
    // readOutArgs() becomes the status of this step.
    return readOutArgs(out("ConnectionID", m_connectionId), out("AVTransportID", m_avTransportId),
                       out("RcsID", m_rcsId));
}
