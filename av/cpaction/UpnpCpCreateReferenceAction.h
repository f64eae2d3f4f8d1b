// The CreateReference action of a remote ContentDirectory service, one call per object.
#ifndef UPNP_CP_CREATE_REFERENCE_ACTION_H
#define UPNP_CP_CREATE_REFERENCE_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpCreateReferenceAction : public UpnpCpAvAction
{
  public:
    UpnpCpCreateReferenceAction(UpnpCpService* service, const char* containerId, const char* objectId);
    ~UpnpCpCreateReferenceAction() override {}

    char* GetNewID() { return take(m_newId); } // hands over

  protected:
    int storeOutArgs() override;

  private:
    std::unique_ptr<char[]> m_newId;
};

#endif
