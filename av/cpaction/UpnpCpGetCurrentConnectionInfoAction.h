// The GetCurrentConnectionInfo action of a remote ConnectionManager service, one call per object.
#ifndef UPNP_CP_GET_CURRENT_CONNECTION_INFO_ACTION_H
#define UPNP_CP_GET_CURRENT_CONNECTION_INFO_ACTION_H

#include "UpnpCpAvAction.h"

// Holds what a remote service reports about one connection. Ids, direction and status are returned
// by value and can be read again, while the two texts pass to the caller on the first call. Check
// that the action succeeded before using a value, as the starting ones look like real answers.
class UpnpCpGetCurrentConnectionInfoAction : public UpnpCpAvAction
{
  public:
    UpnpCpGetCurrentConnectionInfoAction(UpnpCpService* service, int32_t connectionId);
    ~UpnpCpGetCurrentConnectionInfoAction() override {}

    int32_t GetRcsID() const { return m_rcsId; }
    int32_t GetAVTransportID() const { return m_avTransportId; }
    char* GetProtocolInfo() { return take(m_protocolInfo); }                   // hands over
    char* GetPeerConnectionManager() { return take(m_peerConnectionManager); } // hands over
    int32_t GetPeerConnectionID() const { return m_peerConnectionId; }
    UpnpCmsDirection GetDirection() const { return m_direction; }
    UpnpCmsConnectionStatus GetStatus() const { return m_status; }

  protected:
    int storeOutArgs() override;

  private:
    // Signed, since UPnP uses -1 for an id that does not apply.
    int32_t m_rcsId;
    int32_t m_avTransportId;
    std::unique_ptr<char[]> m_protocolInfo;
    std::unique_ptr<char[]> m_peerConnectionManager;
    int32_t m_peerConnectionId;
    UpnpCmsDirection m_direction;
    // Starts as UPNP_CMS_STATUS_OK, so OK alone does not show that a status was received.
    UpnpCmsConnectionStatus m_status;
};

#endif
