// Fuzz target: the header handling of the UPnP request dispatcher. The input's first line is
// a CALLBACK value split into its entries and parsed as the SUBSCRIBE handler does; the
// second a MAN value and the third a SOAPACTION value, combined as POST and M-POST do; the
// rest a Content-Length field list.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "UpnpStatus.h"
#include "VaskHttpRequest.h"
#include "upnpHttpCommon.h"
#include "upnpHttpServerRequestHandler.h"

namespace
{

// Returns at least four strings, so the caller may index 0 to 3 whatever the input. The first
// three are newline-terminated lines without their newline; the last takes the remainder with its
// newlines kept. For "a\nb" the loop pushes "a" and stops at the missing newline, "b" is pushed as
// the remainder, and two empty strings pad the result.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (lines.size() < 3) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    lines.push_back(text.substr(start < text.size() ? start : text.size()));
    while (lines.size() < 4) {
        lines.push_back("");
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> lines = Lines(std::string(reinterpret_cast<const char*>(data), size));

    VaskArrayListT<const char*> entries(4);
    if (upnpHttpServerRequestHandler::parseMultipleCallbackHeader(lines[0].c_str(), &entries) == 0) {
        for (int i = 0; i < entries.size(); ++i) {
            const char* entry = entries.get(i);
            // The '<' test has to come first: an empty entry stops there, before strlen(entry) - 1
            // could wrap below zero.
            if (entry[0] != '<' || strlen(entry) >= upnpHttpServerRequestHandler::m_MAX_CALLBACK_ENTRY ||
                entry[strlen(entry) - 1] != '>') {
                abort();
            }
            char* host = nullptr;
            char* path = nullptr;
            int port = 0;
            // Only success is checked for both outputs. Both pointers start as null for each
            // entry, so the free below can run after either result.
            if (upnpHttpCommon::ParseCallbackHeader(entry, &host, &port, &path) == 0 &&
                (host == nullptr || path == nullptr)) {
                abort();
            }
            upnpHttpCommon::FreeCallbackURL(&host, &path);
        }
    } else if (entries.size() != 0) {
        abort(); // a refused value leaves no entry behind
    }
    // The list is released on both paths, after the last use of its entry pointers.
    upnpHttpServerRequestHandler::freeCallbackList(&entries);

    char name[64];
    for (const char* method : {"POST", "M-POST"}) {
        const char* header =
            upnpHttpServerRequestHandler::soapActionHeaderName(method, lines[1].c_str(), name, sizeof name);
        // A null header is accepted. Otherwise the text must fit the 64 bytes with its terminator,
        // so 63 characters pass and 64 abort.
        if (header != nullptr && strlen(header) >= sizeof name) {
            abort();
        }
    }
    char* serviceType = nullptr;
    char* actionName = nullptr;
    if (upnpHttpCommon::ParseSoapActionHeader(lines[2].c_str(), &serviceType, &actionName) == 0 &&
        (serviceType == nullptr || actionName == nullptr)) {
        abort();
    }
    delete[] serviceType;
    delete[] actionName;

    VaskHttpRequest request;
    size_t start = 0;
    const std::string& rest = lines[3];
    // Sets up to eight Content-Length values split at '|'. "5|7" makes two calls, with "5" and
    // "7". The test is <= so that an empty remainder, or one ending in '|', still yields an empty
    // value.
    for (int n = 0; n < 8 && start <= rest.size(); ++n) {
        size_t end = rest.find('|', start);
        std::string value = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
        request.SetHeader("Content-Length", value.c_str());
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    int64_t length = upnpHttpServerRequestHandler::contentLengthOf(&request);
    // Both -1 and -2 are accepted results beside real lengths; anything lower aborts.
    if (length < -2) {
        abort();
    }
    return 0;
}
