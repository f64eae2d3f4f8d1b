// UpnpNameValueList: the CSV parser with ';' and quoted parts, each element split in two.
#include "UpnpNameValueList.h"

#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>

#include "PplString.h"
#include "UpnpMmUtil.h"
#include "UpnpStatus.h"

// Splits a ';'-separated text into elements through the base parser, then cuts each element into a
// name and a value kept in two arrays that run parallel to m_elements. The getEscapedLen and
// deescape overrides bring in the quoted-string handling, and lookups by name or index read the
// finished arrays. m_count covers all three arrays, so entries must be released while it still
// holds their count.
UpnpNameValueList::UpnpNameValueList() : UpnpCsvString(';', '"'), m_names(nullptr), m_values(nullptr) {}

UpnpNameValueList::UpnpNameValueList(const char* text) : UpnpNameValueList()
{
    Parse(text);
}

UpnpNameValueList::~UpnpNameValueList()
{
    UpnpNameValueList::clear();
}

void UpnpNameValueList::clear()
{
    // Must run before the base clear, because the loop needs the m_count the arrays were allocated
    // for. After a Parse that ran out of memory the entries not reached are null, which delete[]
    // accepts.
    for (char** array : {m_names, m_values}) {
        if (array != nullptr) {
            for (int32_t i = 0; i < m_count; ++i) {
                delete[] array[i];
            }
            delete[] array;
        }
    }
    m_names = nullptr;
    m_values = nullptr;
    UpnpCsvString::clear();
}

int UpnpNameValueList::Parse(const char* text)
{
    int rc = UpnpCsvString::Parse(text); // clears the names and values too
    if (rc != UPNP_OK) {
        return rc;
    }
    // The trailing () nulls every slot, so a half-filled array can be released or searched. An
    // empty list still gets one slot.
    m_names = new (std::nothrow) char*[m_count == 0 ? 1 : m_count]();
    m_values = new (std::nothrow) char*[m_count == 0 ? 1 : m_count]();
    if (m_names == nullptr || m_values == nullptr) {
        m_status = VASK_ERR_NO_MEMORY;
        return m_status;
    }
    for (int32_t i = 0; i < m_count; ++i) {
        std::unique_ptr<char[]> element(UpnpMmUtilCreateCopyString(m_elements[i]));
        if (element == nullptr) {
            m_status = VASK_ERR_NO_MEMORY;
            return m_status;
        }
        // Only the first '=' cuts: a=b=c gives the name a and the value b=c. value points into
        // element, so both parts are copied before element goes out of scope.
        char* equals = strchr(element.get(), '=');
        char* value = const_cast<char*>("");
        if (equals != nullptr) {
            *equals = '\0';
            value = UpnpMmUtilTrim(equals + 1);
        }
        m_names[i] = UpnpMmUtilCreateCopyString(UpnpMmUtilTrim(element.get()));
        m_values[i] = UpnpMmUtilParamDup(value);
        if (m_names[i] == nullptr || m_values[i] == nullptr) {
            m_status = VASK_ERR_NO_MEMORY;
            return m_status;
        }
    }
    return UPNP_OK;
}

int UpnpNameValueList::Serialize(char*, long) const
{
    return UPNP_ERR_INVALID;
}

const char* UpnpNameValueList::GetElement(int i) const
{
    return GetElementString(i);
}

const char* UpnpNameValueList::GetParameter(const char* name) const
{
    if (name == nullptr || m_names == nullptr || m_status == UPNP_ERR_NOT_INITIALISED) {
        return nullptr;
    }
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_names[i] != nullptr && PplStrCaseCmp(m_names[i], name) == 0) {
            return m_values[i];
        }
    }
    return nullptr;
}

const char* UpnpNameValueList::GetName(int i) const
{
    return m_names != nullptr && i >= 0 && i < m_count ? m_names[i] : nullptr;
}

const char* UpnpNameValueList::GetValue(int i) const
{
    return m_values != nullptr && i >= 0 && i < m_count ? m_values[i] : nullptr;
}

int UpnpNameValueList::getEscapedLen(const char** position, int* status) const
{
    return UpnpMmUtilGetQuotedStringLen(position, status);
}

int UpnpNameValueList::deescape(const char** source, char** destination) const
{
    return UpnpMmUtilDeescapeQuotedString(source, destination);
}
