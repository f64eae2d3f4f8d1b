// A blocking HTTP/1.1 client for one server at a time: HEAD, GET and POST, an optional
// proxy, reuse of a kept-alive connection, plain or chunked request bodies, the response
// body in pieces, and cancellation from another thread.
#ifndef NURB_HTTP_CLIENT_H
#define NURB_HTTP_CLIENT_H

#include <stdint.h>

#include "NurbHttpServerCommon.h"
#include "VaskHttpClientConnection.h"
#include "VaskMutex.h"

class VaskURL;

// One thread runs the operations (and Close); any other thread may call Cancel. Fields set
// with SetRequestHeader and the Range setters apply to the next Head, Get or Post only.
class NurbHttpClient
{
  public:
    static const int m_DEFAULT_TIMEOUT = 5000;
    // Polling slice of the client's sockets: a Cancel ends a wait within this time.
    static const int m_POLLING_INTERVAL = 1000;
    // Interim (100, 101) heads skipped before a response head counts as malformed.
    static const int m_MAX_INTERIM_HEADS = 32;

    NurbHttpClient();
    virtual ~NurbHttpClient();

    NurbHttpClient(const NurbHttpClient&) = delete;
    NurbHttpClient& operator=(const NurbHttpClient&) = delete;

    // Milliseconds.
    void SetConnectTimeout(int timeoutMs) { m_connectTimeout = timeoutMs; }
    int GetConnectTimeout() const { return m_connectTimeout; }
    void SetReceiveTimeout(int timeoutMs) { m_receiveTimeout = timeoutMs; }
    int GetReceiveTimeout() const { return m_receiveTimeout; }
    void SetSendTimeout(int timeoutMs) { m_sendTimeout = timeoutMs; }
    int GetSendTimeout() const { return m_sendTimeout; }

    // A dotted IPv4 proxy (null for none). 0; VASK_ERR_INVALID for a port above 65535;
    // VASK_ERR_NO_MEMORY.
    int SetProxy(const char* host, unsigned int port);
    // NURB_HTTP_VERSION_1_0 selects HTTP/1.0, any other value HTTP/1.1.
    void SetClientVersion(NurbHttpVersion version);

    // Adds a field to the next request. 0 (an empty name or value adds nothing);
    // VASK_ERR_NO_MEMORY without connection; VASK_ERR_INVALID for null, a field already
    // present, or a CR or LF anywhere in name or value.
    int SetRequestHeader(const char* name, const char* value);
    // VASK_ERR_INVALID for a negative length.
    int SetContentLengthHeader(long length);
    void ClearRequestHeader();
    // "Range" / "Range.dtcp.com": "bytes=first-[last]" for first >= 0 (no last when it is
    // below 0), "bytes=-n" for first = -n (the last n bytes).
    int SetRangeHeader(long first, long last);
    int SetDtcpRangeHeader(long first, long last);

    // Send the request and receive the response head: 0 for a status below 300, else the
    // status itself, or an error (VASK_ERR_INVALID for a null or malformed URL,
    // VASK_ERR_NOT_SUPPORTED for https, VASK_ERR_ADDRESS for a host that is not a dotted IPv4
    // address, VASK_ERR_CANCELLED, the socket and message codes).
    int Head(const char* url);
    int Get(const char* url);
    // Sends the head of a POST with Content-Length (length >= 0) or chunked coding (-1) and
    // the content type. With a body the response comes with the last Send; with length 0 it
    // is received here (0 or the status). When the caller set "Expect: 100-continue", a
    // status other than 100 is returned as it is (the body is then not to be sent).
    // VASK_ERR_INVALID also when the caller already set Content-Length, Transfer-Encoding or
    // Content-Type, or the content type holds a CR or LF.
    int Post(const char* url, const char* contentType, long length);
    // Body bytes; with last the body is ended and the response head received (0 or the
    // status). VASK_ERR_INVALID for null data or count or a negative length.
    int Send(const char* data, long length, long* sent, bool last);
    // The next piece of the response body (at most INT_MAX bytes); 0 bytes with result 0
    // ends the body. VASK_ERR_INVALID for a null buffer or count or a negative size.
    int Receive(char* buffer, long size, int* received);

    // VASK_ERR_NO_MEMORY without connection; -1 before a response.
    int GetStatusCode();
    NurbHttpVersion GetServerVersion();
    const char* GetResponseHeader(const char* name);
    // -1 when absent (or unusable).
    long GetContentLengthHeader();
    const char* GetContentTypeHeader();

    // From another thread: ends the running operation, which returns VASK_ERR_CANCELLED. 0;
    // VASK_ERR_FAILURE when nothing runs; VASK_ERR_NO_MEMORY without connection.
    int Cancel();
    // Closes the connection. 0; VASK_ERR_NO_MEMORY without connection.
    int Close();

  private:
    // Operation frame: marks the client active and resets the socket's cancel flag; end
    // clears it and turns the result into VASK_ERR_CANCELLED when Cancel came meanwhile.
    void beginOperation();
    int endOperation(int result);

    int sendRequestHeader(const char* method, const char* url, bool reuse);
    int receiveResponseHeader(int timeoutMs);
    int openConnection(const char* host, int port);
    bool canReuse(const char* host, int port);
    void closeConnection();
    int finishRequest(int result);
    int setRange(const char* name, long first, long last);
    // 0 for a status below 300, else the status.
    int statusResult() const;

    VaskHttpClientConnection* m_connection;
    int32_t m_connectTimeout;
    int32_t m_receiveTimeout;
    int32_t m_sendTimeout;
    int32_t m_clientVersion;
    int32_t m_active;  // guarded by m_mutex
    VaskMutex m_mutex; // guards m_active and the connection's socket pointer
    char* m_proxyHost;
    uint32_t m_proxyPort;
    // The last response has no body: it answered a HEAD, or its status was 204 or 304.
    bool m_noBody;
    bool m_isHead;
    // The last exchange ended with a final response head (a condition of reuse).
    bool m_exchangeDone;
};

#endif
