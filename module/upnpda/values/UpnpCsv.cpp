// UpnpCsv: the two-pass element parser (measure, then copy) and the bounded serialiser.
#include "UpnpCsv.h"

#include <climits>
#include <cstring>
#include <new>

#include "UpnpDaUtil.h"
#include "UpnpMmUtil.h"
#include "UpnpStatus.h"

// Splits separated text into an array of separately allocated strings and joins them again. Parse
// sizes the array from an upper bound, then calls parseElement until it stops returning -1; each
// call measures one element, allocates it and copies it unescaped. Elements 0 to m_count - 1 are
// owned and are freed together by clear, which runs before each Parse and on destruction.
// Serialize walks the same elements and escapes each one straight into the caller's buffer.
UpnpCsv::UpnpCsv(int separator, int escape)
    : m_elements(nullptr), m_maxElements(0), m_count(0), m_status(UPNP_OK), m_separator(separator),
      m_escape(escape)
{
}

UpnpCsv::UpnpCsv(int n) : UpnpCsv(SEPARATOR, ESCAPE)
{
    // A count of 0 still yields a non-null array, so such a list is valid but has no room; a
    // negative count leaves the pointer null and ends in the error status.
    if (n >= 0) {
        m_elements = new (std::nothrow) char*[n];
    }
    if (m_elements == nullptr) {
        m_status = UPNP_ERR_NOT_INITIALISED;
        return;
    }
    m_maxElements = n;
}

UpnpCsv::UpnpCsv(const char* text) : UpnpCsv(SEPARATOR, ESCAPE)
{
    // During construction this runs the base parser even for a derived class, because overrides
    // are not yet in force. A derived parser with its own syntax has to call Parse from its own
    // constructor.
    Parse(text);
}

UpnpCsv::~UpnpCsv()
{
    UpnpCsv::clear();
}

void UpnpCsv::clear()
{
    if (m_elements != nullptr) {
        for (int32_t i = 0; i < m_count; ++i) {
            delete[] m_elements[i];
        }
        delete[] m_elements;
        m_elements = nullptr;
    }
    m_maxElements = 0;
    m_count = 0;
    m_status = UPNP_OK;
}

int UpnpCsv::getMaxElements(const char* text) const
{
    int n = 1;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == m_separator) {
            if (n == INT_MAX) {
                return -1;
            }
            ++n;
        }
    }
    return n;
}

int UpnpCsv::Parse(const char* text)
{
    clear();
    if (text == nullptr) {
        m_status = UPNP_ERR_INVALID;
        return m_status;
    }
    int n = getMaxElements(text);
    if (n > 0) {
        m_elements = new (std::nothrow) char*[n];
    }
    if (m_elements == nullptr) {
        m_status = VASK_ERR_NO_MEMORY;
        return m_status;
    }
    m_maxElements = n;
    const char* position = text;
    int rc;
    do {
        rc = parseElement(&position);
    } while (rc == -1);
    m_status = rc;
    // Elements read before a failure stay in the list beside the failing status. Lowering the
    // maximum to the count makes AddElementString refuse any further element.
    m_maxElements = m_count;
    return rc;
}

int UpnpCsv::getEscapedLen(const char** position, int* status) const
{
    const char* p = *position;
    // An escape character with nothing behind it is an error; otherwise whatever character follows
    // counts as one, not just a separator or another escape.
    if (p[1] == '\0') {
        *status = UPNP_ERR_INVALID;
        *position = p + 1;
        return 0;
    }
    *status = UPNP_OK;
    *position = p + 2;
    return 1;
}

int UpnpCsv::deescape(const char** source, char** destination) const
{
    *(*destination)++ = (*source)[1];
    *source += 2;
    return UPNP_OK;
}

int UpnpCsv::parseElement(const char** position)
{
    const char* p = *position;
    // The first pass sizes the element and the second fills it, so getEscapedLen and deescape must
    // agree on length and on how far they move; override them as a pair. For "a\,b,c" the pass
    // counts 3, 4 bytes are allocated, and the position ends at "c" with -1 returned.
    unsigned long length = 0;
    while (*p != '\0' && *p != m_separator) {
        if (m_escape != 0 && *p == m_escape) {
            int status = UPNP_OK;
            int n = getEscapedLen(&p, &status);
            if (status != UPNP_OK) {
                return status;
            }
            length += static_cast<unsigned long>(n);
        } else {
            ++length;
            ++p;
        }
    }
    // Protects the array should getMaxElements and the element syntax of a derived parser
    // disagree.
    if (m_count >= m_maxElements) {
        return UPNP_ERR_INVALID;
    }
    char* element = new (std::nothrow) char[length + 1];
    if (element == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    char* out = element;
    int rc = UPNP_OK;
    p = *position;
    while (*p != '\0' && *p != m_separator) {
        if (m_escape != 0 && *p == m_escape) {
            rc = deescape(&p, &out);
            if (rc != UPNP_OK) {
                break;
            }
        } else {
            *out++ = *p++;
        }
    }
    if (rc != UPNP_OK) {
        delete[] element;
        *position = p;
        return rc;
    }
    *out = '\0';
    m_elements[m_count++] = element;
    if (*p == m_separator) {
        *position = p + 1;
        return -1;
    }
    *position = p;
    return UPNP_OK;
}

int UpnpCsv::addElement(const char* text, unsigned long length)
{
    char* copy = UpnpMmUtilCreateCopyString(text, length);
    if (copy == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    m_elements[m_count++] = copy;
    return UPNP_OK;
}

int UpnpCsv::GetCount() const
{
    return m_count;
}

int UpnpCsv::Serialize(char* buffer, long size) const
{
    if (m_elements == nullptr) {
        return UPNP_ERR_NOT_INITIALISED;
    }
    if (buffer == nullptr) {
        return UPNP_ERR_INVALID;
    }
    if (size <= 0) {
        return UPNP_ERR_TRUNCATED;
    }
    // Missing elements are looked for before the first write, so this failure leaves the buffer
    // untouched.
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_elements[i] == nullptr) {
            return VASK_ERR_NO_MEMORY;
        }
    }
    long pos = 0;
    buffer[0] = '\0';
    for (int32_t i = 0; i < m_count; ++i) {
        if (i > 0) {
            if (size - pos < 2) { // the separator and the terminator after it
                return UPNP_ERR_TRUNCATED;
            }
            buffer[pos++] = static_cast<char>(m_separator);
            buffer[pos] = '\0';
        }
        // The escaper takes an int, so a larger remaining size is clamped rather than narrowed to
        // a wrong value.
        long room = size - pos;
        int rc = UpnpDaUtilEscapeCSV(buffer + pos, m_elements[i],
                                     room > INT_MAX ? INT_MAX : static_cast<int>(room));
        // The escaper does not report its output length, so the position is found from the
        // terminator. The elements "a,b" and "c" give "a\,b,c", 6 characters, and need a size of
        // 7.
        pos += static_cast<long>(strlen(buffer + pos));
        if (rc != UPNP_OK) {
            return rc;
        }
    }
    return UPNP_OK;
}

bool UpnpCsv::IsValid() const
{
    return m_status == UPNP_OK;
}

int UpnpCsv::AddElementString(const char* text)
{
    if (m_elements == nullptr) {
        return UPNP_ERR_NOT_INITIALISED;
    }
    if (text == nullptr || m_count >= m_maxElements) {
        return UPNP_ERR_INVALID;
    }
    return addElement(text, strlen(text));
}

const char* UpnpCsv::GetElementString(int i) const
{
    if (m_elements == nullptr || i < 0 || i >= m_count) {
        return nullptr;
    }
    return m_elements[i];
}

bool UpnpCsv::IsIncludedString(const char* text) const
{
    if (m_elements == nullptr || text == nullptr) {
        return false;
    }
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_elements[i] != nullptr && strcmp(m_elements[i], text) == 0) {
            return true;
        }
    }
    return false;
}
