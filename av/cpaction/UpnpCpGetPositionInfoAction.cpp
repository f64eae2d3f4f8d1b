// UpnpCpGetPositionInfoAction: binds "GetPositionInfo" and converts its arguments through the action frame.
#include "UpnpCpGetPositionInfoAction.h"

// Sends only InstanceID and, once a reply is there, fills eight members from it. The numbers start
// at 0 and the strings at null, so until storeOutArgs() has run the getters have only these
// defaults to give.
UpnpCpGetPositionInfoAction::UpnpCpGetPositionInfoAction(UpnpCpService* service, uint32_t instanceId)
    : UpnpCpAvAction("GetPositionInfo", service), m_track(0), m_relCount(0), m_absCount(0)
{
    setInArgs(in("InstanceID", instanceId));
}

int UpnpCpGetPositionInfoAction::storeOutArgs()
{
    // Each name is tied to the member that receives it, and the member's type selects the
    // conversion; the result of readOutArgs() is passed on unchanged.
    return readOutArgs(out("Track", m_track), out("TrackDuration", m_trackDuration),
                       out("TrackMetaData", m_trackMetaData), out("TrackURI", m_trackUri),
                       out("RelTime", m_relTime), out("AbsTime", m_absTime), out("RelCount", m_relCount),
                       out("AbsCount", m_absCount));
}
