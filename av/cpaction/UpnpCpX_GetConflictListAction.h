// The X_GetConflictList action of a remote X_ScheduledRecording service, one call per object.
#ifndef UPNP_CP_X_GET_CONFLICT_LIST_ACTION_H
#define UPNP_CP_X_GET_CONFLICT_LIST_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpX_GetConflictListAction : public UpnpCpAvAction
{
  public:
    UpnpCpX_GetConflictListAction(UpnpCpService* service, const UpnpXSrsResult& elements);
    ~UpnpCpX_GetConflictListAction() override {}

    UpnpXSrsResult* GetResult() { return take(m_result); } // hands over

  protected:
    int storeOutArgs() override;

  private:
    std::unique_ptr<UpnpXSrsResult> m_result;
};

#endif
