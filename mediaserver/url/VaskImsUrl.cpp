// VaskImsUrl: content-URL path escaping and the split of request paths and absolute URLs.
#include "VaskImsUrl.h"

#include <string.h>

#include <memory>

#include "VaskStatus.h"
#include "VaskURL.h"
#include "VaskUtil.h"

namespace
{

// Converts between a stored host, port and path and the text of a content URL. Setting and
// decoding build the new values in locals and store them only once none of them is null; Encode
// joins the stored values into m_url, whose buffer the caller gets. Escaping is done on the way in
// and only on request, so Encode writes the path exactly as stored. GetPath decodes the stored
// path itself, so an Encode after it writes the decoded path.
const char kScheme[] = "http://";
const size_t kSchemeLength = sizeof kScheme - 1;
const size_t kPathReserve = 1024;
const unsigned int kMaxPort = 65535;

// Classified as unsigned values: bytes above 0x7F are escaped alike whatever char's signedness.
bool isPathKept(unsigned char c)
{
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
        return true;
    }
    // strchr also finds the terminator of its list, so '\0' has to be excluded first. '%' is not
    // in the list: text that is already escaped is escaped again, "%20" becoming "%2520".
    return c != '\0' && strchr("()*+,-./_$!", c) != nullptr;
}

} // namespace

VaskImsUrl::VaskImsUrl() : m_port(0), m_host(), m_path(VaskString::NONE), m_url(VaskString::NONE) {}

VaskImsUrl::~VaskImsUrl() {}

int VaskImsUrl::EscapePath(const char* path, VaskString& out)
{
    static const char hex[] = "0123456789abcdef";
    VaskString result(strlen(path) < kPathReserve ? kPathReserve : strlen(path));
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path);
         *p != '\0' && !result.IsNull(); ++p) {
        if (isPathKept(*p)) {
            result.append(reinterpret_cast<const char*>(p), 1);
        } else {
            // The unsigned byte keeps both table indices within 0 to 15: 0xC3 gives 12 and 3,
            // hence "%c3". The array has no terminator, so append needs its length.
            char escaped[3] = {'%', hex[*p >> 4], hex[*p & 0x0f]};
            result.append(escaped, sizeof escaped);
        }
    }
    if (result.IsNull()) {
        out = VaskString::NONE;
        return VASK_ERR_NO_MEMORY;
    }
    out = result;
    return VASK_OK;
}

void VaskImsUrl::UnescapePath(char* text)
{
    char* w = text;
    for (const char* r = text; *r != '\0';) {
        // Testing r[1] before r[2] keeps the read inside a text that ends in "%". "%41" gives 4 *
        // 16 + 1 = 65, 'A'; "a%4" stays as it is.
        if (*r == '%' && r[1] != '\0' && r[2] != '\0') {
            int high = vaskUtilHexValue(r[1]);
            int low = vaskUtilHexValue(r[2]);
            if (high < 0 || low < 0) {
                break; // what was decoded so far is the result
            }
            *w++ = static_cast<char>(high * 16 + low);
            r += 3;
        } else {
            *w++ = *r++;
        }
    }
    *w = '\0';
}

int VaskImsUrl::setParam(const char* host, unsigned int port, const char* path, bool escape)
{
    if (host == nullptr || path == nullptr || port > kMaxPort) {
        return VASK_ERR_FAILURE;
    }
    VaskString newHost(host);
    VaskString newPath;
    if (escape) {
        if (EscapePath(path, newPath) != VASK_OK) {
            return VASK_ERR_NO_MEMORY;
        }
    } else {
        newPath = path;
    }
    if (newHost.IsNull() || newPath.IsNull()) {
        return VASK_ERR_NO_MEMORY;
    }
    m_host = newHost;
    m_port = port;
    m_path = newPath;
    return VASK_OK;
}

int VaskImsUrl::SetParam(const char* host, unsigned int port, const char* path)
{
    return setParam(host, port, path, true);
}

int VaskImsUrl::SetParamNoEscape(const char* host, unsigned int port, const char* path)
{
    return setParam(host, port, path, false);
}

const char* VaskImsUrl::Encode()
{
    const char* path = m_path.CStr();
    if (path == nullptr) {
        return nullptr;
    }
    // A path stored by SetParam does not match here, its ':' being escaped to "%3a", unless
    // GetPath has decoded it since.
    if (strncmp(path, kScheme, kSchemeLength) == 0) {
        m_url = m_path;
        return m_url.CStr();
    }
    VaskString url;
    if (url.Sprintf("%s%s:%u%s", kScheme, m_host.CStr() != nullptr ? m_host.CStr() : "", m_port, path) !=
        VASK_OK) {
        return nullptr;
    }
    m_url = url;
    return m_url.CStr();
}

int VaskImsUrl::Decode(const char* url, const char* prefix)
{
    if (url == nullptr) {
        return VASK_ERR_FAILURE;
    }
    // The prefix stays part of the stored path, and an empty prefix matches every url.
    if (url[0] == '/' || (prefix != nullptr && strncmp(url, prefix, strlen(prefix)) == 0)) {
        VaskString host("");
        VaskString path(url);
        if (host.IsNull() || path.IsNull()) {
            return VASK_ERR_NO_MEMORY;
        }
        m_host = host;
        m_port = 0;
        m_path = path;
        return VASK_OK;
    }
    int rc = VASK_OK;
    std::unique_ptr<VaskURL> parsed(VaskURL::Parse(url, &rc));
    if (!parsed) {
        return rc == VASK_ERR_NO_MEMORY ? VASK_ERR_NO_MEMORY : VASK_ERR_FAILURE;
    }
    VaskString host(parsed->GetHost());
    VaskString path(parsed->GetPath());
    if (host.IsNull() || path.IsNull()) {
        return VASK_ERR_NO_MEMORY;
    }
    m_host = host;
    m_port = parsed->GetPort() > 0 ? static_cast<unsigned int>(parsed->GetPort()) : 0;
    m_path = path;
    return VASK_OK;
}

int VaskImsUrl::UnescapeString(VaskString& text)
{
    if (text.IsNull()) {
        return VASK_ERR_FAILURE;
    }
    std::unique_ptr<char[]> copy(vaskUtilStrDup(text.CStr()));
    if (!copy) {
        return VASK_ERR_NO_MEMORY;
    }
    UnescapePath(copy.get());
    VaskString decoded(copy.get());
    if (decoded.IsNull()) {
        return VASK_ERR_NO_MEMORY;
    }
    text = decoded;
    return VASK_OK;
}

// With "%2541" stored, the first call returns "%41" and the second "A".
const char* VaskImsUrl::GetPath()
{
    return UnescapeString(m_path) == VASK_OK ? m_path.CStr() : nullptr;
}
