// The CreateObject action of a remote ContentDirectory service, one call per object.
#ifndef UPNP_CP_CREATE_OBJECT_ACTION_H
#define UPNP_CP_CREATE_OBJECT_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpCreateObjectAction : public UpnpCpAvAction
{
  public:
    UpnpCpCreateObjectAction(UpnpCpService* service, const char* containerId, const UpnpCdsResult& elements);
    ~UpnpCpCreateObjectAction() override {}

    char* GetObjectID() { return take(m_objectId); }      // hands over
    UpnpCdsResult* GetResult() { return take(m_result); } // hands over

  protected:
    int storeOutArgs() override;

  private:
    std::unique_ptr<char[]> m_objectId;
    std::unique_ptr<UpnpCdsResult> m_result;
};

#endif
