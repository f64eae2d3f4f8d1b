// What a request handler of the HTTP server sees of one request: the request line, the
// normalised path and query, header fields and body, the two addresses and the access
// record, and the response head and body, completed with the server's own fields.
#ifndef NURB_HTTP_SERVER_CONNECTION_H
#define NURB_HTTP_SERVER_CONNECTION_H

#include <netinet/in.h>
#include <stdint.h>

#include "NurbHttpServerCommon.h"
#include "VaskAddress.h"
#include "VaskHttpAccessInfo.h"
#include "VaskHttpServerConnection.h"

class nurbHttpServerSocket;

// Used by one worker thread and that worker's handler only.
class NurbHttpServerConnection
{
  public:
    // Method types; the method is compared ignoring case.
    enum {
        METHOD_OPTIONS = 0,
        METHOD_GET = 1,
        METHOD_HEAD = 2,
        METHOD_POST = 3, // also M-POST
        METHOD_PUT = 4,
        METHOD_DELETE = 5,
        METHOD_TRACE = 6,
        METHOD_CONNECT = 7,
        METHOD_OTHER = 8,
    };
    // Pieces in which SkipEntityBody reads and drops a body.
    static const int m_SKIP_PIECE_SIZE = 1024;
    // A request body must come at one receive time per this many bytes at least.
    static const int64_t m_MIN_BODY_RATE = 1024;

    NurbHttpServerConnection();
    virtual ~NurbHttpServerConnection();

    NurbHttpServerConnection(const NurbHttpServerConnection&) = delete;
    NurbHttpServerConnection& operator=(const NurbHttpServerConnection&) = delete;

    // The request's Content-Length, -1 when absent or not a number.
    virtual int64_t GetContentLength();
    // data and sent must be given (VASK_ERR_INVALID), also for an empty last piece. Not
    // last: length 0 is VASK_ERR_INVALID, else the bytes go out with the send time. Last:
    // the bytes (if any) go out, then the body is ended (the last chunk of a chunked body).
    virtual int SendResponseBody(const char* data, uint64_t length, int64_t* sent, bool last);
    // The next piece of the request body with the receive time (less when the body as a
    // whole came slower than m_MIN_BODY_RATE; the connection then ends); 0 bytes with result 0 end
    // the body (at once for a request without Content-Length or transfer coding, which has
    // none). VASK_ERR_INVALID for a size below 1 or a null buffer or count.
    virtual int ReceiveRequestBody(char* buffer, int size, int64_t* received);
    virtual bool HasMoreEntityBody();

    // --- Request side.
    const char* GetRequestMethod() const;
    int GetRequestMethodType() const { return m_methodType; }
    const char* GetRequestURI() const;
    NurbHttpVersion GetRequestVersion() const;
    // The normalised path without the query (never climbs above the root).
    const char* GetRequestPath() const { return m_path; }
    // The text after '?', null when there is none or it is empty.
    const char* GetQueryString() const { return m_query; }
    // The first request field of that name, ignoring case; null for a null name or none.
    const char* GetRequestHeader(const char* name) const;
    const char* GetContentType() const;
    // Reads and drops the rest of the request body; the first error is returned.
    int SkipEntityBody();

    // --- Response side. Fields are never replaced: setting one twice is VASK_ERR_INVALID.
    void SetStatusCode(unsigned int status);
    // The head is written as HTTP/1.0 for version 0, as HTTP/1.1 otherwise.
    void SetResponseVersion(NurbHttpVersion version);
    int SetResponseHeader(const char* name, const char* value);
    int SetContentType(const char* type);
    int SetContentLength(int64_t length); // VASK_ERR_INVALID below 0
    int SetConnectionClose();
    // Transfer-Encoding "chunked" for a request of HTTP/1.1 or later, else Connection
    // "close" (the body then ends with the connection).
    int SetChunkedTransferEncoding();
    // Status -1 and no fields.
    void ClearResponseHeader();
    // Adds Connection, Date, Server and the X-AV fields where due, then sends the head
    // (with Content-Language when the request asked for a language). Once per request: a
    // second call is VASK_ERR_STATE and sends nothing.
    int SendResponseHeader();
    int SendResponseHeader(unsigned int status);
    // The interim "100 Continue" of a request that expects it, before the final head.
    // VASK_ERR_STATE once the final head went out.
    int SendContinue();

    // --- Connection data. The setters change this connection only and return the old value.
    int SetRecvTimeout(int timeoutMs);
    int SetSendTimeout(int timeoutMs);
    int SetKeepAliveTime(int timeMs);
    const char* GetServerName() const;
    // The record of the current request; its MAC is the one the access control found.
    VaskHttpAccessInfo* GetAccessInfo() { return m_accessInfo; }
    const VaskAddress* GetClientAddress() const { return &m_clientAddress; }
    const VaskAddress* GetLocalAddress() const { return &m_localAddress; }
    // The peer's address as accepted; null before initialize.
    const sockaddr_in* GetClientSockAddr() const;
    // The connection socket's local address; VASK_ERR_PEER_CLOSED without socket.
    int GetLocalAddress(sockaddr_in* address);

    // --- Used by the server's worker.
    void initialize(VaskHttpServerConnection* connection, nurbHttpServerConnectionInfo* info);
    // Refills everything for the next request and receives its head within the keep-alive
    // time. 0, the errors of ReceiveHeader, VASK_ERR_MALFORMED for a request target that
    // cannot be served or a transfer coding other than chunked, VASK_ERR_NO_MEMORY.
    int getRequestInformations();
    void clearRequestInformations(); // frees path and query
    bool isResponseHeaderSent() const { return m_headerSent; }
    // The socket a response head may be held back on until its body goes out; null for none.
    void setServerSocket(nurbHttpServerSocket* socket) { m_serverSocket = socket; }
    // True when the request body came slower than the minimum rate: the connection ends.
    bool isBodyTooSlow() const { return m_bodyTooSlow; }
    VaskHttpServerConnection* getConnection() { return m_connection; }
    nurbHttpServerConnectionInfo* getConnectionInfo() { return m_info; }

    // Splits a request target into a new normalised path and a new query (null when none or
    // empty); both are new[] texts of the caller. VASK_ERR_MALFORMED for a target that is
    // neither absolute ("http://", "https://") nor starts with '/', a path that cannot be
    // normalised, climbs above the root (also once percent-decoded) or holds "%00";
    // VASK_ERR_NO_MEMORY.
    static int parseRequestURI(const char* uri, char** path, char** query);
    static int methodTypeOf(const char* method);

  private:
    int endBody();
    void bodyTooSlow();

    VaskHttpServerConnection* m_connection;
    nurbHttpServerConnectionInfo* m_info;
    int32_t m_methodType;
    char* m_path;
    char* m_query;
    VaskAddress m_clientAddress;
    VaskAddress m_localAddress;
    VaskHttpAccessInfo* m_accessInfo;
    bool m_headerSent;
    nurbHttpServerSocket* m_serverSocket;
    int64_t m_bodyWaitMs; // spent in reads of the current request's body
    int64_t m_bodyBytes;
    bool m_bodyTooSlow;
};

#endif
