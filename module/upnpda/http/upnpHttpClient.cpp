// UPnP HTTP client: one connection per request, the header orders of every request kind,
// the early-405 peek of SOAP requests, bounded bodies and cancellation.
#include "upnpHttpClient.h"

#include <arpa/inet.h>
#include <stdio.h>
#include <string.h>

#include <new>

#include "PplInet.h"
#include "UpnpGenaControlPoint.h"
#include "VaskHttpUtil.h"
#include "VaskLock.h"
#include "VaskStatus.h"
#include "VaskURL.h"
#include "upnpTcpSocket.h"

namespace
{

// Room of the printed Host, SOAPACTION and CALLBACK values.
const int kValueBufferSize = 8193;
const int kDateBufferSize = 64;
// The longest text is "Second-" with an int of up to 11 characters, 19 bytes with the NUL, so
// Subscribe prints into it without checking for truncation.
const int kTimeoutBufferSize = 24;

const char kUserAgent[] = "UPnP/1.0";
const char kSoapUserAgent[] = "UPnP/1.0 DLNADOC/1.50";
const char kXmlContentType[] = "text/xml; charset=\"utf-8\"";
// The ns=01 declared here is the prefix of the 01-SOAPACTION header that Post sets for M-POST; the
// two must change together.
const char kSoapMan[] = "\"http://schemas.xmlsoap.org/soap/envelope/\"; ns=01";

// Texts that this client places into header values must not break the head: any CR or LF
// is refused, folded or not.
bool hasLineBreak(const char* text)
{
    // Null gives false, so optional values such as sid, callbackPath or the X-AV texts can be
    // passed without a test of their own.
    return text != nullptr && strpbrk(text, "\r\n") != nullptr;
}

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

} // namespace

// The lock is allocated without throwing. When that fails m_lock stays null, and Cancel,
// CloseConnection and initiateConnection each answer VASK_ERR_NO_MEMORY instead of running
// unguarded.
upnpHttpClient::upnpHttpClient()
    : m_cancelled(0), m_lock(new (std::nothrow) VaskLockID()), m_physicalUnitInfo(nullptr),
      m_clientInfo(nullptr), m_serverInfo(nullptr)
{
}

upnpHttpClient::~upnpHttpClient()
{
    // A connection its owner left open would otherwise leak its descriptor.
    (void)Close();
}

bool upnpHttpClient::IsMemoryAllocated() const
{
    return m_lock != nullptr && VaskHttpClientConnection::IsMemoryAllocated();
}

// The pointer is read when buildRequest or Post assembles a head, so a new value shows from the
// next request on, and the text must still be alive at that moment.
void upnpHttpClient::SetXAvPhysicalUnitInfo(const char* value)
{
    m_physicalUnitInfo = value;
}

void upnpHttpClient::SetXAvClientInfo(const char* value)
{
    m_clientInfo = value;
}

void upnpHttpClient::SetXAvServerInfo(const char* value)
{
    m_serverInfo = value;
}

const char* upnpHttpClient::GetResponseHeader(const char* name)
{
    return name != nullptr ? m_response.GetHeader(name) : nullptr;
}

// Reads the last response head received. Closing the connection leaves that head in place, so the
// status can still be asked for after Get or the GENA calls have returned.
int upnpHttpClient::GetStatusCode()
{
    return m_response.GetStatusCode();
}

unsigned int upnpHttpClient::GetResponseHeaderNum()
{
    return m_response.Size();
}

const VaskHttpHeaderLine* upnpHttpClient::GetResponseHeaderLine(unsigned int index)
{
    // An index at or past Size() gives null; with three lines, 0 to 2 are valid and 3 is not.
    return index < m_response.Size() ? m_response.Get(index) : nullptr;
}

int upnpHttpClient::SetRequestHeader(const char* name, const char* value)
{
    return m_request.SetHeader(name, value);
}

int upnpHttpClient::ClearRequestHeader(ClearMethod method)
{
    switch (method) {
    case PROTECT:
        m_request.SetHeaderProtection();
        return VASK_OK;
    case CLEAR_UNPROTECTED:
        return m_request.Initialize(false);
    case CLEAR_ALL:
        return m_request.Initialize(true);
    }
    // Reached only by a value outside the enum, since each named method returns from the switch.
    return VASK_ERR_INVALID;
}

// Works in two ways at once: it interrupts the socket of a running request and leaves m_cancelled
// set. The flag lasts until CloseConnection or the check in initiateConnection clears it, and
// until then a second Cancel gets VASK_ERR_FAILURE.
int upnpHttpClient::Cancel()
{
    if (!m_lock) {
        return VASK_ERR_NO_MEMORY;
    }
    VaskLock guard(m_lock.get());
    if (m_cancelled != 0) {
        return VASK_ERR_FAILURE;
    }
    // Without a socket there is nothing to interrupt, and the flag alone carries the cancellation
    // to the next initiateConnection.
    if (m_socket != nullptr) {
        (void)m_socket->Cancel();
    }
    m_cancelled = 1;
    return VASK_OK;
}

int upnpHttpClient::CloseConnection()
{
    if (!m_lock) {
        return VASK_ERR_NO_MEMORY;
    }
    // The flag is cleared and the connection closed under one lock, so a concurrent Cancel falls
    // either wholly before, and ends with this request, or wholly after, and stops the next one.
    VaskLock guard(m_lock.get());
    m_cancelled = 0;
    return Close();
}

// Replaces any earlier connection with a fresh socket, applies the total deadline and connects.
// The lock is held only while the socket is swapped or the flag is read, never during the blocking
// connect, so Cancel can get in from another thread. Every failure after the swap closes the
// connection again, so callers need no cleanup when this returns an error.
int upnpHttpClient::initiateConnection(const char* host, int port, int connectTimeoutMs, int totalTimeoutMs)
{
    if (!m_lock) {
        return VASK_ERR_NO_MEMORY;
    }
    upnpTcpSocket* socket = nullptr;
    {
        VaskLock guard(m_lock.get());
        // Post may have left its connection open for the body, so the old one goes first; if
        // closing fails, no new socket is created.
        int result = Close();
        if (result != VASK_OK) {
            return result;
        }
        socket = new (std::nothrow) upnpTcpSocket(upnpTcpSocket::m_DEFAULT_INTERVAL);
        if (socket == nullptr) {
            return VASK_ERR_NO_MEMORY;
        }
        Initialize(socket); // the connection owns the socket from here
    }
    int result = socket->SetTotalTimeout(totalTimeoutMs);
    if (result == VASK_OK) {
        result = socket->OpenSocket();
    }
    if (result != VASK_OK) {
        (void)CloseConnection();
        return result;
    }
    {
        // The flag is read after the socket has been handed over and opened: an earlier Cancel is
        // seen here, a later one finds the socket and interrupts it directly. Close is used
        // because CloseConnection would take the lock that is already held.
        VaskLock guard(m_lock.get());
        if (m_cancelled != 0) {
            // A Cancel that came between two requests stops this one.
            m_cancelled = 0;
            (void)Close();
            return VASK_ERR_CANCELLED;
        }
    }
    result = socket->ConnectSocket(host, port, connectTimeoutMs);
    if (result != VASK_OK) {
        (void)CloseConnection();
        // A connect that times out is reported as VASK_ERR_REFUSED; other connect errors pass
        // unchanged.
        return result == VASK_ERR_TIMEOUT ? VASK_ERR_REFUSED : result;
    }
    return VASK_OK;
}

int upnpHttpClient::setHostHeader(const char* host, int port)
{
    // The port is printed even when it is 80, as in "host:80". Text that would not fit with its
    // NUL is refused, so a shortened host never goes out.
    char value[kValueBufferSize];
    int n = snprintf(value, sizeof(value), "%s:%d", host, port);
    if (n < 0 || n >= (int)sizeof(value)) {
        return VASK_ERR_INVALID;
    }
    return m_request.SetHeader("Host", value);
}

// Fills the part of the head that GET, SUBSCRIBE, UNSUBSCRIBE and NOTIFY share; callers clear
// m_request before it and add their own headers after it. Post does not use it, because SOAP
// requests carry another User-Agent and no Date.
int upnpHttpClient::buildRequest(const char* method, const char* host, int port, const char* path)
{
    if (hasLineBreak(m_clientInfo) || hasLineBreak(m_serverInfo)) {
        return VASK_ERR_INVALID;
    }
    int result = m_request.SetMethod(method);
    if (result == VASK_OK) {
        result = m_request.SetURI(path);
    }
    if (result != VASK_OK) {
        return result;
    }
    m_request.SetVersion(VASK_HTTP_VERSION_1_1);
    result = setHostHeader(host, port);
    if (result != VASK_OK) {
        return result;
    }
    char date[kDateBufferSize];
    // Date is optional: when the string cannot be made, the request goes out without it. Only a
    // failure to store the header ends the build.
    if (VaskHttpUtil::CreateDateString(date, sizeof(date)) == VASK_OK) {
        result = m_request.SetHeader("Date", date);
        if (result != VASK_OK) {
            return result;
        }
    }
    result = m_request.SetHeader("User-Agent", kUserAgent);
    // The physical-unit value may be folded onto a continuation line by its builder; the
    // head refuses every other line break in it.
    if (result == VASK_OK && m_physicalUnitInfo != nullptr) {
        result = m_request.SetHeader("X-AV-Physical-Unit-Info", m_physicalUnitInfo);
    }
    if (result == VASK_OK && m_clientInfo != nullptr) {
        result = m_request.SetHeader("X-AV-Client-Info", m_clientInfo);
    }
    if (result == VASK_OK && m_serverInfo != nullptr) {
        result = m_request.SetHeader("X-AV-Server-Info", m_serverInfo);
    }
    return result;
}

// Skips interim answers: a 100 followed by a 200 leaves the 200 in m_response. Each round gets the
// full timeoutMs, so it is the socket's total deadline that bounds a peer sending 1xx heads
// without end.
int upnpHttpClient::receiveResponseHeader(int timeoutMs)
{
    int result;
    do {
        result = ReceiveHeader(timeoutMs);
    } while (result == VASK_OK && m_response.GetStatusCode() >= 100 && m_response.GetStatusCode() <= 199);
    return result;
}

VaskURL* upnpHttpClient::splitUrl(const char* url, int* result)
{
    *result = VASK_ERR_INVALID;
    std::unique_ptr<VaskURL> parsed(VaskURL::Parse(url, result));
    if (!parsed) {
        // Callers test the pointer and then return *result, so a null URL paired with VASK_OK
        // would look like a completed request.
        if (*result == VASK_OK) {
            *result = VASK_ERR_INVALID;
        }
        return nullptr;
    }
    if (parsed->GetHost() == nullptr || parsed->GetPort() < 1 || parsed->GetPath() == nullptr) {
        *result = VASK_ERR_INVALID;
        return nullptr;
    }
    *result = VASK_OK;
    return parsed.release();
}

// Allocates once for the largest body it will accept, then reads until that limit or the end of
// the body. The array stays in a unique_ptr until the end, so a failed read frees the partial body
// and leaves the outputs null and 0.
int upnpHttpClient::ReceiveResponseBody(char** body, long* length, int timeoutMs, int maxLength)
{
    if (body == nullptr || length == nullptr) {
        return VASK_ERR_INVALID;
    }
    *body = nullptr;
    *length = 0;
    if (maxLength < 0) {
        return VASK_ERR_INVALID;
    }
    // Compared in 64 bits: a length beyond the int range gives the maximum, never a wrapped limit.
    int64_t limit = maxLength;
    // Content-Length counts only when no transfer coding is in use. With maxLength 1000, a length
    // of 300 lowers the limit to 300, so the loop stops there without waiting for more; 5000 or a
    // negative value leaves it at 1000.
    if (GetIncomingTransferCoding() == m_CODING_NONE) {
        int64_t contentLength = m_response.GetContentLengthHeader();
        if (contentLength >= 0 && contentLength <= limit) {
            limit = contentLength;
        }
    }
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[(size_t)limit + 1]);
    if (!buffer) {
        return VASK_ERR_NO_MEMORY;
    }
    int64_t got = 0;
    while (got < limit) {
        int64_t received = 0;
        int result = ReceiveBody(buffer.get() + got, limit - got, &received, timeoutMs);
        if (result != VASK_OK) {
            return result;
        }
        // Zero bytes with VASK_OK means the body ended before the limit; what has arrived is
        // returned as a success.
        if (received == 0) {
            break;
        }
        got += received;
    }
    buffer[(size_t)got] = '\0';
    *body = buffer.release();
    *length = (long)got;
    return VASK_OK;
}

// Runs a whole request, from clearing the head to closing the connection. The body is handed over
// before the status is judged, so a 404 returns 404 with the error page in *body, which the caller
// must delete[] as well.
int upnpHttpClient::Get(const char* url, char** body, int maxLength)
{
    if (body == nullptr) {
        return VASK_ERR_INVALID;
    }
    *body = nullptr;
    m_request.Initialize(true);
    int result = VASK_OK;
    std::unique_ptr<VaskURL> target(splitUrl(url, &result));
    if (!target) {
        return result;
    }
    result = buildRequest("GET", target->GetHost(), target->GetPort(), target->GetPath());
    if (result != VASK_OK) {
        return result;
    }
    result = initiateConnection(target->GetHost(), target->GetPort(), m_CONNECT_TIMEOUT, m_GET_TIMEOUT);
    if (result != VASK_OK) {
        return result;
    }
    result = SendHeader(m_GET_TIMEOUT);
    if (result == VASK_OK) {
        result = receiveResponseHeader(m_GET_TIMEOUT);
    }
    char* text = nullptr;
    long length = 0;
    if (result == VASK_OK) {
        result = ReceiveResponseBody(&text, &length, m_GET_TIMEOUT, maxLength);
    }
    // Takes ownership before the checks below, so the text is freed if the exchange or the close
    // failed.
    std::unique_ptr<char[]> received(text);
    int closed = CloseConnection();
    if (result != VASK_OK) {
        return result;
    }
    if (closed != VASK_OK) {
        return closed;
    }
    *body = received.release();
    int status = m_response.GetStatusCode();
    return isSuccess(status) ? VASK_OK : status;
}

// Builds the SOAP head on top of whatever m_request already holds, connects, sends the head, looks
// briefly for an early answer and only then sends the body. Once connected, a failed head or body
// step closes the connection, whereas success and the early returns leave it open.
int upnpHttpClient::Post(PostMethod method, const char* host, int port, const char* path,
                         const char* serviceType, const char* actionName, const char* body, int bodyLength)
{
    if ((method != POST && method != M_POST) || host == nullptr || path == nullptr ||
        serviceType == nullptr || actionName == nullptr || bodyLength < 0 ||
        (body == nullptr && bodyLength > 0)) {
        return VASK_ERR_INVALID;
    }
    // m_physicalUnitInfo is left out because it may be folded over two lines, and m_serverInfo
    // because no SOAP request carries it.
    if (hasLineBreak(serviceType) || hasLineBreak(actionName) || hasLineBreak(m_clientInfo)) {
        return VASK_ERR_INVALID;
    }
    int result = m_request.SetMethod(method == POST ? "POST" : "M-POST");
    if (result == VASK_OK) {
        result = m_request.SetURI(path);
    }
    if (result != VASK_OK) {
        return result;
    }
    m_request.SetVersion(VASK_HTTP_VERSION_1_1);
    char action[kValueBufferSize];
    // Service type and action are joined by "#" inside literal quotes: type "urn:x:1" and action
    // "Play" give "urn:x:1#Play", with the quotes part of the value.
    int n = snprintf(action, sizeof(action), "\"%s#%s\"", serviceType, actionName);
    if (n < 0 || n >= (int)sizeof(action)) {
        return VASK_ERR_INVALID;
    }
    result = setHostHeader(host, port);
    if (result == VASK_OK) {
        result = m_request.SetHeader("User-Agent", kSoapUserAgent);
    }
    if (result == VASK_OK) {
        result = m_request.SetContentLengthHeader(bodyLength);
    }
    if (result == VASK_OK) {
        result = m_request.SetHeader("Content-Type", kXmlContentType);
    }
    if (result == VASK_OK && method == M_POST) {
        result = m_request.SetHeader("MAN", kSoapMan);
        if (result == VASK_OK) {
            result = m_request.SetHeader("01-SOAPACTION", action);
        }
    } else if (result == VASK_OK) {
        result = m_request.SetHeader("SOAPACTION", action);
    }
    if (result == VASK_OK && m_physicalUnitInfo != nullptr) {
        result = m_request.SetHeader("X-AV-Physical-Unit-Info", m_physicalUnitInfo);
    }
    if (result == VASK_OK && m_clientInfo != nullptr) {
        result = m_request.SetHeader("X-AV-Client-Info", m_clientInfo);
    }
    if (result != VASK_OK) {
        return result;
    }

    result = initiateConnection(host, port, m_CONNECT_TIMEOUT, m_SOAP_TIMEOUT);
    if (result != VASK_OK) {
        return result;
    }
    result = SendHeader(m_SOAP_TIMEOUT);
    if (result != VASK_OK) {
        (void)CloseConnection();
        return result;
    }
    // A peer may refuse POST before the body: 405 lets the caller retry with M-POST. In these
    // early returns the connection stays open for the caller to close.
    result = ReceiveHeader(0);
    // The zero timeout makes VASK_ERR_TIMEOUT the normal case: no answer yet, so the body follows.
    if (result == VASK_OK) {
        int status = m_response.GetStatusCode();
        if (status == 405) {
            return VASK_OK;
        }
        // A 100 here lets the body go out, while another final status, say 500, ends the call with
        // VASK_ERR_MALFORMED although that head remains readable through GetStatusCode.
        if (status < 100 || status > 199) {
            return VASK_ERR_MALFORMED;
        }
    } else if (result != VASK_ERR_TIMEOUT) {
        return result;
    }
    int64_t sent = 0;
    result = SendBody(body, (uint64_t)bodyLength, &sent, m_SOAP_TIMEOUT);
    if (result == VASK_OK) {
        result = receiveResponseHeader(m_SOAP_TIMEOUT);
    }
    if (result != VASK_OK) {
        (void)CloseConnection();
    }
    return result;
}

// Connects before building the head, unlike the other requests, so once connected a failure in any
// later step must run on to CloseConnection instead of returning at once. The result tells only
// whether the exchange worked; the peer's status is read from *response.
int upnpHttpClient::Subscribe(const char* url, const char* callbackPath, const char* sid, int timeoutSeconds,
                              UpnpGenaControlPoint* controlPoint, VaskHttpResponse** response)
{
    if (response == nullptr || (callbackPath == nullptr && sid == nullptr) ||
        (callbackPath != nullptr && controlPoint == nullptr) || hasLineBreak(callbackPath) ||
        hasLineBreak(sid)) {
        return VASK_ERR_INVALID;
    }
    *response = nullptr;
    m_request.Initialize(true);
    int result = VASK_OK;
    std::unique_ptr<VaskURL> target(splitUrl(url, &result));
    if (!target) {
        return result;
    }
    // Opened first: the callback URL names the connection's own local address.
    result = initiateConnection(target->GetHost(), target->GetPort(), m_CONNECT_TIMEOUT, m_GENA_TIMEOUT);
    if (result != VASK_OK) {
        return result;
    }
    result = buildRequest("SUBSCRIBE", target->GetHost(), target->GetPort(), target->GetPath());
    if (result == VASK_OK && callbackPath != nullptr) {
        sockaddr_in local = {};
        char address[INET_ADDRSTRLEN];
        int port = -1;
        // The steps depend on each other from left to right: the local address is needed to print
        // it and to ask the control point for a port, and a negative port fails the request.
        if (GetLocalAddress(&local) != VASK_OK ||
            PplInetNToP(AF_INET, &local.sin_addr, address, sizeof(address)) != PPL_STATUS_OK ||
            (port = controlPoint->GetPortNumber(&local)) < 0) {
            result = VASK_ERR_FAILURE;
        } else {
            char callback[kValueBufferSize];
            // callbackPath follows the port directly, so it must begin with "/"; port 8080 and
            // "evt" would run together as 8080evt.
            int n = snprintf(callback, sizeof(callback), "<http://%s:%d%s>", address, port, callbackPath);
            result = n < 0 || n >= (int)sizeof(callback) ? VASK_ERR_INVALID
                                                         : m_request.SetHeader("CALLBACK", callback);
            if (result == VASK_OK) {
                result = m_request.SetHeader("NT", "upnp:event");
            }
        }
    }
    if (result == VASK_OK && sid != nullptr) {
        result = m_request.SetHeader("SID", sid);
    }
    if (result == VASK_OK) {
        char timeout[kTimeoutBufferSize];
        // -1 asks for an unlimited subscription; 1800 is sent as "Second-1800".
        if (timeoutSeconds == -1) {
            snprintf(timeout, sizeof(timeout), "Second-infinite");
        } else {
            snprintf(timeout, sizeof(timeout), "Second-%d", timeoutSeconds);
        }
        result = m_request.SetHeader("TIMEOUT", timeout);
    }
    if (result == VASK_OK) {
        result = SendHeader(m_GENA_TIMEOUT);
    }
    if (result == VASK_OK) {
        result = receiveResponseHeader(m_GENA_TIMEOUT);
    }
    int closed = CloseConnection();
    if (result != VASK_OK) {
        return result;
    }
    if (closed != VASK_OK) {
        return closed;
    }
    *response = &m_response;
    return VASK_OK;
}

// The head needs nothing from the connection, so it is built first, and a bad URL or header fails
// before a socket is opened.
int upnpHttpClient::UnSubscribe(const char* url, const char* sid, VaskHttpResponse** response)
{
    if (response == nullptr || sid == nullptr || hasLineBreak(sid)) {
        return VASK_ERR_INVALID;
    }
    *response = nullptr;
    m_request.Initialize(true);
    int result = VASK_OK;
    std::unique_ptr<VaskURL> target(splitUrl(url, &result));
    if (!target) {
        return result;
    }
    result = buildRequest("UNSUBSCRIBE", target->GetHost(), target->GetPort(), target->GetPath());
    if (result == VASK_OK) {
        result = m_request.SetHeader("SID", sid);
    }
    if (result != VASK_OK) {
        return result;
    }
    return exchange(target->GetHost(), target->GetPort(), nullptr, 0, response);
}

int upnpHttpClient::Notify(const char* host, int port, const char* path, const char* sid, unsigned int seq,
                           const char* body, VaskHttpResponse** response)
{
    if (response == nullptr || host == nullptr || path == nullptr || sid == nullptr || body == nullptr ||
        hasLineBreak(sid)) {
        return VASK_ERR_INVALID;
    }
    *response = nullptr;
    m_request.Initialize(true);
    // The length comes from strlen, so body must end with a NUL, and an empty body is announced
    // with Content-Length 0.
    size_t length = strlen(body);
    // Ten digits and a NUL hold the largest 32-bit value, 4294967295, so the print cannot be cut.
    char sequence[16];
    snprintf(sequence, sizeof(sequence), "%u", seq);
    int result = buildRequest("NOTIFY", host, port, path);
    if (result == VASK_OK) {
        result = m_request.SetHeader("Content-Type", kXmlContentType);
    }
    if (result == VASK_OK) {
        result = m_request.SetContentLengthHeader((long long)length);
    }
    if (result == VASK_OK) {
        result = m_request.SetHeader("NT", "upnp:event");
    }
    if (result == VASK_OK) {
        result = m_request.SetHeader("NTS", "upnp:propchange");
    }
    if (result == VASK_OK) {
        result = m_request.SetHeader("SID", sid);
    }
    if (result == VASK_OK) {
        result = m_request.SetHeader("SEQ", sequence);
    }
    if (result != VASK_OK) {
        return result;
    }
    return exchange(host, port, body, length, response);
}

// Expects m_request to be complete and *response to have been set to null by the caller, since it
// writes *response only on success. A refusal such as 412 still returns VASK_OK, and the caller
// reads the status from the response.
int upnpHttpClient::exchange(const char* host, int port, const char* body, size_t bodyLength,
                             VaskHttpResponse** response)
{
    int result = initiateConnection(host, port, m_CONNECT_TIMEOUT, m_GENA_TIMEOUT);
    if (result != VASK_OK) {
        return result;
    }
    result = SendHeader(m_GENA_TIMEOUT);
    if (result == VASK_OK && body != nullptr) {
        int64_t sent = 0;
        result = SendBody(body, bodyLength, &sent, m_GENA_TIMEOUT);
    }
    if (result == VASK_OK) {
        result = receiveResponseHeader(m_GENA_TIMEOUT);
    }
    // Closes whether or not the exchange worked. An exchange error takes precedence over a close
    // error, so the first cause is what the caller sees.
    int closed = CloseConnection();
    if (result != VASK_OK) {
        return result;
    }
    if (closed != VASK_OK) {
        return closed;
    }
    *response = &m_response;
    return VASK_OK;
}
