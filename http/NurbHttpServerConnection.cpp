// The request and response of one HTTP server request as its handler sees them, and the
// completion of every response head with the server's own fields.
#include "NurbHttpServerConnection.h"

#include <string.h>
#include <strings.h>

#include <new>

#include "VaskHttpUtil.h"
#include "VaskStatus.h"
#include "VaskURL.h"
#include "VaskUtil.h"
#include "nurbHttpServerHeadWaiter.h"
#include "nurbHttpServerSocket.h"

namespace
{

struct MethodName {
    const char* name;
    int type;
};

// Searched in order by methodTypeOf. M-POST shares the type of POST, so a handler that must tell
// them apart has to look at GetRequestMethod.
const MethodName kMethods[] = {
    {"OPTIONS", NurbHttpServerConnection::METHOD_OPTIONS}, {"GET", NurbHttpServerConnection::METHOD_GET},
    {"HEAD", NurbHttpServerConnection::METHOD_HEAD},       {"POST", NurbHttpServerConnection::METHOD_POST},
    {"M-POST", NurbHttpServerConnection::METHOD_POST},     {"PUT", NurbHttpServerConnection::METHOD_PUT},
    {"DELETE", NurbHttpServerConnection::METHOD_DELETE},   {"TRACE", NurbHttpServerConnection::METHOD_TRACE},
    {"CONNECT", NurbHttpServerConnection::METHOD_CONNECT},
};

// Percent-decodes length characters into out (room for length + 1); an escape that is not
// two hex digits stays as it is.
void percentDecode(const char* text, size_t length, char* out)
{
    // The write index never passes the read index, so the result is at most as long as the input.
    size_t o = 0;
    for (size_t i = 0; i < length; ++i) {
        // Both digits must lie inside the length: "%2e" (length 3) passes with 0 + 2 < 3, while a
        // trailing "%2" is copied as it is.
        if (text[i] == '%' && i + 2 < length) {
            int high = vaskUtilHexValue(text[i + 1]);
            int low = vaskUtilHexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                // For "%2e" this is 2 * 16 + 14 = 46, a dot. The output is not scanned again, so
                // "%252e" becomes "%2e" and not a dot.
                out[o++] = char(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out[o++] = text[i];
    }
    out[o] = '\0';
}

// A normalised absolute path climbs above the root when its first segment is "..".
bool climbsAboveRoot(const char* normalised)
{
    // The slash or the end after the dots is part of the test, so a name such as "/..data" does
    // not match.
    return strcmp(normalised, "/..") == 0 || strncmp(normalised, "/../", 4) == 0;
}

// True when walking the segments from the root, as a file system resolves them, goes above
// it at some point.
bool walksAboveRoot(const char* path)
{
    // Number of directories below the root at this point. "/a/../b" goes 1, 0, 1 and passes;
    // "/a/../../b" goes 1, 0, -1 and is caught.
    long depth = 0;
    const char* segment = path;
    for (;;) {
        const char* end = strchr(segment, '/');
        size_t length = end != nullptr ? size_t(end - segment) : strlen(segment);
        if (length == 2 && segment[0] == '.' && segment[1] == '.') {
            // Tested at each step and not at the end: "/../a" would finish at depth 0 although it
            // left the root on the way.
            if (--depth < 0) {
                return true;
            }
        } else if (length > 0 && !(length == 1 && segment[0] == '.')) {
            // Empty segments and "." do not count. Counting the empty ones would let "//../c" look
            // as if it had a directory to climb out of.
            ++depth;
        }
        if (end == nullptr) {
            return false;
        }
        segment = end + 1;
    }
}

// Normalises a path of the given length (not NUL-terminated) into out (length + 1 bytes).
int normalise(const char* path, size_t length, char* out)
{
    // NormalizePath gets no input length, so the part before the query is first copied into a
    // terminated string.
    char* raw = vaskUtilStrDup(path, length);
    if (raw == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    int result = VaskURL::NormalizePath(raw, out, long(length) + 1);
    delete[] raw;
    return result;
}

} // namespace

NurbHttpServerConnection::NurbHttpServerConnection()
    : m_connection(nullptr), m_info(nullptr), m_methodType(METHOD_OTHER), m_path(nullptr), m_query(nullptr),
      m_accessInfo(nullptr), m_headerSent(false), m_serverSocket(nullptr), m_bodyWaitMs(0), m_bodyBytes(0),
      m_bodyTooSlow(false)
{
}

// The connection and its info record are only borrowed and are not deleted here.
NurbHttpServerConnection::~NurbHttpServerConnection()
{
    clearRequestInformations();
    delete m_accessInfo;
}

int NurbHttpServerConnection::methodTypeOf(const char* method)
{
    if (method != nullptr) {
        for (const MethodName& m : kMethods) {
            // Case is ignored, so "get" is taken as GET. Null and names outside the table end as
            // METHOD_OTHER.
            if (strcasecmp(method, m.name) == 0) {
                return m.type;
            }
        }
    }
    return METHOD_OTHER;
}

// On success the caller owns both texts and frees them with delete[]; the query is null when there
// is no '?' or nothing follows it. After a failure past the argument check both are null. The path
// is returned normalised but still percent-encoded, and the query exactly as received.
int NurbHttpServerConnection::parseRequestURI(const char* uri, char** path, char** query)
{
    if (path == nullptr || query == nullptr) {
        return VASK_ERR_INVALID;
    }
    *path = nullptr;
    *query = nullptr;
    if (uri == nullptr) {
        return VASK_ERR_MALFORMED;
    }
    // Two forms are accepted: an absolute URI, whose scheme and authority are skipped, and a path
    // starting with '/'.
    const char* start = nullptr;
    size_t schemeLength = 0;
    if (strncasecmp(uri, "http://", 7) == 0) {
        schemeLength = 7;
    } else if (strncasecmp(uri, "https://", 8) == 0) {
        schemeLength = 8;
    }
    if (schemeLength > 0) {
        // The authority ends at the first '/' or '?'.
        const char* end = uri + schemeLength + strcspn(uri + schemeLength, "/?");
        if (*end != '/') {
            *path = vaskUtilStrDup("/");
            if (*path == nullptr) {
                return VASK_ERR_NO_MEMORY;
            }
            if (*end == '?' && end[1] != '\0') {
                *query = vaskUtilStrDup(end + 1);
                if (*query == nullptr) {
                    delete[] * path;
                    *path = nullptr;
                    return VASK_ERR_NO_MEMORY;
                }
            }
            return VASK_OK;
        }
        start = end;
    } else if (uri[0] == '/') {
        start = uri;
    } else {
        // Anything else is refused, including the "*" of OPTIONS and the host:port form of
        // CONNECT.
        return VASK_ERR_MALFORMED;
    }

    // Only the part before the first '?' goes through the path checks below; the query is not
    // examined.
    const char* mark = strchr(start, '?');
    size_t length = mark != nullptr ? size_t(mark - start) : strlen(start);
    // "%00" would reach a handler that decodes the path as a NUL that cuts it short.
    for (size_t i = 0; i + 2 < length; ++i) {
        if (start[i] == '%' && start[i + 1] == '0' && start[i + 2] == '0') {
            return VASK_ERR_MALFORMED;
        }
    }
    // One size serves all three, since decoding never lengthens a text. They are allocated
    // together so that a single test covers them and the clean-up below can free them on every
    // route.
    char* normalised = new (std::nothrow) char[length + 1];
    char* decoded = new (std::nothrow) char[length + 1];
    char* decodedNormalised = new (std::nothrow) char[length + 1];
    int result = VASK_OK;
    if (normalised == nullptr || decoded == nullptr || decodedNormalised == nullptr) {
        result = VASK_ERR_NO_MEMORY;
    }
    if (result == VASK_OK) {
        // First check: the path as written, with its escapes untouched.
        result = normalise(start, length, normalised);
        if (result == VASK_OK && climbsAboveRoot(normalised)) {
            result = VASK_ERR_MALFORMED;
        }
    }
    if (result == VASK_OK) {
        // Handlers that map the path to files decode it ("%2e%2e", "%2f"): neither the
        // decoded request path nor the decoded form of the path they are given may climb.
        // The two differ: "/a%2fb/../%2f../c" normalises to "/%2f../c", which decodes to
        // "//../c".
        percentDecode(start, length, decoded);
        // The decoded text may be shorter, hence strlen: "/%2e%2e/a" has 9 characters and decodes
        // to the 5 of "/../a", which this check refuses.
        result = normalise(decoded, strlen(decoded), decodedNormalised);
        if (result == VASK_OK && climbsAboveRoot(decodedNormalised)) {
            result = VASK_ERR_MALFORMED;
        }
        if (result == VASK_OK) {
            // The decoded buffer is free for reuse by now. Decoding after normalising can bring
            // back ".." segments anywhere in the path, so looking at the first segment is not
            // enough and the whole path is walked.
            percentDecode(normalised, strlen(normalised), decoded);
            if (walksAboveRoot(decoded)) {
                result = VASK_ERR_MALFORMED;
            }
        }
    }
    delete[] decoded;
    delete[] decodedNormalised;
    // On success the normalised buffer is not freed, because it becomes the caller's path.
    if (result != VASK_OK) {
        delete[] normalised;
        // A caller sees just two kinds of failure here; whatever else NormalizePath returns is
        // reported as a malformed request.
        return result == VASK_ERR_NO_MEMORY ? result : VASK_ERR_MALFORMED;
    }
    if (mark != nullptr && mark[1] != '\0') {
        *query = vaskUtilStrDup(mark + 1);
        if (*query == nullptr) {
            delete[] normalised;
            return VASK_ERR_NO_MEMORY;
        }
    }
    *path = normalised;
    return VASK_OK;
}

// Binds the object to a connection; getRequestInformations must follow before there is a path, a
// query or access information for the new request.
void NurbHttpServerConnection::initialize(VaskHttpServerConnection* connection,
                                          nurbHttpServerConnectionInfo* info)
{
    clearRequestInformations();
    m_connection = connection;
    m_info = info;
    m_methodType = METHOD_OTHER;
    m_headerSent = false;
    // The socket has to be set again after this call. While it is null, SendResponseHeader sends
    // the head without holding it back.
    m_serverSocket = nullptr;
}

// Called once per request. It first drops everything left from the previous one, so a path or
// query pointer kept from an earlier request is invalid after this call. Then it waits for the
// head and fills in method, path and query.
int NurbHttpServerConnection::getRequestInformations()
{
    clearRequestInformations();
    m_clientAddress.Clear();
    m_localAddress.Clear();
    delete m_accessInfo;
    m_accessInfo = nullptr;
    m_methodType = METHOD_OTHER;
    m_headerSent = false;
    // The body budget belongs to one request: time used up by an earlier body on this connection
    // must not shorten the next.
    m_bodyWaitMs = 0;
    m_bodyBytes = 0;
    m_bodyTooSlow = false;
    if (m_connection == nullptr || m_info == nullptr) {
        return VASK_ERR_STATE;
    }

    if (m_clientAddress.SetFromSockAddr(m_info->peerAddress) != VASK_OK) {
        return VASK_ERR_NO_MEMORY;
    }
    // The local address does not change while the connection lives.
    if (!m_info->localAddressKnown) {
        // A failed lookup does not fail the request: the local address stays cleared and the next
        // request tries again.
        m_info->localAddressKnown = m_connection->GetLocalAddress(&m_info->localAddress) == VASK_OK;
    }
    if (m_info->localAddressKnown && m_localAddress.SetFromSockAddr(m_info->localAddress) != VASK_OK) {
        return VASK_ERR_NO_MEMORY;
    }
    // Made before the wait for the head, so it exists even when that wait fails. It is given
    // pointers to the two address members, which therefore have to stay in place as long as it
    // does.
    m_accessInfo = new (std::nothrow) VaskHttpAccessInfo(
        m_connection->GetRequest(), m_connection->GetResponse(), &m_clientAddress, &m_localAddress);
    if (m_accessInfo == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }

    // The head is awaited for the keep-alive time; the receive time applies to bodies only.
    int result = m_connection->ReceiveHeader(m_info->keepAliveTime);
    if (result != VASK_OK) {
        return result;
    }
    // A body in a coding other than chunked (or with chunked not last) cannot be delimited:
    // on a kept-alive connection it would be read as the next request.
    if (m_connection->GetIncomingTransferCoding() == VaskHttpConnection::m_CODING_OTHER) {
        return VASK_ERR_MALFORMED;
    }
    VaskHttpRequest* request = m_connection->GetRequest();
    // Set before the URI is parsed, so the method type is known even when the URI turns out to be
    // malformed.
    m_methodType = methodTypeOf(request->GetMethod());
    return parseRequestURI(request->GetURI(), &m_path, &m_query);
}

void NurbHttpServerConnection::clearRequestInformations()
{
    delete[] m_path;
    m_path = nullptr;
    delete[] m_query;
    m_query = nullptr;
}

// --- Request side.

const char* NurbHttpServerConnection::GetRequestMethod() const
{
    return m_connection != nullptr ? m_connection->GetRequest()->GetMethod() : nullptr;
}

const char* NurbHttpServerConnection::GetRequestURI() const
{
    return m_connection != nullptr ? m_connection->GetRequest()->GetURI() : nullptr;
}

NurbHttpVersion NurbHttpServerConnection::GetRequestVersion() const
{
    // The cast is valid because the enumerators of NurbHttpVersion are defined from those of
    // VaskHttpVersion.
    return m_connection != nullptr ? NurbHttpVersion(m_connection->GetRequest()->GetVersion())
                                   : NURB_HTTP_VERSION_UNSET;
}

const char* NurbHttpServerConnection::GetRequestHeader(const char* name) const
{
    if (name == nullptr || m_connection == nullptr) {
        return nullptr;
    }
    return m_connection->GetRequest()->GetHeader(name);
}

const char* NurbHttpServerConnection::GetContentType() const
{
    return GetRequestHeader("Content-Type");
}

int64_t NurbHttpServerConnection::GetContentLength()
{
    if (m_connection == nullptr) {
        return -1;
    }
    int64_t length = m_connection->GetRequest()->GetContentLengthHeader();
    // Every negative result is reported as -1, so callers need to test for one value only.
    return length < 0 ? -1 : length;
}

// VASK_OK with a received count of 0 means that no more body follows. The count must be looked at
// after each call, as a read may return fewer bytes than the buffer holds.
int NurbHttpServerConnection::ReceiveRequestBody(char* buffer, int size, int64_t* received)
{
    if (buffer == nullptr || received == nullptr || size < 1) {
        return VASK_ERR_INVALID;
    }
    *received = 0;
    if (m_connection == nullptr || m_info == nullptr) {
        return VASK_ERR_STATE;
    }
    // A request without Content-Length or a transfer coding has no body; reading "until the
    // close" would take the next request on a kept-alive connection as body.
    if (m_connection->GetIncomingTransferCoding() == VaskHttpConnection::m_CODING_NONE &&
        m_connection->GetIncomingContentLength() < 0) {
        return VASK_OK;
    }
    // Read anew on each call, so a handler may change the time between two reads. A negative time
    // cannot form a budget and is passed straight on.
    const int timeout = m_info->recvTimeout;
    if (timeout < 0) {
        return m_connection->ReceiveBody(buffer, size, received, timeout);
    }
    // Each read has the receive time, and the body as a whole must come at the minimum
    // rate: the time spent waiting may not pass one receive time per m_MIN_BODY_RATE bytes
    // (and one to begin with), so a client dribbling its body cannot hold the worker.
    const int64_t budget = int64_t(timeout) * (1 + m_bodyBytes / m_MIN_BODY_RATE) - m_bodyWaitMs;
    // The budget grows in whole steps. With a timeout of 5000 and twice m_MIN_BODY_RATE bytes
    // received it is 5000 * 3 = 15000 ms in total; after 12000 ms of waiting 3000 are left. At
    // zero or below, the call fails without another read.
    if (budget <= 0) {
        bodyTooSlow();
        return VASK_ERR_TIMEOUT;
    }
    // With 3000 ms left and a timeout of 5000 this read waits 3000; with 9000 left it waits 5000.
    const int wait = budget < timeout ? int(budget) : timeout;
    const int64_t start = nurbHttpServerTickMs();
    int result = m_connection->ReceiveBody(buffer, size, received, wait);
    // Only the time inside ReceiveBody is charged. What the handler spends between reads, such as
    // writing to a disk, does not count against the client.
    m_bodyWaitMs += nurbHttpServerTickMs() - start;
    m_bodyBytes += *received;
    // A timeout of a shortened wait means that the whole budget is gone. After a full-length wait
    // the client was merely silent, and the handler decides whether to read again.
    if (result == VASK_ERR_TIMEOUT && wait < timeout) {
        bodyTooSlow();
    }
    return result;
}

// The unread rest of the body would otherwise be taken for the next request, so the response
// announces the close. Once the head is out the field can no longer be added, and only the flag
// records the case.
void NurbHttpServerConnection::bodyTooSlow()
{
    m_bodyTooSlow = true;
    if (!m_headerSent) {
        (void)SetConnectionClose();
    }
}

bool NurbHttpServerConnection::HasMoreEntityBody()
{
    return m_connection != nullptr && m_connection->HasMoreEntityBody();
}

// Reads and discards the rest through ReceiveRequestBody, so the receive time and the minimum rate
// hold here too. A client that is too slow ends the skipping with VASK_ERR_TIMEOUT.
int NurbHttpServerConnection::SkipEntityBody()
{
    char* buffer = new (std::nothrow) char[m_SKIP_PIECE_SIZE];
    if (buffer == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    int result = VASK_OK;
    while (HasMoreEntityBody()) {
        int64_t received = 0;
        result = ReceiveRequestBody(buffer, m_SKIP_PIECE_SIZE, &received);
        // The test for 0 bytes is needed as well: without it, a connection that still reports more
        // body but delivers nothing would keep this loop running forever.
        if (result != VASK_OK || received == 0) {
            break;
        }
    }
    delete[] buffer;
    return result;
}

// --- Response side.

void NurbHttpServerConnection::SetStatusCode(unsigned int status)
{
    if (m_connection != nullptr) {
        m_connection->GetResponse()->SetStatusCode(int(status));
    }
}

void NurbHttpServerConnection::SetResponseVersion(NurbHttpVersion version)
{
    if (m_connection != nullptr) {
        m_connection->GetResponse()->SetVersion(VaskHttpVersion(version));
    }
}

int NurbHttpServerConnection::SetResponseHeader(const char* name, const char* value)
{
    if (name == nullptr || value == nullptr) {
        return VASK_ERR_INVALID;
    }
    if (m_connection == nullptr) {
        return VASK_ERR_STATE;
    }
    // This only stores the field in the response object; it leaves with SendResponseHeader.
    return m_connection->GetResponse()->SetHeader(name, value);
}

int NurbHttpServerConnection::SetContentType(const char* type)
{
    return SetResponseHeader("Content-Type", type);
}

int NurbHttpServerConnection::SetContentLength(int64_t length)
{
    if (length < 0) {
        return VASK_ERR_INVALID;
    }
    if (m_connection == nullptr) {
        return VASK_ERR_STATE;
    }
    return m_connection->GetResponse()->SetContentLengthHeader((long long)length);
}

int NurbHttpServerConnection::SetConnectionClose()
{
    return SetResponseHeader("Connection", "close");
}

int NurbHttpServerConnection::SetChunkedTransferEncoding()
{
    // Chunks are defined from HTTP/1.1 on. For a 1.0 request the end of the body is shown by
    // closing the connection instead, so a handler can call this without checking the version.
    if (GetRequestVersion() >= NURB_HTTP_VERSION_1_1) {
        return SetResponseHeader("Transfer-Encoding", "chunked");
    }
    return SetConnectionClose();
}

void NurbHttpServerConnection::ClearResponseHeader()
{
    if (m_connection != nullptr) {
        m_connection->GetResponse()->Initialize();
    }
}

int NurbHttpServerConnection::SendResponseHeader(unsigned int status)
{
    // Tested before the status is set, so a refused second call does not alter the status of the
    // response already sent.
    if (m_headerSent) {
        return VASK_ERR_STATE;
    }
    SetStatusCode(status);
    return SendResponseHeader();
}

int NurbHttpServerConnection::SendResponseHeader()
{
    if (m_connection == nullptr || m_info == nullptr) {
        return VASK_ERR_STATE;
    }
    // A second head would land in the body stream.
    if (m_headerSent) {
        return VASK_ERR_STATE;
    }
    VaskHttpResponse* response = m_connection->GetResponse();
    int result;
    // A value set earlier, for instance by bodyTooSlow, wins. Otherwise a 1.1 request without the
    // field, or with exactly "Keep-Alive" in any case, gives Keep-Alive. A 1.0 request gives
    // close, and so does a list such as "Keep-Alive, TE", because the whole value is compared.
    if (response->GetHeader("Connection") == nullptr) {
        const char* value = "close";
        if (GetRequestVersion() >= NURB_HTTP_VERSION_1_1) {
            const char* asked = GetRequestHeader("Connection");
            if (asked == nullptr || strcasecmp(asked, "Keep-Alive") == 0) {
                value = "Keep-Alive";
            }
        }
        result = response->SetHeader("Connection", value);
        if (result != VASK_OK) {
            return result;
        }
    }
    if (response->GetHeader("Date") == nullptr) {
        char date[VaskHttpUtil::m_DATE_LENGTH + 3];
        // If no date can be made, the response goes out without the field; only a failure to store
        // it ends the call.
        if (VaskHttpUtil::CreateDateString(date, int(sizeof date)) == VASK_OK) {
            result = response->SetHeader("Date", date);
            if (result != VASK_OK) {
                return result;
            }
        }
    }
    // A field the handler set already stays.
    struct Added {
        const char* name;
        const char* value;
    };
    const Added added[] = {
        {"Server", m_info->serverName},
        {m_info->role == NURB_HTTP_ROLE_CLIENT ? "X-AV-Client-Info" : "X-AV-Server-Info", m_info->xavInfo},
        {"X-AV-Physical-Unit-Info", m_info->physicalUnitInfo},
    };
    for (const Added& field : added) {
        // A value that was not configured adds no field at all, not an empty one.
        if (field.value == nullptr) {
            continue;
        }
        result = response->SetHeader(field.name, field.value);
        // VASK_ERR_INVALID for one of these fields does not stop the response; other failures do.
        if (result != VASK_OK && result != VASK_ERR_INVALID) {
            return result;
        }
    }
    // A body that follows from memory leaves in one call with the head.
    const bool hold =
        m_serverSocket != nullptr && m_methodType != METHOD_HEAD && response->GetContentLengthHeader() > 0;
    // Holding needs a body that is sure to follow: a HEAD response has none even with a positive
    // length, and without such a length nothing says that one will come.
    if (hold) {
        m_serverSocket->HoldNextSend(true);
    }
    result = m_connection->SendHeader(m_info->sendTimeout);
    // Switched off whatever SendHeader returned, so the setting cannot carry over to a later send.
    if (hold) {
        m_serverSocket->HoldNextSend(false);
    }
    // A head that could not be built or buffered sent nothing and may be tried again.
    if (result != VASK_ERR_BUFFER_TOO_SMALL && result != VASK_ERR_NO_MEMORY) {
        m_headerSent = true;
    }
    return result;
}

// An interim answer for a client that waits before sending its body. It leaves m_headerSent alone,
// so the final head can still follow; once that head is out, this call is refused.
int NurbHttpServerConnection::SendContinue()
{
    if (m_connection == nullptr || m_info == nullptr || m_headerSent) {
        return VASK_ERR_STATE;
    }
    static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
    int64_t sent = 0;
    // The text goes out as it stands, without the response object; subtracting 1 drops the
    // terminating NUL and leaves 25 bytes.
    return m_connection->Send(kContinue, int64_t(sizeof kContinue - 1), &sent, m_info->sendTimeout);
}

// The last chunk of a chunked body; nothing for a body delimited otherwise.
int NurbHttpServerConnection::endBody()
{
    // Both callers' pointers, m_connection and m_info, must have been checked before, as
    // SendResponseBody does.
    if (m_connection->GetOutgoingTransferCoding() != VaskHttpConnection::m_CODING_CHUNKED) {
        return VASK_OK;
    }
    int64_t ignored = 0;
    // In chunked coding a chunk of length zero marks the end of the body.
    return m_connection->SendBody("", 0, &ignored, m_info->sendTimeout);
}

int NurbHttpServerConnection::SendResponseBody(const char* data, uint64_t length, int64_t* sent, bool last)
{
    if (data == nullptr || sent == nullptr) {
        return VASK_ERR_INVALID;
    }
    *sent = 0;
    // An empty piece is allowed only as the last one, where it just ends the body. Sent in the
    // middle of a chunked body, it would end the body too early.
    if (!last && length == 0) {
        return VASK_ERR_INVALID;
    }
    if (m_connection == nullptr || m_info == nullptr) {
        return VASK_ERR_STATE;
    }
    if (length > 0) {
        int result = m_connection->SendBody(data, length, sent, m_info->sendTimeout);
        // After a failed send the closing chunk is left out, so the client can tell that a chunked
        // body was cut short.
        if (result != VASK_OK || !last) {
            return result;
        }
    }
    return endBody();
}

// --- Connection data.

int NurbHttpServerConnection::SetRecvTimeout(int timeoutMs)
{
    if (m_info == nullptr) {
        return -1;
    }
    int previous = m_info->recvTimeout;
    // The new time stays for the later requests of this connection, while other connections keep
    // theirs. The body budget is computed from it at the next read, so a change in mid-body also
    // rescales the time already granted.
    m_info->recvTimeout = timeoutMs;
    return previous;
}

int NurbHttpServerConnection::SetSendTimeout(int timeoutMs)
{
    if (m_info == nullptr) {
        return -1;
    }
    int previous = m_info->sendTimeout;
    m_info->sendTimeout = timeoutMs;
    return previous;
}

int NurbHttpServerConnection::SetKeepAliveTime(int timeMs)
{
    if (m_info == nullptr) {
        return -1;
    }
    int previous = m_info->keepAliveTime;
    // Has no effect on the current request, whose head has already arrived; it counts from the
    // wait for the next head.
    m_info->keepAliveTime = timeMs;
    return previous;
}

const char* NurbHttpServerConnection::GetServerName() const
{
    return m_info != nullptr ? m_info->serverName : nullptr;
}

const sockaddr_in* NurbHttpServerConnection::GetClientSockAddr() const
{
    // Points into the connection record, so it must not be used after that record is deleted with
    // its connection.
    return m_info != nullptr ? &m_info->peerAddress : nullptr;
}

int NurbHttpServerConnection::GetLocalAddress(sockaddr_in* address)
{
    if (m_connection == nullptr) {
        // Unlike the other methods, this one reports a missing connection as closed by the peer,
        // not as a wrong state.
        return VASK_ERR_PEER_CLOSED;
    }
    return m_connection->GetLocalAddress(address);
}
