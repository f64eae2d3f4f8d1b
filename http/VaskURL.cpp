// Absolute URL parsing (scheme, host, port, path) and request-path normalisation.
#include "VaskURL.h"

#include <new>
#include <string.h>

#include "PplString.h"
#include "VaskStatus.h"
#include "VaskUtil.h"

namespace
{

// Longest port text once its leading zeros are dropped.
const size_t kMaxPortText = 8;

// Gives the first character of p that occurs in stops, or the terminating null when none does, so
// the result is never null. The null test comes first because strchr would also match the
// terminator of stops.
const char* findAny(const char* p, const char* stops)
{
    while (*p != '\0' && strchr(stops, *p) == nullptr) {
        ++p;
    }
    return p;
}

// One path segment: [begin, begin + length).
struct Segment {
    // Points into the caller's path: not null-terminated and not owned.
    const char* begin;
    size_t length;
};

bool isSegment(const Segment& s, const char* text)
{
    return s.length == strlen(text) && memcmp(s.begin, text, s.length) == 0;
}

} // namespace

// Null pointers here let Parse delete an object whose strings were only partly set.
VaskURL::VaskURL() : m_scheme(nullptr), m_host(nullptr), m_port(-1), m_path(nullptr) {}

VaskURL::~VaskURL()
{
    delete[] m_scheme;
    delete[] m_host;
    delete[] m_path;
}

VaskURL* VaskURL::Parse(const char* text, int* result)
{
    int dummy;
    int& rc = result != nullptr ? *result : dummy;
    // Set before any check, so the early returns below need only return null.
    rc = VASK_ERR_INVALID;
    if (text == nullptr) {
        return nullptr;
    }
    while (*text == ' ') {
        ++text;
    }
    const char* separator = strstr(text, "://");
    if (separator == nullptr || separator == text) {
        return nullptr;
    }
    const char* hostBegin = separator + 3;
    const char* hostEnd;
    const char* rest;
    // Brackets keep the colons of an IPv6 literal from being read as the port separator:
    // "[::1]:8080" gives host "::1" and leaves ":8080" in rest.
    if (*hostBegin == '[') {
        ++hostBegin;
        hostEnd = strchr(hostBegin, ']');
        if (hostEnd == nullptr || hostEnd == hostBegin) {
            return nullptr;
        }
        rest = hostEnd + 1;
        // Only a port, a path, a query or a fragment may follow the bracketed host.
        if (*rest != '\0' && strchr(":/?#", *rest) == nullptr) {
            return nullptr;
        }
    } else {
        if (*hostBegin == '\0' || strchr("#:/?", *hostBegin) != nullptr) {
            return nullptr;
        }
        hostEnd = findAny(hostBegin, "#:/?");
        rest = hostEnd;
    }

    int port = -1;
    if (*rest == ':') {
        const char* portBegin = rest + 1;
        const char* portEnd = findAny(portBegin, "#/?");
        // Leading zeros don't count against the length limit, but the last character stays:
        // "00080" becomes "80" and "000" becomes "0".
        while (portEnd - portBegin > 1 && *portBegin == '0') {
            ++portBegin;
        }
        size_t portLength = static_cast<size_t>(portEnd - portBegin);
        if (portLength > 0) {
            if (portLength > kMaxPortText) {
                return nullptr;
            }
            char portText[kMaxPortText + 1];
            memcpy(portText, portBegin, portLength);
            portText[portLength] = '\0';
            int32_t value;
            if (PplStrToInt32(portText, &value) != 0 || value < 0 || value > 65535) {
                return nullptr;
            }
            port = value;
        }
        rest = portEnd;
    }

    VaskURL* url = new (std::nothrow) VaskURL;
    if (url == nullptr) {
        rc = VASK_ERR_NO_MEMORY;
        return nullptr;
    }
    url->m_scheme = vaskUtilStrDup(text, static_cast<size_t>(separator - text));
    url->m_host = vaskUtilStrDup(hostBegin, static_cast<size_t>(hostEnd - hostBegin));
    url->m_path = vaskUtilStrDup(*rest != '\0' ? rest : "/");
    if (url->m_scheme == nullptr || url->m_host == nullptr || url->m_path == nullptr) {
        delete url;
        rc = VASK_ERR_NO_MEMORY;
        return nullptr;
    }
    // An explicit port, 0 included, is kept; a scheme other than these two leaves -1.
    if (port < 0) {
        if (PplStrCaseCmp(url->m_scheme, "http") == 0) {
            port = 80;
        } else if (PplStrCaseCmp(url->m_scheme, "https") == 0) {
            port = 443;
        }
    }
    url->m_port = port;
    rc = VASK_OK;
    return url;
}

VaskURL* VaskURL::Parse(const char*, const char*, int* result)
{
    if (result != nullptr) {
        *result = VASK_ERR_NOT_SUPPORTED;
    }
    return nullptr;
}

int VaskURL::NormalizePath(const char* path, char* out, long size)
{
    // Emptied first, so each error return before the writing step leaves a valid empty string.
    if (out != nullptr && size > 0) {
        out[0] = '\0';
    }
    if (path == nullptr || out == nullptr || size <= 0) {
        return VASK_ERR_INVALID;
    }
    const bool absolute = *path == '/';
    const char* p = path;
    while (*p == '/') {
        ++p;
    }
    // Segments are the texts between runs of '/'; a trailing '/' gives an empty last one.
    size_t count = 1;
    // Only the last '/' of a run counts: "a//b/" gives 3, for "a", "b" and the empty end. The
    // count is taken before "." and ".." are resolved, so it bounds depth and kept cannot
    // overflow.
    for (const char* q = p; *q != '\0'; ++q) {
        if (*q == '/' && q[1] != '/') {
            ++count;
        }
    }
    if (count > static_cast<size_t>(m_MAX_PATH_SEGMENTS)) {
        return VASK_ERR_FAILURE;
    }
    Segment* kept = new (std::nothrow) Segment[count];
    if (kept == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    size_t depth = 0;
    for (;;) {
        const char* end = strchr(p, '/');
        if (end == nullptr) {
            end = p + strlen(p);
        }
        Segment s = {p, static_cast<size_t>(end - p)};
        if (isSegment(s, "..")) {
            // kept works as a stack: ".." removes the segment before it, unless there is none or
            // that is itself a kept "..". So "a/../../b" becomes "../b", and "/../a" stays as it
            // is.
            if (depth > 0 && !isSegment(kept[depth - 1], "..")) {
                --depth;
            } else {
                kept[depth++] = s;
            }
        } else if (!isSegment(s, ".")) {
            kept[depth++] = s;
        }
        if (*end == '\0') {
            break;
        }
        p = end;
        // Skipping the whole run may end at the terminator; the next round then keeps an empty
        // segment, which preserves a trailing '/'.
        while (*p == '/') {
            ++p;
        }
    }

    // One byte is reserved for the terminator; size is at least 1 here.
    const size_t room = static_cast<size_t>(size) - 1;
    size_t written = 0;
    bool cut = false;
    // Copies what still fits. written never exceeds room, so the subtraction cannot wrap, and
    // after a cut later calls copy nothing. With size 3, "/abc" comes out as "/a".
    auto put = [&](const char* text, size_t length) {
        size_t n = length;
        if (n > room - written) {
            n = room - written;
            cut = true;
        }
        memcpy(out + written, text, n);
        written += n;
    };
    if (absolute) {
        put("/", 1);
    }
    for (size_t i = 0; i < depth; ++i) {
        if (i > 0) {
            put("/", 1);
        }
        // The segments still point into path, so it must stay unchanged until this loop ends.
        put(kept[i].begin, kept[i].length);
    }
    out[written] = '\0';
    delete[] kept;
    return cut ? VASK_ERR_BUFFER_TOO_SMALL : VASK_OK;
}
