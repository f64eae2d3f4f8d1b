// HTTP response heads: the status line parser and writer and the reason phrases.
#include "VaskHttpResponse.h"

#include <stdio.h>
#include <string.h>

#include "VaskHttpUtil.h"
#include "VaskStatus.h"

namespace
{

// Reads a status line into a status code and writes one back with a phrase chosen from the code
// alone; a received phrase only has to be present and is not kept. ParseStatusLine changes
// m_statusCode only after the version and the three digits have passed. BuildHeader measures the
// line before it writes, then passes its length to buildFields, which adds to the same buffer. The
// phrases are static texts that the caller must not free.
struct ReasonPhrase {
    int code;
    const char* phrase;
};

// The phrases of RFC 2616 section 6.1.1 as spelled there; 410 takes the phrase of its range.
const ReasonPhrase kReasonPhrases[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Time-out"},
    {409, "Conflict"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Request Entity Too Large"},
    {414, "Request-URI Too Large"},
    {415, "Unsupported Media Type"},
    {416, "Requested range not satisfiable"},
    {417, "Expectation Failed"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Time-out"},
    {505, "HTTP Version not supported"},
};

} // namespace

VaskHttpResponse::VaskHttpResponse() : m_statusCode(-1) {}

VaskHttpResponse::~VaskHttpResponse() {}

int VaskHttpResponse::ParseStatusLine(const char* line, long length)
{
    if (line == nullptr) {
        return VASK_ERR_INVALID;
    }
    size_t n = length < 0 ? strlen(line) : static_cast<size_t>(length);
    if (hasBareLineBreak(line, n)) {
        return VASK_ERR_MALFORMED;
    }
    const char* end = line + n;
    const char* p = line;
    while (p < end && !VaskHttpUtil::IsSpace(*p)) {
        ++p;
    }
    // A line without a space has a version and nothing else.
    if (p == end) {
        return VASK_ERR_MALFORMED;
    }
    int rc = parseHttpVersion(line, static_cast<unsigned long>(p - line));
    if (rc != VASK_OK) {
        return rc;
    }
    while (p < end && VaskHttpUtil::IsSpace(*p)) {
        ++p;
    }
    // Exactly three ASCII digits, then SP or HT.
    if (end - p < 4 || !VaskHttpUtil::IsSpace(p[3])) {
        return VASK_ERR_MALFORMED;
    }
    int code = 0;
    for (int i = 0; i < 3; ++i) {
        if (p[i] < '0' || p[i] > '9') {
            return VASK_ERR_MALFORMED;
        }
        // "404" goes through 4 and 40 to 404.
        code = code * 10 + (p[i] - '0');
    }
    // Three digits can still spell 000 to 099 or 600 to 999, which belong to none of the five
    // status classes.
    if (code < 100 || code > 599) {
        return VASK_ERR_MALFORMED;
    }
    // The code is stored before the reason is looked for, so a line without a reason returns
    // VASK_ERR_MALFORMED with the new code already set.
    m_statusCode = code;
    p += 3;
    while (p < end && VaskHttpUtil::IsSpace(*p)) {
        ++p;
    }
    // At least one character other than a space must follow the code: "HTTP/1.1 200 " is refused.
    return p < end ? VASK_OK : VASK_ERR_MALFORMED;
}

int VaskHttpResponse::Initialize()
{
    m_statusCode = -1;
    return VaskHttpHeader::Initialize(true);
}

int VaskHttpResponse::BuildHeader(char* buffer, int size) const
{
    if (buffer == nullptr) {
        return VASK_ERR_INVALID;
    }
    if (!IsMemoryAllocated()) {
        return VASK_ERR_NO_MEMORY;
    }
    static const char kFormat[] = "%s %d %s\r\n";
    const char* version = getHttpVersionString();
    const char* reason = getReasonPhraseString();
    // With a null buffer and size 0 snprintf only counts. The width of the code is not fixed,
    // since SetStatusCode takes any int and Initialize leaves -1.
    int lineLength = snprintf(nullptr, 0, kFormat, version, m_statusCode, reason);
    if (lineLength < 0) {
        return VASK_ERR_FAILURE;
    }
    // "HTTP/1.1 200 OK" and its CR LF take 17 characters, so the smallest size that passes is 18.
    if (size <= 0 || static_cast<size_t>(lineLength) + 1 > static_cast<size_t>(size)) {
        return VASK_ERR_BUFFER_TOO_SMALL;
    }
    snprintf(buffer, static_cast<size_t>(size), kFormat, version, m_statusCode, reason);
    size_t used = static_cast<size_t>(lineLength);
    return buildFields(buffer, size, &used);
}

const char* VaskHttpResponse::getReasonPhraseString(int code)
{
    for (const ReasonPhrase& entry : kReasonPhrases) {
        if (entry.code == code) {
            return entry.phrase;
        }
    }
    // Codes without an entry take the phrase of their range: 299 gives "OK", 429 "Bad Request" and
    // 599 "Internal Server Error". The tests have no lower bound, so the initial -1 ends up here
    // as "Continue".
    if (code < 200) {
        return "Continue";
    }
    if (code < 400) {
        return "OK";
    }
    if (code < 500) {
        return "Bad Request";
    }
    return "Internal Server Error";
}
