// The X_GetState action of a remote Fesca service, one call per object.
#ifndef UPNP_CP_X_GET_STATE_ACTION_H
#define UPNP_CP_X_GET_STATE_ACTION_H

#include "UpnpCpAvAction.h"

// Holds the outputs of one state query: storeOutArgs fills the members, and the getters give them
// out. Text and list getters empty their member as they pass it on, so they are not const, whereas
// integer getters can be repeated.
class UpnpCpX_GetStateAction : public UpnpCpAvAction
{
  public:
    explicit UpnpCpX_GetStateAction(UpnpCpService* service);
    ~UpnpCpX_GetStateAction() override {}

    // The member is a unique_ptr<char[]>, so the new owner must free the text with delete[].
    char* GetFescaState() { return take(m_fescaState); } // hands over
    char* GetFescaMode() { return take(m_fescaMode); }   // hands over
    char* GetFescaSong() { return take(m_fescaSong); }   // hands over
    uint32_t GetSessionID() const { return m_sessionId; }
    uint32_t GetNumberOfListeners() const { return m_numberOfListeners; }
    VaskCsvString* GetListenerList() { return take(m_listenerList); } // hands over
    char* GetSingerUUID() { return take(m_singerUUId); }              // hands over
    uint32_t GetSingerSessionID() const { return m_singerSessionId; }

  protected:
    int storeOutArgs() override;

  private:
    std::unique_ptr<char[]> m_fescaState;
    std::unique_ptr<char[]> m_fescaMode;
    std::unique_ptr<char[]> m_fescaSong;
    // Zero until storeOutArgs fills it, so a zero alone does not prove that a result arrived.
    uint32_t m_sessionId;
    uint32_t m_numberOfListeners;
    std::unique_ptr<VaskCsvString> m_listenerList;
    std::unique_ptr<char[]> m_singerUUId;
    uint32_t m_singerSessionId;
};

#endif
