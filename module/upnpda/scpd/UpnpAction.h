// The facade of one action of a remote service: it holds its own copy of the SCPD action
// and forwards every value operation to the implementation its derived class supplies.
#ifndef UPNP_ACTION_H
#define UPNP_ACTION_H

#include "UpnpScpdAction.h"
#include "VaskNameFilter.h"
#include "upnpActionImpl.h"

class UpnpAction
{
  public:
    // A deep copy of scpd; IsMemoryAllocated() is false when it could not be made whole.
    explicit UpnpAction(const UpnpScpdAction* scpd);
    virtual ~UpnpAction();

    bool IsMemoryAllocated() const { return m_scpd != nullptr; }

    // Each returns getImpl's error (7000 unless it says otherwise) without implementation.
    virtual int Send();
    virtual int GetConstValue(const char* name, const char** value);
    virtual int GetValue(const char* name, char** value);
    virtual int SetValue(const char* name, const char* value);
    virtual int SetResponseHeaderFilter(VaskNameFilter* filter);
    virtual const char* GetResponseHeader(const char* name); // null without implementation
    // The implementation, or null with *error set.
    virtual upnpActionImpl* getImpl(int* error) = 0;
    virtual const UpnpScpdAction* getScpdAction() const { return m_scpd; }

  private:
    UpnpAction(const UpnpAction&) = delete;
    UpnpAction& operator=(const UpnpAction&) = delete;

    UpnpScpdAction* m_scpd; // owned copy, null when incomplete
};

#endif
