// The GetPositionInfo action of a remote AVTransport service, one call per object.
#ifndef UPNP_CP_GET_POSITION_INFO_ACTION_H
#define UPNP_CP_GET_POSITION_INFO_ACTION_H

#include "UpnpCpAvAction.h"

// Holds the reply to one position query in typed members that storeOutArgs() fills and the getters
// give out. Numbers can be read repeatedly, while the string getters move ownership from the
// object to the caller.
class UpnpCpGetPositionInfoAction : public UpnpCpAvAction
{
  public:
    UpnpCpGetPositionInfoAction(UpnpCpService* service, uint32_t instanceId);
    ~UpnpCpGetPositionInfoAction() override {}

    uint32_t GetTrack() const { return m_track; }
    // Not const, unlike GetTrack(), because take() acts on the owning pointer itself; fetch each
    // string once and keep the result.
    char* GetTrackDuration() { return take(m_trackDuration); } // hands over
    char* GetTrackMetaData() { return take(m_trackMetaData); } // hands over
    char* GetTrackURI() { return take(m_trackUri); }           // hands over
    char* GetRelTime() { return take(m_relTime); }             // hands over
    char* GetAbsTime() { return take(m_absTime); }             // hands over
    int32_t GetRelCount() const { return m_relCount; }
    int32_t GetAbsCount() const { return m_absCount; }

  protected:
    int storeOutArgs() override;

  private:
    uint32_t m_track;
    std::unique_ptr<char[]> m_trackDuration;
    std::unique_ptr<char[]> m_trackMetaData;
    std::unique_ptr<char[]> m_trackUri;
    std::unique_ptr<char[]> m_relTime;
    std::unique_ptr<char[]> m_absTime;
    // Signed, as is m_absCount, whereas m_track is unsigned.
    int32_t m_relCount;
    int32_t m_absCount;
};

#endif
