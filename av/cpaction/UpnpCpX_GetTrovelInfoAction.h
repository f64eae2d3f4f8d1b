// The X_GetTrovelInfo action of a remote ContentDirectory service, one call per object.
#ifndef UPNP_CP_X_GET_TROVEL_INFO_ACTION_H
#define UPNP_CP_X_GET_TROVEL_INFO_ACTION_H

#include "UpnpCpAvAction.h"

// Keeps the result of one lookup until the caller collects it: storeOutArgs writes the members,
// and the getters read them afterwards. Object ids leave through getters that give up ownership,
// so a caller that needs an id twice must keep the pointer; the index and count getters return
// copies and change nothing.
class UpnpCpX_GetTrovelInfoAction : public UpnpCpAvAction
{
  public:
    UpnpCpX_GetTrovelInfoAction(UpnpCpService* service, const char* trackId, const char* trovelMode);
    ~UpnpCpX_GetTrovelInfoAction() override {}

    // The text comes from a unique_ptr<char[]>, so its receiver frees it with delete[].
    char* GetGenreObjectID() { return take(m_genreObjectId); }   // hands over
    char* GetArtistObjectID() { return take(m_artistObjectId); } // hands over
    char* GetAlbumObjectID() { return take(m_albumObjectId); }   // hands over
    char* GetYearObjectID() { return take(m_yearObjectId); }     // hands over
    char* GetMoodObjectID() { return take(m_moodObjectId); }     // hands over
    char* GetTrackObjectID() { return take(m_trackObjectId); }   // hands over
    uint32_t GetContainerIndex() const { return m_containerIndex; }
    uint32_t GetTrackIndex() const { return m_trackIndex; }
    uint32_t GetTrackCount() const { return m_trackCount; }

  protected:
    int storeOutArgs() override;

  private:
    std::unique_ptr<char[]> m_genreObjectId;
    std::unique_ptr<char[]> m_artistObjectId;
    std::unique_ptr<char[]> m_albumObjectId;
    std::unique_ptr<char[]> m_yearObjectId;
    std::unique_ptr<char[]> m_moodObjectId;
    std::unique_ptr<char[]> m_trackObjectId;
    // Starts at zero, which a caller cannot tell apart from a reported index of zero.
    uint32_t m_containerIndex;
    uint32_t m_trackIndex;
    uint32_t m_trackCount;
};

#endif
