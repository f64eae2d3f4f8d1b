// VaskImsUrlExt: content URLs that carry a resource's describing values in their query.
#include "VaskImsUrlExt.h"

#include <string.h>

#include "VaskStatus.h"
#include "VaskUtil.h"

namespace
{

// Builds and reads content URLs whose query carries seven describing values. Encode runs the
// fields through ResEncDec, joins the result to the stored path and hands the whole to the inner
// m_url, which adds scheme, host and port. Decode goes the other way: m_url takes the URL apart,
// the first '?' separates path and query, and ResEncDec breaks the query into fields. GetHost and
// GetPort answer from m_url, so SetParam alone does not change them.
const unsigned int kMaxPort = 65535;

} // namespace

VaskImsUrlExt::VaskImsUrlExt()
    : m_url(), m_fields(), m_host(), m_path(VaskString::NONE), m_query(""), m_pathWithQuery(VaskString::NONE),
      m_port(0)
{
}

VaskImsUrlExt::~VaskImsUrlExt()
{
    for (char* field : m_fields) {
        delete[] field;
    }
}

int VaskImsUrlExt::setField(int index, const char* text)
{
    if (text == nullptr) {
        return VASK_ERR_FAILURE;
    }
    char* copy = vaskUtilStrDup(text);
    if (copy == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    // The old text goes only after the copy exists, so a failure keeps it and text may be the
    // field's own current value.
    delete[] m_fields[index];
    m_fields[index] = copy;
    return VASK_OK;
}

int VaskImsUrlExt::SetParam(const char* host, unsigned int port, const char* path)
{
    if (host == nullptr || path == nullptr || port > kMaxPort) {
        return VASK_ERR_FAILURE;
    }
    VaskString newHost(host);
    VaskString newPath;
    VaskString newQuery("");
    if (VaskImsUrl::EscapePath(path, newPath) != VASK_OK || newHost.IsNull() || newQuery.IsNull()) {
        return VASK_ERR_NO_MEMORY;
    }
    m_host = newHost;
    m_port = port;
    m_path = newPath;
    m_query = newQuery;
    return VASK_OK;
}

const char* VaskImsUrlExt::Encode()
{
    if (m_path.IsNull()) {
        return nullptr;
    }
    // The order has to match the setters' indices: 0 is the object id, 6 the resolution.
    UrlData data = {m_fields[0], m_fields[1], m_fields[2], m_fields[3],
                    m_fields[4], m_fields[5], m_fields[6]};
    ResEncDec coder;
    if (coder.SetData(&data) < 0) {
        return nullptr; // a URL without its fields would describe the resource wrongly
    }
    const char* encoded = coder.Encode();
    if (encoded == nullptr) {
        return nullptr;
    }
    VaskString query(m_query);
    query.append(encoded);
    VaskString pathWithQuery(m_path);
    pathWithQuery.append("?").append(query.CStr());
    if (query.IsNull() || pathWithQuery.IsNull()) {
        return nullptr;
    }
    m_query = query;
    m_pathWithQuery = pathWithQuery;
    // The path is escaped already and holds the separating '?'; escaping again would turn that
    // into "%3f" and each '%' into "%25".
    if (m_url.SetParamNoEscape(m_host.CStr(), m_port, m_pathWithQuery.CStr()) != VASK_OK) {
        return nullptr;
    }
    return m_url.Encode();
}

int VaskImsUrlExt::Decode(const char* url, const char* prefix)
{
    int rc = m_url.Decode(url, prefix);
    if (rc != VASK_OK) {
        return rc;
    }
    // The undecoded path is needed: a "%3f" within a name must not be taken for the '?' that
    // starts the query.
    const char* raw = m_url.GetPathNoDeescape();
    if (raw == nullptr) {
        return VASK_ERR_FAILURE;
    }
    VaskString host(m_url.GetHost());
    if (host.IsNull()) {
        return VASK_ERR_FAILURE;
    }
    const char* mark = strchr(raw, '?');
    if (mark == nullptr) {
        VaskString path(raw);
        VaskString query("");
        if (path.IsNull() || query.IsNull()) {
            return VASK_ERR_FAILURE;
        }
        m_host = host;
        m_port = m_url.GetPort();
        m_path = path;
        m_query = query;
        for (char*& field : m_fields) {
            delete[] field;
            field = nullptr;
        }
        return VASK_OK;
    }

    VaskString path("");
    path.append(raw, static_cast<size_t>(mark - raw));
    VaskString query(mark + 1);
    if (path.IsNull() || query.IsNull()) {
        return VASK_ERR_FAILURE;
    }
    ResEncDec coder;
    UrlData data;
    if (coder.Decode(query.CStr(), &data) != 0) {
        return VASK_ERR_FAILURE;
    }
    const char* decoded[ResEncDec::FIELD_COUNT];
    ResEncDec::GetFields(data, decoded);
    // Null entries let the cleanup below delete the whole array at whatever index a copy fails.
    char* copies[ResEncDec::FIELD_COUNT] = {};
    for (int i = 0; i < ResEncDec::FIELD_COUNT; ++i) {
        // An empty value counts as absent, so its getter gives null and not "".
        if (decoded[i] == nullptr || decoded[i][0] == '\0') {
            continue;
        }
        copies[i] = vaskUtilStrDup(decoded[i]);
        if (copies[i] == nullptr) {
            for (char* copy : copies) {
                delete[] copy;
            }
            return VASK_ERR_NO_MEMORY;
        }
    }
    // The old fields are released only now that every copy has succeeded.
    for (int i = 0; i < ResEncDec::FIELD_COUNT; ++i) {
        delete[] m_fields[i];
        m_fields[i] = copies[i];
    }
    m_host = host;
    m_port = m_url.GetPort();
    m_path = path;
    m_query = query;
    return VASK_OK;
}

const char* VaskImsUrlExt::GetPath()
{
    return VaskImsUrl::UnescapeString(m_path) == VASK_OK ? m_path.CStr() : nullptr;
}
