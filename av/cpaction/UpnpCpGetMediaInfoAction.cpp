// UpnpCpGetMediaInfoAction: binds "GetMediaInfo" and converts its arguments through the action frame.
#include "UpnpCpGetMediaInfoAction.h"

// Asks one transport instance about its media and reads nine results. Only the track count and
// write status need starting values here, as the texts begin as null pointers.
UpnpCpGetMediaInfoAction::UpnpCpGetMediaInfoAction(UpnpCpService* service, uint32_t instanceId)
    : UpnpCpAvAction("GetMediaInfo", service), m_nrTracks(0), m_writeStatus(UPNP_AVT_MEDIUM_WRITABLE)
{
    setInArgs(in("InstanceID", instanceId));
}

int UpnpCpGetMediaInfoAction::storeOutArgs()
{
    // WriteStatus comes last, so a failure in any earlier argument leaves it at
    // UPNP_AVT_MEDIUM_WRITABLE.
    return readOutArgs(out("NrTracks", m_nrTracks), out("MediaDuration", m_mediaDuration),
                       out("CurrentURI", m_currentUri), out("CurrentURIMetaData", m_currentUriMetaData),
                       out("NextURI", m_nextUri), out("NextURIMetaData", m_nextUriMetaData),
                       out("PlayMedium", m_playMedium), out("RecordMedium", m_recordMedium),
                       out("WriteStatus", m_writeStatus));
}
