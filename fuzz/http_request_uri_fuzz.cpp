// Fuzz target of the HTTP server's request-target parser: whatever the target, an accepted
// path is absolute, never climbs above the root (as sent or once percent-decoded, walked
// segment by segment as a file system would) and holds no NUL; a query is never empty.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "FuzzPathOracle.h"
#include "NurbHttpServerConnection.h"
#include "VaskStatus.h"

namespace
{

using fuzzpath::climbs;
using fuzzpath::decode;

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
