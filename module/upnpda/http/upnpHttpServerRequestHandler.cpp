// Request dispatch of the UPnP HTTP servers: header checks per method, then the description
// registry, the file root, the SOAP server, the GENA device or the GENA control point.
#include "upnpHttpServerRequestHandler.h"

#include <fcntl.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "PplFile.h"
#include "PplString.h"
#include "UpnpDev.h"
#include "UpnpGenaControlPoint.h"
#include "UpnpGenaDevice.h"
#include "UpnpStatus.h"
#include "UpnpURL.h"
#include "VaskHttpUtil.h"
#include "VaskUtil.h"
#include "upnpGenaUtil.h"
#include "upnpHttpCommon.h"
#include "upnpSoapServer.h"

namespace
{
// Sent with the registered description texts; files get a type made from their name instead.
const char* const kXmlType = "text/xml; charset=\"utf-8\"";

bool isCallbackPort(int port)
{
    // Port 80 and 1024 to 65535 pass; 0, 443 and 1023 do not.
    return port == 80 || (port > 1023 && port <= 65535);
}

// A whole decimal Content-Length value (digits only, fits in 64 bits), else -2.
int64_t parseLength(const char* value)
{
    const char* begin = VaskHttpUtil::SkipSpaces(value);
    const char* end = VaskHttpUtil::TrimEndSpaces(begin);
    int64_t length = 0;
    // An empty or blank value has end <= begin and is refused before the conversion.
    if (end <= begin || VaskHttpUtil::ParseDecimal(begin, (size_t)(end - begin), &length) != VASK_OK ||
        length < 0) {
        return -2;
    }
    // Digits are checked separately, whatever ParseDecimal may accept: " 42 " gives 42 after
    // trimming, while "+42" and "4 2" give -2.
    for (const char* p = begin; p < end; ++p) {
        if (*p < '0' || *p > '9') {
            return -2;
        }
    }
    return length;
}

// Percent-decodes a request path for the climb check; false for a NUL (raw or encoded).
bool decodePath(const char* path, char* out, size_t size)
{
    size_t n = 0;
    for (const char* p = path; *p != '\0'; ++p) {
        char c = *p;
        // "%2e" gives 2 * 16 + 14 = 46, the '.'. A '%' without two hex digits stays as it is. One
        // level is decoded, so "%252e" becomes "%2e". The second digit is read only if the first
        // is one, which keeps the read inside the text.
        if (c == '%' && vaskUtilHexValue(p[1]) >= 0 && vaskUtilHexValue(p[2]) >= 0) {
            c = (char)(vaskUtilHexValue(p[1]) * 16 + vaskUtilHexValue(p[2]));
            p += 2;
            if (c == '\0') {
                return false;
            }
        }
        // One byte is kept for the terminator. A path that does not fit is refused, not cut, since
        // a cut path could pass the check wrongly.
        if (n + 1 >= size) {
            return false;
        }
        out[n++] = c;
    }
    out[n] = '\0';
    return true;
}

bool climbsAboveRoot(const char* normalised)
{
    // The slash after the dots matters: "/../a" climbs, while "/..a" is an ordinary name.
    return strcmp(normalised, "/..") == 0 || strncmp(normalised, "/../", 4) == 0;
}

// Closes the descriptor exactly once, on every path out.
struct FileCloser {
    int fd;
    ~FileCloser()
    {
        if (fd >= 0) {
            PplFileClose(fd);
        }
    }
};
} // namespace

// Connection, method and path stay null until ProcessRequest sets them. The senders and getters
// test the connection for that reason.
upnpHttpServerRequestHandler::upnpHttpServerRequestHandler(const char* rootDirectory, bool controlPoint,
                                                           upnpSoapServer* soapServer,
                                                           UpnpGenaControlPoint* genaControlPoint)
    : m_rootDirectory(rootDirectory), m_controlPoint(controlPoint), m_soapServer(soapServer),
      m_genaControlPoint(genaControlPoint), m_connection(nullptr), m_method(nullptr), m_path(nullptr)
{
}

upnpHttpServerRequestHandler::~upnpHttpServerRequestHandler() {}

// Does nothing, so a request being processed is not cut short from here.
void upnpHttpServerRequestHandler::Stop(bool) {}

int upnpHttpServerRequestHandler::ProcessRequest(NurbHttpServerConnection* connection)
{
    // Set before anything else because SendResponse, used for the refusals below as well, works on
    // m_connection.
    m_connection = connection;
    m_method = connection->GetRequestMethod();
    m_path = connection->GetRequestPath();
    if (m_method == nullptr || m_path == nullptr) {
        SendResponse(400);
    } else if (m_controlPoint) {
        // The control point is tested here, and handleNotify relies on it when it uses the pointer
        // without a test of its own.
        if (strcmp(m_method, "NOTIFY") == 0 && m_genaControlPoint != nullptr) {
            handleNotify();
        } else {
            SendResponse(400);
        }
    } else if (strcmp(m_method, "GET") == 0 || strcmp(m_method, "HEAD") == 0) {
        handleGet(strcmp(m_method, "HEAD") == 0);
    } else if (strcmp(m_method, "POST") == 0 || strcmp(m_method, "M-POST") == 0) {
        handlePost();
    } else if (strcmp(m_method, "SUBSCRIBE") == 0) {
        handleSubscribe();
    } else if (strcmp(m_method, "UNSUBSCRIBE") == 0) {
        handleUnSubscribe();
    } else {
        SendResponse(400);
    }
    // The body and the pointers belong to this one request. Once they are cleared, a late
    // SendResponse gives VASK_ERR_STATE. The handlers' results are dropped and 0 is returned, as
    // answering the peer is their own task.
    m_body.reset();
    m_connection = nullptr;
    m_method = nullptr;
    m_path = nullptr;
    return 0;
}

int upnpHttpServerRequestHandler::SendResponse(int status)
{
    if (m_connection == nullptr) {
        return VASK_ERR_STATE;
    }
    // Set already when the server decided to close this connection itself.
    (void)m_connection->SetConnectionClose();
    // This sends the response header, so length, type and other fields have to be set before the
    // call.
    return m_connection->SendResponseHeader((unsigned int)status);
}

int upnpHttpServerRequestHandler::SendSubscribeResponse(const char* sid, long timeout)
{
    if (m_connection == nullptr) {
        return VASK_ERR_STATE;
    }
    // A CR or LF in the SID would end its header line early and let the rest pass as further
    // lines, so it is refused before a field is set.
    if (sid == nullptr || strpbrk(sid, "\r\n") != nullptr) {
        return VASK_ERR_INVALID;
    }
    // "Second-" takes 7 characters, which leaves 10 for the number and 1 for the terminator:
    // enough for 2147483647.
    char value[18];
    snprintf(value, sizeof(value), "%s%ld", "Second-", timeout);
    // The answer has no body, hence the length 0. The first step that fails ends the chain, and
    // the 200 is then not sent.
    int result = m_connection->SetContentLength(0);
    if (result == VASK_OK) {
        result = m_connection->SetResponseHeader("SID", sid);
    }
    if (result == VASK_OK) {
        result = m_connection->SetResponseHeader("TIMEOUT", value);
    }
    if (result == VASK_OK) {
        result = SendResponse(200);
    }
    return result;
}

const sockaddr_in* upnpHttpServerRequestHandler::GetClientAddress()
{
    return m_connection != nullptr ? m_connection->GetClientSockAddr() : nullptr;
}

const char* upnpHttpServerRequestHandler::GetRequestHeader(const char* name)
{
    return m_connection != nullptr ? m_connection->GetRequestHeader(name) : nullptr;
}

int upnpHttpServerRequestHandler::SetResponseHeader(const char* name, const char* value)
{
    return m_connection != nullptr ? m_connection->SetResponseHeader(name, value) : (int)VASK_ERR_STATE;
}

// --- GET and HEAD.

void upnpHttpServerRequestHandler::discardBody()
{
    // Bounded in bytes and in time: a trickling body must not hold the worker. The answer
    // closes the connection, so what is left unread does not matter.
    if (!m_connection->HasMoreEntityBody()) {
        return;
    }
    std::unique_ptr<char[]> piece(new (std::nothrow) char[m_PIECE_SIZE]);
    if (!piece) {
        return;
    }
    PplTime deadline;
    PplGetTickTime(&deadline);
    // The deadline is fixed once for the whole loop, so slowly arriving bytes cannot push it back.
    PplTimeAddMSec(&deadline, m_DISCARD_TIME_MS);
    int64_t total = 0;
    while (total < m_MAX_BODY_LENGTH) {
        int64_t received = 0;
        // The last piece is cut to what is left of the limit, so total cannot pass
        // m_MAX_BODY_LENGTH.
        int want = (int)(m_MAX_BODY_LENGTH - total < m_PIECE_SIZE ? m_MAX_BODY_LENGTH - total : m_PIECE_SIZE);
        if (m_connection->ReceiveRequestBody(piece.get(), want, &received) != VASK_OK || received == 0) {
            return;
        }
        total += received;
        PplTime now;
        // Time is checked between pieces, so one receive may still run past the deadline by its
        // own duration. A failing clock ends the loop too.
        if (PplGetTickTime(&now) != PPL_STATUS_OK || PplTimeCmp(&now, &deadline) > 0) {
            return;
        }
    }
}

int upnpHttpServerRequestHandler::handleGet(bool head)
{
    if (m_connection->HasMoreEntityBody()) {
        discardBody();
        (void)m_connection->SetConnectionClose();
    }
    const char* text = nullptr;
    // The description registry is asked first, so a registered path wins over a file of the same
    // name and also works without a root directory.
    if (UpnpSsdpGetMyDescription(m_path, &text) == VASK_OK && text != nullptr) {
        const size_t length = strlen(text);
        int result = m_connection->SetResponseHeader("Accept-Ranges", "none");
        if (result == VASK_OK) {
            result = m_connection->SetContentLength((int64_t)length);
        }
        if (result == VASK_OK) {
            result = m_connection->SetContentType(kXmlType);
        }
        if (result != VASK_OK) {
            // Fields already set describe the text that is not going to be sent, so they are
            // removed before the 500.
            m_connection->ClearResponseHeader();
            SendResponse(500);
            return result;
        }
        result = SendResponse(200);
        // HEAD gets the same fields as GET, with the real length, but no body.
        if (result == VASK_OK && !head) {
            int64_t sent = 0;
            result = m_connection->SendResponseBody(text, length, &sent, true);
        }
        return result;
    }
    if (m_rootDirectory == nullptr) {
        SendResponse(404);
        return VASK_ERR_MALFORMED;
    }
    return serveFile(head);
}

int upnpHttpServerRequestHandler::serveFile(bool head)
{
    // A first length check before the fixed buffers are used. The slash added when joining is
    // covered by the snprintf check further down.
    if (strlen(m_rootDirectory) + strlen(m_path) >= (size_t)m_PATH_SIZE) {
        SendResponse(404);
        return VASK_ERR_FAILURE;
    }
    char normalised[m_PATH_SIZE];
    char decoded[m_PATH_SIZE];
    // normalised is filled three times: from the raw path, from the decoded path for the climb
    // check, and from the raw path again. The file name is therefore built from the undecoded
    // form, while "/%2e%2e/a" is judged as "/../a".
    if (UpnpNormalizePath(normalised, m_path, m_PATH_SIZE) != VASK_OK) {
        SendResponse(404);
        return VASK_ERR_MALFORMED;
    }
    // Also the decoded form: "%2e%2e" must not climb either, and no NUL may reach a file name.
    if (climbsAboveRoot(normalised) || !decodePath(m_path, decoded, sizeof(decoded)) ||
        UpnpNormalizePath(normalised, decoded, m_PATH_SIZE) != VASK_OK || climbsAboveRoot(normalised) ||
        UpnpNormalizePath(normalised, m_path, m_PATH_SIZE) != VASK_OK) {
        SendResponse(400);
        return VASK_ERR_MALFORMED;
    }
    char root[m_PATH_SIZE];
    char joined[m_PATH_SIZE];
    char file[m_PATH_SIZE];
    int n = snprintf(joined, sizeof(joined), "%s/%s", m_rootDirectory, normalised);
    // A result of sizeof(joined) or more means the text was cut, and a cut name could be that of
    // another file. The root is normalised as well, so that both are in the same form for the
    // comparison below.
    if (n < 0 || n >= (int)sizeof(joined) || UpnpNormalizePath(file, joined, m_PATH_SIZE) != VASK_OK ||
        UpnpNormalizePath(root, m_rootDirectory, m_PATH_SIZE) != VASK_OK) {
        SendResponse(404);
        return VASK_ERR_MALFORMED;
    }
    size_t rootLength = strlen(root);
    // "/www/" becomes "/www", so that the character after the prefix can be tested. A root of "/"
    // keeps its single slash.
    while (rootLength > 1 && root[rootLength - 1] == '/') {
        root[--rootLength] = '\0';
    }
    // The prefix has to end at a name boundary: with root "/www" the file "/www/a" passes, but
    // "/www2/a" has a '2' at index 4 and is refused. For root "/" the prefix itself is the
    // boundary, so the following character does not matter.
    if (strncmp(file, root, rootLength) != 0 ||
        (file[rootLength] != '\0' && file[rootLength] != '/' && !(rootLength == 1 && root[0] == '/'))) {
        SendResponse(400);
        return VASK_ERR_MALFORMED;
    }
    PplFileStatus status;
    // A directory is answered like a missing file; there are no listings.
    if (PplFileGetStatus(file, &status) != PPL_STATUS_OK || PplFileIsDirectory(&status)) {
        SendResponse(404);
        return VASK_ERR_MALFORMED;
    }
    int64_t size = 0;
    PplFd fd = -1;
    // The size is taken before the open, so a failure there leaves no descriptor to close.
    if (PplFileGetSize(&status, &size) != PPL_STATUS_OK ||
        PplFileOpen(file, O_RDONLY, 0, &fd) != PPL_STATUS_OK) {
        SendResponse(404);
        return VASK_ERR_MALFORMED;
    }
    // From here the descriptor is closed on each return, including those for HEAD and for errors.
    FileCloser closer{fd};
    int result = m_connection->SetResponseHeader("Accept-Ranges", "none");
    if (result == VASK_OK) {
        result = m_connection->SetContentLength(size);
    }
    if (result == VASK_OK) {
        const char* type = VaskHttpUtil::CreateMimeTypeString(file);
        // A file without a known type is sent without a Content-Type field.
        if (type != nullptr) {
            result = m_connection->SetContentType(type);
        }
    }
    if (result == VASK_OK) {
        PplTime modified;
        char date[VaskHttpUtil::m_DATE_LENGTH + 3];
        // A date that cannot be made just leaves the field out, but failing to set it leads to the
        // 500 below.
        if (PplFileGetLastModification(&status, &modified) == PPL_STATUS_OK &&
            VaskHttpUtil::CreateDateString(&modified, date, (int)sizeof(date)) == VASK_OK) {
            result = m_connection->SetResponseHeader("Last-Modified", date);
        }
    }
    if (result != VASK_OK) {
        m_connection->ClearResponseHeader();
        SendResponse(500);
        return result;
    }
    // Once this header is out, no other status can be sent. Errors in sendFile are therefore only
    // returned.
    result = SendResponse(200);
    if (result != VASK_OK || head) {
        return result;
    }
    return sendFile(fd, size);
}

int upnpHttpServerRequestHandler::sendFile(int fd, int64_t size)
{
    std::unique_ptr<char[]> piece(new (std::nothrow) char[m_PIECE_SIZE]);
    if (!piece) {
        return VASK_ERR_NO_MEMORY;
    }
    int64_t done = 0;
    // The loop below would not run for an empty file, so the closing call with the last-piece flag
    // is made here.
    if (size == 0) {
        int64_t sent = 0;
        return m_connection->SendResponseBody(piece.get(), 0, &sent, true);
    }
    while (done < size) {
        // No more than the announced size is read, so a file that has grown since is cut at its
        // Content-Length.
        int want = size - done < m_PIECE_SIZE ? (int)(size - done) : m_PIECE_SIZE;
        int count = 0;
        if (PplFileRead(fd, piece.get(), (size_t)want, &count) != PPL_STATUS_OK || count < 0) {
            return VASK_ERR_FAILURE;
        }
        if (count == 0) {
            return VASK_ERR_FAILURE; // the file shrank while it was sent
        }
        // Counted before the send, because done >= size is what marks the last piece in the call
        // below.
        done += count;
        int64_t sent = 0;
        int result = m_connection->SendResponseBody(piece.get(), (uint64_t)count, &sent, done >= size);
        if (result != VASK_OK) {
            return result;
        }
    }
    return VASK_OK;
}

// --- POST and M-POST.

int64_t upnpHttpServerRequestHandler::contentLengthOf(const VaskHttpHeader* head)
{
    // The result is -1 without a Content-Length line and -2 for a bad or contradictory one.
    int64_t length = -1;
    for (unsigned int i = 0; head != nullptr && i < head->Size(); ++i) {
        const VaskHttpHeaderLine* line = head->Get(i);
        if (line == nullptr || line->GetFieldName() == nullptr ||
            strcasecmp(line->GetFieldName(), "Content-Length") != 0) {
            continue;
        }
        int64_t value = line->GetFieldValue() != nullptr ? parseLength(line->GetFieldValue()) : -2;
        // Repeated lines are accepted if they agree: 10 and 10 give 10, while 10 and 12 give -2,
        // as it would be unclear where the body ends.
        if (value < 0 || (length >= 0 && value != length)) {
            return -2;
        }
        length = value;
    }
    return length;
}

const char* upnpHttpServerRequestHandler::soapActionHeaderName(const char* method, const char* man,
                                                               char* buffer, size_t size)
{
    // A plain POST has a fixed name. For M-POST the prefix declared in MAN goes in front: "01"
    // gives "01-SOAPACTION". The result may point into buffer, which has to live as long as the
    // name is used.
    if (strcmp(method, "M-POST") != 0) {
        return "SOAPACTION";
    }
    const char* ns = man != nullptr ? upnpHttpCommon::ParseManHeader(man) : nullptr;
    if (ns == nullptr || ns[0] == '\0') {
        return nullptr;
    }
    int n = snprintf(buffer, size, "%s-%s", ns, "SOAPACTION");
    // A name that did not fit gives null, since a cut name would look up a different header.
    return n > 0 && (size_t)n < size ? buffer : nullptr;
}

int upnpHttpServerRequestHandler::handlePost()
{
    const char* type = GetRequestHeader("Content-Type");
    // A missing type is answered with 400, an unsuitable one with 415.
    if (type == nullptr) {
        return SendResponse(400);
    }
    if (!upnpHttpCommon::CheckContentTypeHeader(type)) {
        return SendResponse(415);
    }
    const char* coding = GetRequestHeader("Transfer-Encoding");
    if (coding != nullptr && strcasecmp(coding, "chunked") != 0) {
        return SendResponse(501);
    }
    // Without chunked coding the length must be known, so both -1 (missing) and -2 (bad) are
    // refused. With chunked coding Content-Length is not consulted.
    if (coding == nullptr && contentLengthOf(m_connection->getConnection()->GetRequest()) < 0) {
        return SendResponse(400);
    }
    // "-SOAPACTION" takes 11 characters and the terminator 1, which leaves 52 for the namespace
    // prefix.
    char nameBuffer[64];
    const char* actionHeader =
        soapActionHeaderName(m_method, GetRequestHeader("MAN"), nameBuffer, sizeof(nameBuffer));
    const char* action = actionHeader != nullptr ? GetRequestHeader(actionHeader) : nullptr;
    if (action == nullptr) {
        return SendResponse(400);
    }
    char* serviceType = nullptr;
    char* actionName = nullptr;
    if (upnpHttpCommon::ParseSoapActionHeader(action, &serviceType, &actionName) != VASK_OK) {
        return SendResponse(400);
    }
    // The owners free both texts on each return below. The plain pointers stay valid until then
    // and are used for the SOAP call.
    std::unique_ptr<char[]> serviceOwner(serviceType);
    std::unique_ptr<char[]> actionOwner(actionName);
    const char* expect = GetRequestHeader("Expect");
    // Sent after the header checks, so a refused client gets its final status without being
    // invited to send the body, and before the receive, because the client may be waiting for it.
    // It bypasses SendResponse, as the final answer is still to come.
    if (m_connection->GetRequestVersion() >= NURB_HTTP_VERSION_1_1 && expect != nullptr &&
        strcasecmp(expect, "100-continue") == 0) {
        static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
        int64_t sent = 0;
        (void)m_connection->getConnection()->Send(kContinue, (int64_t)(sizeof(kContinue) - 1), &sent,
                                                  nurbHttpServerParam::m_DEFAULT_TIMEOUT);
    }
    int result = receiveRequestBody();
    if (result != VASK_OK) {
        SendResponse(500);
        return result;
    }
    if (m_soapServer == nullptr) {
        return SendResponse(500);
    }
    // Answering is left to the SOAP server from here on. The names are freed when this method
    // returns and the body when ProcessRequest ends.
    m_soapServer->HandleRequest(m_connection, serviceType, actionName, m_body.get());
    return VASK_OK;
}

int upnpHttpServerRequestHandler::receiveRequestBody()
{
    int64_t length = contentLengthOf(m_connection->getConnection()->GetRequest());
    const bool chunked = GetRequestHeader("Transfer-Encoding") != nullptr;
    // A stated length from 1 to the limit is used as it is. For chunked, missing or larger lengths
    // the limit itself is the target, and the loop may end sooner.
    int64_t target = !chunked && length >= 1 && length <= m_MAX_BODY_LENGTH ? length : m_MAX_BODY_LENGTH;
    // Length 0 needs its own case, since the expression above turns it into the limit.
    if (!chunked && length == 0) {
        target = 0;
    }
    // The extra byte is for the terminator, which lets the body be handed on as text.
    m_body.reset(new (std::nothrow) char[target + 1]);
    if (!m_body) {
        return VASK_ERR_NO_MEMORY;
    }
    int64_t done = 0;
    while (done < target) {
        int64_t received = 0;
        // The bound of 16 pieces per receive is applied before the cast to int.
        int want = target - done > m_PIECE_SIZE * 16 ? m_PIECE_SIZE * 16 : (int)(target - done);
        int result = m_connection->ReceiveRequestBody(m_body.get() + done, want, &received);
        if (result != VASK_OK) {
            // A body received in part is dropped, so no later step can take it for a whole one.
            m_body.reset();
            return result;
        }
        // Zero bytes mark the end of the body, which is how a chunked one or one without a length
        // finishes before the limit.
        if (received == 0) {
            break;
        }
        done += received;
    }
    m_body[done] = '\0';
    return VASK_OK;
}

// --- SUBSCRIBE and UNSUBSCRIBE.

int upnpHttpServerRequestHandler::parseMultipleCallbackHeader(const char* value,
                                                              VaskArrayListT<const char*>* list)
{
    if (value == nullptr || list == nullptr || value[0] != '<') {
        return VASK_ERR_INVALID;
    }
    const char* p = value;
    while (*p == '<') {
        const char* close = strchr(p, '>');
        // After a '>' only the end or the next '<' is accepted: "<a><b>" passes, "<a> <b>" is
        // refused as a whole and the entries collected so far are freed.
        if (close == nullptr || (close[1] != '\0' && close[1] != '<')) {
            freeCallbackList(list);
            return VASK_ERR_INVALID;
        }
        // The entry keeps its brackets, because ParseCallbackHeader expects them.
        const size_t length = (size_t)(close - p) + 1;
        // An entry that is too long is skipped without an error, so the list can be empty although
        // VASK_OK is returned.
        if (length < m_MAX_CALLBACK_ENTRY) {
            char* entry = vaskUtilStrDup(p, length);
            if (entry == nullptr) {
                freeCallbackList(list);
                return VASK_ERR_NO_MEMORY;
            }
            // An entry that was not added is unknown to the list and has to be freed separately.
            if (!list->add(entry)) {
                delete[] entry;
                freeCallbackList(list);
                return VASK_ERR_FAILURE;
            }
        }
        p = close + 1;
    }
    return VASK_OK;
}

void upnpHttpServerRequestHandler::freeCallbackList(VaskArrayListT<const char*>* list)
{
    // The list holds plain pointers to new[] arrays, so they are deleted here before clear forgets
    // them. An emptied list may be passed in again, as handleSubscribe does after a failed parse.
    for (int i = 0; i < list->size(); ++i) {
        delete[] list->get(i);
    }
    list->clear();
}

int upnpHttpServerRequestHandler::handleSubscribe()
{
    const char* callback = GetRequestHeader("CALLBACK");
    const char* sid = GetRequestHeader("SID");
    const char* nt = GetRequestHeader("NT");
    const char* timeout = GetRequestHeader("TIMEOUT");
    // A SID means renewal and NT with CALLBACK means a new subscription; a request that mixes the
    // two is refused.
    if (sid != nullptr && (nt != nullptr || callback != nullptr)) {
        return SendResponse(400);
    }
    if (sid != nullptr) {
        if (upnpHttpCommon::ParseSIDHeader(sid) == nullptr) {
            return SendResponse(412);
        }
        // The requested time is checked for its form alone. What is granted is m_GRANTED_TIMEOUT,
        // whatever the client asked for.
        if (timeout != nullptr &&
            upnpHttpCommon::ParseTimeoutHeader(timeout) == upnpHttpCommon::m_TIMEOUT_INVALID) {
            return SendResponse(400);
        }
        int result = UpnpGenaDeviceHandleReSubscribe(m_path, sid, m_GRANTED_TIMEOUT, this);
        // This is the one result answered here. The device gets this handler to answer through, so
        // for other results no response is sent at this point.
        if (result == UPNP_ERR_GENA_NOT_ACCEPTING) {
            SendResponse(400);
        }
        return result;
    }
    if (nt == nullptr || callback == nullptr) {
        return SendResponse(412);
    }
    VaskArrayListT<const char*> entries(4);
    if (parseMultipleCallbackHeader(callback, &entries) != VASK_OK || entries.size() == 0) {
        freeCallbackList(&entries);
        return SendResponse(412);
    }
    // The usable entries in order, at most UPNP_GENA_MAX_CALLBACKS: http URLs to the requester
    // on a callback port. Other schemes, other hosts and malformed entries are skipped.
    struct Urls {
        // The arrays own the host and path texts and urls points to the same ones, so they must
        // last until the device call is over. The destructor then frees the first count pairs on
        // whichever return is taken.
        char* hosts[UPNP_GENA_MAX_CALLBACKS] = {};
        char* paths[UPNP_GENA_MAX_CALLBACKS] = {};
        UpnpGenaCallbackUrl urls[UPNP_GENA_MAX_CALLBACKS] = {};
        int count = 0;
        ~Urls()
        {
            for (int i = 0; i < count; ++i) {
                upnpHttpCommon::FreeCallbackURL(&hosts[i], &paths[i]);
            }
        }
    } kept;
    const sockaddr_in* peer = GetClientAddress();
    // The loop ends once enough entries are kept, so later ones are not even parsed.
    for (int i = 0; i < entries.size() && kept.count < UPNP_GENA_MAX_CALLBACKS; ++i) {
        const char* entry = entries.get(i);
        // Eight characters, because the entry still begins with its '<'.
        if (PplStrNCaseCmp(entry, "<http://", 8) != 0) {
            continue;
        }
        char* h = nullptr;
        char* p = nullptr;
        int n = 0;
        if (upnpHttpCommon::ParseCallbackHeader(entry, &h, &n, &p) == VASK_OK && h != nullptr &&
            p != nullptr && upnpCheckSocketAddress(h, peer) && isCallbackPort(n)) {
            // The texts now belong to kept. The continue skips the release below, which would free
            // them a second time.
            kept.hosts[kept.count] = h;
            kept.paths[kept.count] = p;
            kept.urls[kept.count] = {h, n, p};
            ++kept.count;
            continue;
        }
        // Reached for parse failures and for refused URLs. The pointers may be null here, which
        // FreeCallbackURL accepts.
        upnpHttpCommon::FreeCallbackURL(&h, &p);
    }
    freeCallbackList(&entries);
    if (kept.count == 0) {
        return SendResponse(412);
    }
    // Checked before TIMEOUT, so a request with both fields wrong gets 412, not 400.
    if (strcmp(nt, "upnp:event") != 0) {
        return SendResponse(412);
    }
    if (timeout != nullptr &&
        upnpHttpCommon::ParseTimeoutHeader(timeout) == upnpHttpCommon::m_TIMEOUT_INVALID) {
        return SendResponse(400);
    }
    int result = UpnpGenaDeviceHandleSubscribeUrls(m_path, m_GRANTED_TIMEOUT, kept.urls, kept.count, this);
    if (result == UPNP_ERR_GENA_NOT_ACCEPTING) {
        SendResponse(400);
    }
    return result;
}

int upnpHttpServerRequestHandler::handleUnSubscribe()
{
    const char* sid = GetRequestHeader("SID");
    // SID stands alone here: with NT or CALLBACK the request is contradictory and gets 400, while
    // a missing SID or one without "uuid:" gets 412.
    if (sid != nullptr && (GetRequestHeader("NT") != nullptr || GetRequestHeader("CALLBACK") != nullptr)) {
        return SendResponse(400);
    }
    if (sid == nullptr || upnpHttpCommon::ParseSIDHeader(sid) == nullptr) {
        return SendResponse(412);
    }
    int result = UpnpGenaDeviceHandleUnSubscribe(m_path, sid, this);
    if (result == UPNP_ERR_GENA_NOT_ACCEPTING) {
        SendResponse(400);
        return VASK_ERR_FAILURE;
    }
    return result;
}

// --- NOTIFY (control-point mode).

int upnpHttpServerRequestHandler::handleNotify()
{
    const char* type = GetRequestHeader("Content-Type");
    if (type == nullptr) {
        return SendResponse(400);
    }
    if (!upnpHttpCommon::CheckContentTypeHeader(type)) {
        return SendResponse(415);
    }
    // Only a bad length is refused. Unlike in handlePost a missing one (-1) passes, and
    // receiveRequestBody then reads to the end of the body or to its limit.
    if (contentLengthOf(m_connection->getConnection()->GetRequest()) == -2) {
        return SendResponse(400);
    }
    const char* nt = GetRequestHeader("NT");
    // NT and NTS follow one pattern: 400 when the field is missing, 412 when it has another value.
    if (nt == nullptr) {
        return SendResponse(400);
    }
    if (strcmp(nt, "upnp:event") != 0) {
        return SendResponse(412);
    }
    const char* nts = GetRequestHeader("NTS");
    if (nts == nullptr) {
        return SendResponse(400);
    }
    if (strcmp(nts, "upnp:propchange") != 0) {
        return SendResponse(412);
    }
    const char* sid = GetRequestHeader("SID");
    // A missing SID gets 412 as well, unlike a missing NT or NTS.
    if (sid == nullptr || upnpHttpCommon::ParseSIDHeader(sid) == nullptr) {
        return SendResponse(412);
    }
    const char* seqText = GetRequestHeader("SEQ");
    unsigned int seq = 0;
    // SEQ has to be a complete number, so a missing or malformed one is refused and not taken as
    // 0.
    if (seqText == nullptr || !upnpHttpCommon::ParseSeqHeader(seqText, &seq)) {
        return SendResponse(400);
    }
    // The body is read after the header checks, so a refused event costs no body buffer.
    int result = receiveRequestBody();
    if (result != VASK_OK) {
        SendResponse(500);
        return result;
    }
    // The pointer was tested in ProcessRequest. The control point gets this handler to answer
    // through, and the body it is given lasts until ProcessRequest ends.
    return m_genaControlPoint->HandleNotify(m_path, sid, seq, m_body.get(), this);
}

// --- Factory.

upnpHttpServerRequestHandlerFactory::upnpHttpServerRequestHandlerFactory()
    : m_controlPoint(false), m_rootDirectory(nullptr), m_soapServer(nullptr), m_genaControlPoint(nullptr)
{
}

upnpHttpServerRequestHandlerFactory::~upnpHttpServerRequestHandlerFactory() {}

NurbHttpServerRequestHandler* upnpHttpServerRequestHandlerFactory::CreateRequestHandler()
{
    // A handler keeps the settings the factory had at this moment; later changes reach only
    // handlers created afterwards. Out of memory gives null, not an exception.
    return new (std::nothrow)
        upnpHttpServerRequestHandler(m_rootDirectory, m_controlPoint, m_soapServer, m_genaControlPoint);
}

void upnpHttpServerRequestHandlerFactory::DestroyRequestHandler(NurbHttpServerRequestHandler* handler)
{
    // Matches the new in CreateRequestHandler; a null handler does no harm.
    delete handler;
}
