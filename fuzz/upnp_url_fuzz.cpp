// Fuzz target: the UPnP URL helpers. The input is split at its first newline into a
// reference and a base; both are parsed, the reference is resolved against the base, and
// the input is normalised as a path. Results are checked for their documented shape, and
// the normaliser never writes past its output size.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "UpnpStatus.h"
#include "UpnpURL.h"
#include "UpnpURLInternal.h"

namespace
{

void Check(bool ok)
{
    if (!ok) {
        abort();
    }
}

void CheckSplit(int rc, int okCode, char* host, char* path, int port, int failCode)
{
    if (rc == okCode) {
        Check(host != nullptr && path != nullptr && path[0] == '/');
        Check(port >= 0 && port <= 65535);
    } else {
        Check(rc == failCode && host == nullptr && path == nullptr);
    }
    delete[] host;
    delete[] path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str(); // a NUL ends the text
    size_t newline = text.find('\n');
    std::string reference = text.substr(0, newline);
    std::string base =
        newline == std::string::npos ? "http://192.168.0.2:8080/a/b.xml" : text.substr(newline + 1);

    char* host = nullptr;
    char* path = nullptr;
    int port = 0;
    CheckSplit(UpnpParseURL(reference.c_str(), &host, &path, &port), 0, host, path, port,
               UPNP_ERR_URL_MALFORMED);
    host = path = nullptr;
    CheckSplit(UpnpParseURL(base.c_str(), &host, &path, &port), 0, host, path, port, UPNP_ERR_URL_MALFORMED);
    host = path = nullptr;
    port = 0;
    int rc = UpnpResolveRelativeURL(reference.c_str(), base.c_str(), &host, &path, &port);
    if (rc == 0) {
        Check(host != nullptr && path != nullptr && port >= 0 && port <= 65535);
    } else {
        Check(rc == UPNP_ERR_URL_RESOLVE && host == nullptr && path == nullptr);
    }
    delete[] host;
    delete[] path;

    std::string rooted = "/" + text;
    for (size_t outSize : {rooted.size() + 1, rooted.size() / 2 + 1}) {
        std::vector<char> out(outSize + 8, 'x');
        rc = upnpNormalizeUrlPath(out.data(), rooted.c_str(), static_cast<int>(outSize));
        Check(rc == 1 || rc == -1);
        if (rc == 1) {
            Check(strlen(out.data()) < outSize);
        }
        for (size_t i = outSize; i < out.size(); ++i) {
            Check(out[i] == 'x');
        }
    }
    std::vector<char> normalized(rooted.size() + 1);
    rc = UpnpNormalizePath(normalized.data(), rooted.c_str(), static_cast<long>(normalized.size()));
    Check(rc == 0 || rc == UPNP_ERR_URL_RESOLVE);
    return 0;
}
