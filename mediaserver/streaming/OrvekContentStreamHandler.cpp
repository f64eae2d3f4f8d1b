// The DLNA stream handler. Every header name and value here is what DLNA peers read, spelt
// exactly. Once the response head went out, every failure is ORVEK_ABANDONED so that the
// request handler only closes the connection: a second status line would land in the body.
#include "OrvekContentStreamHandler.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <memory>
#include <new>

#include "NurbHttpUtil.h"
#include "Orvek.h"
#include "OrvekInit.h"
#include "OrvekStatus.h"
#include "OrvekStreamingTestHooks.h"
#include "OrvekUtil.h"
#include "PplInet.h"
#include "VaskCsvString.h"
#include "VaskStatus.h"
#include "VaskUtil.h"

namespace
{

// Answers one HTTP request from an OrvekContentHandler. Send checks the DLNA request headers,
// opens the content and passes on to dispatch, which answers by method: GET and HEAD share Head
// for status and headers, GET then streams through Get, and POST feeds Post. Head tries ByteSeek
// and, without a range header, TimeSeek; either can narrow m_contentLength, which later bounds the
// body. The fields carry state from step to step and are not reset, so an object serves one
// request.
const int kDrainPieceSize = 4096;
const int kUploadPieceSize = 32768;
// Write answers of 0 in a row before an upload counts as stuck.
const int kMaxWritesWithoutProgress = 16;
// Indexed by the flag from 0 to 3, with its two bits written out: 2 gives "10".
const char* const kScmsValues[] = {"00", "01", "10", "11"};

bool isAudioOrVideo(const char* contentType)
{
    return contentType != nullptr &&
           (strstr(contentType, "audio/") != nullptr || strstr(contentType, "video/") != nullptr);
}

bool isHttpStatus(int value)
{
    return value >= 100 && value <= 999;
}

// A time-seek value the HTTP layer refused as malformed only because a time in it does not
// fit 64 bits: "npt=" and one or two parts of digits, colons and points.
bool nptOverflows(const char* value)
{
    if (strncasecmp(value, "npt=", 4) != 0) {
        return false;
    }
    const char* p = value + 4;
    bool overflow = false;
    // Each round takes one part, then a hyphen, closing blanks or the end of the text, so p moves
    // forward or the function returns. "npt=99999999999999999999-" has one part that overflows and
    // ends after the hyphen, which gives true.
    while (*p != '\0') {
        size_t n = strspn(p, "0123456789:.");
        if (n > 0) {
            char* part = vaskUtilStrDup(p, n);
            if (part == nullptr) {
                return false;
            }
            long ms = 0;
            bool partOverflow = false;
            if (!OrvekUtil::NptToMilliSeconds(part, &ms, &partOverflow) && partOverflow) {
                overflow = true;
            }
            delete[] part;
        }
        p += n;
        if (*p == '-') {
            ++p;
        } else if (*p == ' ' || *p == '\t') {
            p += strspn(p, " \t");
            // Blanks may stand at the end alone. With more text after them the value is simply
            // malformed, even if an earlier part overflowed.
            if (*p != '\0') {
                return false;
            }
        } else if (*p != '\0') {
            return false;
        }
    }
    return overflow;
}

// An npt part in milliseconds: "now" and texts that do not convert count 0; 416 for one too
// large.
int nptPartToMs(const char* text, long* ms)
{
    *ms = 0;
    bool overflow = false;
    if (strcasecmp(text, "now") != 0 && !OrvekUtil::NptToMilliSeconds(text, ms, &overflow)) {
        *ms = 0;
        if (overflow) {
            return 416;
        }
    }
    return 0;
}

} // namespace

// The handler is borrowed: it has to outlive this object, whose destructor frees nothing but the
// copied fourth field.
OrvekContentStreamHandler::OrvekContentStreamHandler(OrvekContentHandler* handler)
    : m_handler(handler), m_fileLength(ORVEK_LENGTH_UNAVAILABLE), m_contentLength(ORVEK_LENGTH_UNAVAILABLE),
      m_transferType(ORVEK_TRANSFER_CHUNKED), m_linkProtected(false), m_fourthField(nullptr),
      m_stallingAllowed(false), m_requestedMode(0), m_modeText(nullptr), m_version(1), m_varyState(0),
      m_timeStampSet(false), m_timeStamp(), m_chunked(false), m_lengthSent(false), m_closeSet(false)
{
}

OrvekContentStreamHandler::~OrvekContentStreamHandler()
{
    delete[] m_fourthField;
}

int OrvekContentStreamHandler::setConnectionClose(NurbHttpServerConnection* connection)
{
    // The flag is kept after a success alone, so a failed call can be repeated. dispatch also sets
    // it directly for chunked content over HTTP/1.0, and later calls then return at once.
    if (m_closeSet) {
        return VASK_OK;
    }
    int result = connection->SetConnectionClose();
    m_closeSet = result == VASK_OK;
    return result;
}

int OrvekContentStreamHandler::Send(NurbHttpServerConnection* connection)
{
    if (connection == nullptr || m_handler == nullptr) {
        return 500;
    }
    // The server answers other versions itself; direct callers still get 400.
    NurbHttpVersion version = connection->GetRequestVersion();
    if (version < NURB_HTTP_VERSION_1_0) {
        return 400;
    }
    // From here on 0 stands for HTTP/1.0 and 1 for anything later.
    m_version = version == NURB_HTTP_VERSION_1_0 ? 0 : 1;

    char* speed = nullptr;
    const char* playSpeedValue = nullptr;
    // A Range header outranks the play speed: PlaySpeed.dlna.org is then not read at all, so not
    // even a malformed one is refused.
    if (connection->GetRequestHeader("Range") == nullptr) {
        playSpeedValue = connection->GetRequestHeader("PlaySpeed.dlna.org");
        if (playSpeedValue != nullptr) {
            int result = PlaySpeedParser(playSpeedValue, &speed);
            if (result != 0) {
                return result;
            }
        }
    }
    // Owns the text until Send returns. params.playSpeed points to it, so it has to last through
    // dispatch and Close.
    std::unique_ptr<char[]> speedOwner(speed);

    // The comparison is exact and case-sensitive, and another value gives 400 before the content
    // is opened. Without the header m_requestedMode stays 0, which the mode check in Head lets
    // through.
    const char* mode = connection->GetRequestHeader("transferMode.dlna.org");
    if (mode != nullptr) {
        if (strcmp(mode, "Streaming") == 0) {
            m_requestedMode = ORVEK_DLNA_STREAMING;
            m_modeText = "Streaming";
        } else if (strcmp(mode, "Interactive") == 0) {
            m_requestedMode = ORVEK_DLNA_INTERACTIVE;
            m_modeText = "Interactive";
        } else if (strcmp(mode, "Background") == 0) {
            m_requestedMode = ORVEK_DLNA_BACKGROUND;
            m_modeText = "Background";
        } else {
            return 400;
        }
    }

    const int method = connection->GetRequestMethodType();
    OrvekOpenParameters params;
    params.openMode = method == NurbHttpServerConnection::METHOD_GET    ? ORVEK_OPEN_GET
                      : method == NurbHttpServerConnection::METHOD_HEAD ? ORVEK_OPEN_HEAD
                      : method == NurbHttpServerConnection::METHOD_POST ? ORVEK_OPEN_POST
                                                                        : ORVEK_OPEN_OTHER;
    params.httpVersion = m_version == 0 ? 1 : 11;
    params.transferMode = m_requestedMode;
    params.playSpeed = speed;
    params.reserved = 0;
    params.accessInfo = connection->GetAccessInfo();
    // The default when the handler leaves the transfer type alone in Open.
    m_transferType = ORVEK_TRANSFER_CHUNKED;
    int opened = m_handler->Open(&params, &m_transferType);
    // This answer means opened, on the condition that the client is in the same subnet. A refused
    // client therefore still needs the Close, whereas after an error from Open there is nothing to
    // close.
    if (opened == ORVEK_OPEN_LINK_PROTECTED) {
        m_linkProtected = true;
        if (!IsSameSubnet(connection)) {
            m_handler->Close();
            return 403;
        }
    } else if (opened != 0) {
        // A source can choose the status itself: 404 goes through as it is, while -1 becomes 500.
        return isHttpStatus(opened) ? opened : 500;
    }
    int result = dispatch(connection, speed != nullptr ? playSpeedValue : nullptr);
    m_handler->Close();
    return result;
}

int OrvekContentStreamHandler::dispatch(NurbHttpServerConnection* connection, const char* playSpeedValue)
{
    if (playSpeedValue != nullptr) {
        // The reply repeats the whole request value, such as "speed=2", while Open received just
        // the "2".
        if (connection->SetResponseHeader("PlaySpeed.dlna.org", playSpeedValue) != VASK_OK) {
            return 500;
        }
        // 1 stands for play speed, 2 for time seek and 3 for both; Head uses the number as an
        // index into kVary.
        m_varyState = 1;
    }
    const int method = connection->GetRequestMethodType();
    const bool withBody =
        method == NurbHttpServerConnection::METHOD_GET || method == NurbHttpServerConnection::METHOD_HEAD;
    // Only GET and HEAD carry content; the other answers are framed by "Content-Length: 0".
    if (withBody && m_transferType == ORVEK_TRANSFER_CHUNKED) {
        // The framing is chosen before Head runs. Head adds a Content-Length just for HTTP/1.0 or
        // the length transfer type, so an HTTP/1.1 answer does not get both chunks and a length.
        if (connection->SetChunkedTransferEncoding() != VASK_OK) {
            return 500;
        }
        if (m_version == 0) {
            m_closeSet = true; // HTTP/1.0 cannot be chunked: the body ends with the connection
        } else {
            m_chunked = true;
        }
    } else if (m_version == 0 && setConnectionClose(connection) != VASK_OK) {
        return 500;
    }

    switch (method) {
    case NurbHttpServerConnection::METHOD_OPTIONS:
        connection->SetStatusCode(200);
        if (connection->SetResponseHeader("Allow", "OPTIONS, GET, HEAD, POST") != VASK_OK ||
            connection->SetContentLength(0) != VASK_OK) {
            return 500;
        }
        return connection->SendResponseHeader() == VASK_OK ? 0 : ORVEK_ABANDONED;
    case NurbHttpServerConnection::METHOD_GET: {
        int status = Head(connection);
        // No response head has gone out yet, so a status such as 416 can still be returned for the
        // caller to answer.
        if (status != 200 && status != 206) {
            return isHttpStatus(status) ? status : 500;
        }
        // A body without a length or chunks ends with the connection.
        if (!m_chunked && !m_lengthSent && setConnectionClose(connection) != VASK_OK) {
            return 500;
        }
        connection->SetStatusCode(unsigned(status));
        if (connection->SendResponseHeader() != VASK_OK) {
            return ORVEK_ABANDONED;
        }
        return Get(connection) == 0 ? 0 : ORVEK_ABANDONED;
    }
    case NurbHttpServerConnection::METHOD_HEAD: {
        int status = Head(connection);
        // Unlike GET, an error status is sent here too, together with the headers Head has set so
        // far, because a HEAD answer has no body that would differ.
        if (!isHttpStatus(status)) {
            status = 500;
        }
        return connection->SendResponseHeader(unsigned(status)) == VASK_OK ? 0 : ORVEK_ABANDONED;
    }
    case NurbHttpServerConnection::METHOD_POST: {
        const char* type = connection->GetContentType();
        if (type != nullptr && connection->SetContentType(type) != VASK_OK) {
            return 500;
        }
        // Tested before the 100-continue below, so a client is not invited to send a body that
        // will be refused.
        if (connection->GetRequestHeader("Content-Range") != nullptr) {
            return 406; // partial uploads are refused
        }
        const char* expect = connection->GetRequestHeader("Expect");
        if (expect != nullptr && strcasecmp(expect, "100-continue") == 0 &&
            connection->SendContinue() != VASK_OK) {
            return 500;
        }
        int received = Post(connection);
        // The handler learns the outcome through UpdateRES in both cases. After a failed upload
        // its answer is ignored; after a good one it must be 0, or the client gets 500 although
        // all the data arrived.
        if (received != 0) {
            m_handler->UpdateRES(received);
            return 500;
        }
        if (m_handler->UpdateRES(0) != 0) {
            return 500;
        }
        connection->SetStatusCode(200);
        if (connection->SetContentLength(0) != VASK_OK) {
            return 500;
        }
        return connection->SendResponseHeader() == VASK_OK ? 0 : ORVEK_ABANDONED;
    }
    default:
        return 501;
    }
}

int OrvekContentStreamHandler::Head(NurbHttpServerConnection* connection)
{
    // A body sent along with GET or HEAD is read and thrown away; on a connection that stays open
    // its bytes would otherwise be taken for the next request. An error or an empty read ends the
    // loop without failing the request.
    if (connection->HasMoreEntityBody()) {
        std::unique_ptr<char[]> drain(new (std::nothrow) char[kDrainPieceSize]);
        if (!drain) {
            return 500;
        }
        int64_t received = 0;
        while (connection->HasMoreEntityBody() &&
               connection->ReceiveRequestBody(drain.get(), kDrainPieceSize, &received) == VASK_OK &&
               received > 0) {
        }
    }

    const char* contentType = m_handler->GetContentType();
    const bool av = isAudioOrVideo(contentType);
    if (contentType != nullptr) {
        // The requested mode has to fit the content: audio and video refuse Interactive, other
        // types refuse Streaming. An image asked for as Streaming gets 406, while Background
        // passes for both.
        if (av ? m_requestedMode == ORVEK_DLNA_INTERACTIVE : m_requestedMode == ORVEK_DLNA_STREAMING) {
            return 406;
        }
    }

    const char* fourth = m_handler->Get4thField();
    if (fourth != nullptr) {
        delete[] m_fourthField;
        m_fourthField = vaskUtilStrDup(fourth);
        if (m_fourthField == nullptr) {
            return 500;
        }
        // Decides which of the two configured time limits Get applies to a peer that stops
        // reading.
        m_stallingAllowed = BitChecker(ORVEK_DLNA_HTTP_STALLING);
    }

    const char* features = connection->GetRequestHeader("getcontentFeatures.dlna.org");
    if (features != nullptr) {
        if (strcmp(features, "1") != 0) {
            return 400;
        }
        if (m_fourthField != nullptr &&
            connection->SetResponseHeader("contentFeatures.dlna.org", m_fourthField) != VASK_OK) {
            return 500;
        }
    }

    int scms = m_handler->GetScmsFlag();
    // A flag outside 0 to 3 sends no header, and the test also keeps the index inside kScmsValues.
    if (scms >= 0 && scms <= 3 &&
        connection->SetResponseHeader("scmsFlag.dlna.org", kScmsValues[scms]) != VASK_OK) {
        return 500;
    }

    const bool cacheable = m_handler->EnableCache();
    const char* pragma = connection->GetRequestHeader("Pragma");
    const char* ifo = nullptr;
    if (pragma != nullptr && CheckCsvString(pragma, "getIfoFileURI.dlna.org")) {
        ifo = m_handler->GetIfoFileUri();
    }
    if (ifo != nullptr) {
        static const char kName[] = "IfoFileURI.dlna.org=\"";
        static const char kNoCache[] = ", no-cache";
        // Each sizeof already counts a terminator and the 1 is for the closing quote, so the
        // longest text fits with one byte to spare.
        size_t size = sizeof kName + strlen(ifo) + 1 + sizeof kNoCache;
        std::unique_ptr<char[]> value(new (std::nothrow) char[size]);
        if (!value) {
            return 500;
        }
        snprintf(value.get(), size, "%s%s\"%s", kName, ifo, cacheable ? "" : kNoCache);
        if (connection->SetResponseHeader("Pragma", value.get()) != VASK_OK) {
            return 500;
        }
    } else if (!cacheable && connection->SetResponseHeader("Pragma", "no-cache") != VASK_OK) {
        return 500;
    }
    if (!cacheable && connection->SetResponseHeader("CACHE-CONTROL", "no-cache") != VASK_OK) {
        return 500;
    }

    long length = m_handler->GetFileLength();
    if (length == ORVEK_LENGTH_ERROR || (length < 0 && length != ORVEK_LENGTH_UNAVAILABLE)) {
        return 500;
    }
    // m_fileLength stays the size of the whole resource, while m_contentLength starts equal and
    // shrinks to the part that a seek selects.
    m_fileLength = length;
    m_contentLength = length;
    if (contentType == nullptr || connection->SetContentType(contentType) != VASK_OK) {
        return 500;
    }

    // A byte range outranks a time seek, which is tried when no range header was found. 416
    // returns at once; other errors, such as 406, still pass the transfer mode and Vary steps and
    // leave at the 2xx test further down.
    int status = ByteSeek(connection);
    if (status == 416) {
        return 416;
    }
    if (status == ORVEK_NO_RANGE_HEADER) {
        status = TimeSeek(connection);
        if (status != ORVEK_NO_TIME_SEEK_HEADER) {
            // Even a refused time seek counts, since the answer depended on that header. With a
            // play speed already noted 1 becomes 3, otherwise the state becomes 2.
            m_varyState = m_varyState == 1 ? 3 : 2;
        }
        if (status == 416) {
            return 416;
        }
        if (status == ORVEK_NO_TIME_SEEK_HEADER) {
            status = 200;
        }
    }

    const char* modeText = ChangeTransferMode(m_handler->ChangeTransferMode(), contentType);
    // Null means that neither the client nor the handler named a mode, so the content type picks
    // one.
    if (modeText == nullptr) {
        modeText = av ? "Streaming" : "Interactive";
    }
    if (connection->SetResponseHeader("transferMode.dlna.org", modeText) != VASK_OK) {
        return 500;
    }

    // Vary matters to caches alone, so it is left out when the answer is marked no-cache. State 0
    // is excluded because its entry in kVary is null.
    if (cacheable && m_varyState != 0) {
        static const char* const kVary[] = {nullptr, "PlaySpeed.dlna.org", "TimeSeekRange.dlna.org",
                                            "PlaySpeed.dlna.org, TimeSeekRange.dlna.org"};
        if (connection->SetResponseHeader("Vary", kVary[m_varyState]) != VASK_OK) {
            return 500;
        }
    }

    if (status < 200 || status > 299) {
        return status;
    }
    // HTTP/1.0 gets a known length even if the handler chose chunks, as that version has none.
    // m_lengthSent then makes Get hold the body to exactly this number of bytes.
    if (m_fileLength != ORVEK_LENGTH_UNAVAILABLE && m_contentLength >= 0 &&
        (m_version == 0 || m_transferType == ORVEK_TRANSFER_LENGTH)) {
        if (connection->SetContentLength(m_contentLength) != VASK_OK) {
            return 500;
        }
        m_lengthSent = true;
    }
    return status;
}

bool OrvekContentStreamHandler::clampRange(long first, long* last) const
{
    // With an unknown length there is nothing to clamp against: last stays as it is, even -1, and
    // the caller has to deal with an open end.
    if (m_fileLength == ORVEK_LENGTH_UNAVAILABLE) {
        return true;
    }
    // In a file of 1000 bytes a last position of -1 or 5000 becomes 999. A first position of 1000
    // then lies behind it and the range is refused.
    if (*last < 0 || *last >= m_fileLength) {
        *last = long(m_fileLength - 1);
    }
    return *last >= first;
}

int OrvekContentStreamHandler::ByteSeek(NurbHttpServerConnection* connection)
{
    const char* value = nullptr;
    int kind = ORVEK_SEEK_BYTE;
    int success = 206;
    const char* reply = "Content-Range";
    // Link-protected content has its own range header, which outranks the plain one and is
    // answered with 200 and a matching reply header instead of 206. Without it the plain Range
    // applies here as well.
    if (m_linkProtected) {
        value = connection->GetRequestHeader("Range.dtcp.com");
        if (value != nullptr) {
            kind = ORVEK_SEEK_DTCP;
            success = 200;
            reply = "Content-Range.dtcp.com";
        }
    }
    if (value == nullptr) {
        value = connection->GetRequestHeader("Range");
    }
    if (value == nullptr) {
        return ORVEK_NO_RANGE_HEADER;
    }
    if (!m_handler->IsSeekable(kind)) {
        return 406;
    }
    int64_t first = -1;
    int64_t last = -1;
    int parsed = NurbHttpUtil::ParseRangeHeader(value, &first, &last);
    // The parser marks a number that did not fit with -2, which tells an oversized position apart
    // from a range written backwards.
    if (parsed == VASK_ERR_RANGE) {
        if (first == -2) {
            return 416; // a first position too large for 64 bits
        }
        if (last != -2) {
            return 400; // first after last
        }
        last = -1; // a last position too large: to the end
    } else if (parsed != VASK_OK) {
        return 400;
    }
    if (first < 0) {
        return 400; // suffix ranges are not served
    }
    if (m_fileLength != ORVEK_LENGTH_UNAVAILABLE && first >= m_fileLength) {
        return 416;
    }
    long f = long(first);
    long l = long(last);
    // The handler may move both ends, so the range is checked again afterwards. No answer but 416
    // counts as a refusal here.
    if (m_handler->ByteSeek(&f, &l) == 416) {
        return 416;
    }
    if (f < 0 || !clampRange(f, &l)) {
        return 416;
    }
    // Three numbers of up to 19 digits with their punctuation and the terminator take 66 bytes.
    char text[96];
    if (m_fileLength != ORVEK_LENGTH_UNAVAILABLE) {
        snprintf(text, sizeof text, "bytes %lld-%lld/%lld", (long long)f, (long long)l,
                 (long long)m_fileLength);
        // Both ends are inclusive, hence the 1. For "bytes=200-" on a file of 1000 bytes l has
        // been clamped to 999, the reply reads "bytes 200-999/1000" and 800 bytes follow.
        m_contentLength = int64_t(l) - f + 1;
    } else if (l >= 0) {
        // The star stands for the unknown total. The length computed below is not sent as
        // Content-Length, because Head requires a known file length for that.
        snprintf(text, sizeof text, "bytes %lld-%lld/*", (long long)f, (long long)l);
        m_contentLength = int64_t(l) - f + 1;
    } else {
        // Neither the end nor the length is known: the range cannot be stated.
        return 416;
    }
    if (connection->SetResponseHeader(reply, text) != VASK_OK) {
        return 500;
    }
    return success;
}

int OrvekContentStreamHandler::TimeSeek(NurbHttpServerConnection* connection)
{
    // TimeSeekRange.dlna.org outranks X-Seek-Range; each has its own reply header and rules, while
    // both share TimeSeekHandler for the conversion.
    const char* value = connection->GetRequestHeader("TimeSeekRange.dlna.org");
    if (value != nullptr) {
        return TimeSeekDHWG(connection, value);
    }
    value = connection->GetRequestHeader("X-Seek-Range");
    if (value != nullptr) {
        return TimeSeekPOMET(connection, value);
    }
    return ORVEK_NO_TIME_SEEK_HEADER;
}

int OrvekContentStreamHandler::TimeSeekHandler(const char* value, long* startMs, long* endMs, long* firstByte,
                                               long* lastByte)
{
    char* start = nullptr;
    char* end = nullptr;
    int parsed = NurbHttpUtil::ParseXSeekRangeHeader(value, &start, &end);
    // Both parts get an owner before the result is looked at, so whatever the parser allocated is
    // freed on each return below.
    std::unique_ptr<char[]> startOwner(start);
    std::unique_ptr<char[]> endOwner(end);
    if (parsed == VASK_ERR_NO_MEMORY) {
        return 500;
    }
    if (parsed != VASK_OK) {
        // The parser reports an oversized time as malformed too; the second look separates a
        // position out of reach, 416, from a faulty header, 400.
        return nptOverflows(value) ? 416 : 400;
    }
    if (start == nullptr) {
        return 400;
    }
    if (nptPartToMs(start, startMs) != 0) {
        return 416;
    }
    *endMs = -1;
    // Without an end the value stays -1, which stands for the end of the content throughout the
    // time seek code.
    if (end != nullptr && nptPartToMs(end, endMs) != 0) {
        return 416;
    }
    // Start 10000 with end 5000 is refused, while an equal start and end pass on to the handler.
    if (*endMs != -1 && *endMs < *startMs) {
        return 416;
    }
    *firstByte = 0;
    *lastByte = -1;
    // The handler translates the times into byte positions and may correct the times as well. The
    // preset 0 and -1 mean the whole content if it leaves the positions alone.
    if (m_handler->TimeSeek(startMs, endMs, firstByte, lastByte) == 416) {
        return 416;
    }
    if (*firstByte < 0 || (m_fileLength != ORVEK_LENGTH_UNAVAILABLE && *firstByte >= m_fileLength)) {
        return 416;
    }
    // When the length is known, a last byte of -1 or one past the end becomes the final byte, so
    // the callers can compute a size from it.
    if (m_fileLength != ORVEK_LENGTH_UNAVAILABLE && !clampRange(*firstByte, lastByte)) {
        return 416;
    }
    return 0;
}

int OrvekContentStreamHandler::TimeSeekDHWG(NurbHttpServerConnection* connection, const char* value)
{
    // Remains "*" unless the handler names a duration that converts; 90500 ms is written as
    // "90.500".
    char duration[19] = "*";
    const char* durationText = m_handler->GetDuration();
    long durationMs = 0;
    if (durationText != nullptr && OrvekUtil::NptToMilliSeconds(durationText, &durationMs)) {
        snprintf(duration, sizeof duration, "%.3lf", double(durationMs) / 1000.0);
    }
    if (!m_handler->IsSeekable(ORVEK_SEEK_TIME)) {
        return 406;
    }
    // TimeSeekHandler would count "now" as time 0, so this header refuses it beforehand;
    // X-Seek-Range accepts it.
    if (strcasestr(value, "now") != nullptr) {
        return 400;
    }
    long startMs = 0;
    long endMs = -1;
    long firstByte = 0;
    long lastByte = -1;
    int result = TimeSeekHandler(value, &startMs, &endMs, &firstByte, &lastByte);
    if (result != 0) {
        return result;
    }
    const bool known = m_fileLength != ORVEK_LENGTH_UNAVAILABLE;
    char text[192];
    // From 10000 to 20000 ms of a 60 s title the text begins "npt=10.000-20.000/60.000". The bytes
    // part is added just when the file length is known.
    if (endMs != -1 && known) {
        snprintf(text, sizeof text, "npt=%.3f-%.3f/%s bytes=%lld-%lld/%lld", startMs / 1000.0, endMs / 1000.0,
                 duration, (long long)firstByte, (long long)lastByte, (long long)m_fileLength);
    } else if (endMs != -1) {
        snprintf(text, sizeof text, "npt=%.3f-%.3f/%s", startMs / 1000.0, endMs / 1000.0, duration);
    } else if (known) {
        // An open end runs to the last byte of the file, whatever the handler wrote, so that the
        // header and the content length agree.
        lastByte = long(m_fileLength - 1);
        snprintf(text, sizeof text, "npt=%.3f-/%s bytes=%lld-%lld/%lld", startMs / 1000.0, duration,
                 (long long)firstByte, (long long)lastByte, (long long)m_fileLength);
    } else {
        snprintf(text, sizeof text, "npt=%.3f-/%s", startMs / 1000.0, duration);
        lastByte = 0; // not sent: without a length the body has no Content-Length
    }
    // With first byte 200 and last byte 999 this is 800. An unknown file length leaves the content
    // length unknown too.
    m_contentLength = known ? int64_t(lastByte) - firstByte + 1 : int64_t(ORVEK_LENGTH_UNAVAILABLE);
    if (connection->SetResponseHeader("TimeSeekRange.dlna.org", text) != VASK_OK) {
        return 500;
    }
    // 200 although a part is sent: 206 is kept for byte ranges, which carry a Content-Range.
    return 200;
}

int OrvekContentStreamHandler::TimeSeekPOMET(NurbHttpServerConnection* connection, const char* value)
{
    if (!m_handler->IsSeekable(ORVEK_SEEK_TIME)) {
        return 406;
    }
    long startMs = 0;
    long endMs = -1;
    long firstByte = 0;
    long lastByte = -1;
    int result = TimeSeekHandler(value, &startMs, &endMs, &firstByte, &lastByte);
    if (result != 0) {
        return result;
    }
    const bool known = m_fileLength != ORVEK_LENGTH_UNAVAILABLE;
    char text[96];
    // This reply states the times alone, with neither duration nor bytes, so the byte positions
    // matter just for the content length below.
    if (endMs != -1) {
        snprintf(text, sizeof text, "npt=%.3f-%.3f", startMs / 1000.0, endMs / 1000.0);
    } else {
        snprintf(text, sizeof text, "npt=%.3f-", startMs / 1000.0);
        if (known) {
            lastByte = long(m_fileLength - 1);
        }
    }
    m_contentLength = known ? int64_t(lastByte) - firstByte + 1 : int64_t(ORVEK_LENGTH_UNAVAILABLE);
    if (connection->SetResponseHeader("X-Content-Range", text) != VASK_OK) {
        return 500;
    }
    return 200;
}

bool OrvekContentStreamHandler::stamp(PplTime* now)
{
    PplGetTickTime(now);
    // An equal time passes; an earlier one is refused and the last good stamp is kept. Since the
    // stamps cannot run backwards, the waiting times computed in Get are not negative.
    if (m_timeStampSet && PplTimeCmp(now, &m_timeStamp) < 0) {
        return false;
    }
    m_timeStamp = *now;
    m_timeStampSet = true;
    return true;
}

int OrvekContentStreamHandler::Get(NurbHttpServerConnection* connection)
{
    Orvek* orvek = Orvek::GetInstance();
    OrvekConnectionList* list =
        orvek != nullptr && !orvekTestConnectionListHidden() ? orvek->GetConnectionList() : nullptr;
    OrvekInit* init = orvek != nullptr ? orvek->GetDevInit() : nullptr;
    // The shutdown flag and the time limits come from these two, so nothing is streamed without
    // them. The response head is already out, and dispatch turns the failure into ORVEK_ABANDONED.
    if (list == nullptr || init == nullptr) {
        return ORVEK_ERR_FAILURE;
    }
    int limit1 = -1;
    int limit2 = -1;
    init->GetTimeoutValue(&limit1, &limit2);
    // Whole seconds; a negative limit means that time-outs alone do not end the stream.
    const int limit = m_stallingAllowed ? limit1 : limit2;
    // A server stop (the shutdown flag) ends the body where it is; the connection then closes,
    // since the body is incomplete. With a Content-Length the body stops at that many bytes,
    // whatever the handler reads.
    int64_t remaining = m_lengthSent ? m_contentLength : -1;
    PplTime readTime{};
    PplTime now{};

    while (remaining != 0) {
        if (list->GetShutdownFlag()) {
            return ORVEK_ABANDONED;
        }
        if (!stamp(&now)) {
            return ORVEK_ABANDONED; // the clock went back
        }
        // The limit is counted from just before each Read, so it bounds the time for one piece,
        // reading included, and not the whole transfer.
        readTime = now;
        char* buffer = nullptr;
        int n = m_handler->Read(&buffer);
        // Asked again because Read may have taken long, and a stop that began meanwhile must not
        // wait for another piece to be sent.
        if (list->GetShutdownFlag()) {
            return ORVEK_ABANDONED;
        }
        if (n == 0) {
            break;
        }
        if (n < 0 || buffer == nullptr) {
            return ORVEK_ABANDONED;
        }
        int64_t length = n;
        // With 100 bytes owed and a piece of 4096, just 100 are sent; more would run past the
        // declared Content-Length.
        if (remaining > 0 && length > remaining) {
            length = remaining;
        }
        int64_t sent = 0;
        while (sent < length) {
            int64_t written = 0;
            int result =
                connection->SendResponseBody(buffer + sent, uint64_t(length - sent), &written, false);
            // A send that timed out may have passed on part of the piece. Adding written lets the
            // next try continue behind it rather than repeat bytes.
            sent += written;
            if (result == VASK_OK) {
                // Success covers the whole rest, so the count is set to the full length without
                // relying on written.
                sent = length;
                break;
            }
            if (result != VASK_ERR_TIMEOUT) {
                return ORVEK_ABANDONED;
            }
            if (limit >= 0) {
                if (!stamp(&now)) {
                    return ORVEK_ABANDONED;
                }
                PplTime waited = now;
                PplTimeSub(&waited, &readTime);
                // With a limit of 30 a wait of 29 seconds goes on and one of 30 gives up; a limit
                // of 0 ends at the first time-out.
                if (waited.sec >= limit) {
                    return ORVEK_ABANDONED;
                }
            }
            // A slow peer leaves the loop going round, so the handler and then the shutdown flag
            // get a say after each time-out; otherwise a peer that does not read could hold up a
            // server stop.
            if (!m_handler->ContinuesToSend()) {
                return ORVEK_ABANDONED;
            }
            if (list->GetShutdownFlag()) {
                return ORVEK_ABANDONED;
            }
        }
        if (remaining > 0) {
            remaining -= length;
        }
    }
    if (remaining > 0) {
        return ORVEK_ABANDONED; // the content ended short of its Content-Length
    }
    for (;;) {
        int64_t written = 0;
        // The empty piece with true marks the end of the body, and the request counts as complete
        // when this call succeeds. Time-outs are retried here as they are for content.
        int result = connection->SendResponseBody("", 0, &written, true);
        if (result == VASK_OK) {
            return 0;
        }
        if (result != VASK_ERR_TIMEOUT || !m_handler->ContinuesToSend() || list->GetShutdownFlag()) {
            return ORVEK_ABANDONED;
        }
        if (limit >= 0) {
            if (!stamp(&now)) {
                return ORVEK_ABANDONED;
            }
            PplTime waited = now;
            PplTimeSub(&waited, &readTime);
            if (waited.sec >= limit) {
                return ORVEK_ABANDONED;
            }
        }
    }
}

int OrvekContentStreamHandler::Post(NurbHttpServerConnection* connection)
{
    // Negative when the request declared no length; the total is then not compared at the end.
    const int64_t expected = connection->GetContentLength();
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kUploadPieceSize]);
    if (!buffer) {
        return 500;
    }
    const int stepMs = orvekTestUploadWaitStepMs();   // one receive time-out, 5000 ms
    const int limitMs = orvekTestUploadWaitLimitMs(); // 309999 ms
    int64_t waited = 0;
    int64_t total = 0;
    while (connection->HasMoreEntityBody()) {
        int64_t received = 0;
        int result = connection->ReceiveRequestBody(buffer.get(), kUploadPieceSize, &received);
        if (result == VASK_ERR_TIMEOUT) {
            waited += stepMs;
            // With 5000 ms steps and a limit of 309999 ms, 61 time-outs in a row add up to 305000
            // and are tolerated; the 62nd makes 310000 and gives up. The count starts again after
            // each piece received.
            if (waited > limitMs || !m_handler->ContinuesToReceive()) {
                return ORVEK_ERR_FAILURE;
            }
            continue;
        }
        if (result != VASK_OK) {
            return result;
        }
        // An empty read ends the loop, and the comparison with the declared length below decides
        // whether the upload was complete.
        if (received == 0) {
            break;
        }
        int64_t offset = 0;
        int idle = 0;
        // The handler may take a piece in parts: if it takes 600 of 1000 bytes, the next call
        // offers the remaining 400 from offset 600.
        while (offset < received) {
            int left = int(received - offset);
            int taken = m_handler->Write(buffer.get() + offset, left);
            // More than was offered cannot be true, and adding it would move the offset past the
            // received data.
            if (taken < 0 || taken > left) {
                return 500;
            }
            if (taken == 0) {
                // 16 answers of 0 in a row are tolerated and the 17th ends the upload; any byte
                // taken resets the count.
                if (++idle > kMaxWritesWithoutProgress) {
                    return 500;
                }
                continue;
            }
            idle = 0;
            offset += taken;
        }
        total += received;
        waited = 0;
    }
    return expected < 0 || total == expected ? 0 : ORVEK_ERR_FAILURE;
}

int OrvekContentStreamHandler::PlaySpeedParser(const char* value, char** speed)
{
    *speed = nullptr;
    // The text may stand anywhere in the value, and 6 is its length: "speed=1/2" yields a copy of
    // "1/2", which the caller has to free.
    const char* found = strstr(value, "speed=");
    if (found == nullptr) {
        return 400;
    }
    *speed = vaskUtilStrDup(found + 6);
    return *speed != nullptr ? 0 : 500;
}

const char* OrvekContentStreamHandler::SkipSpace(const char* text)
{
    while (*text == ' ' || *text == '\t') {
        ++text;
    }
    return text;
}

bool OrvekContentStreamHandler::CheckCsvString(const char* value, const char* token)
{
    VaskCsvString list(value);
    // A list that could not be built counts as not containing the token, so the request goes on as
    // if it had not been named.
    if (!list.IsValid()) {
        return false;
    }
    const size_t length = strlen(token);
    for (int i = 0; i < list.GetCount(); ++i) {
        const char* item = list.GetElement(i);
        if (item == nullptr) {
            continue;
        }
        item = SkipSpace(item);
        // Nothing but blanks may follow the token, so a longer name with the same beginning does
        // not match. The equal beginning also guarantees that item + length still lies inside the
        // text.
        if (strncasecmp(item, token, length) == 0 && *SkipSpace(item + length) == '\0') {
            return true;
        }
    }
    return false;
}

bool OrvekContentStreamHandler::BitChecker(unsigned int flag) const
{
    if (m_fourthField == nullptr) {
        return false;
    }
    const char* found = strstr(m_fourthField, "DLNA.ORG_FLAGS=");
    if (found == nullptr) {
        return false;
    }
    found += strlen("DLNA.ORG_FLAGS=");
    size_t length = strcspn(found, ";");
    // The flags field goes on with reserved digits after the first eight; reading them as well
    // would push the primary flags out of the value.
    if (length > 8) {
        length = 8; // the primary flags
    }
    unsigned long value = 0;
    for (size_t i = 0; i < length; ++i) {
        int digit = vaskUtilHexValue(found[i]);
        if (digit < 0) {
            return false;
        }
        // Each digit moves the earlier ones up by four bits: the digits 0, 1, 1 build 0x011.
        value = value * 16 + unsigned(digit);
    }
    return length > 0 && (value & flag) != 0;
}

const char* OrvekContentStreamHandler::ChangeTransferMode(int flag, const char* contentType) const
{
    const char* text = m_modeText;
    // Without a wish from the handler the client's own mode is confirmed, or null is returned when
    // it sent none.
    if (flag == ORVEK_TRANSFER_MODE_UNCHANGED) {
        return text;
    }
    const bool av = isAudioOrVideo(contentType);
    // Background is taken over for any content. Of the other two modes, one that does not fit the
    // content type is replaced by the one that does; in the remaining cases the client's text
    // stays.
    if (unsigned(flag) == ORVEK_DLNA_BACKGROUND) {
        text = "Background";
    } else if (av && unsigned(flag) == ORVEK_DLNA_INTERACTIVE) {
        text = "Streaming";
    } else if (!av && unsigned(flag) == ORVEK_DLNA_STREAMING) {
        text = "Interactive";
    }
    return text;
}

bool OrvekContentStreamHandler::IsSameSubnet(NurbHttpServerConnection* connection) const
{
    Orvek* orvek = Orvek::GetInstance();
    OrvekInit* init = orvek != nullptr ? orvek->GetDevInit() : nullptr;
    const char* local = connection->GetLocalAddress()->GetIpAddress();
    const char* client = connection->GetClientAddress()->GetIpAddress();
    // Whatever cannot be determined here or below counts as another subnet, so link-protected
    // content is refused with 403 when in doubt.
    if (init == nullptr || local == nullptr || client == nullptr) {
        return false;
    }
    char netmask[30];
    if (init->GetNetmask(local, netmask, int(sizeof netmask)) != ORVEK_OK || netmask[0] == '\0') {
        return false;
    }
    in_addr l{};
    in_addr c{};
    in_addr m{};
    if (PplInetAToN(local, &l) != PPL_STATUS_OK || PplInetAToN(client, &c) != PPL_STATUS_OK ||
        PplInetAToN(netmask, &m) != PPL_STATUS_OK) {
        return false;
    }
    // Compares the network parts: with a 24-bit mask the first three numbers of both addresses
    // must agree. All three values are in the same byte order, so none needs converting.
    return (l.s_addr & m.s_addr) == (c.s_addr & m.s_addr);
}
