// UpnpCpGetCurrentConnectionInfoAction: binds "GetCurrentConnectionInfo" and converts its arguments through
// the action frame.
#include "UpnpCpGetCurrentConnectionInfoAction.h"

// Asks for one connection by its id and reads seven results. The constructor gives the ids,
// direction and status defined starting values, since a failed read can leave any of them unset.
UpnpCpGetCurrentConnectionInfoAction::UpnpCpGetCurrentConnectionInfoAction(UpnpCpService* service,
                                                                           int32_t connectionId)
    : UpnpCpAvAction("GetCurrentConnectionInfo", service), m_rcsId(0), m_avTransportId(0),
      m_peerConnectionId(0), m_direction(UPNP_CMS_OUTPUT), m_status(UPNP_CMS_STATUS_OK)
{
    setInArgs(in("ConnectionID", connectionId));
}

int UpnpCpGetCurrentConnectionInfoAction::storeOutArgs()
{
    // If PeerConnectionID fails, the four values before it stay filled, while Direction and Status
    // keep their starting values, output and OK.
    return readOutArgs(
        out("RcsID", m_rcsId), out("AVTransportID", m_avTransportId), out("ProtocolInfo", m_protocolInfo),
        out("PeerConnectionManager", m_peerConnectionManager), out("PeerConnectionID", m_peerConnectionId),
        out("Direction", m_direction), out("Status", m_status));
}
