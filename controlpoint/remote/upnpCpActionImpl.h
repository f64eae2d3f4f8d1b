// The sending side of a control-point action: one SOAP call through the control point's
// client, with the outcome converted into the codes and texts the callers know.
#ifndef UPNP_CP_ACTION_IMPL_H
#define UPNP_CP_ACTION_IMPL_H

#include "UpnpCpService.h"
#include "upnpActionImpl.h"

class UpnpCpSoapParam;

class upnpCpActionImpl : public upnpActionImpl
{
  public:
    upnpCpActionImpl(const UpnpScpdAction* scpd, UpnpCpSoapParam* param); // both borrowed
    ~upnpCpActionImpl() override;

    int Send() override;
    // A new record with the last code and a copy of its text; null on memory failure.
    virtual UpnpCpError_* GetError();
    virtual void setError(int code, const char* text);

    // The call's code from the SOAP client's result, with *description replaced (null for
    // success, the fault's text for a 500 fault, "Internal code: %d" otherwise).
    static int convertError(int result, int upnpCode, const char* upnpDescription, char** description);

  private:
    UpnpCpSoapParam* m_param;
    int m_errorCode;
    char* m_errorText; // owned
};

#endif
