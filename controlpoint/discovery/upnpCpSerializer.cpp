// upnpCpSerializer: fixed-width writers and the bounds-checked readers of the text form.
#include "upnpCpSerializer.h"

#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include "PplString.h"
#include "UpnpCpStatus.h"

// Encodes values as decimal text appended to the object's own string, and decodes them by moving a
// read position along that string. Writers format into a stack field and pass it to put; readers
// get their characters from takeField, which checks the error, the text and the remaining length
// before it consumes. Values must be read in the order and with the types they were written,
// because nothing in the text tells them apart. The first failure stays in m_error and stops later
// reads, so a chain of >> needs one GetError check at its end.
upnpCpSerializer::upnpCpSerializer() : VaskString(), m_position(0), m_error(0) {}

upnpCpSerializer::upnpCpSerializer(const VaskString& text) : VaskString(text), m_position(0), m_error(0) {}

upnpCpSerializer::upnpCpSerializer(const upnpCpSerializer& other)
    : VaskString(other), m_position(0), m_error(0)
{
}

upnpCpSerializer::~upnpCpSerializer() {}

void upnpCpSerializer::put(const char* bytes, size_t n)
{
    // Grow geometrically: the text of a full pool is written in about a thousand pieces.
    size_t need = Length() + n;
    // With capacity 16, length 10 and n 10, need is 20 and the capacity doubles to 32. From
    // capacity 0 doubling gives nothing, so need + 1 is reserved instead.
    if (!IsNull() && Capacity() <= need) {
        size_t grown = Capacity() * 2;
        Reserve(grown > need ? grown : need + 1);
    }
    append(bytes, n);
}

upnpCpSerializer& upnpCpSerializer::operator<<(bool value)
{
    put(value ? "1" : "0", 1);
    return *this;
}

upnpCpSerializer& upnpCpSerializer::operator<<(unsigned int value)
{
    char field[WIDTH_U32 + 1];
    // 42 becomes "0000000042". The largest value, 4294967295, has exactly 10 digits, so n equals
    // the field width for every input.
    int n = snprintf(field, sizeof(field), "%0*u", (int)WIDTH_U32, value);
    put(field, (size_t)n);
    return *this;
}

upnpCpSerializer& upnpCpSerializer::operator<<(int value)
{
    char field[WIDTH_I32 + 1];
    // The zeros go between the sign and the digits, and the width counts the sign: -2147483648
    // fills all 11 characters.
    int n = snprintf(field, sizeof(field), "%0*d", (int)WIDTH_I32, value);
    put(field, (size_t)n);
    return *this;
}

upnpCpSerializer& upnpCpSerializer::operator<<(int64_t value)
{
    // PRId64 keeps the text the same on 32- and 64-bit builds.
    char field[WIDTH_I64 + 1];
    // The smallest value has 19 digits and a minus sign, which is exactly 20 characters.
    int n = snprintf(field, sizeof(field), "%0*" PRId64, (int)WIDTH_I64, value);
    put(field, (size_t)n);
    return *this;
}

upnpCpSerializer& upnpCpSerializer::operator<<(const char* value)
{
    // "abc" is written as "0000000003abc". Null and "" both give ten zeros, so a reader cannot
    // tell them apart.
    size_t length = value != nullptr ? strlen(value) : 0;
    if (length > UINT32_MAX) {
        length = UINT32_MAX; // the length field holds 32 bits
    }
    *this << (unsigned int)length;
    if (length > 0) {
        put(value, length);
    }
    return *this;
}

upnpCpSerializer& upnpCpSerializer::operator>>(bool& value)
{
    // The return code is dropped here because Restore also leaves it in m_error.
    Restore(value);
    return *this;
}

upnpCpSerializer& upnpCpSerializer::operator>>(unsigned int& value)
{
    Restore(value);
    return *this;
}

upnpCpSerializer& upnpCpSerializer::operator>>(int& value)
{
    Restore(value);
    return *this;
}

upnpCpSerializer& upnpCpSerializer::operator>>(int64_t& value)
{
    Restore(value);
    return *this;
}

upnpCpSerializer& upnpCpSerializer::operator>>(VaskString& value)
{
    Restore(value);
    return *this;
}

size_t upnpCpSerializer::Remaining() const
{
    size_t length = Length();
    // The comparison keeps the unsigned subtraction from wrapping to a huge count.
    return m_position < length ? length - m_position : 0;
}

int upnpCpSerializer::fail(int error)
{
    m_error = error;
    return error;
}

int upnpCpSerializer::takeField(char* field, size_t width)
{
    if (m_error != 0) {
        return m_error;
    }
    if (IsNull()) {
        return fail(UPNP_ERR_NOT_INITIALISED);
    }
    // A short text fails before anything is copied, and m_position stays where it was.
    if (Remaining() < width) {
        return fail(UPNP_ERR_INVALID);
    }
    memcpy(field, CStr() + m_position, width);
    field[width] = '\0';
    m_position += width;
    return 0;
}

int upnpCpSerializer::Restore(bool& value)
{
    char field[WIDTH_BOOL + 1];
    int rc = takeField(field, WIDTH_BOOL);
    if (rc != 0) {
        return rc;
    }
    // Any character other than '1' reads as false; it is not an error.
    value = field[0] == '1';
    return m_error = 0;
}

int upnpCpSerializer::Restore(unsigned int& value)
{
    char field[WIDTH_U32 + 1];
    int rc = takeField(field, WIDTH_U32);
    if (rc != 0) {
        return rc;
    }
    uint32_t n = 0;
    // A NUL inside the field would let a prefix pass as the whole number.
    if (strlen(field) != WIDTH_U32 || PplStrToUInt32(field, &n) != PPL_STATUS_OK) {
        return fail(UPNP_ERR_INVALID);
    }
    // Assigned only after the conversion succeeded, so a bad field leaves the caller's value as it
    // was.
    value = n;
    return m_error = 0;
}

int upnpCpSerializer::Restore(int& value)
{
    char field[WIDTH_I32 + 1];
    int rc = takeField(field, WIDTH_I32);
    if (rc != 0) {
        return rc;
    }
    int32_t n = 0;
    // A NUL inside the field would let a prefix pass as the whole number.
    if (strlen(field) != WIDTH_I32 || PplStrToInt32(field, &n) != PPL_STATUS_OK) {
        return fail(UPNP_ERR_INVALID);
    }
    value = n;
    return m_error = 0;
}

int upnpCpSerializer::Restore(int64_t& value)
{
    char field[WIDTH_I64 + 1];
    int rc = takeField(field, WIDTH_I64);
    if (rc != 0) {
        return rc;
    }
    int64_t n = 0;
    // A NUL inside the field would let a prefix pass as the whole number.
    if (strlen(field) != WIDTH_I64 || PplStrToInt64(field, &n) != PPL_STATUS_OK) {
        return fail(UPNP_ERR_INVALID);
    }
    value = n;
    return m_error = 0;
}

int upnpCpSerializer::Restore(char* buffer, unsigned int size)
{
    unsigned int length = 0;
    int rc = Restore(length);
    if (rc != 0) {
        return rc;
    }
    // Compared with what is left, never as position plus length: the field may hold 2^32 - 1.
    if (Remaining() < length) {
        return fail(UPNP_ERR_INVALID);
    }
    const char* bytes = CStr() + m_position;
    // A length equal to size leaves no room for the NUL. With size 4, "abc" fits, while "abcd" is
    // cut to "abc" and reported as truncated.
    if (length >= size) {
        if (size > 0) {
            memcpy(buffer, bytes, size);
            buffer[size - 1] = '\0';
        }
        return fail(UPNP_ERR_TRUNCATED);
    }
    memcpy(buffer, bytes, length);
    buffer[length] = '\0';
    m_position += length;
    return m_error = 0;
}

int upnpCpSerializer::Restore(VaskString& value)
{
    unsigned int length = 0;
    int rc = Restore(length);
    if (rc != 0) {
        return rc;
    }
    if (Remaining() < length) {
        return fail(UPNP_ERR_INVALID);
    }
    // The length has been checked against the remaining text, so a corrupt field cannot ask for
    // more memory than the text itself holds.
    VaskString text((size_t)length);
    if (text.IsNull()) {
        return fail(VASK_ERR_NO_MEMORY);
    }
    text.append(CStr() + m_position, length);
    if (text.IsNull()) {
        return fail(VASK_ERR_NO_MEMORY);
    }
    // The string is built aside and swapped in last, so value keeps its old content on every
    // failure above.
    value.Swap(text);
    m_position += length;
    return m_error = 0;
}
