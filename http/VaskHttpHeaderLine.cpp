// Header fields and the fixed-size field list of an HTTP head.
#include "VaskHttpHeaderLine.h"

#include <new>
#include <string.h>

#include "PplString.h"
#include "VaskStatus.h"

namespace
{

// The number of characters to take: length, or up to the NUL when length is negative.
size_t effectiveLength(const char* text, long length)
{
    return length < 0 ? strlen(text) : static_cast<size_t>(length);
}

int copyText(const char* text, long length, char** out, size_t* outLength)
{
    if (text == nullptr) {
        return VASK_ERR_INVALID;
    }
    size_t n = effectiveLength(text, length);
    if (n > static_cast<size_t>(VaskHttpHeaderLine::m_MAX_TEXT_LENGTH)) {
        return VASK_ERR_INVALID;
    }
    char* copy = new (std::nothrow) char[n + 1];
    if (copy == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    memcpy(copy, text, n);
    copy[n] = '\0';
    delete[] * out;
    *out = copy;
    *outLength = n;
    return VASK_OK;
}

} // namespace

VaskHttpHeaderLine::VaskHttpHeaderLine()
    : m_name(nullptr), m_value(nullptr), m_nameLength(0), m_valueLength(0)
{
}

VaskHttpHeaderLine::~VaskHttpHeaderLine()
{
    delete[] m_name;
    delete[] m_value;
}

int VaskHttpHeaderLine::SetFieldName(const char* name, long length)
{
    return copyText(name, length, &m_name, &m_nameLength);
}

int VaskHttpHeaderLine::SetFieldValue(const char* value, long length)
{
    return copyText(value, length, &m_value, &m_valueLength);
}

int VaskHttpHeaderLine::AppendFieldValue(const char* value, long length)
{
    if (m_value == nullptr) {
        return SetFieldValue(value, length);
    }
    if (value == nullptr) {
        return VASK_ERR_INVALID;
    }
    size_t n = effectiveLength(value, length);
    if (n > static_cast<size_t>(m_MAX_TEXT_LENGTH) - m_valueLength) {
        return VASK_ERR_INVALID;
    }
    char* joined = new (std::nothrow) char[m_valueLength + n + 1];
    if (joined == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    memcpy(joined, m_value, m_valueLength);
    memcpy(joined + m_valueLength, value, n);
    joined[m_valueLength + n] = '\0';
    delete[] m_value;
    m_value = joined;
    m_valueLength += n;
    return VASK_OK;
}

VaskHttpHeaderLineList::VaskHttpHeaderLineList() : m_lines(), m_count(0), m_protected(0) {}

VaskHttpHeaderLineList::~VaskHttpHeaderLineList()
{
    RemoveAll(true);
}

int VaskHttpHeaderLineList::Add(VaskHttpHeaderLine* line)
{
    if (line == nullptr) {
        return VASK_ERR_INVALID;
    }
    if (m_count >= m_MAX_LINES) {
        return VASK_ERR_TOO_MANY_FIELDS;
    }
    m_lines[m_count++] = line;
    return VASK_OK;
}

VaskHttpHeaderLine* VaskHttpHeaderLineList::Get(unsigned int index) const
{
    return index < m_count ? m_lines[index] : nullptr;
}

VaskHttpHeaderLine* VaskHttpHeaderLineList::Get(const char* name) const
{
    if (name == nullptr) {
        return nullptr;
    }
    for (uint32_t i = 0; i < m_count; ++i) {
        const char* lineName = m_lines[i]->GetFieldName();
        if (lineName != nullptr && PplStrCaseCmp(lineName, name) == 0) {
            return m_lines[i];
        }
    }
    return nullptr;
}

void VaskHttpHeaderLineList::RemoveAll(bool all)
{
    if (all) {
        m_protected = 0;
    }
    for (uint32_t i = m_protected; i < m_count; ++i) {
        delete m_lines[i];
        m_lines[i] = nullptr;
    }
    m_count = m_protected;
}
