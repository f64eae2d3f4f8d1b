// UpnpCpX_GetTrovelInfoAction: binds "X_GetTrovelInfo" and converts its arguments through the action frame.
#include "UpnpCpX_GetTrovelInfoAction.h"

// Sends a track id and a mode as text and reads back six object ids and three integers. The
// integers are zeroed here because they have no empty state.
UpnpCpX_GetTrovelInfoAction::UpnpCpX_GetTrovelInfoAction(UpnpCpService* service, const char* trackId,
                                                         const char* trovelMode)
    : UpnpCpAvAction("X_GetTrovelInfo", service), m_containerIndex(0), m_trackIndex(0), m_trackCount(0)
{
    setInArgs(in("TrackID", trackId), in("TrovelMode", trovelMode));
}

int UpnpCpX_GetTrovelInfoAction::storeOutArgs()
{
    // The six id members share one type, so a swapped name and member would still compile and
    // return, say, an album id as the artist id.
    return readOutArgs(out("GenreObjectID", m_genreObjectId), out("ArtistObjectID", m_artistObjectId),
                       out("AlbumObjectID", m_albumObjectId), out("YearObjectID", m_yearObjectId),
                       out("MoodObjectID", m_moodObjectId), out("TrackObjectID", m_trackObjectId),
                       out("ContainerIndex", m_containerIndex), out("TrackIndex", m_trackIndex),
                       out("TrackCount", m_trackCount));
}
