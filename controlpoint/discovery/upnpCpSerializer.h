// The flat text form of the discovery pool and of the device trees: fixed-width decimal
// numbers, one-character booleans and length-prefixed strings, with no separators and no
// version mark. The writer appends to its own text; the reader walks a copy of a text.
#ifndef UPNP_CP_SERIALIZER_H
#define UPNP_CP_SERIALIZER_H

#include <stddef.h>
#include <stdint.h>

#include "VaskString.h"

class upnpCpSerializer : public VaskString
{
  public:
    enum {
        WIDTH_BOOL = 1,
        WIDTH_U32 = 10,
        WIDTH_I32 = 11, // the minus sign first: -1 is "-0000000001"
        WIDTH_I64 = 20,
    };

    upnpCpSerializer(); // a writer over an empty text
    // A reader over a copy of text; a null text makes every read fail with 7005.
    explicit upnpCpSerializer(const VaskString& text);
    // A copy is a new reader over the same text, from its start with no error.
    upnpCpSerializer(const upnpCpSerializer& other);
    upnpCpSerializer& operator=(const upnpCpSerializer&) = delete;
    ~upnpCpSerializer() override;

    // Writers: append the encoding to the text. A null string is written as length 0.
    virtual upnpCpSerializer& operator<<(bool value);
    virtual upnpCpSerializer& operator<<(unsigned int value);
    virtual upnpCpSerializer& operator<<(int value);
    virtual upnpCpSerializer& operator<<(int64_t value);
    virtual upnpCpSerializer& operator<<(const char* value);

    // Readers. Each returns the sticky error when one is set, without touching its output;
    // else 0, 7005 (no text), 7000 (text too short, a number that does not convert), 7004
    // (a string as long as its buffer or longer) or 2002. A failure becomes the sticky error.
    upnpCpSerializer& operator>>(bool& value);
    upnpCpSerializer& operator>>(unsigned int& value);
    upnpCpSerializer& operator>>(int& value);
    upnpCpSerializer& operator>>(int64_t& value);
    upnpCpSerializer& operator>>(VaskString& value);

    virtual int Restore(bool& value);
    virtual int Restore(unsigned int& value);
    virtual int Restore(int& value);
    virtual int Restore(int64_t& value);
    // The string's bytes and a NUL when its length is below size. Otherwise 7004: the first
    // size bytes are copied, buffer[size - 1] is set to NUL (size 0: nothing is written) and
    // the string's bytes are not consumed.
    virtual int Restore(char* buffer, unsigned int size);
    // A string of length 0 reads back as the empty string, never as null.
    virtual int Restore(VaskString& value);

    int GetError() const { return m_error; }
    // Characters not yet read.
    size_t Remaining() const;

  protected:
    // The next width characters as a C string in field (of at least width + 1 bytes), then
    // consumed; the sticky error when fewer are left.
    int takeField(char* field, size_t width);
    int fail(int error);
    void put(const char* bytes, size_t n); // appends; a failed allocation leaves the text null

    size_t m_position; // read position: an offset into the text
    int m_error;       // sticky error of the reads
};

#endif
