// The UPnP meaning of each request on one worker of a UPnP HTTP server. Device mode: GET
// and HEAD serve descriptions and files, POST and M-POST go to the SOAP server, SUBSCRIBE
// and UNSUBSCRIBE to the GENA device. Control-point mode: NOTIFY goes to the GENA control
// point. Every answer closes the connection.
#ifndef UPNP_HTTP_SERVER_REQUEST_HANDLER_H
#define UPNP_HTTP_SERVER_REQUEST_HANDLER_H

#include <netinet/in.h>
#include <stdint.h>

#include <memory>

#include "NurbHttpServerCommon.h"
#include "NurbHttpServerConnection.h"
#include "VaskArrayListT.h"

class upnpSoapServer;
class UpnpGenaControlPoint;

class upnpHttpServerRequestHandler : public NurbHttpServerRequestHandler
{
  public:
    static constexpr int64_t m_MAX_BODY_LENGTH = 204800;
    static constexpr int m_PIECE_SIZE = 4096;
    static constexpr int m_PATH_SIZE = 2049;
    static constexpr size_t m_MAX_CALLBACK_ENTRY = 259; // an entry must be shorter
    static constexpr long m_GRANTED_TIMEOUT = 300;      // seconds, whatever was asked
    static constexpr int m_DISCARD_TIME_MS = 5000;      // a GET body is dropped for at most this long

    upnpHttpServerRequestHandler(const char* rootDirectory, bool controlPoint, upnpSoapServer* soapServer,
                                 UpnpGenaControlPoint* genaControlPoint);
    ~upnpHttpServerRequestHandler() override;

    int ProcessRequest(NurbHttpServerConnection* connection) override; // 0
    void Stop(bool now) override;
    // Connection "close" and the head with that status.
    virtual int SendResponse(int status);
    // Content-Length 0, SID, TIMEOUT "Second-<timeout>", then status 200. 2003 for a SID
    // holding CR or LF.
    virtual int SendSubscribeResponse(const char* sid, long timeout);
    virtual const sockaddr_in* GetClientAddress();
    const char* GetRequestHeader(const char* name);
    int SetResponseHeader(const char* name, const char* value);

    // The CALLBACK value split into its bracketed entries (new[] texts in the list, the
    // caller's). 2003 when it does not begin with '<', an entry is not closed, or anything
    // but '<' follows a '>'; entries of 259 characters or more are skipped. 2002, 2000.
    static int parseMultipleCallbackHeader(const char* value, VaskArrayListT<const char*>* list);
    static void freeCallbackList(VaskArrayListT<const char*>* list);
    // The action header's name of a request: "SOAPACTION" for POST, "<ns>-SOAPACTION" from
    // MAN for M-POST (into buffer). Null when the MAN header is missing or malformed.
    static const char* soapActionHeaderName(const char* method, const char* man, char* buffer, size_t size);
    // The request's body length from every Content-Length field: -1 none, -2 malformed,
    // negative or conflicting.
    static int64_t contentLengthOf(const VaskHttpHeader* head);

  private:
    upnpHttpServerRequestHandler(const upnpHttpServerRequestHandler&) = delete;
    upnpHttpServerRequestHandler& operator=(const upnpHttpServerRequestHandler&) = delete;

    int handleGet(bool head);
    int serveFile(bool head);
    int sendFile(int fd, int64_t size);
    int handlePost();
    int handleSubscribe();
    int handleUnSubscribe();
    int handleNotify();
    void discardBody();
    int receiveRequestBody();

    const char* m_rootDirectory;
    bool m_controlPoint;
    upnpSoapServer* m_soapServer;
    UpnpGenaControlPoint* m_genaControlPoint;
    NurbHttpServerConnection* m_connection;
    const char* m_method;
    const char* m_path;
    std::unique_ptr<char[]> m_body;
};

class upnpHttpServerRequestHandlerFactory : public NurbHttpServerRequestHandlerFactory
{
  public:
    upnpHttpServerRequestHandlerFactory();
    ~upnpHttpServerRequestHandlerFactory() override;

    NurbHttpServerRequestHandler* CreateRequestHandler() override;
    void DestroyRequestHandler(NurbHttpServerRequestHandler* handler) override;

    void SetIsControlPoint() { m_controlPoint = true; }
    void SetRootDirectory(const char* directory) { m_rootDirectory = directory; }
    void SetSoapServer(upnpSoapServer* server) { m_soapServer = server; }
    void SetGenaControlPoint(UpnpGenaControlPoint* controlPoint) { m_genaControlPoint = controlPoint; }

  private:
    bool m_controlPoint;
    const char* m_rootDirectory; // not owned
    upnpSoapServer* m_soapServer;
    UpnpGenaControlPoint* m_genaControlPoint;
};

#endif
