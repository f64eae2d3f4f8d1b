// UpnpCpX_StartAction: binds "X_Start" and converts its arguments through the action frame.
#include "UpnpCpX_StartAction.h"

UpnpCpX_StartAction::UpnpCpX_StartAction(UpnpCpService* service, const char* fescaMode,
                                         const VaskCsvString& listenerList)
    : UpnpCpAvAction("X_Start", service), m_singerSessionId(0)
{
    setInArgs(in("FescaMode", fescaMode), in("ListenerList", listenerList));
}

int UpnpCpX_StartAction::storeOutArgs()
{
    return readOutArgs(out("SingerSessionID", m_singerSessionId));
}
