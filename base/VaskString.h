// Reference-counted copy-on-write string with a 15-character inline buffer. A null string
// (no record) is distinct from the empty string; strings sharing a record may be used from
// different threads, since the count changes only under the record's lock.
#ifndef VASK_STRING_H
#define VASK_STRING_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include "VaskLockID.h"

class VaskString
{
  public:
    static const char* const NONE; // a null C string: VaskString(VaskString::NONE) is null

    // The shared record. Capacity 15 uses the inline buffer, 16 or more a heap buffer of
    // capacity + 1 bytes.
    struct Data {
        enum { INLINE_CAPACITY = 15 };
        size_t capacity;
        size_t length;
        uint32_t refCount;
        union {
            char inlineBuffer[INLINE_CAPACITY + 1];
            char* heapBuffer;
        };
        VaskLockID lock;

        char* Text() { return capacity == INLINE_CAPACITY ? inlineBuffer : heapBuffer; }
        const char* Text() const { return capacity == INLINE_CAPACITY ? inlineBuffer : heapBuffer; }
    };

    VaskString();                            // empty, capacity 15
    explicit VaskString(size_t capacity);    // empty, room for max(15, capacity) characters
    VaskString(const char* text);            // null for a null text, else a private copy
    VaskString(const VaskString& other);     // shares the record
    VaskString(VaskString&& other) noexcept; // takes the record; other becomes null
    // The formatted text cut to max(15, capacity) characters; null when the formatter fails.
    VaskString(size_t capacity, const char* format, va_list args);
    virtual ~VaskString();

    VaskString& operator=(const VaskString& other);
    VaskString& operator=(VaskString&& other) noexcept;
    // Null text makes the string null. The text may point into this string's own text.
    VaskString& operator=(const char* text);

    // 2004 for a null string; 0 when the record is its own with capacity above n; else a new
    // record of capacity max(old, n): 0, or 2002 (the string is then null).
    int Reserve(size_t n);
    // Appends n characters of text (which may lie in this string's own text). A null string
    // stays null; a null text makes it null, so does a failed allocation.
    VaskString& append(const char* text, size_t n);
    VaskString& append(const char* text); // the whole C string
    // Replaces the text: 0, 2004 for a null string, 2002 when memory ran out, 2000 when the
    // formatter fails (the string is then unchanged). The arguments must not point into this
    // string's own text.
    int Sprintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Swap(VaskString& other);

    const char* CStr() const { return m_data != nullptr ? m_data->Text() : nullptr; }
    size_t Length() const { return m_data != nullptr ? m_data->length : 0; }
    bool IsNull() const { return m_data == nullptr; }
    size_t Capacity() const { return m_data != nullptr ? m_data->capacity : 0; }

  protected:
    int isolate();     // makes the record the string's own: 0 or 2002 (the string is then null)
    void detachData(); // releases the record; the string becomes null

  private:
    friend bool operator==(const VaskString& a, const VaskString& b);
    friend VaskString operator+(const VaskString& a, const VaskString& b);
    friend VaskString operator+(const VaskString& a, const char* b);
    friend VaskString operator+(const char* a, const VaskString& b);

    static VaskString concat(const char* a, size_t aLength, const char* b, size_t bLength);
    bool isOwn() const;
    int copyData(size_t capacity); // an own copy of the text in a record of capacity; as isolate()

    static Data* newData(size_t capacity);
    static Data* newData(const char* text, size_t length, size_t capacity);
    static Data* share(Data* data);
    static void release(Data* data);

    Data* m_data;
};

bool operator==(const VaskString& a, const VaskString& b);
bool operator==(const VaskString& a, const char* b);
inline bool operator==(const char* a, const VaskString& b)
{
    return b == a;
}
inline bool operator!=(const VaskString& a, const VaskString& b)
{
    return !(a == b);
}
inline bool operator!=(const VaskString& a, const char* b)
{
    return !(a == b);
}
inline bool operator!=(const char* a, const VaskString& b)
{
    return !(b == a);
}

// strcmp order; the null string sorts after every text.
bool operator<(const VaskString& a, const VaskString& b);
bool operator<(const VaskString& a, const char* b);
bool operator<(const char* a, const VaskString& b);

// The two texts joined; null when either side is null (or memory ran out).
VaskString operator+(const VaskString& a, const VaskString& b);
VaskString operator+(const VaskString& a, const char* b);
VaskString operator+(const char* a, const VaskString& b);

#endif
