// Fuzz target: the X-AV information values. Parses the input as client/server value and as
// physical-unit value, reads the model name and the physical unit; then builds values from
// seven fields cut out of the input and, when the builder takes them, sends them through a
// real head and checks that they parse back into the same fields.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "VaskHttpRequest.h"
#include "VaskHttpUtil.h"
#include "VaskStatus.h"

namespace
{

void Check(bool ok)
{
    if (!ok) {
        abort();
    }
}

bool Same(const char* a, const char* b)
{
    return (a == nullptr && b == nullptr) || (a != nullptr && b != nullptr && strcmp(a, b) == 0);
}

void ParseAll(const char* xav, const char* physical)
{
    PometDeviceInformation info;
    int rc = VaskHttpUtil::ParsePometDeviceInformation(xav, physical, &info);
    if (rc == VASK_OK) {
        Check(xav == nullptr ||
              (info.av != nullptr && info.cn != nullptr && info.mn != nullptr && info.mv != nullptr));
        Check(physical == nullptr || info.pa != nullptr);
    } else {
        Check(rc == VASK_ERR_MALFORMED && info.av == nullptr && info.pa == nullptr && info.pl == nullptr);
    }
    VaskHttpUtil::FreePometDeviceInformation(&info);

    int result = -1;
    char* model = VaskHttpUtil::GetModelName(xav, &result);
    Check((model != nullptr) == (result == VASK_OK));
    delete[] model;
    char* unit = VaskHttpUtil::GetPhysicalUnitInfo(physical, &result);
    Check((unit != nullptr) == (result == VASK_OK));
    delete[] unit;
}

// The two values as a peer receives them: through a request head, written and parsed again.
bool ThroughHead(const char* xav, const char* physical, std::string* xavOut, std::string* physicalOut)
{
    VaskHttpRequest sent;
    Check(sent.SetMethod("GET") == VASK_OK && sent.SetURI("/") == VASK_OK);
    Check(sent.SetHeader("X-AV-Client-Info", xav) == VASK_OK);
    if (physical != nullptr) {
        Check(sent.SetHeader("X-AV-Physical-Unit-Info", physical) == VASK_OK);
    }
    char head[2048];
    Check(sent.BuildHeader(head, sizeof head) == VASK_OK);
    VaskHttpRequest received;
    const char* line = strstr(head, "\r\n") + 2;
    for (;;) {
        const char* eol = strstr(line, "\r\n");
        Check(eol != nullptr);
        int rc = received.ParseHeader(line, eol - line);
        if (rc == VASK_ERR_END_OF_HEADER) {
            break;
        }
        Check(rc == VASK_OK);
        line = eol + 2;
    }
    *xavOut = received.GetHeader("X-AV-Client-Info");
    const char* p = received.GetHeader("X-AV-Physical-Unit-Info");
    *physicalOut = p != nullptr ? p : "";
    return p != nullptr;
}

bool IsBase64(const char* text)
{
    for (const char* p = text; *p != '\0'; ++p) {
        if (strchr("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=", *p) == nullptr) {
            return false;
        }
    }
    return true;
}

void RoundTrip(const std::string& text)
{
    // Seven fields separated by 0x1e; a field of the single byte 0x1f is absent.
    std::vector<std::string> parts;
    size_t start = 0;
    while (parts.size() < 7) {
        size_t end = text.find('\x1e', start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    parts.resize(7, "\x1f");
    std::vector<char*> fields;
    for (std::string& part : parts) {
        fields.push_back(part == "\x1f" ? nullptr : &part[0]);
    }
    PometDeviceInformation info = {fields[0], fields[1], fields[2], fields[3],
                                   fields[4], fields[5], fields[6]};
    char* xav = nullptr;
    char* physical = nullptr;
    int rc = VaskHttpUtil::BuildPometDeviceInformation(&info, &xav, &physical);
    if (rc != VASK_OK) {
        Check(xav == nullptr && physical == nullptr);
        return;
    }
    Check(xav != nullptr && strlen(xav) <= VaskHttpUtil::m_MAX_XAV_INFO_LENGTH);
    std::string xavReceived;
    std::string physicalReceived;
    bool hasPhysical = ThroughHead(xav, physical, &xavReceived, &physicalReceived);
    delete[] xav;
    delete[] physical;

    // Empty items cannot be read back, and the unquoted pl loses surrounding blanks.
    bool readable = *info.av != '\0' && *info.cn != '\0' && *info.mn != '\0' && *info.mv != '\0' &&
                    (info.hn == nullptr || *info.hn != '\0') && (info.pl == nullptr || IsBase64(info.pl));
    PometDeviceInformation back;
    rc = VaskHttpUtil::ParsePometDeviceInformation(xavReceived.c_str(),
                                                   hasPhysical ? physicalReceived.c_str() : nullptr, &back);
    if (readable) {
        Check(rc == VASK_OK);
        Check(Same(back.av, info.av) && Same(back.hn, info.hn) && Same(back.cn, info.cn) &&
              Same(back.mn, info.mn) && Same(back.mv, info.mv));
        const bool hasPl = info.pl != nullptr && *info.pl != '\0';
        Check(Same(back.pl, hasPl ? info.pl : nullptr));
        Check(Same(back.pa, hasPhysical ? info.pa : nullptr));
    }
    VaskHttpUtil::FreePometDeviceInformation(&back);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    // Up to the first NUL: the client value; after it: the physical-unit value.
    size_t nul = text.find('\0');
    std::string xav = text.substr(0, nul);
    std::string physical = nul == std::string::npos ? std::string() : text.substr(nul + 1);
    ParseAll(xav.c_str(), physical.c_str());
    ParseAll(xav.c_str(), nullptr);
    ParseAll(nullptr, xav.c_str());
    RoundTrip(text);
    return 0;
}
