// ResEncDec: encoding and decoding of the resource fields of a content-URL query.
#include "ResEncDec.h"

#include <string.h>

#include <new>

#include "VaskUtil.h"

namespace
{

// Converts between seven resource texts and one percent-encoded query string. SetData copies the
// texts and computes the exact encoded length, which Encode then relies on to size its buffer.
// Decode is independent of these copies: it unescapes a query into a buffer of its own and hands
// out pointers into it. The object owns both results, and each is replaced only when a later call
// of the same kind succeeds.
const char kSeparator[] = "%21";
const size_t kSeparatorLength = 3;
const char kHexDigits[] = "0123456789abcdef";

// Bytes are classified as unsigned values so that every byte above 0x7F is escaped alike
// whatever the signedness of char.
bool isKept(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

// Fixes the wire order for encoding; the assignments at the end of Decode repeat it by hand, so
// both must change together.
void ResEncDec::GetFields(const UrlData& data, const char* (&fields)[FIELD_COUNT])
{
    fields[0] = data.objectId;
    fields[1] = data.protocolInfo;
    fields[2] = data.size;
    fields[3] = data.bitrate;
    fields[4] = data.duration;
    fields[5] = data.ifoFileUri;
    fields[6] = data.resolution;
}

ResEncDec::ResEncDec() : m_fields(), m_length(0), m_encoded(nullptr), m_decoded(nullptr) {}

ResEncDec::~ResEncDec()
{
    freeFields();
    delete[] m_encoded;
    delete[] m_decoded;
}

void ResEncDec::freeFields()
{
    for (char*& field : m_fields) {
        delete[] field;
        field = nullptr;
    }
    m_length = 0;
}

int64_t ResEncDec::SetData(const UrlData* data)
{
    // The old copies go first, so a failed call leaves an empty record rather than the previous
    // one.
    freeFields();
    if (data == nullptr) {
        return -1;
    }
    const char* in[FIELD_COUNT];
    GetFields(*data, in);
    // Eight separators of three characters give 24. An object id "a-1" adds 1 + 3 + 1, so with the
    // other fields absent the length is 29.
    uint64_t length = (FIELD_COUNT + 1) * kSeparatorLength;
    for (int i = 0; i < FIELD_COUNT; ++i) {
        if (in[i] == nullptr) {
            continue;
        }
        m_fields[i] = vaskUtilStrDup(in[i]);
        if (m_fields[i] == nullptr) {
            freeFields();
            return -1;
        }
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(in[i]); *p != '\0'; ++p) {
            length += isKept(*p) ? 1 : 3;
        }
    }
    m_length = length;
    return static_cast<int64_t>(length);
}

const char* ResEncDec::Encode()
{
    // A length of 0 means that no data is set; the eight separators are still written and need
    // their 24 characters.
    uint64_t length = m_length != 0 ? m_length : (FIELD_COUNT + 1) * kSeparatorLength;
    char* out = new (std::nothrow) char[length + 1];
    if (out == nullptr) {
        return nullptr;
    }
    char* w = out;
    memcpy(w, kSeparator, kSeparatorLength);
    w += kSeparatorLength;
    for (const char* field : m_fields) {
        if (field != nullptr) {
            for (const unsigned char* p = reinterpret_cast<const unsigned char*>(field); *p != '\0'; ++p) {
                // Must agree with the count in SetData, or the buffer would overflow. "-" is 0x2d
                // and becomes "%2d".
                if (isKept(*p)) {
                    *w++ = static_cast<char>(*p);
                } else {
                    *w++ = '%';
                    *w++ = kHexDigits[*p >> 4];
                    *w++ = kHexDigits[*p & 0x0f];
                }
            }
        }
        memcpy(w, kSeparator, kSeparatorLength);
        w += kSeparatorLength;
    }
    *w = '\0';
    // Released only once the new text is complete, so running out of memory leaves the earlier
    // result usable.
    delete[] m_encoded;
    m_encoded = out;
    return m_encoded;
}

int ResEncDec::Decode(const char* query, UrlData* out)
{
    if (query == nullptr || out == nullptr) {
        return -1;
    }
    size_t inLength = strlen(query);
    // Decoding never lengthens the text, so the input length plus the terminator is enough.
    char* text = new (std::nothrow) char[inLength + 1];
    if (text == nullptr) {
        return -1;
    }
    // One pass: "%" and two characters become the byte of the hexadecimal number at their start
    // (0 when there is none); a "%" near the end stays as it is. A decoded NUL ends that field.
    size_t n = 0;
    for (size_t i = 0; i < inLength;) {
        if (query[i] == '%' && inLength - i > 2) {
            int high = vaskUtilHexValue(query[i + 1]);
            int low = vaskUtilHexValue(query[i + 2]);
            // "%2d" gives 2 * 16 + 13 = 45, "%4g" gives 4 and "%g1" gives 0; all three characters
            // are consumed in each case.
            int value = high < 0 ? 0 : (low < 0 ? high : high * 16 + low);
            text[n++] = static_cast<char>(value);
            i += 3;
        } else {
            text[n++] = query[i++];
        }
    }
    text[n] = '\0';

    // The extra slot lets an eighth "!" terminate the seventh field; whatever follows it is
    // ignored.
    char* fields[FIELD_COUNT + 1] = {};
    int found = 0;
    // Bounded by n rather than by a NUL, so a decoded NUL inside one field does not hide the
    // fields after it.
    for (size_t i = 0; i < n && found < FIELD_COUNT + 1; ++i) {
        if (text[i] == '!') {
            text[i] = '\0';
            fields[found++] = text + i + 1;
        }
    }
    // Returns before m_decoded and out are touched, so the fields of an earlier Decode stay valid.
    if (found < FIELD_COUNT) {
        delete[] text;
        return -1;
    }
    const char* values[FIELD_COUNT];
    for (int i = 0; i < FIELD_COUNT; ++i) {
        // An absent field and an empty one look the same in the query, so both come back as null.
        values[i] = fields[i][0] != '\0' ? fields[i] : nullptr;
    }
    delete[] m_decoded;
    m_decoded = text;
    out->objectId = values[0];
    out->protocolInfo = values[1];
    out->size = values[2];
    out->bitrate = values[3];
    out->duration = values[4];
    out->ifoFileUri = values[5];
    out->resolution = values[6];
    return 0;
}
