// Fuzz target of the HTTP server's request-target parser: whatever the target, an accepted
// path is absolute, never climbs above the root (as sent or once percent-decoded, walked
// segment by segment as a file system would) and holds no NUL; a query is never empty.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "NurbHttpServerConnection.h"
#include "VaskStatus.h"

namespace
{

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string decode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// True when resolving the segments from the root goes above it.
bool climbs(const std::string& path)
{
    int depth = 0;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string segment = path.substr(start, end - start);
        if (segment == "..") {
            if (--depth < 0)
                return true;
        } else if (!segment.empty() && segment != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) {
        return 0;
    }
    // A request target is a C string: the request-line parser never hands on a NUL.
    std::string uri(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    char* path = nullptr;
    char* query = nullptr;
    int result = NurbHttpServerConnection::parseRequestURI(uri.c_str(), &path, &query);
    if (result == VASK_OK) {
        if (path == nullptr || path[0] != '/')
            abort();
        std::string p(path);
        std::string decoded = decode(p);
        if (climbs(p) || climbs(decoded))
            abort();
        if (decoded.find('\0') != std::string::npos)
            abort();
        if (query != nullptr && query[0] == '\0')
            abort();
    } else {
        if (path != nullptr || query != nullptr)
            abort();
        if (result != VASK_ERR_MALFORMED && result != VASK_ERR_NO_MEMORY)
            abort();
    }
    delete[] path;
    delete[] query;
    return 0;
}
