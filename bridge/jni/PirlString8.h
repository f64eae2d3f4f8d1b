// android::String8 for the bridge: a text that is never null (an allocation failure leaves
// the previous text and is reported as NO_MEMORY). Built over VaskString.
#ifndef PIRL_STRING8_H
#define PIRL_STRING8_H

#include <stddef.h>
#include <sys/types.h>

#include "PirlAndroidStatus.h"
#include "VaskString.h"

namespace android
{

class String8
{
  public:
    String8() = default;
    String8(const char* text); // a null text gives the empty text
    String8(const String8& other) = default;
    String8& operator=(const String8& other) = default;
    String8& operator=(const char* text)
    {
        setTo(text);
        return *this;
    }
    ~String8() = default;

    const char* string() const;
    const char* c_str() const { return string(); }
    operator const char*() const { return string(); }
    size_t length() const { return m_text.Length(); }
    size_t size() const { return m_text.Length(); }
    bool isEmpty() const { return m_text.Length() == 0; }

    status_t setTo(const char* text); // null: the empty text
    status_t append(const char* text);
    status_t append(const char* text, size_t n);
    status_t append(const String8& other) { return append(other.string(), other.length()); }
    status_t appendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void clear() { m_text = VaskString(); }

    // Index of the first occurrence of text at or after start, or -1.
    ssize_t find(const char* text, size_t start = 0) const;

    String8& operator+=(const char* text)
    {
        append(text);
        return *this;
    }
    String8& operator+=(const String8& other)
    {
        append(other);
        return *this;
    }
    bool operator==(const String8& other) const;
    bool operator!=(const String8& other) const { return !(*this == other); }
    bool operator<(const String8& other) const;

  private:
    VaskString m_text; // null only after a failed allocation at construction (read as "")
};

} // namespace android

#endif
