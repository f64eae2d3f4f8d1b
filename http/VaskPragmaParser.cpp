// Comma-separated name=value parameter lists with quoted parts.
#include "VaskPragmaParser.h"

#include <new>
#include <string.h>

#include "PplString.h"
#include "VaskHttpUtil.h"
#include "VaskStatus.h"
#include "VaskUtil.h"

namespace
{

// Copies the range [begin, end) into a new array that clear() later frees with delete[]; end must
// not lie before begin.
char* dupRange(const char* begin, const char* end)
{
    return vaskUtilStrDup(begin, static_cast<size_t>(end - begin));
}

// Narrows the range in place by moving both pointers inward, so nothing is copied or written. An
// all-blank range ends up empty with begin == end.
void trim(const char*& begin, const char*& end)
{
    while (begin < end && VaskHttpUtil::IsSpace(*begin)) {
        ++begin;
    }
    while (end > begin && VaskHttpUtil::IsSpace(end[-1])) {
        --end;
    }
}

} // namespace

VaskPragmaParser::VaskPragmaParser()
    : m_elements(nullptr), m_capacity(0), m_count(0), m_separator(','), m_quote('"'), m_names(nullptr),
      m_values(nullptr)
{
}

VaskPragmaParser::~VaskPragmaParser()
{
    clear();
}

// Relies on the first m_count slots of all three arrays being either null or owned. Resetting the
// pointers and counts makes a repeated call harmless.
void VaskPragmaParser::clear()
{
    for (int i = 0; i < m_count; ++i) {
        delete[] m_elements[i];
        delete[] m_names[i];
        delete[] m_values[i];
    }
    delete[] m_elements;
    delete[] m_names;
    delete[] m_values;
    m_elements = m_names = m_values = nullptr;
    m_capacity = 0;
    m_count = 0;
}

// Replaces any earlier result, even when the new text is null. For a=1, b="x,y" the comma inside
// the quotes does not split, giving two elements: a with 1, and b with x,y.
int VaskPragmaParser::Parse(const char* text)
{
    clear();
    if (text == nullptr) {
        return VASK_ERR_INVALID;
    }
    // Elements are counted first so the arrays are allocated once.
    size_t count = 1;
    bool quoted = false;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == m_quote) {
            quoted = !quoted;
        } else if (*p == m_separator && !quoted) {
            ++count;
        }
    }
    // m_capacity and m_count are int, so a larger count could not be stored.
    if (count > static_cast<size_t>(0x7fffffff)) {
        return VASK_ERR_NO_MEMORY;
    }
    // The trailing () nulls every slot, which lets clear() run on a half-filled element.
    m_elements = new (std::nothrow) char*[count]();
    m_names = new (std::nothrow) char*[count]();
    m_values = new (std::nothrow) char*[count]();
    if (m_elements == nullptr || m_names == nullptr || m_values == nullptr) {
        clear();
        return VASK_ERR_NO_MEMORY;
    }
    m_capacity = static_cast<int>(count);

    const char* begin = text;
    quoted = false;
    for (const char* p = text;; ++p) {
        if (*p == m_quote) {
            quoted = !quoted;
            continue;
        }
        if (*p != '\0' && (*p != m_separator || quoted)) {
            continue;
        }
        // Counted before the copies are made, so that clear() also frees this element if one of
        // them fails.
        const int i = m_count++;
        m_elements[i] = dupRange(begin, p);
        // Only the first '=' splits: a=b=c gives the value b=c. Without one, the whole element is
        // the name and the value is empty.
        const char* equals = static_cast<const char*>(memchr(begin, '=', static_cast<size_t>(p - begin)));
        const char* nameBegin = begin;
        const char* nameEnd = equals != nullptr ? equals : p;
        const char* valueBegin = equals != nullptr ? equals + 1 : p;
        const char* valueEnd = p;
        trim(nameBegin, nameEnd);
        trim(valueBegin, valueEnd);
        // The length test keeps a lone quote from serving as both opening and closing mark.
        if (valueEnd - valueBegin >= 2 && *valueBegin == m_quote && valueEnd[-1] == m_quote) {
            ++valueBegin;
            --valueEnd;
        }
        m_names[i] = dupRange(nameBegin, nameEnd);
        m_values[i] = dupRange(valueBegin, valueEnd);
        if (m_elements[i] == nullptr || m_names[i] == nullptr || m_values[i] == nullptr) {
            clear();
            return VASK_ERR_NO_MEMORY;
        }
        if (*p == '\0') {
            break;
        }
        begin = p + 1;
    }
    return m_count == m_capacity ? VASK_OK : VASK_ERR_FAILURE;
}

// With duplicate names the first one wins. The text stays owned by the parser and is freed by the
// next Parse.
const char* VaskPragmaParser::GetParameter(const char* name) const
{
    if (name == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < m_count; ++i) {
        if (PplStrCaseCmp(m_names[i], name) == 0) {
            return m_values[i];
        }
    }
    return nullptr;
}

const char* VaskPragmaParser::GetName(int index) const
{
    return index >= 0 && index < m_count ? m_names[index] : nullptr;
}

const char* VaskPragmaParser::GetValue(int index) const
{
    return index >= 0 && index < m_count ? m_values[index] : nullptr;
}
