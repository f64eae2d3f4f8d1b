// The common HTTP head: header fields, the line-by-line field parser (continuations, folds,
// a name alone on its line, repeated fields) and the field writer.
#include "VaskHttpHeader.h"

#include <new>
#include <stdio.h>
#include <string.h>

#include "PplString.h"
#include "VaskHttpUtil.h"
#include "VaskStatus.h"

namespace
{

// Returns end when nothing but spaces remains, so callers detect an empty text by comparing the
// result with end.
const char* skipSpaces(const char* p, const char* end)
{
    while (p < end && VaskHttpUtil::IsSpace(*p)) {
        ++p;
    }
    return p;
}

// Parses the decimal text [begin, end) with PplStrToInt32.
bool parseInt32(const char* begin, size_t length, int32_t* value)
{
    // The copy exists because PplStrToInt32 takes a NUL-terminated text while the caller has a
    // range inside a longer line. The NUL needs a place too: 31 characters still fit in small, 32
    // go to the heap.
    char small[32];
    char* text = small;
    if (length >= sizeof small) {
        text = new (std::nothrow) char[length + 1];
        if (text == nullptr) {
            return false;
        }
    }
    memcpy(text, begin, length);
    text[length] = '\0';
    bool ok = PplStrToInt32(text, value) == 0;
    if (text != small) {
        delete[] text;
    }
    return ok;
}

} // namespace

// The list is allocated without throwing, so a failed allocation shows up only as a null m_lines.
// That is why the methods here test it before use and answer with VASK_ERR_NO_MEMORY, null, zero
// or the absent marker.
VaskHttpHeader::VaskHttpHeader()
    : m_version(VASK_HTTP_VERSION_UNSET), m_lines(new (std::nothrow) VaskHttpHeaderLineList),
      m_current(nullptr), m_namePending(false), m_joining(false)
{
}

VaskHttpHeader::~VaskHttpHeader()
{
    delete m_lines;
}

// The parse state is reset even when the list could not be allocated. Blocks and pool lines stay
// with the list, so one object can take head after head without allocating them again.
int VaskHttpHeader::Initialize(bool all)
{
    m_version = VASK_HTTP_VERSION_UNSET;
    // Must not outlive the removal below: the line it points to goes back to the pool, and a
    // continuation would then write into a cleared or reused field.
    m_current = nullptr;
    m_namePending = false;
    m_joining = false;
    if (m_lines == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    m_lines->RemoveAll(all);
    return VASK_OK;
}

// Marks the fields present at this moment as the ones that Initialize(false) keeps; fields added
// later are still removed by it.
void VaskHttpHeader::SetHeaderProtection()
{
    if (m_lines != nullptr) {
        m_lines->SetProtection();
    }
}

// The pointer refers to the line's own text, so it is valid only until that value is set or
// appended to, or the field is removed. Null also comes back for a field whose name arrived
// without any value yet.
const char* VaskHttpHeader::GetHeader(const char* name) const
{
    if (m_lines == nullptr) {
        return nullptr;
    }
    const VaskHttpHeaderLine* line = m_lines->Get(name);
    return line != nullptr ? line->GetFieldValue() : nullptr;
}

int VaskHttpHeader::SetHeader(const char* name, const char* value)
{
    if (m_lines == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    if (name == nullptr || value == nullptr || *name == '\0') {
        return VASK_ERR_INVALID;
    }
    size_t nameLength = strlen(name);
    size_t valueLength = strlen(value);
    // A name of 10 characters leaves room for a value of 986, since 10 + 986 + 2 is exactly 998.
    if (nameLength + valueLength + 2 > m_MAX_SET_FIELD_LENGTH) {
        return VASK_ERR_INVALID;
    }
    if (strpbrk(name, "\r\n") != nullptr) {
        return VASK_ERR_INVALID;
    }
    // The only line break a value may hold is a fold: CR LF followed by SP or HT.
    for (size_t i = 0; i < valueLength; ++i) {
        // The look-ahead ends at the terminating NUL: after a CR in last place value[i + 1] is the
        // NUL, so value[i + 2] is not read. In "a\r\n b" the CR at 1 moves i to 3, and the loop
        // goes on at the 'b'.
        if (value[i] == '\r' && value[i + 1] == '\n' && VaskHttpUtil::IsSpace(value[i + 2])) {
            i += 2;
        } else if (value[i] == '\r' || value[i] == '\n') {
            return VASK_ERR_INVALID;
        }
    }
    // Find reports the name's hash on a miss as well; it is handed to Add below so that the name
    // is hashed once.
    uint32_t hash = 0;
    if (m_lines->Find(name, nameLength, &hash) != nullptr) {
        return VASK_ERR_INVALID;
    }
    // Tested before NewLine, so a full list costs neither a pool line nor text space.
    if (m_lines->Size() >= VaskHttpHeaderLineList::m_MAX_LINES) {
        return VASK_ERR_TOO_MANY_FIELDS;
    }
    VaskHttpHeaderLine* line = m_lines->NewLine();
    if (line == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    int rc = line->SetFieldName(name, static_cast<long>(nameLength));
    if (rc == VASK_OK) {
        rc = line->SetFieldValue(value, static_cast<long>(valueLength));
    }
    if (rc == VASK_OK) {
        rc = m_lines->Add(line, hash);
    }
    if (rc != VASK_OK) {
        // This is still the line handed out last, so the pool can take it back. It never got into
        // the list, which is therefore unchanged after a failure.
        m_lines->ReleaseLine(line);
    }
    return rc;
}

int VaskHttpHeader::SetContentLengthHeader(long long length)
{
    if (length < 0) {
        return VASK_ERR_INVALID;
    }
    char text[32];
    snprintf(text, sizeof text, "%lld", length);
    return SetHeader("Content-Length", text);
}

int64_t VaskHttpHeader::GetContentLengthHeader() const
{
    if (m_lines == nullptr) {
        return m_CONTENT_LENGTH_ABSENT;
    }
    const VaskHttpHeaderLine* line = m_lines->Get("Content-Length");
    if (line == nullptr) {
        return m_CONTENT_LENGTH_ABSENT;
    }
    const char* value = line->GetFieldValue();
    // The name came alone on its line and no value followed. The field is present, so this counts
    // as malformed and not as absent.
    if (value == nullptr) {
        return m_CONTENT_LENGTH_MALFORMED;
    }
    // Repeated fields arrive joined by ", "; every element must be the same whole number.
    const char* end = value + line->GetFieldValueLength();
    const char* p = value;
    // The absent marker doubles as "no element read yet", which spares the first element the
    // comparison.
    int64_t length = m_CONTENT_LENGTH_ABSENT;
    for (;;) {
        // For "5, 5" the first round reads "5" up to the comma, the second skips the space and
        // reads "5" up to end, and 5 is returned. "5, 6" fails in the second round because 6
        // differs from 5.
        const char* comma = static_cast<const char*>(memchr(p, ',', static_cast<size_t>(end - p)));
        const char* elementEnd = comma != nullptr ? comma : end;
        const char* begin = skipSpaces(p, elementEnd);
        const char* trimmed = VaskHttpUtil::TrimEndSpaces(begin, elementEnd);
        int64_t element;
        if (VaskHttpUtil::ParseDecimal(begin, static_cast<size_t>(trimmed - begin), &element) != VASK_OK) {
            return m_CONTENT_LENGTH_MALFORMED;
        }
        if (length != m_CONTENT_LENGTH_ABSENT && element != length) {
            return m_CONTENT_LENGTH_MALFORMED;
        }
        length = element;
        if (comma == nullptr) {
            return length;
        }
        p = comma + 1;
    }
}

// A NUL is refused along with the line breaks because buildFields prints the stored texts with
// "%s", which would stop there.
bool VaskHttpHeader::hasBareLineBreak(const char* text, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n' || c == '\0') {
            return true;
        }
    }
    return false;
}

int VaskHttpHeader::ParseHeader(const char* line, long length)
{
    if (m_lines == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    if (line == nullptr) {
        return VASK_ERR_INVALID;
    }
    size_t n = length < 0 ? strlen(line) : static_cast<size_t>(length);
    if (n == 0) {
        return VASK_ERR_END_OF_HEADER;
    }
    if (hasBareLineBreak(line, n)) {
        return VASK_ERR_MALFORMED;
    }
    const char* end = VaskHttpUtil::TrimEndSpaces(line, line + n);
    // Looks at the first character of the untrimmed line, so a line of blanks is a continuation
    // without text and does not end the head.
    if (VaskHttpUtil::IsSpace(*line)) {
        return parseContinuation(line, end);
    }
    return parseFieldLine(line, end);
}

// Adds the text to m_current, the field that the last field line created or joined. Without such a
// field there is nothing to continue, and the line is malformed.
int VaskHttpHeader::parseContinuation(const char* begin, const char* end)
{
    if (m_current == nullptr) {
        m_namePending = false;
        return VASK_ERR_MALFORMED;
    }
    const char* p = skipSpaces(begin, end);
    // Returns before m_namePending is touched, so after a name alone the colon may still come on a
    // later continuation line.
    if (p == end) {
        return VASK_OK;
    }
    if (m_namePending) {
        m_namePending = false;
        // After a name alone, the first continuation with text has to supply the colon: "Host"
        // followed by " : a" gives Host the value "a".
        if (*p != ':') {
            return VASK_ERR_MALFORMED;
        }
        p = skipSpaces(p + 1, end);
    }
    // Only the colon was there. The field keeps its present value, or none, and a further
    // continuation can bring the text.
    if (p == end) {
        return VASK_OK;
    }
    size_t textLength = static_cast<size_t>(end - p);
    const char* separator = nullptr;
    // A fold of a new field is joined by one space: "A: x" and then " y" give "x y". A repeated
    // name whose value comes on the next line continues a list: "A: 1", "A", " : 2" give "1, 2".
    // An empty value gets no separator.
    if (m_current->GetFieldValue() != nullptr && m_current->GetFieldValueLength() > 0) {
        separator = m_joining ? ", " : " ";
    }
    size_t separatorLength = separator != nullptr ? strlen(separator) : 0;
    // Checked up front so that a refused continuation leaves no dangling separator.
    if (m_current->GetFieldValueLength() + separatorLength + textLength >
        static_cast<size_t>(VaskHttpHeaderLine::m_MAX_TEXT_LENGTH)) {
        return VASK_ERR_INVALID;
    }
    if (separator != nullptr) {
        int rc = m_current->AppendFieldValue(separator, static_cast<long>(separatorLength));
        if (rc != VASK_OK) {
            return rc;
        }
    }
    return m_current->AppendFieldValue(p, static_cast<long>(textLength));
}

// Stores one line that starts a field. A new name takes a pool line; a name already in the list
// has its value appended to the earlier field after ", ", so the list holds one line for each name
// parsed.
int VaskHttpHeader::parseFieldLine(const char* begin, const char* end)
{
    // The name before still waits for its colon, so a new field line cannot follow. The flag is
    // cleared first, which lets the next line be parsed on its own terms.
    if (m_namePending) {
        m_namePending = false;
        return VASK_ERR_MALFORMED;
    }
    const char* colon = static_cast<const char*>(memchr(begin, ':', static_cast<size_t>(end - begin)));
    // Blanks between name and colon are dropped, so "Host : a" names the field "Host". Without a
    // colon the whole trimmed line is the name.
    const char* nameEnd = colon != nullptr ? VaskHttpUtil::TrimEndSpaces(begin, colon) : end;
    if (nameEnd == begin) {
        return VASK_ERR_MALFORMED;
    }
    for (const char* p = begin; p < nameEnd; ++p) {
        if (VaskHttpUtil::IsSpace(*p)) {
            return VASK_ERR_MALFORMED;
        }
    }
    const size_t nameLength = static_cast<size_t>(nameEnd - begin);
    if (nameLength > static_cast<size_t>(VaskHttpHeaderLine::m_MAX_TEXT_LENGTH)) {
        // Cleared so that a continuation after this refused line is not appended to the field
        // before it.
        m_current = nullptr;
        return VASK_ERR_INVALID;
    }
    // The index finds an earlier field of that name without a scan and before any line is
    // made; a new field takes a pool line whose texts go into the list's block.
    uint32_t hash = 0;
    VaskHttpHeaderLine* present = m_lines->Find(begin, nameLength, &hash);
    VaskHttpHeaderLine* line = nullptr;
    int rc = VASK_OK;
    if (present != nullptr) {
        m_current = present;
        m_joining = true;
    } else {
        line = m_lines->NewLine();
        if (line == nullptr) {
            m_current = nullptr;
            return VASK_ERR_NO_MEMORY;
        }
        rc = line->SetFieldName(begin, static_cast<long>(nameLength));
        if (rc != VASK_OK) {
            m_lines->ReleaseLine(line);
            m_current = nullptr;
            return rc;
        }
        m_current = line;
        m_joining = false;
    }
    // The field enters the list at once, still without a value, because parseContinuation extends
    // m_current in place. Until a value arrives buildFields leaves the field out.
    if (colon == nullptr) {
        if (line != nullptr) {
            rc = m_lines->Add(line, hash);
            if (rc != VASK_OK) {
                m_lines->ReleaseLine(line);
                m_current = nullptr;
                return rc;
            }
        }
        m_namePending = true;
        return VASK_OK;
    }
    const char* value = skipSpaces(colon + 1, end);
    size_t valueLength = static_cast<size_t>(end - value);
    if (m_joining) {
        if (valueLength == 0) {
            return VASK_OK;
        }
        // An earlier empty value needs no separator: "A:" and then "A: 2" give "2" and not ", 2".
        bool separate = m_current->GetFieldValue() != nullptr && m_current->GetFieldValueLength() > 0;
        // The separator and the new text are measured together, before either is appended, so a
        // refusal for length leaves the earlier value as it was.
        if (m_current->GetFieldValueLength() + (separate ? 2 : 0) + valueLength >
            static_cast<size_t>(VaskHttpHeaderLine::m_MAX_TEXT_LENGTH)) {
            m_current = nullptr;
            return VASK_ERR_INVALID;
        }
        if (separate) {
            rc = m_current->AppendFieldValue(", ", 2);
        }
        if (rc == VASK_OK) {
            rc = m_current->AppendFieldValue(value, static_cast<long>(valueLength));
        }
        if (rc != VASK_OK) {
            m_current = nullptr;
        }
        return rc;
    }
    // An empty value is stored as an empty text and not as null, so "A:" still counts as a
    // complete field and is written out again.
    rc = line->SetFieldValue(value, static_cast<long>(valueLength));
    if (rc == VASK_OK) {
        // Added only once name and value are both set, so a failure on either leaves no half-made
        // field in the list.
        rc = m_lines->Add(line, hash);
    }
    if (rc != VASK_OK) {
        m_lines->ReleaseLine(line);
        m_current = nullptr;
    }
    return rc;
}

unsigned int VaskHttpHeader::Size() const
{
    return m_lines != nullptr ? m_lines->Size() : 0;
}

const VaskHttpHeaderLine* VaskHttpHeader::Get(unsigned int index) const
{
    return m_lines != nullptr ? m_lines->Get(index) : nullptr;
}

const char* VaskHttpHeader::getHttpVersionString() const
{
    return m_version == VASK_HTTP_VERSION_1_0 ? "HTTP/1.0" : "HTTP/1.1";
}

int VaskHttpHeader::parseHttpVersion(const char* token, unsigned long length)
{
    static const char kPrefix[] = "HTTP/";
    const size_t prefixLength = sizeof kPrefix - 1;
    // The shortest token accepted has the 8 characters of "HTTP/1.1". The length test comes first,
    // so the comparisons after it stay inside the token. An inner NUL is refused because it would
    // cut short the copies that parseInt32 makes.
    if (token == nullptr || length <= 7 || memcmp(token, kPrefix, prefixLength) != 0 ||
        memchr(token, '\0', length) != nullptr) {
        return VASK_ERR_MALFORMED;
    }
    const char* major = token + prefixLength;
    const char* end = token + length;
    // In "HTTP/1.0" the dot is at offset 6, which leaves "1" and "0" as the two numbers. Either
    // one being empty is malformed.
    const char* dot = static_cast<const char*>(memchr(major, '.', static_cast<size_t>(end - major)));
    if (dot == nullptr || dot == major || dot + 1 == end) {
        return VASK_ERR_MALFORMED;
    }
    int32_t majorNumber;
    int32_t minorNumber;
    // m_version changes only after both numbers have been read; a malformed token leaves the
    // earlier version in place.
    if (!parseInt32(major, static_cast<size_t>(dot - major), &majorNumber) ||
        !parseInt32(dot + 1, static_cast<size_t>(end - dot - 1), &minorNumber)) {
        return VASK_ERR_MALFORMED;
    }
    // Major 0 also returns VASK_OK, so a caller that needs a known version has to check GetVersion
    // as well as the result.
    if (majorNumber < 1) {
        m_version = VASK_HTTP_VERSION_UNSET;
    } else if (majorNumber == 1 && minorNumber == 0) {
        m_version = VASK_HTTP_VERSION_1_0;
    } else if (majorNumber == 1 && minorNumber == 1) {
        m_version = VASK_HTTP_VERSION_1_1;
    } else {
        m_version = VASK_HTTP_VERSION_OTHER;
    }
    return VASK_OK;
}

// Expects *used to be the number of characters already in the buffer, without the NUL, and size
// not to be negative. On VASK_ERR_BUFFER_TOO_SMALL the fields that did fit remain in the buffer
// and *used counts them, so the output is then an incomplete head.
int VaskHttpHeader::buildFields(char* buffer, int size, size_t* used) const
{
    if (m_lines == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    const size_t capacity = static_cast<size_t>(size);
    for (unsigned int i = 0; i < m_lines->Size(); ++i) {
        const VaskHttpHeaderLine* line = m_lines->Get(i);
        if (line->GetFieldName() == nullptr || line->GetFieldValue() == nullptr) {
            continue;
        }
        // The 4 covers ": " and CR LF: "Host" with the value "a" needs 4 + 1 + 4 = 9 characters.
        size_t need = line->GetFieldNameLength() + line->GetFieldValueLength() + 4;
        // The running total counts the terminating NUL as well.
        if (*used + need + 1 > capacity) {
            return VASK_ERR_BUFFER_TOO_SMALL;
        }
        int n = snprintf(buffer + *used, capacity - *used, "%s: %s\r\n", line->GetFieldName(),
                         line->GetFieldValue());
        // A count other than need means that a stored text ended early at an inner NUL or that
        // printing failed. The NUL put at *used takes the partial field out of the result again.
        if (n < 0 || static_cast<size_t>(n) != need) {
            buffer[*used] = '\0';
            return VASK_ERR_FAILURE;
        }
        *used += need;
    }
    // The closing empty line takes 2 characters and the NUL 1.
    if (*used + 2 + 1 > capacity) {
        return VASK_ERR_BUFFER_TOO_SMALL;
    }
    snprintf(buffer + *used, capacity - *used, "\r\n");
    *used += 2;
    return VASK_OK;
}
