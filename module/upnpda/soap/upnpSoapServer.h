// The device's SOAP server: control requests handed over by the UPnP HTTP server are read,
// matched to the action callback bound to their control path and answered on the same
// worker. While a callback runs, the worker's connection is reachable through a thread key,
// so the replies and the request accessors need no connection argument.
#ifndef UPNP_SOAP_SERVER_H
#define UPNP_SOAP_SERVER_H

#include <memory>

#include "NurbHttpServerConnection.h"
#include "PplThread.h"
#include "PplTime.h"
#include "UpnpArgument.h"
#include "VaskAddress.h"
#include "VaskArray.h"
#include "VaskHttpAccessInfo.h"

typedef int (*upnpSoapCallback)(const char* controlPath, const char* actionName, int argc, Arguments* argv);

class upnpSoapServer
{
  public:
    static constexpr unsigned long m_MAX_RESPONSE_LENGTH = 200704;
    static constexpr int m_FAULT_ACTION_FAILED = 501;

    // The control paths and their callbacks in binding order; the first binding of a path wins.
    class CallbackTable : public VaskArray
    {
      public:
        CallbackTable();
        ~CallbackTable() override;
        int Add(const char* path, upnpSoapCallback callback);
        upnpSoapCallback Get(const char* path) const;
    };

    upnpSoapServer();
    virtual ~upnpSoapServer();

    // 0; 2002 without key storage or table; 2001 when the key cannot be created.
    int Initialize();
    int Finalize();

    // 2002; 2003 for a null argument or a path not beginning with "/".
    int BindCallback(const char* controlPath, upnpSoapCallback callback);

    // Answers the request: 0 when the callback ran, else the status sent (404, 500). A request
    // that got no answer from its callback is answered with fault 501 "Action Failed".
    int HandleRequest(NurbHttpServerConnection* connection, const char* serviceType, const char* actionName,
                      const char* body);

    // Replies to the request served on the calling thread (2004 when none).
    int SendResponse(const char* serviceType, const char* actionName, const UpnpArgument* args,
                     unsigned int count);
    int SendErrorResponse(int errorCode, const char* description);

    VaskHttpAccessInfo* GetAccessInfo();
    const VaskAddress* GetClientAddress();
    const VaskAddress* GetLocalAddress();
    const char* GetRequestHeader(const char* name);
    // 2002, 2003 (null, or a CR or LF in name or value), 2004, or the connection's result.
    int SetResponseHeader(const char* name, const char* value);
    // When the worker began more than 500 ms before the SOAP start (a later request on a
    // kept-alive connection), the SOAP start; else the accept time. Zero when unknown.
    PplTime GetReceivedTime();

  private:
    upnpSoapServer(const upnpSoapServer&) = delete;
    upnpSoapServer& operator=(const upnpSoapServer&) = delete;

    NurbHttpServerConnection* current();
    int handle(NurbHttpServerConnection* connection, const char* serviceType, const char* actionName,
               const char* body);
    static int sendOn(NurbHttpServerConnection* connection, unsigned int status, const char* body,
                      unsigned long length);
    static int sendFault(NurbHttpServerConnection* connection, int code, const char* description);

    std::unique_ptr<PplThreadKey> m_key;
    bool m_keyCreated;
    std::unique_ptr<CallbackTable> m_table;
};

#endif
