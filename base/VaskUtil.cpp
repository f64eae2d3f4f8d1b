// VaskUtil and the vaskUtil* string helpers: Base64, address comparison, duplication,
// trimming, and the quoted-part and escaping routines of the list parsers.
#include "VaskUtil.h"

#include <limits.h>
#include <stdint.h>
#include <string.h>

#include <new>

#include "PplInet.h"
#include "VaskStatus.h"

namespace
{

// The index is the 6-bit value, so the order of the characters must agree with the ranges in
// base64Value.
const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kFill = '=';

// The 6-bit value of an alphabet character, -1 for anything else (the fill included).
int base64Value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

// ceil(length / 3) * 4 + extra, or false when it does not fit into limit.
bool base64EncodedSize(size_t length, size_t extra, size_t limit, size_t* size)
{
    // Rounding up by the remainder, not by adding 2 first, cannot overflow for a huge length.
    // Length 5 gives 2 groups, thus 8 characters, or 10 with an extra of 2.
    size_t groups = length / 3 + (length % 3 != 0 ? 1 : 0);
    // Dividing the limit keeps groups * 4 from wrapping. The caller must pass an extra no larger
    // than the limit, or the subtraction wraps.
    if (groups > (limit - extra) / 4) {
        return false;
    }
    *size = groups * 4 + extra;
    return true;
}

} // namespace

int VaskUtil::Base64Enc(const char* data, size_t length, char* out, long outSize, int* outLength)
{
    if (outLength != nullptr) {
        *outLength = 0;
    }
    // Tested before the output arguments, so null data of length 0 succeeds even without a buffer.
    // Non-null data of length 0 goes on and still needs a non-null out.
    if (length == 0 && data == nullptr) {
        return VASK_OK;
    }
    if (data == nullptr) {
        return VASK_ERR_INVALID;
    }
    // The size is settled before the first write, so a buffer that is too small stays untouched. A
    // negative outSize is ruled out before the cast, which would turn it into a huge room.
    size_t needed = 0;
    // The written count goes out as an int, so larger outputs cannot be reported either.
    if (!base64EncodedSize(length, 0, static_cast<size_t>(INT_MAX), &needed) || out == nullptr ||
        outSize < 0 || static_cast<unsigned long>(outSize) < needed) {
        return VASK_ERR_BUFFER_TOO_SMALL;
    }
    const unsigned char* in = reinterpret_cast<const unsigned char*>(data);
    size_t o = 0;
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        // Three bytes form one 24-bit number that is read back as four 6-bit indexes: "Man" is
        // 0x4D616E, which splits into 19, 22, 5 and 46 and gives "TWFu".
        uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
        out[o++] = kBase64Alphabet[(v >> 18) & 63];
        out[o++] = kBase64Alphabet[(v >> 12) & 63];
        out[o++] = kBase64Alphabet[(v >> 6) & 63];
        out[o++] = kBase64Alphabet[v & 63];
    }
    size_t rest = length - i;
    // One or two bytes are left over; the missing ones count as zero bits and fill characters take
    // their places. "M" gives "TQ==" and "Ma" gives "TWE=".
    if (rest > 0) {
        uint32_t v = uint32_t(in[i]) << 16;
        if (rest == 2) {
            v |= uint32_t(in[i + 1]) << 8;
        }
        out[o++] = kBase64Alphabet[(v >> 18) & 63];
        out[o++] = kBase64Alphabet[(v >> 12) & 63];
        out[o++] = rest == 2 ? kBase64Alphabet[(v >> 6) & 63] : kFill;
        out[o++] = kFill;
    }
    if (outLength != nullptr) {
        *outLength = static_cast<int>(o);
    }
    return VASK_OK;
}

int VaskUtil::Base64EncString(const char* text, char** out)
{
    if (out == nullptr) {
        return VASK_ERR_INVALID;
    }
    *out = nullptr;
    if (text == nullptr) {
        return VASK_ERR_INVALID;
    }
    size_t length = strlen(text);
    size_t size = 0;
    // The extra 2 covers the NUL and one spare byte, so the write at buffer[written] stays inside.
    // A text whose encoding would pass INT_MAX is reported as out of memory.
    if (!base64EncodedSize(length, 2, static_cast<size_t>(INT_MAX), &size)) {
        return VASK_ERR_NO_MEMORY;
    }
    char* buffer = new (std::nothrow) char[size];
    if (buffer == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    int written = 0;
    int rc = Base64Enc(text, length, buffer, static_cast<long>(size), &written);
    if (rc != VASK_OK) {
        delete[] buffer;
        return rc;
    }
    buffer[written] = '\0';
    *out = buffer;
    return VASK_OK;
}

int VaskUtil::Base64Dec(const char* text, size_t length, char* out, long outSize, int* outLength)
{
    if (outLength != nullptr) {
        *outLength = 0;
    }
    if (text == nullptr) {
        return length == 0 ? VASK_OK : VASK_ERR_INVALID;
    }
    // A missing buffer counts as no room instead of an error of its own: malformed text still
    // gives VASK_ERR_FAILURE, and the first decoded byte gives VASK_ERR_BUFFER_TOO_SMALL.
    size_t room = (out == nullptr || outSize < 0) ? 0 : static_cast<size_t>(outSize);
    if (room > static_cast<size_t>(INT_MAX)) {
        room = static_cast<size_t>(INT_MAX); // the count goes out as an int
    }
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
    size_t written = 0;
    int rc = VASK_OK;
    for (size_t i = 0; i < length; i += 4) {
        // Validate the whole group first: its shape decides how many bytes it yields.
        int v[4] = {0, 0, 0, 0};
        int bytes = 3;
        bool last = false;
        if (in[i] == kFill) {
            break; // "=" opening a group ends the input
        }
        if ((v[0] = base64Value(in[i])) < 0) {
            rc = VASK_ERR_FAILURE;
            break;
        }
        // The index test stands before the read in the same condition, so a text that ends inside
        // a group is never read past its length.
        if (i + 1 >= length || (v[1] = base64Value(in[i + 1])) < 0) {
            rc = VASK_ERR_FAILURE; // cut short, "=" as the second character, or foreign
            break;
        }
        if (i + 2 >= length) {
            rc = VASK_ERR_FAILURE;
            break;
        }
        // A fill in third place is valid only with another one after it; such a group carries a
        // single byte.
        if (in[i + 2] == kFill) {
            if (i + 3 >= length || in[i + 3] != kFill) {
                rc = VASK_ERR_FAILURE;
                break;
            }
            bytes = 1;
            last = true;
        } else {
            if ((v[2] = base64Value(in[i + 2])) < 0 || i + 3 >= length) {
                rc = VASK_ERR_FAILURE;
                break;
            }
            if (in[i + 3] == kFill) {
                bytes = 2;
                last = true;
            } else if ((v[3] = base64Value(in[i + 3])) < 0) {
                rc = VASK_ERR_FAILURE;
                break;
            }
        }
        // Values left at 0 for fill characters do not matter, because bytes limits what is taken:
        // "TWE=" gives 19, 22, 4, 0, hence 0x4D6100, of which only 0x4D and 0x61 are written.
        uint32_t bits =
            (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) | uint32_t(v[3]);
        for (int b = 0; b < bytes; ++b) {
            if (written >= room) {
                rc = VASK_ERR_BUFFER_TOO_SMALL;
                break;
            }
            out[written++] = static_cast<char>((bits >> (16 - 8 * b)) & 0xff);
        }
        // The break on a full buffer leaves only the byte loop; this test carries it on to the
        // group loop.
        if (rc != VASK_OK || last) {
            break; // characters after the fill are not read
        }
    }
    // Also reached after an error, so the caller learns how many leading bytes of out are filled.
    if (outLength != nullptr) {
        *outLength = static_cast<int>(written);
    }
    return rc;
}

int VaskUtil::Base64DecString(const char* text, char** out)
{
    if (out == nullptr) {
        return VASK_ERR_INVALID;
    }
    *out = nullptr;
    if (text == nullptr) {
        return VASK_ERR_INVALID;
    }
    size_t length = strlen(text);
    // A valid text of length n decodes to at most n / 4 * 3 bytes; one more for the NUL,
    // and one spare.
    size_t size = length / 4 * 3 + 2;
    // The room is handed to Base64Dec as a long, so it has to fit one. An incomplete last group
    // needs no room in the size above, since it fails, or ends the input at a leading "=", before
    // any byte is written.
    if (size - 1 > static_cast<size_t>(LONG_MAX)) {
        return VASK_ERR_NO_MEMORY;
    }
    char* buffer = new (std::nothrow) char[size];
    if (buffer == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    int written = 0;
    // Passing size - 1 holds back the last byte for the NUL. For 8 characters the size is 8, the
    // room 7 and the result at most 6 bytes.
    int rc = Base64Dec(text, length, buffer, static_cast<long>(size - 1), &written);
    if (rc == VASK_OK && memchr(buffer, '\0', static_cast<size_t>(written)) != nullptr) {
        rc = VASK_ERR_FAILURE; // the caller could not tell the data from its terminator
    }
    if (rc != VASK_OK) {
        delete[] buffer;
        return rc;
    }
    buffer[written] = '\0';
    *out = buffer;
    return VASK_OK;
}

bool VaskUtil::IsAddressEqual(const char* a, const char* b)
{
    in_addr x, y;
    if (a == nullptr || b == nullptr || PplInetAToN(a, &x) != PPL_STATUS_OK ||
        PplInetAToN(b, &y) != PPL_STATUS_OK) {
        return false;
    }
    // Both values are in network byte order, so equality needs no conversion. The short-circuit
    // above ensures that x and y are read only after both conversions succeeded.
    return x.s_addr == y.s_addr;
}

bool VaskUtil::IsAddressEqual(const char* a, const sockaddr_in* b)
{
    in_addr x;
    if (a == nullptr || b == nullptr || PplInetAToN(a, &x) != PPL_STATUS_OK) {
        return false;
    }
    return x.s_addr == b->sin_addr.s_addr;
}

bool VaskUtil::IsAddressEqual(const sockaddr_in* a, const sockaddr_in* b)
{
    if (a == nullptr || b == nullptr) {
        return false;
    }
    return a->sin_addr.s_addr == b->sin_addr.s_addr;
}

int vaskUtilHexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

int vaskUtilMsUntil(const PplTime* deadline, const PplTime* now)
{
    if (deadline == nullptr || now == nullptr || PplTimeCmp(now, deadline) >= 0) {
        return 0;
    }
    PplTime left = *deadline;
    PplTimeSub(&left, now);
    // From 2147483 seconds on, the result is cut to INT_MAX before multiplying. Below that, whole
    // milliseconds are computed in 64 bits: a deadline of 12.001900 and a now of 10.500000 leave
    // 1.501900, which gives 1501.
    if (left.sec >= INT_MAX / 1000) {
        return INT_MAX;
    }
    int64_t ms = (int64_t)left.sec * 1000 + left.usec / 1000;
    return ms > INT_MAX ? INT_MAX : (int)ms;
}

int vaskUtilMsUntil(const PplTime* deadline)
{
    PplTime now;
    if (PplGetTickTime(&now) != PPL_STATUS_OK) {
        return 0;
    }
    return vaskUtilMsUntil(deadline, &now);
}

char* vaskUtilStrDup(const char* text, size_t n)
{
    if (text == nullptr) {
        return nullptr;
    }
    // strnlen looks at no more than n characters, so the text needs no NUL when at least n
    // characters are readable.
    size_t length = strnlen(text, n);
    char* copy = new (std::nothrow) char[length + 1];
    if (copy == nullptr) {
        return nullptr;
    }
    memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

char* vaskUtilStrDup(const char* text)
{
    if (text == nullptr) {
        return nullptr;
    }
    return vaskUtilStrDup(text, strlen(text));
}

// The result can point into the middle of the buffer, so an allocated text must be released
// through the original pointer. The end is cut first: a text of blanks alone is then empty and the
// second loop stops at once.
char* vaskUtilTrim(char* text)
{
    if (text == nullptr) {
        return nullptr;
    }
    size_t length = strlen(text);
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t')) {
        text[--length] = '\0';
    }
    while (*text == ' ' || *text == '\t') {
        ++text;
    }
    return text;
}

char* vaskUtilParamDup(char* text)
{
    if (text == nullptr) {
        return nullptr;
    }
    size_t length = strlen(text);
    // The length test keeps a lone quote from serving as both the opening and the closing one. Two
    // quotes with nothing between them give an empty copy.
    if (length >= 2 && text[0] == '"' && text[length - 1] == '"') {
        text[length - 1] = '\0';
        return vaskUtilStrDup(text + 1);
    }
    return vaskUtilStrDup(text);
}

int vaskUtilGetQuotedStringLen(const char** position, int* failure)
{
    const char* p = *position + 1; // past the opening quote
    // Starts at 1 because the opening quote is part of the result. The part "a\"b" yields 5: two
    // outer quotes, a, the escaped quote and b. No NUL is counted, so a buffer needs one more if
    // the text is to be terminated.
    int yielded = 1;
    for (;;) {
        char c = *p;
        // A backslash is checked together with its successor, so the step of two below cannot jump
        // over the terminating NUL.
        if (c == '\0' || (c == '\\' && p[1] == '\0')) {
            *position = p;
            *failure = VASK_ERR_FAILURE;
            return 0;
        }
        if (c == '\\') {
            p += 2;
        } else {
            ++p;
        }
        if (yielded == INT_MAX) {
            *position = p;
            *failure = VASK_ERR_FAILURE;
            return 0;
        }
        ++yielded;
        // For an escape pair c still holds the backslash, so an escaped quote does not end the
        // part.
        if (c == '"') {
            *position = p;
            return yielded;
        }
    }
}

// Follows the same scan as vaskUtilGetQuotedStringLen, whose count is the room needed here; the
// output is not bounds-checked and gets no NUL. On failure both positions have still moved and the
// characters copied so far remain.
int vaskUtilDeescapeQuotedString(const char** position, char** output)
{
    const char* p = *position;
    char* o = *output;
    *o++ = *p++; // the opening quote
    for (;;) {
        char c = *p;
        if (c == '\0' || (c == '\\' && p[1] == '\0')) {
            *position = p;
            *output = o;
            return VASK_ERR_FAILURE;
        }
        if (c == '\\') {
            *o++ = p[1];
            p += 2;
            // Skips the quote test below, so an escaped quote is copied as content.
            continue;
        }
        *o++ = c;
        ++p;
        if (c == '"') {
            *position = p;
            *output = o;
            return VASK_OK;
        }
    }
}

int vaskUtilEscapeCSV(const char* text, char* out, unsigned long size, unsigned long* written)
{
    unsigned long pos = 0;
    int rc = VASK_OK;
    for (const char* p = text; *p != '\0'; ++p) {
        bool escape = *p == ',' || *p == '\\';
        unsigned long need = escape ? 3 : 2; // the character(s) and the NUL after them
        // An escape pair is written whole or not at all. Once something is written pos stays below
        // size, so the subtraction cannot wrap. For "a,b" a size of 5 is enough; with 4, the
        // output ends after the escaped comma.
        if (size - pos < need) {
            rc = VASK_ERR_BUFFER_TOO_SMALL;
            break;
        }
        if (escape) {
            out[pos++] = '\\';
        }
        out[pos++] = *p;
    }
    if (pos < size) {
        out[pos] = '\0';
    }
    if (written != nullptr) {
        *written = pos;
    }
    return rc;
}

size_t vaskUtilUtf8CutLength(const char* text, size_t max)
{
    if (text == nullptr) {
        return 0;
    }
    size_t n = strnlen(text, max);
    // When the limit was reached this reads the byte at text[max], so that byte must be readable.
    if (text[n] != '\0') {
        // The byte after the cut continues a sequence: step back to that sequence's lead byte.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) {
            // For the bytes 61 C3 A9 and a max of 2, the byte after the cut is A9, a continuation;
            // one step back finds C3, so the result is 1 and the character is left out whole.
            --n;
        }
    }
    return n;
}
