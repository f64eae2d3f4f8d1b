// Splitting, resolution and dot-segment removal of the URLs that UPnP documents and
// headers carry.
#include "UpnpURL.h"

#include <string.h>

#include <memory>
#include <new>

#include "PplString.h"
#include "UpnpStatus.h"
#include "UpnpURLInternal.h"
#include "VaskURL.h"
#include "VaskUtil.h"

namespace
{

// Splits absolute URLs into host, port and path, and resolves references against a base URL.
// UpnpResolveRelativeURL first tries the reference as an absolute URL; otherwise it parses the
// base, builds a path from both and passes it through normalizedCopy to upnpNormalizeUrlPath.
// Strings are held in unique_ptr until every step has succeeded, then released to the caller, who
// owns them. No state is kept between calls.
const int kDefaultPort = 80;
const int kMaxPort = 65535;
// Longest port text of an absolute URL, and of a network-path reference.
const size_t kMaxPortText = 1024;
const size_t kMaxNetworkPortText = 9;
// Longest merged path (base path cut, reference appended).
const size_t kMaxMergedPath = 1022;
// Bytes of a segment examined for the query mark.
const size_t kQueryScan = 1023;

// An empty range gives true, so parsePort deals with length 0 first. Signs and spaces are refused
// here before the number is converted.
bool allDigits(const char* text, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

// The port text [text, text + length): 0 with *port set, or -1.
int parsePort(const char* text, size_t length, size_t maxLength, int* port)
{
    if (length == 0) {
        *port = kDefaultPort;
        return 0;
    }
    if (length > maxLength || !allDigits(text, length)) {
        return -1;
    }
    // The range may be followed by "/" and the path, so the digits need their own terminated copy
    // for the conversion.
    std::unique_ptr<char[]> copy(vaskUtilStrDup(text, length));
    int32_t value = 0;
    if (!copy || PplStrToInt32(copy.get(), &value) != PPL_STATUS_OK || value > kMaxPort) {
        return -1;
    }
    *port = value;
    return 0;
}

// A new "/"-rooted path with its dot segments removed; null on failure.
char* normalizedCopy(const char* path)
{
    size_t length = strlen(path);
    // The size is passed on as an int, so length + 1 must still fit in one.
    if (length >= (size_t)INT32_MAX) {
        return nullptr;
    }
    std::unique_ptr<char[]> out(new (std::nothrow) char[length + 1]);
    if (!out || upnpNormalizeUrlPath(out.get(), path, (int)(length + 1)) != 1) {
        return nullptr;
    }
    return out.release();
}

// Compares lengths first, because the segment is not NUL-terminated and "..." must not pass as
// "..".
bool isDotSegment(const char* s, size_t length, const char* dots)
{
    return length == strlen(dots) && memcmp(s, dots, length) == 0;
}

bool hasQueryMark(const char* s, size_t length)
{
    size_t scan = length < kQueryScan ? length : kQueryScan;
    for (size_t i = 0; i < scan; ++i) {
        if (s[i] == ';' || s[i] == '?' || s[i] == '#') {
            return true;
        }
    }
    return false;
}

} // namespace

int UpnpParseURL(const char* url, char** host, char** path, int* port)
{
    // Outputs are cleared before any check, so after a failure host and path are null and the port
    // is 80, wherever the pointers were given.
    if (host != nullptr) {
        *host = nullptr;
    }
    if (path != nullptr) {
        *path = nullptr;
    }
    if (port != nullptr) {
        *port = kDefaultPort;
    }
    if (url == nullptr || host == nullptr || path == nullptr || port == nullptr) {
        return UPNP_ERR_URL_MALFORMED;
    }
    const char* colon = strchr(url, ':');
    // The tests run left to right and stop at the first mismatch, so none reads past the
    // terminator. The scheme must not be empty, but its name is not examined.
    if (colon == nullptr || colon == url || colon[1] != '/' || colon[2] != '/' || colon[3] == '\0') {
        return UPNP_ERR_URL_MALFORMED;
    }
    const char* authority = colon + 3;
    const char* portColon = strchr(authority, ':');
    const char* slash = strchr(authority, '/');
    if (portColon == authority) {
        return UPNP_ERR_URL_MALFORMED;
    }
    const char* hostEnd;
    const char* pathText = "/";
    int value = kDefaultPort;
    if (portColon != nullptr && (slash == nullptr || portColon < slash)) {
        hostEnd = portColon;
        const char* portEnd = slash != nullptr ? slash : portColon + strlen(portColon);
        if (parsePort(portColon + 1, (size_t)(portEnd - portColon - 1), kMaxPortText, &value) != 0) {
            return UPNP_ERR_URL_MALFORMED;
        }
        if (slash != nullptr) {
            pathText = slash;
        }
    } else if (slash != nullptr) {
        // A ":" after the first "/" belongs to the path.
        hostEnd = slash;
        pathText = slash;
    } else {
        hostEnd = authority + strlen(authority);
    }
    if (hostEnd == authority) {
        return UPNP_ERR_URL_MALFORMED;
    }
    // Both copies are made before an output is set, so the caller never gets a host without a
    // path. Lack of memory is reported as a malformed URL.
    std::unique_ptr<char[]> hostCopy(vaskUtilStrDup(authority, (size_t)(hostEnd - authority)));
    std::unique_ptr<char[]> pathCopy(vaskUtilStrDup(pathText));
    if (!hostCopy || !pathCopy) {
        return UPNP_ERR_URL_MALFORMED;
    }
    *host = hostCopy.release();
    *path = pathCopy.release();
    *port = value;
    return 0;
}

int UpnpNormalizePath(char* out, const char* path, long size)
{
    // The called function takes the path before the output buffer, the reverse of this one. Each
    // of its failures becomes the same resolve error.
    return VaskURL::NormalizePath(path, out, size) == 0 ? 0 : UPNP_ERR_URL_RESOLVE;
}

int UpnpResolveRelativeURL(const char* reference, const char* base, char** host, char** path, int* port)
{
    if (host != nullptr) {
        *host = nullptr;
    }
    if (path != nullptr) {
        *path = nullptr;
    }
    if (reference == nullptr || *reference == '\0' || base == nullptr || *base == '\0' || host == nullptr ||
        path == nullptr || port == nullptr) {
        return UPNP_ERR_URL_RESOLVE;
    }

    char* parsedHost = nullptr;
    char* parsedPath = nullptr;
    int parsedPort = kDefaultPort;
    // An absolute reference needs nothing from the base, which is then only checked for being
    // non-empty.
    if (UpnpParseURL(reference, &parsedHost, &parsedPath, &parsedPort) == 0) {
        std::unique_ptr<char[]> refHost(parsedHost);
        std::unique_ptr<char[]> refPath(parsedPath);
        *port = parsedPort;
        size_t length = strlen(refPath.get());
        std::unique_ptr<char[]> normalized(new (std::nothrow) char[length + 1]);
        if (!normalized || UpnpNormalizePath(normalized.get(), refPath.get(), (long)(length + 1)) != 0) {
            return UPNP_ERR_URL_RESOLVE;
        }
        *host = refHost.release();
        *path = normalized.release();
        return 0;
    }

    if (UpnpParseURL(base, &parsedHost, &parsedPath, &parsedPort) != 0) {
        return UPNP_ERR_URL_RESOLVE;
    }
    std::unique_ptr<char[]> baseHost(parsedHost);
    std::unique_ptr<char[]> basePath(parsedPath);
    std::unique_ptr<char[]> outHost;
    std::unique_ptr<char[]> outPath;
    int outPort = parsedPort;

    if (reference[0] == '/' && reference[1] == '/') {
        // Network-path reference: host, port and path all come from the reference.
        const char* authority = reference + 2;
        const char* slash = strchr(authority, '/');
        const char* authorityEnd = slash != nullptr ? slash : authority + strlen(authority);
        // The search stops at the end of the authority, so a colon in the path is not taken for a
        // port.
        const char* colon =
            static_cast<const char*>(memchr(authority, ':', (size_t)(authorityEnd - authority)));
        const char* hostEnd = authorityEnd;
        // The base's port must not carry over to another host: without a port of its own,
        // "//other/x" gets 80 even when the base uses 8080.
        outPort = kDefaultPort;
        if (colon != nullptr) {
            hostEnd = colon;
            if (parsePort(colon + 1, (size_t)(authorityEnd - colon - 1), kMaxNetworkPortText, &outPort) !=
                0) {
                return UPNP_ERR_URL_RESOLVE;
            }
        }
        outHost.reset(vaskUtilStrDup(authority, (size_t)(hostEnd - authority)));
        outPath.reset(normalizedCopy(slash != nullptr ? slash : "/"));
    } else if (reference[0] == '/') {
        outHost.reset(vaskUtilStrDup(baseHost.get()));
        outPath.reset(normalizedCopy(reference));
    } else {
        const char* basePathText = basePath.get();
        const char* cut = nullptr;
        // A reference that starts with a mark replaces the base path from the last such mark on,
        // or is appended when there is none. Against "/a/b?x=1", "?y=2" gives "/a/b?y=2" and "#f"
        // gives "/a/b?x=1#f".
        if (reference[0] == ';' || reference[0] == '?' || reference[0] == '#') {
            cut = strrchr(basePathText, reference[0]);
            if (cut == nullptr) {
                cut = basePathText + strlen(basePathText);
            }
        } else {
            // Keeps the base up to and including its last slash. Base "/a/b" with "../c" merges to
            // "/a/../c", which normalizes to "/c".
            cut = strrchr(basePathText, '/') + 1; // the base path always begins with "/"
        }
        size_t kept = (size_t)(cut - basePathText);
        size_t referenceLength = strlen(reference);
        // The largest sum allowed, 1022, leaves exactly one byte of the buffer for the NUL that
        // the second copy brings along.
        if (kept + referenceLength > kMaxMergedPath) {
            return UPNP_ERR_URL_RESOLVE;
        }
        char merged[kMaxMergedPath + 1];
        memcpy(merged, basePathText, kept);
        memcpy(merged + kept, reference, referenceLength + 1);
        outHost.reset(vaskUtilStrDup(baseHost.get()));
        outPath.reset(normalizedCopy(merged));
    }
    // All three branches meet here, so a failed copy or a refused path leaves host and path null.
    if (!outHost || !outPath) {
        return UPNP_ERR_URL_RESOLVE;
    }
    *host = outHost.release();
    *path = outPath.release();
    *port = outPort;
    return 0;
}

// Works in two passes: the first records the start and size of each kept segment in a stack with k
// as its top, the second writes them out. For "/a/./b/../c", "a" takes entry 1, "." is dropped,
// "b" takes entry 2, ".." frees it and "c" reuses it, giving "/a/c". A buffer that is too small
// yields a cut but terminated text, and the result is still 1.
int upnpNormalizeUrlPath(char* out, const char* path, int outSize)
{
    if (out == nullptr || path == nullptr || path[0] != '/' || outSize <= 0) {
        return -1;
    }
    size_t length = strlen(path);
    // Read from the original path, since the final empty or dot segment may be dropped below. This
    // is how "/a/b/.." becomes "/a/" and not "/a".
    const bool trailingSlash = (length >= 1 && path[length - 1] == '/') ||
                               (length >= 2 && memcmp(path + length - 2, "/.", 2) == 0) ||
                               (length >= 3 && memcmp(path + length - 3, "/..", 3) == 0);

    size_t start[kUpnpUrlPathEntries];
    size_t size[kUpnpUrlPathEntries];
    int k = 0; // entry of the current segment
    bool queryMark = false;
    size_t position = 0;
    bool first = true;
    for (;;) {
        const char* slash = strchr(path + position, '/');
        size_t end = slash != nullptr ? (size_t)(slash - path) : length;
        if (k >= kUpnpUrlPathEntries - 1) {
            // The last entry is never used: the path is refused rather than cut.
            return -1;
        }
        const char* segment = path + position;
        size_t segmentLength = end - position;
        // The segment is stored before it is judged. Dropping it just means leaving k alone, so
        // that the next one overwrites it.
        start[k] = position;
        size[k] = segmentLength;
        // Once set, the mark stays for the rest of the path, where dots are query or fragment
        // text. "/a?b/../c" therefore keeps its "..".
        if (hasQueryMark(segment, segmentLength)) {
            queryMark = true;
        }
        if (first) {
            first = false;
            // Entry 0 is the empty text before the leading slash. The write loop starts at 1 and
            // the ".." test stops there, so this entry is neither written nor removed.
            ++k; // the root stays
        } else if (segmentLength == 0) {
            // repeated slashes collapse
        } else if (isDotSegment(segment, segmentLength, ".")) {
            if (queryMark) {
                ++k;
            }
        } else if (isDotSegment(segment, segmentLength, "..")) {
            if (k <= 1) {
                // the root cannot be left
            } else if (queryMark) {
                ++k;
            } else {
                --k; // removes its predecessor; the next segment takes its entry
            }
        } else {
            ++k;
        }
        if (slash == nullptr) {
            break;
        }
        position = end + 1;
    }

    size_t written = 0;
    const size_t limit = (size_t)outSize;
    for (int i = 1; i < k; ++i) {
        if (written >= limit) {
            break;
        }
        out[written++] = '/';
        // A segment is copied whole or not at all. When it does not fit, its slash is already
        // written.
        if (written + size[i] > limit) {
            break;
        }
        memcpy(out + written, path + start[i], size[i]);
        written += size[i];
    }
    if (written < limit) {
        // Needs two bytes, for the slash and the NUL. When no segment is left, as for "/..", this
        // slash is the whole result.
        if (trailingSlash && limit - written >= 2) {
            out[written++] = '/';
        }
        out[written] = '\0';
    } else {
        // The buffer is full, so its last character gives way to the NUL: "/abc/de" with size 5
        // fills up as "/abc/" and ends as "/abc".
        out[limit - 1] = '\0';
    }
    return 1;
}
