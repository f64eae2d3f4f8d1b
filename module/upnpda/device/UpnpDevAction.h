// One action handler of a hosted service: derived actions read the in-arguments and hand
// back their out-arguments, which the service escapes, answers and frees.
#ifndef UPNP_DEV_ACTION_H
#define UPNP_DEV_ACTION_H

#include "UpnpArgument.h"

class UpnpService;

class UpnpDevAction
{
  public:
    enum { MAX_NAME_LENGTH = 63 };

    // The name is copied (cut at 63 characters); the service is not owned.
    UpnpDevAction(UpnpService* service, const char* name);
    virtual ~UpnpDevAction() {}

    // in (argc records) is borrowed. *out is an array (array new) of records (new) whose two
    // texts are array-allocated; the service frees all of it. Returns 0, a UPnP error code
    // (401-899) or an internal code (answered as 501). The base knows no action: 401.
    virtual int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out);

    const char* GetName() const { return m_name; }

  protected:
    UpnpService* m_service;
    char m_name[MAX_NAME_LENGTH + 1];

  private:
    UpnpDevAction(const UpnpDevAction&) = delete;
    UpnpDevAction& operator=(const UpnpDevAction&) = delete;
};

#endif
