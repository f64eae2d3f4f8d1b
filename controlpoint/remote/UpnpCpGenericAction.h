// The base of every typed action call of the AV layer: it creates the action on a service,
// lets the derived class set the in-arguments, executes and cancels the call, and asks the
// derived class to store the out-arguments. An object serves one call.
//
// States: 0 not created (terminal), 1 ready, 2 finished, 3 cancelled. The mutex guards the
// state and the error; it is not held during the network call and is held while
// storeOutArgs runs, so storeOutArgs must not call Execute, Cancel or the checks.
#ifndef UPNP_CP_GENERIC_ACTION_H
#define UPNP_CP_GENERIC_ACTION_H

#include <stdint.h>

#include "VaskMutex.h"
#include "VaskNameFilter.h"

class UpnpAction;
class UpnpCpService;
class UpnpSimulSoapClient;

class UpnpCpGenericAction
{
  public:
    enum { STATE_NOT_CREATED = 0, STATE_READY = 1, STATE_FINISHED = 2, STATE_CANCELLED = 3 };

    UpnpCpGenericAction(const char* actionName, UpnpCpService* service);
    virtual ~UpnpCpGenericAction();

    virtual int SetResponseHeaderFilter(VaskNameFilter* filter);
    virtual const char* GetResponseHeader(const char* name);

    // Blocks for the whole call: 0, the creation error, 2007 (cancelled), 2000 (executed
    // before), or the call's code.
    int Execute();
    // From any thread: 0 (the call ends, or never starts, with 2007), 2007, 2000, 2004 or
    // the creation error.
    int Cancel();

    const char* GetErrorDescription() const { return m_errorDescription; } // borrowed
    const char* GetChallenge() const { return m_challenge; }               // borrowed; never filled
    int CheckInArgs(UpnpCpService* service) const;
    int CheckOutArgs(UpnpCpService* service) const;

    UpnpCpGenericAction(const UpnpCpGenericAction&) = delete;
    UpnpCpGenericAction& operator=(const UpnpCpGenericAction&) = delete;

  protected:
    // After a successful call, with the mutex held: the out-arguments into the derived
    // object's fields; 0 or an error through UpnpCpService::convertActionOutArgError.
    virtual int storeOutArgs() = 0;

    int32_t m_state;
    int32_t m_error;
    mutable VaskMutex m_mutex;
    UpnpAction* m_action; // owned
    UpnpSimulSoapClient* m_soapClient;
    uint32_t m_soapId;
    char* m_errorDescription; // owned
    char* m_challenge;        // owned
};

#endif
