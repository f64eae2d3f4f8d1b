// UpnpCpX_GetStateAction: binds "X_GetState" and converts its arguments through the action frame.
#include "UpnpCpX_GetStateAction.h"

// Sends no input arguments, so the constructor only zeroes the three integer outputs, while the
// text and list outputs start as empty unique_ptrs. storeOutArgs then binds eight argument names
// to their members in one readOutArgs call.
UpnpCpX_GetStateAction::UpnpCpX_GetStateAction(UpnpCpService* service)
    : UpnpCpAvAction("X_GetState", service), m_sessionId(0), m_numberOfListeners(0), m_singerSessionId(0)
{
}

int UpnpCpX_GetStateAction::storeOutArgs()
{
    return readOutArgs(out("FescaState", m_fescaState), out("FescaMode", m_fescaMode),
                       out("FescaSong", m_fescaSong), out("SessionID", m_sessionId),
                       out("NumberOfListeners", m_numberOfListeners), out("ListenerList", m_listenerList),
                       out("SingerUUID", m_singerUUId), out("SingerSessionID", m_singerSessionId));
}
