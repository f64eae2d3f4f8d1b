// The general HTTP client over VaskHttpClientConnection: request heads from a URL and the
// caller's fields, kept-alive connection reuse, bodies both ways, and Cancel.
#include "NurbHttpClient.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <new>

#include "PplInet.h"
#include "PplString.h"
#include "PplTime.h"
#include "VaskStatus.h"
#include "VaskTcpSocket.h"
#include "VaskURL.h"
#include "VaskUtil.h"

namespace
{

// Runs one request at a time over a VaskHttpClientConnection. Head, Get and Post frame their work
// with beginOperation and finishRequest, and in between sendRequestHeader checks the URL, reuses
// or opens the connection and sends the head. Send and Receive then move the body and use
// endOperation instead, as the request fields are already gone. The flags m_exchangeDone, m_noBody
// and m_isHead carry what the last exchange left behind to canReuse. Cancel, on another thread,
// shares only m_active and the socket pointer, both under m_mutex.
bool hasLineBreak(const char* text)
{
    return strpbrk(text, "\r\n") != nullptr;
}

// The text up to its fragment ('#'), which never goes on the wire.
char* withoutFragment(const char* text)
{
    // "/a#b" gives "/a". The copy belongs to the caller, who must test it for null.
    const char* hash = strchr(text, '#');
    return vaskUtilStrDup(text, hash != nullptr ? static_cast<size_t>(hash - text) : strlen(text));
}

} // namespace

NurbHttpClient::NurbHttpClient()
    : m_connection(new (std::nothrow) VaskHttpClientConnection), m_connectTimeout(m_DEFAULT_TIMEOUT),
      m_receiveTimeout(m_DEFAULT_TIMEOUT), m_sendTimeout(m_DEFAULT_TIMEOUT),
      m_clientVersion(NURB_HTTP_VERSION_1_1), m_active(0), m_proxyHost(nullptr), m_proxyPort(0),
      m_noBody(false), m_isHead(false), m_exchangeDone(false)
{
    // A connection that could not allocate its own parts is dropped, so a null test on
    // m_connection is enough in the other methods.
    if (m_connection != nullptr && !m_connection->IsMemoryAllocated()) {
        delete m_connection;
        m_connection = nullptr;
    }
}

NurbHttpClient::~NurbHttpClient()
{
    if (m_connection != nullptr) {
        (void)m_connection->Close();
        delete m_connection;
    }
    delete[] m_proxyHost;
}

int NurbHttpClient::SetProxy(const char* host, unsigned int port)
{
    // The old proxy goes first, so a call that fails leaves the client with no proxy rather than
    // the previous one.
    delete[] m_proxyHost;
    m_proxyHost = nullptr;
    m_proxyPort = 0;
    if (host == nullptr) {
        return VASK_OK;
    }
    if (port > 65535) {
        return VASK_ERR_INVALID;
    }
    m_proxyHost = vaskUtilStrDup(host);
    if (m_proxyHost == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    m_proxyPort = port;
    return VASK_OK;
}

void NurbHttpClient::SetClientVersion(NurbHttpVersion version)
{
    m_clientVersion = version == NURB_HTTP_VERSION_1_0 ? NURB_HTTP_VERSION_1_0 : NURB_HTTP_VERSION_1_1;
}

int NurbHttpClient::SetRequestHeader(const char* name, const char* value)
{
    if (m_connection == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    if (name == nullptr || value == nullptr) {
        return VASK_ERR_INVALID;
    }
    // Tested after the null check, which makes the dereference valid, and before the connection's
    // request is touched.
    if (*name == '\0' || *value == '\0') {
        return VASK_OK;
    }
    // Stricter than the head's own rule: a client never sends folded lines.
    if (hasLineBreak(name) || hasLineBreak(value)) {
        return VASK_ERR_INVALID;
    }
    VaskHttpRequest* request = m_connection->GetRequest();
    // A field is not replaced: setting Range twice for one request fails the second time, until
    // ClearRequestHeader or a finished request empties the fields.
    if (request->GetHeader(name) != nullptr) {
        return VASK_ERR_INVALID;
    }
    return request->SetHeader(name, value);
}

int NurbHttpClient::SetContentLengthHeader(long length)
{
    if (m_connection == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    if (length < 0) {
        return VASK_ERR_INVALID;
    }
    return m_connection->GetRequest()->SetContentLengthHeader(length);
}

void NurbHttpClient::ClearRequestHeader()
{
    if (m_connection != nullptr) {
        (void)m_connection->GetRequest()->Initialize();
    }
}

int NurbHttpClient::setRange(const char* name, long first, long last)
{
    char value[64];
    // (0, 499) gives "bytes=0-499", (100, -1) gives "bytes=100-", and -500 gives "bytes=-500"
    // whatever last is.
    if (first >= 0) {
        if (last >= 0) {
            snprintf(value, sizeof(value), "bytes=%ld-%ld", first, last);
        } else {
            snprintf(value, sizeof(value), "bytes=%ld-", first);
        }
    } else {
        // -first without overflow for the smallest long.
        unsigned long suffix = static_cast<unsigned long>(-(first + 1)) + 1;
        snprintf(value, sizeof(value), "bytes=-%lu", suffix);
    }
    return SetRequestHeader(name, value);
}

int NurbHttpClient::SetRangeHeader(long first, long last)
{
    return setRange("Range", first, last);
}

int NurbHttpClient::SetDtcpRangeHeader(long first, long last)
{
    return setRange("Range.dtcp.com", first, last);
}

// Must run before any socket work of an operation. A kept-alive socket may still carry the flag of
// an earlier Cancel, which would end the new operation at once.
void NurbHttpClient::beginOperation()
{
    VaskMutexGuard guard(m_mutex);
    m_active = 1;
    VaskSocket* socket = m_connection->GetSocket();
    if (socket != nullptr) {
        (void)socket->ResetCancel();
    }
}

int NurbHttpClient::endOperation(int result)
{
    VaskMutexGuard guard(m_mutex);
    // Only Cancel clears m_active while an operation runs, so a zero here means it was called. The
    // result is then replaced even if the work had succeeded.
    const bool cancelled = m_active == 0;
    m_active = 0;
    return cancelled ? VASK_ERR_CANCELLED : result;
}

// The common exit of Head, Get and Post, also for rejected arguments, so fields set for a failed
// request do not leak into the next one.
int NurbHttpClient::finishRequest(int result)
{
    result = endOperation(result);
    // Request fields apply to one request.
    (void)m_connection->GetRequest()->Initialize();
    return result;
}

// 206 gives 0 and 404 gives 404, so callers can tell a refused request (positive) from a completed
// one (0).
int NurbHttpClient::statusResult() const
{
    int status = m_connection->GetResponse()->GetStatusCode();
    return status < 300 ? VASK_OK : status;
}

void NurbHttpClient::closeConnection()
{
    // Held while the socket is closed, because Cancel may be using the same socket pointer.
    // openConnection calls this only after its own guard has ended.
    VaskMutexGuard guard(m_mutex);
    (void)m_connection->Close();
    m_exchangeDone = false;
}

// Decides from the last response, then from the socket itself, whether the next request may go
// over the open connection. Any doubt gives false, which only costs the caller a new connection.
// It reads the state of the previous exchange and must run before that state is reset.
bool NurbHttpClient::canReuse(const char* host, int port)
{
    if (!m_exchangeDone) {
        return false; // the last exchange did not end with a final response head
    }
    const VaskHttpResponse* response = m_connection->GetResponse();
    const char* connection = response->GetHeader("Connection");
    const bool keepAlive = connection != nullptr && strcmp(connection, "Keep-Alive") == 0;
    bool allowed = false;
    // HTTP/1.1 keeps the connection unless told otherwise, so a missing Connection field is
    // enough. HTTP/1.0 needs an explicit Keep-Alive.
    if (response->GetVersion() == VASK_HTTP_VERSION_1_1) {
        allowed = connection == nullptr || keepAlive;
    } else if (response->GetVersion() == VASK_HTTP_VERSION_1_0) {
        allowed = keepAlive;
    }
    if (!allowed) {
        return false;
    }
    // Unread body bytes would be taken for the next response head.
    if (m_connection->GetBufferedLength() != 0) {
        return false;
    }
    // A coding other than chunked also delimits the body by the close.
    const int coding = m_connection->GetIncomingTransferCoding();
    // Skipped after a HEAD, 204 or 304: such a response may announce a length, but no body bytes
    // follow it.
    if (!m_noBody &&
        (m_connection->HasMoreEntityBody() || coding == VaskHttpConnection::m_CODING_OTHER ||
         (coding == VaskHttpConnection::m_CODING_NONE && m_connection->GetIncomingContentLength() < 0))) {
        return false; // body not read to its end, or delimited by the close
    }
    VaskSocket* socket = m_connection->GetSocket();
    if (socket == nullptr || socket->GetSocket() < 0) {
        return false;
    }
    if (socket->IsWritable(0, false) != VASK_OK) {
        return false;
    }
    // A peer that closed (or sent anything unasked) makes the socket readable.
    if (socket->IsReadable(0) != VASK_ERR_TIMEOUT) {
        return false;
    }
    sockaddr_in peer = {};
    if (socket->GetRemoteAddress(&peer) != VASK_OK) {
        return false;
    }
    // Only dotted IPv4 hosts can have been connected, so no name is resolved here.
    in_addr address;
    if (host == nullptr || PplInetAToN(host, &address) != PPL_STATUS_OK) {
        return false;
    }
    // The port is converted to host order before comparing. With a proxy set, host and port are
    // the proxy's, so requests for different servers can share one connection to it.
    return peer.sin_addr.s_addr == address.s_addr && PplInetNToHS(peer.sin_port) == port;
}

int NurbHttpClient::openConnection(const char* host, int port)
{
    VaskTcpSocket* socket = new (std::nothrow) VaskTcpSocket(m_POLLING_INTERVAL);
    if (socket == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    {
        VaskMutexGuard guard(m_mutex);
        // A Cancel that came before this point found no new socket to stop. Without this test the
        // connect would still run, for up to its whole time-out.
        if (m_active == 0) {
            delete socket;
            return VASK_ERR_CANCELLED;
        }
        // The socket is installed before it connects, so that Cancel can reach it during the wait.
        // From here on it is closed through the connection and no longer deleted here.
        m_connection->Initialize(socket);
    }
    int result = socket->OpenSocket();
    if (result == VASK_OK) {
        result = socket->ConnectSocket(host, port, m_connectTimeout);
    }
    if (result != VASK_OK) {
        closeConnection();
    }
    return result;
}

// Checks the URL and fills in the request line and Host before it touches the connection. A bad
// URL thus leaves a kept-alive connection as it was, still usable for the next request.
int NurbHttpClient::sendRequestHeader(const char* method, const char* url, bool reuse)
{
    int result = VASK_ERR_INVALID;
    std::unique_ptr<VaskURL> parsed(VaskURL::Parse(url, &result));
    if (parsed == nullptr) {
        return result;
    }
    // No TLS layer: an https URL must not travel in clear text.
    if (PplStrCaseCmp(parsed->GetScheme(), "https") == 0) {
        return VASK_ERR_NOT_SUPPORTED;
    }
    if (PplStrCaseCmp(parsed->GetScheme(), "http") != 0 || parsed->GetPort() <= 0) {
        return VASK_ERR_INVALID;
    }

    VaskHttpRequest* request = m_connection->GetRequest();
    result = request->SetMethod(method);
    if (result != VASK_OK) {
        return result;
    }
    std::unique_ptr<char[]> uri(withoutFragment(m_proxyHost != nullptr ? url : parsed->GetPath()));
    if (uri == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    result = request->SetURI(uri.get());
    if (result != VASK_OK) {
        return result;
    }
    request->SetVersion(m_clientVersion == NURB_HTTP_VERSION_1_0 ? VASK_HTTP_VERSION_1_0
                                                                 : VASK_HTTP_VERSION_1_1);
    if (request->GetHeader("Host") == nullptr) {
        const size_t size = strlen(parsed->GetHost()) + 16;
        std::unique_ptr<char[]> host(new (std::nothrow) char[size]);
        if (host == nullptr) {
            return VASK_ERR_NO_MEMORY;
        }
        snprintf(host.get(), size, "%s:%d", parsed->GetHost(), parsed->GetPort());
        if (hasLineBreak(host.get())) {
            return VASK_ERR_INVALID;
        }
        result = request->SetHeader("Host", host.get());
        if (result != VASK_OK) {
            return result;
        }
    }

    const char* host = m_proxyHost != nullptr ? m_proxyHost : parsed->GetHost();
    const int port = m_proxyHost != nullptr ? static_cast<int>(m_proxyPort) : parsed->GetPort();
    // When the connection cannot be kept it is closed here, and the socket test further down then
    // finds none and opens a new one.
    if (m_connection->GetSocket() != nullptr && !(reuse && canReuse(host, port))) {
        closeConnection();
    }
    // These flags are reset only now because canReuse has just read the values of the last
    // exchange. m_isHead has to be known before the response arrives, as the response itself does
    // not tell which method it answers.
    m_isHead = strcmp(method, "HEAD") == 0;
    m_noBody = false;
    m_exchangeDone = false;
    if (m_connection->GetSocket() == nullptr) {
        result = openConnection(host, port);
        if (result != VASK_OK) {
            return result;
        }
    } else {
        m_connection->Initialize(); // codings and buffer of the last exchange are done with
    }
    result = m_connection->SendHeader(m_sendTimeout);
    // Part of the head may already be on the wire, so the connection cannot carry another request.
    if (result != VASK_OK) {
        closeConnection();
    }
    return result;
}

// Reads heads until one is final, skipping 100 and 101. m_exchangeDone stays false on every error
// path, which keeps canReuse from picking up a connection with a half-read exchange.
int NurbHttpClient::receiveResponseHeader(int timeoutMs)
{
    m_exchangeDone = false;
    // One deadline for the whole run of interim heads: a server that sends "100 Continue"
    // just inside each wait must not hold the exchange for many times the time-out.
    PplTime deadline;
    const bool bounded = timeoutMs >= 0 && PplGetTickTime(&deadline) == PPL_STATUS_OK;
    if (bounded) {
        PplTimeAddMSec(&deadline, (unsigned int)timeoutMs);
    }
    for (int interim = 0;; ++interim) {
        int wait = timeoutMs;
        if (bounded) {
            PplTime now;
            if (PplGetTickTime(&now) != PPL_STATUS_OK || PplTimeCmp(&now, &deadline) >= 0) {
                return VASK_ERR_TIMEOUT;
            }
            const int ms = vaskUtilMsUntil(&deadline, &now);
            // With a time-out of 5000 and 3200 ms gone, the next wait is 1800. The lower bound of
            // 1 covers a remainder under a millisecond, and the upper one keeps a single wait
            // within the time-out.
            wait = ms < 1 ? 1 : (ms > timeoutMs ? timeoutMs : ms);
        }
        int result = m_connection->ReceiveHeader(wait);
        if (result != VASK_OK) {
            return result;
        }
        int status = m_connection->GetResponse()->GetStatusCode();
        if (status != 100 && status != 101) {
            break;
        }
        // The counter starts at 0, so 32 interim heads are skipped and the 33rd ends the exchange.
        if (interim >= m_MAX_INTERIM_HEADS) {
            return VASK_ERR_MALFORMED;
        }
    }
    const int status = m_connection->GetResponse()->GetStatusCode();
    // Receive relies on this to report an empty body at once instead of waiting for bytes that
    // will not come.
    m_noBody = m_isHead || status == 204 || status == 304;
    m_exchangeDone = true;
    return VASK_OK;
}

int NurbHttpClient::Head(const char* url)
{
    if (m_connection == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    beginOperation();
    // A null URL takes the same way out as other failures, so the operation is ended and the
    // request fields are cleared.
    int result = url != nullptr ? sendRequestHeader("HEAD", url, true) : VASK_ERR_INVALID;
    if (result == VASK_OK) {
        result = receiveResponseHeader(m_receiveTimeout);
    }
    if (result == VASK_OK) {
        result = statusResult();
    }
    return finishRequest(result);
}

int NurbHttpClient::Get(const char* url)
{
    if (m_connection == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    beginOperation();
    int result = url != nullptr ? sendRequestHeader("GET", url, true) : VASK_ERR_INVALID;
    if (result == VASK_OK) {
        result = receiveResponseHeader(m_receiveTimeout);
    }
    if (result == VASK_OK) {
        // With a status from 300 up the body has not been read yet either, and Receive can still
        // fetch it.
        result = statusResult();
    }
    return finishRequest(result);
}

// Sends the head only, unless length is 0. The body follows through Send, and the call with last
// set brings the response. The checks sit after beginOperation so that finishRequest clears the
// caller's fields on these failures too.
int NurbHttpClient::Post(const char* url, const char* contentType, long length)
{
    if (m_connection == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    beginOperation();
    if (url == nullptr || contentType == nullptr || length < -1 || hasLineBreak(contentType)) {
        return finishRequest(VASK_ERR_INVALID);
    }
    VaskHttpRequest* request = m_connection->GetRequest();
    // The body's framing is ours: a caller's own would contradict it.
    if (request->GetHeader("Content-Length") != nullptr ||
        request->GetHeader("Transfer-Encoding") != nullptr) {
        return finishRequest(VASK_ERR_INVALID);
    }
    int result = length >= 0 ? request->SetContentLengthHeader(length)
                             : request->SetHeader("Transfer-Encoding", "chunked");
    if (result == VASK_OK) {
        result = request->SetHeader("Content-Type", contentType);
    }
    const char* expect = request->GetHeader("Expect");
    // Only this bool is used after sending, not the pointer, since sendRequestHeader may still add
    // fields to the request.
    const bool expectContinue = expect != nullptr && PplStrCaseCmp(expect, "100-continue") == 0;
    if (result == VASK_OK) {
        result = sendRequestHeader("POST", url, true);
    }
    if (result == VASK_OK && expectContinue) {
        // Reads a single head directly, because receiveResponseHeader would skip the very 100 that
        // is awaited. Any other status is returned as a number, even 200, to tell the caller not
        // to send the body. m_exchangeDone is still false then, which rules out reuse.
        result = m_connection->ReceiveHeader(m_receiveTimeout);
        if (result == VASK_OK && m_connection->GetResponse()->GetStatusCode() != 100) {
            // The announced body was not sent: this connection is not reused.
            result = m_connection->GetResponse()->GetStatusCode();
        }
    }
    // No Send is due for an empty body, so the response has to be fetched here.
    if (result == VASK_OK && length == 0) {
        result = receiveResponseHeader(m_receiveTimeout);
        if (result == VASK_OK) {
            result = statusResult();
        }
    }
    return finishRequest(result);
}

// A body may be sent in several calls, and one with length 0 and last set ends it, though data
// must be non-null even then. After a failure m_exchangeDone is still false, so the next request
// opens a new connection.
int NurbHttpClient::Send(const char* data, long length, long* sent, bool last)
{
    if (m_connection == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    if (data == nullptr || sent == nullptr || length < 0) {
        return VASK_ERR_INVALID;
    }
    *sent = 0;
    beginOperation();
    int result = VASK_OK;
    if (length > 0) {
        int64_t count = 0;
        result = m_connection->SendBody(data, static_cast<uint64_t>(length), &count, m_sendTimeout);
        *sent = static_cast<long>(count);
    }
    if (result == VASK_OK && last) {
        // A chunked body needs the empty closing chunk before the server answers. With
        // Content-Length the byte count alone marks the end.
        if (m_connection->GetOutgoingTransferCoding() == VaskHttpConnection::m_CODING_CHUNKED) {
            result = m_connection->SendChunkedBody(nullptr, 0, nullptr, m_sendTimeout);
        }
        if (result == VASK_OK) {
            result = receiveResponseHeader(m_sendTimeout);
        }
        if (result == VASK_OK) {
            result = statusResult();
        }
    }
    return endOperation(result);
}

int NurbHttpClient::Receive(char* buffer, long size, int* received)
{
    if (m_connection == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    if (buffer == nullptr || received == nullptr || size < 0) {
        return VASK_ERR_INVALID;
    }
    *received = 0;
    beginOperation();
    int result = VASK_OK;
    if (!m_noBody) {
        // The count is an int.
        const int64_t piece = size > INT_MAX ? INT_MAX : size;
        int64_t count = 0;
        result = m_connection->ReceiveBody(buffer, piece, &count, m_receiveTimeout);
        *received = static_cast<int>(count);
    }
    return endOperation(result);
}

int NurbHttpClient::GetStatusCode()
{
    return m_connection != nullptr ? m_connection->GetResponse()->GetStatusCode() : VASK_ERR_NO_MEMORY;
}

NurbHttpVersion NurbHttpClient::GetServerVersion()
{
    // The cast relies on both version enumerations using the same values.
    return m_connection != nullptr ? static_cast<NurbHttpVersion>(m_connection->GetResponse()->GetVersion())
                                   : NURB_HTTP_VERSION_UNSET;
}

const char* NurbHttpClient::GetResponseHeader(const char* name)
{
    return m_connection != nullptr && name != nullptr ? m_connection->GetResponse()->GetHeader(name)
                                                      : nullptr;
}

long NurbHttpClient::GetContentLengthHeader()
{
    if (m_connection == nullptr) {
        return -1;
    }
    int64_t length = m_connection->GetResponse()->GetContentLengthHeader();
    return length < 0 ? -1 : static_cast<long>(length);
}

const char* NurbHttpClient::GetContentTypeHeader()
{
    return GetResponseHeader("Content-Type");
}

// Does not wait for the operation to end: it flags the socket and leaves the running thread to
// notice. The lock keeps that thread from closing or replacing the socket meanwhile. A second call
// before the operation returns gives VASK_ERR_FAILURE, since m_active is already 0.
int NurbHttpClient::Cancel()
{
    if (m_connection == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    VaskMutexGuard guard(m_mutex);
    if (m_active == 0) {
        return VASK_ERR_FAILURE;
    }
    VaskSocket* socket = m_connection->GetSocket();
    if (socket != nullptr) {
        (void)socket->Cancel();
    }
    // This is the signal endOperation and openConnection look for, and it counts even when there
    // was no socket to cancel.
    m_active = 0;
    return VASK_OK;
}

int NurbHttpClient::Close()
{
    if (m_connection == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    VaskMutexGuard guard(m_mutex);
    // Without this, the flag of the closed exchange would still speak for reuse.
    m_exchangeDone = false;
    return m_connection->Close();
}
