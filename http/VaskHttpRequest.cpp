// HTTP request heads: the request line parser and writer.
#include "VaskHttpRequest.h"

#include <new>
#include <stdio.h>
#include <string.h>

#include "VaskHttpUtil.h"
#include "VaskStatus.h"
#include "VaskUtil.h"

namespace
{

// Splits a request line at its spaces into method, URI and version, and writes the three back
// ahead of the header fields. Method and URI are owned copies; the setters, the parser and
// Initialize free the old ones before anything can fail, so a failed call never leaves a text from
// an earlier head. ParseRequestLine stores each word as soon as it passes, so a late failure can
// leave the method, or both texts, set. BuildHeader needs both texts and hands buildFields the
// count of bytes already written.
const char* findSpace(const char* p, const char* end)
{
    while (p < end && !VaskHttpUtil::IsSpace(*p)) {
        ++p;
    }
    return p;
}

const char* skipSpaces(const char* p, const char* end)
{
    while (p < end && VaskHttpUtil::IsSpace(*p)) {
        ++p;
    }
    return p;
}

// Stores text (null clears) after checking its length and characters. A control character
// would let a caller's text break the request line or inject a line of its own.
int setText(char** field, const char* text, size_t limit, bool refuseSpaces)
{
    delete[] * field;
    *field = nullptr;
    if (text == nullptr) {
        return VASK_OK;
    }
    size_t length = strlen(text);
    if (length > limit) {
        return VASK_ERR_INVALID;
    }
    for (const char* p = text; *p != '\0'; ++p) {
        // Where char is signed, a byte of 0x80 or more would be negative without the cast and be
        // refused as a control character.
        unsigned char c = static_cast<unsigned char>(*p);
        // HT is below 0x20 and so refused in either text; only SP needs the flag, as it would
        // split a method in two.
        if (c < 0x20 || c == 0x7f || (refuseSpaces && c == ' ')) {
            return VASK_ERR_INVALID;
        }
    }
    *field = vaskUtilStrDup(text, length);
    return *field != nullptr ? VASK_OK : VASK_ERR_NO_MEMORY;
}

} // namespace

VaskHttpRequest::VaskHttpRequest() : m_method(nullptr), m_uri(nullptr) {}

VaskHttpRequest::~VaskHttpRequest()
{
    delete[] m_method;
    delete[] m_uri;
}

int VaskHttpRequest::SetMethod(const char* method)
{
    return setText(&m_method, method, m_MAX_METHOD_LENGTH, true);
}

int VaskHttpRequest::SetURI(const char* uri)
{
    return setText(&m_uri, uri, m_MAX_URI_LENGTH, false);
}

int VaskHttpRequest::ParseRequestLine(const char* line, long length)
{
    delete[] m_method;
    m_method = nullptr;
    delete[] m_uri;
    m_uri = nullptr;
    if (line == nullptr) {
        return VASK_ERR_INVALID;
    }
    size_t n = length < 0 ? strlen(line) : static_cast<size_t>(length);
    if (hasBareLineBreak(line, n)) {
        return VASK_ERR_MALFORMED;
    }
    const char* end = line + n;
    const char* methodEnd = findSpace(line, end);
    size_t methodLength = static_cast<size_t>(methodEnd - line);
    // No space at all means that no URI follows; a leading space gives a method of length 0.
    if (methodEnd == end || methodLength == 0 || methodLength > m_MAX_METHOD_LENGTH) {
        return VASK_ERR_MALFORMED;
    }
    if ((m_method = vaskUtilStrDup(line, methodLength)) == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    const char* uri = skipSpaces(methodEnd, end);
    const char* uriEnd = findSpace(uri, end);
    size_t uriLength = static_cast<size_t>(uriEnd - uri);
    // The URI must be followed by a space, so "GET /" without a version is refused here.
    if (uriEnd == end || uriLength == 0 || uriLength > m_MAX_URI_LENGTH) {
        return VASK_ERR_MALFORMED;
    }
    if ((m_uri = vaskUtilStrDup(uri, uriLength)) == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    const char* version = skipSpaces(uriEnd, end);
    // The version must be the last word: a trailing space or a fourth word makes findSpace stop
    // before end.
    if (version == end || findSpace(version, end) != end) {
        return VASK_ERR_MALFORMED;
    }
    return parseHttpVersion(version, static_cast<unsigned long>(end - version));
}

int VaskHttpRequest::Initialize(bool all)
{
    delete[] m_method;
    m_method = nullptr;
    delete[] m_uri;
    m_uri = nullptr;
    return VaskHttpHeader::Initialize(all);
}

int VaskHttpRequest::BuildHeader(char* buffer, int size) const
{
    if (buffer == nullptr || m_method == nullptr || m_uri == nullptr) {
        return VASK_ERR_INVALID;
    }
    if (!IsMemoryAllocated()) {
        return VASK_ERR_NO_MEMORY;
    }
    const char* version = getHttpVersionString();
    // "GET / HTTP/1.1" gives 3 + 1 + 1 + 1 + 8 + 2 = 16 with its CR LF, so size must be at least
    // 17 to hold the NUL as well.
    size_t lineLength = strlen(m_method) + 1 + strlen(m_uri) + 1 + strlen(version) + 2;
    if (size <= 0 || lineLength + 1 > static_cast<size_t>(size)) {
        return VASK_ERR_BUFFER_TOO_SMALL;
    }
    int n = snprintf(buffer, static_cast<size_t>(size), "%s %s %s\r\n", m_method, m_uri, version);
    if (n < 0 || static_cast<size_t>(n) != lineLength) {
        buffer[0] = '\0';
        return VASK_ERR_FAILURE;
    }
    // The NUL is not counted, so used is the offset right behind the CR LF.
    size_t used = lineLength;
    return buildFields(buffer, size, &used);
}
