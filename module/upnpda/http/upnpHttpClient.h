// The HTTP client of every UPnP request: GET of descriptions and SCPDs, SOAP POST and
// M-POST, GENA SUBSCRIBE, renewal, UNSUBSCRIBE and NOTIFY. Each request opens its own
// connection (an upnpTcpSocket with a total deadline) and fixes which headers go out in
// which order. One thread runs the requests; Cancel may come from any other thread.
#ifndef UPNP_HTTP_CLIENT_H
#define UPNP_HTTP_CLIENT_H

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "VaskHttpClientConnection.h"
#include "VaskHttpHeaderLine.h"
#include "VaskLockID.h"

class UpnpGenaControlPoint;
class VaskURL;

class upnpHttpClient : public VaskHttpClientConnection
{
  public:
    enum PostMethod { POST = 0, M_POST = 1 };
    // PROTECT marks the request headers present now as kept; CLEAR_UNPROTECTED clears the
    // request except those; CLEAR_ALL clears it whole.
    enum ClearMethod { PROTECT = 0, CLEAR_UNPROTECTED = 1, CLEAR_ALL = 2 };

    static constexpr int m_CONNECT_TIMEOUT = 5000;
    static constexpr int m_GET_TIMEOUT = 5000;   // every step and the whole GET
    static constexpr int m_SOAP_TIMEOUT = 32000; // every step and the whole SOAP exchange
    static constexpr int m_GENA_TIMEOUT = 5000;  // every step and the whole GENA request

    upnpHttpClient();
    // Closes a connection that its owner left open.
    ~upnpHttpClient() override;

    // False when the lock or the connection's buffers are missing.
    bool IsMemoryAllocated() const;

    // The values are borrowed, not copied: the owner keeps them alive while the client is
    // used. Null removes the header from later requests.
    virtual void SetXAvPhysicalUnitInfo(const char* value);
    virtual void SetXAvClientInfo(const char* value);
    virtual void SetXAvServerInfo(const char* value);
    virtual const char* GetResponseHeader(const char* name);
    virtual int GetStatusCode();

    // A new subscription (callbackPath given) or a renewal (sid given). On success *response
    // points at the client's response head, valid until the next request.
    virtual int Subscribe(const char* url, const char* callbackPath, const char* sid, int timeoutSeconds,
                          UpnpGenaControlPoint* controlPoint, VaskHttpResponse** response);
    virtual int UnSubscribe(const char* url, const char* sid, VaskHttpResponse** response);
    // 0; 2000 when a cancellation is already pending; 2002 without a lock.
    virtual int Cancel();
    virtual unsigned int GetResponseHeaderNum();
    virtual const VaskHttpHeaderLine* GetResponseHeaderLine(unsigned int index);

    int SetRequestHeader(const char* name, const char* value);
    int ClearRequestHeader(ClearMethod method);

    // One GET. 0 for a 2xx status, else the status itself; *body (a new array with a NUL, the
    // caller's) holds at most maxLength bytes of the body in both cases. Errors leave it null.
    int Get(const char* url, char** body, int maxLength);
    // Sends a SOAP request head and body and receives the final response head. The request is
    // not cleared first (the SOAP client adds headers of its own). A 405 answered before the
    // body went out returns 0 with status 405. The connection stays open for
    // ReceiveResponseBody; the caller ends it with CloseConnection.
    int Post(PostMethod method, const char* host, int port, const char* path, const char* serviceType,
             const char* actionName, const char* body, int bodyLength);
    // The response body into a new array with a NUL: at most min(Content-Length, maxLength)
    // bytes; a longer body is cut without notice. On error *body is null and *length 0.
    int ReceiveResponseBody(char** body, long* length, int timeoutMs, int maxLength);
    int Notify(const char* host, int port, const char* path, const char* sid, unsigned int seq,
               const char* body, VaskHttpResponse** response);
    // Clears the cancellation and closes the connection.
    int CloseConnection();

  private:
    upnpHttpClient(const upnpHttpClient&) = delete;
    upnpHttpClient& operator=(const upnpHttpClient&) = delete;

    int initiateConnection(const char* host, int port, int connectTimeoutMs, int totalTimeoutMs);
    int buildRequest(const char* method, const char* host, int port, const char* path);
    int setHostHeader(const char* host, int port);
    int receiveResponseHeader(int timeoutMs);
    // The URL of a request (the caller deletes it); null with 2003 when it lacks a host, a
    // port of at least 1 or a path, or the parser's code.
    static VaskURL* splitUrl(const char* url, int* result);
    // Connection, head, body when given, final response head, close: the GENA exchanges.
    int exchange(const char* host, int port, const char* body, size_t bodyLength,
                 VaskHttpResponse** response);

    uint32_t m_cancelled; // guarded by m_lock
    std::unique_ptr<VaskLockID> m_lock;
    const char* m_physicalUnitInfo; // borrowed
    const char* m_clientInfo;       // borrowed
    const char* m_serverInfo;       // borrowed
};

#endif
