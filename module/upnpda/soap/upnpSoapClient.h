// One SOAP call slot of the client pool: writes the request, posts it (M-POST after a 405),
// reads the response or the fault, and keeps them until FreeRequest.
#ifndef UPNP_SOAP_CLIENT_H
#define UPNP_SOAP_CLIENT_H

#include <memory>

#include "UpnpArgument.h"
#include "VaskHttpHeaderLine.h"
#include "upnpHttpClient.h"
#include "upnpSoapErrorResponse.h"
#include "upnpSoapResponse.h"

class upnpSoapClient
{
  public:
    enum {
        MAX_BODY_LENGTH = 204800, // request written, response read
        BODY_TIMEOUT_MS = 32000,
        RESPONSE_TEXT_SIZE = 25,
        FAULT_TEXT_SIZE = 31,
    };

    upnpSoapClient();
    virtual ~upnpSoapClient();

    // Creates the HTTP client: 0; 2002.
    int Initialize();
    int Finalize();

    // One call. 0 with the out-arguments (pointing into this instance until FreeRequest);
    // the HTTP status from 300 to 599 (for a 5xx fault with the UPnP code and description);
    // 4405 for a malformed body; 2114 for a missing or wrong Content-Type or an empty 2xx
    // body; 2003 for bad arguments; the transport codes.
    int SendRequest(const char* host, int port, const char* path, const char* serviceType,
                    const char* actionName, const UpnpArgument* in, int inCount, UpnpArgument** out,
                    int* outCount, int* errorCode, const char** errorDescription);
    // Frees what the last call handed out (the array given out by SendRequest, whatever
    // pointer is passed) and clears the request head. 0.
    int FreeRequest(UpnpArgument* out, int outCount);
    int Close();
    int Cancel();

    int SetRequestHeader(const char* name, const char* value);
    // 0 with the value; 2000 when the response has none; 2003 for null arguments.
    int GetResponseHeader(const char* name, const char** value);
    unsigned int GetResponseHeaderNum();
    const VaskHttpHeaderLine* GetResponseHeaderLine(unsigned int index);

  private:
    upnpSoapClient(const upnpSoapClient&) = delete;
    upnpSoapClient& operator=(const upnpSoapClient&) = delete;

    int handleRequest(const char* host, int port, const char* path, const char* serviceType,
                      const char* actionName, const UpnpArgument* in, int inCount);
    int handleResponse(const char* body, const char* serviceType, const char* actionName, UpnpArgument** out,
                       int* outCount);
    int handleErrorResponse(const char* body, int status, int* errorCode, const char** errorDescription);
    void freeResults();

    std::unique_ptr<upnpHttpClient> m_http;
    std::unique_ptr<upnpSoapResponse> m_response; // of the last call, with its argument texts
    std::unique_ptr<upnpSoapErrorResponse> m_fault;
    UpnpArgument* m_out; // the array handed out by the last call
};

#endif
