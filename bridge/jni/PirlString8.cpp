// android::String8 over VaskString: copies on change, keeps the old text when memory runs out.
#include "PirlString8.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <new>

namespace android
{

String8::String8(const char* text)
{
    setTo(text);
}

const char* String8::string() const
{
    const char* text = m_text.CStr();
    return text != nullptr ? text : "";
}

status_t String8::setTo(const char* text)
{
    // The copy is made before m_text changes, so text may point into this same string, and a
    // failed copy leaves the old text in place.
    VaskString copy(text != nullptr ? text : "");
    if (copy.IsNull()) {
        return NO_MEMORY;
    }
    m_text.Swap(copy);
    return NO_ERROR;
}

status_t String8::append(const char* text)
{
    return text != nullptr ? append(text, strlen(text)) : NO_ERROR;
}

status_t String8::append(const char* text, size_t n)
{
    if (text == nullptr || n == 0) {
        return NO_ERROR;
    }
    // The join is built in a second string for the same reasons: text may be part of this one, and
    // running out of memory halfway loses nothing.
    VaskString joined(string());
    if (joined.IsNull()) {
        return NO_MEMORY;
    }
    joined.append(text, n);
    if (joined.IsNull()) {
        return NO_MEMORY;
    }
    m_text.Swap(joined);
    return NO_ERROR;
}

status_t String8::appendFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // A va_list is used up by one vsnprintf call, so the measuring pass walks a copy and the
    // writing pass below gets the original.
    va_list measure;
    va_copy(measure, args);
    int n = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // A negative result is a formatting error, reported with the same code as a failed allocation.
    if (n < 0) {
        va_end(args);
        return NO_MEMORY;
    }
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[static_cast<size_t>(n) + 1]);
    if (!buffer) {
        va_end(args);
        return NO_MEMORY;
    }
    vsnprintf(buffer.get(), static_cast<size_t>(n) + 1, format, args);
    va_end(args);
    return append(buffer.get(), static_cast<size_t>(n));
}

ssize_t String8::find(const char* text, size_t start) const
{
    // A start equal to the length is allowed: it searches the empty tail, where only an empty text
    // is found.
    if (text == nullptr || start > length()) {
        return -1;
    }
    const char* base = string();
    const char* hit = strstr(base + start, text);
    return hit != nullptr ? hit - base : -1;
}

bool String8::operator==(const String8& other) const
{
    return length() == other.length() && strcmp(string(), other.string()) == 0;
}

bool String8::operator<(const String8& other) const
{
    return strcmp(string(), other.string()) < 0;
}

} // namespace android
