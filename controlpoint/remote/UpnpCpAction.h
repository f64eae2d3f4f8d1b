// One action call of a remote service: the SCPD action's values (the base) and where the
// call goes (its SOAP parameters). The implementation that sends it is made on first use.
#ifndef UPNP_CP_ACTION_H
#define UPNP_CP_ACTION_H

#include <stdint.h>

#include "UpnpAction.h"
#include "UpnpCpService.h"

class upnpCpActionImpl;

// The destination (an owned copy) and the call's SOAP client, id and output targets.
class UpnpCpSoapParam
{
  public:
    UpnpCpSoapParam();
    UpnpCpSoapParam(const UpnpCpSoapDest* dest, UpnpSimulSoapClient* client, uint32_t soapId,
                    char** errorDescription, const char* text, char** challenge);
    UpnpCpSoapParam(const UpnpCpSoapParam& other);
    UpnpCpSoapParam& operator=(const UpnpCpSoapParam&) = delete;
    ~UpnpCpSoapParam();

    // Replaces the destination copy (null when dest is null or a copy fails) and the rest.
    void Set(const UpnpCpSoapDest* dest, UpnpSimulSoapClient* client, uint32_t soapId,
             char** errorDescription, const char* text, char** challenge);
    void Print() const {}

    UpnpCpSoapDest* m_pDest; // owned: host, path and service type copied
    UpnpSimulSoapClient* m_client;
    uint32_t m_soapId;
    char** m_errorDescription;
    const char* m_text; // always null
    char** m_challenge;

  private:
    void freeDest();
};

class UpnpCpAction : public UpnpAction
{
  public:
    UpnpCpAction(const UpnpScpdAction* scpdAction, const UpnpCpSoapParam& param);
    ~UpnpCpAction() override;

    upnpActionImpl* getImpl(int* error) override;
    // A new record of the last call's code and text (the caller's); null without one.
    virtual UpnpCpError_* GetError();

  private:
    UpnpCpSoapParam m_param;
    upnpCpActionImpl* m_impl; // owned, made on first use
};

#endif
