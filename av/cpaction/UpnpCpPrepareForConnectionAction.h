// The PrepareForConnection action of a remote ConnectionManager service, one call per object.
#ifndef UPNP_CP_PREPARE_FOR_CONNECTION_ACTION_H
#define UPNP_CP_PREPARE_FOR_CONNECTION_ACTION_H

#include "UpnpCpAvAction.h"

// Keeps the three IDs from the reply as plain values, so the getters are const and can be called
// repeatedly, with no ownership to pass on.
class UpnpCpPrepareForConnectionAction : public UpnpCpAvAction
{
  public:
    UpnpCpPrepareForConnectionAction(UpnpCpService* service, const char* remoteProtocolInfo,
                                     const char* peerConnectionManager, int32_t peerConnectionId,
                                     UpnpCmsDirection direction);
    ~UpnpCpPrepareForConnectionAction() override {}

    int32_t GetConnectionID() const { return m_connectionId; }
    int32_t GetAVTransportID() const { return m_avTransportId; }
    int32_t GetRcsID() const { return m_rcsId; }

  protected:
    int storeOutArgs() override;

  private:
    // Starts at 0 like the other two, and 0 can also be a real ID, so the value alone doesn't show
    // that a reply was stored.
    int32_t m_connectionId;
    int32_t m_avTransportId;
    int32_t m_rcsId;
};

#endif
