// Copy-on-write string records: creation, sharing under the record's lock, in-place edits of
// an unshared record, and the formatting paths.
#include "VaskString.h"

#include <string.h>

#include <new>

#include "PplConsole.h"
#include "VaskLock.h"
#include "VaskStatus.h"

// Keeps text in counted records that several string objects can point to, and copies a shared
// record before its text is changed. An in-place edit first asks isOwn and checks the capacity;
// otherwise a new record is filled, stored in m_data, and only then is the old one released. A
// null m_data means the null string, which is also what an edit leaves behind when it cannot
// allocate. Counts change under the record's lock, while text edits take no lock and depend on the
// record having a single holder.
const char* const VaskString::NONE = nullptr;

// Returns an empty record already holding one reference for the caller, or null. Requests up to 15
// are rounded to the inline capacity; a request for 16 allocates 17 bytes, the last for the
// terminator.
VaskString::Data* VaskString::newData(size_t capacity)
{
    Data* data = new (std::nothrow) Data;
    if (data == nullptr) {
        return nullptr;
    }
    if (capacity <= Data::INLINE_CAPACITY) {
        data->capacity = Data::INLINE_CAPACITY;
    } else {
        if (capacity == SIZE_MAX) { // capacity + 1 would wrap
            delete data;
            return nullptr;
        }
        data->heapBuffer = new (std::nothrow) char[capacity + 1];
        if (data->heapBuffer == nullptr) {
            delete data;
            return nullptr;
        }
        // Text() picks the union member by capacity, so this must be set before the first Text()
        // call below.
        data->capacity = capacity;
    }
    data->length = 0;
    data->refCount = 1;
    data->Text()[0] = '\0';
    return data;
}

VaskString::Data* VaskString::newData(const char* text, size_t length, size_t capacity)
{
    Data* data = newData(capacity > length ? capacity : length);
    if (data != nullptr) {
        // A zero length skips memcpy, so text is not read in that case.
        if (length > 0) {
            memcpy(data->Text(), text, length);
        }
        data->Text()[length] = '\0';
        data->length = length;
    }
    return data;
}

VaskString::Data* VaskString::share(Data* data)
{
    if (data != nullptr) {
        VaskLock guard(&data->lock);
        ++data->refCount;
    }
    return data;
}

void VaskString::release(Data* data)
{
    if (data == nullptr) {
        return;
    }
    // The count is kept in a local so that the record can be deleted after the guard has let go of
    // the lock, which lives inside the record.
    uint32_t left;
    {
        VaskLock guard(&data->lock);
        left = --data->refCount;
    }
    if (left == 0) {
        // The capacity tells whether the union holds a heap pointer; inline characters must not be
        // passed to delete.
        if (data->capacity != Data::INLINE_CAPACITY) {
            delete[] data->heapBuffer;
        }
        delete data;
    }
}

bool VaskString::isOwn() const
{
    if (m_data == nullptr) {
        return false;
    }
    // A count of 1 cannot change under us: only this object holds the record.
    VaskLock guard(&m_data->lock);
    return m_data->refCount == 1;
}

// If no record can be allocated, the string starts out null rather than empty.
VaskString::VaskString() : m_data(newData(Data::INLINE_CAPACITY)) {}

VaskString::VaskString(size_t capacity) : m_data(newData(capacity)) {}

VaskString::VaskString(const char* text) : m_data(text != nullptr ? newData(text, strlen(text), 0) : nullptr)
{
}

VaskString::VaskString(const VaskString& other) : m_data(share(other.m_data)) {}

VaskString::VaskString(VaskString&& other) noexcept : m_data(other.m_data)
{
    // The reference changes hands, so the count stays the same and no lock is needed.
    other.m_data = nullptr;
}

VaskString::VaskString(size_t capacity, const char* format, va_list args) : m_data(nullptr)
{
    if (format == nullptr) {
        return;
    }
    Data* data = newData(capacity);
    if (data == nullptr) {
        return;
    }
    va_list copy;
    // Formatting consumes a copy, leaving the caller's args untouched.
    va_copy(copy, args);
    int needed = PplVsnPrintf(data->Text(), data->capacity + 1, format, copy);
    va_end(copy);
    if (needed < 0) {
        release(data);
        return;
    }
    size_t n = static_cast<size_t>(needed);
    // The formatter reports the full length even when it cut the text: with capacity 20 and 25
    // needed, the length becomes 20.
    data->length = n <= data->capacity ? n : data->capacity;
    data->Text()[data->length] = '\0';
    m_data = data;
}

VaskString::~VaskString()
{
    release(m_data);
}

VaskString& VaskString::operator=(const VaskString& other)
{
    // Two strings on the same record already hold equal text, so the count is left alone.
    if (this == &other || m_data == other.m_data) {
        return *this;
    }
    Data* old = m_data;
    m_data = share(other.m_data);
    release(old);
    return *this;
}

VaskString& VaskString::operator=(VaskString&& other) noexcept
{
    if (this != &other) {
        Data* old = m_data;
        m_data = other.m_data;
        other.m_data = nullptr;
        release(old);
    }
    return *this;
}

VaskString& VaskString::operator=(const char* text)
{
    if (text == nullptr) {
        detachData();
        return *this;
    }
    size_t length = strlen(text);
    // Capacity excludes the terminator, so 15 characters fit a record of capacity 15.
    if (isOwn() && m_data->capacity >= length) {
        char* own = m_data->Text();
        // The range includes the terminator, so a pointer to the empty tail of the own text also
        // takes the new-record path.
        bool insideText = text >= own && text <= own + m_data->length;
        if (!insideText) {
            memmove(own, text, length + 1);
            m_data->length = length;
            return *this;
        }
    }
    // The new record is filled before the old one is released, so text may point into it.
    Data* old = m_data;
    m_data = newData(text, length, 0);
    release(old);
    return *this;
}

int VaskString::Reserve(size_t n)
{
    if (m_data == nullptr) {
        return VASK_ERR_STATE;
    }
    if (isOwn() && m_data->capacity > n) {
        return VASK_OK;
    }
    return copyData(m_data->capacity > n ? m_data->capacity : n);
}

VaskString& VaskString::append(const char* text, size_t n)
{
    if (m_data == nullptr) {
        return *this;
    }
    if (text == nullptr) {
        detachData();
        return *this;
    }
    size_t length = m_data->length;
    // Guards the sum below against wrapping, which would make a huge request look as if it fitted.
    if (n > SIZE_MAX - length) {
        detachData();
        return *this;
    }
    size_t total = length + n;
    // The room must exceed the total: with capacity 15, a total of 14 is appended in place, while
    // 15 goes through a new record.
    if (isOwn() && m_data->capacity > total) {
        // The source may lie in this same buffer and overlap the destination, so memcpy would not
        // do.
        memmove(m_data->Text() + length, text, n);
        m_data->Text()[total] = '\0';
        m_data->length = total;
        return *this;
    }
    size_t capacity = m_data->capacity > total ? m_data->capacity : total;
    Data* data = newData(m_data->Text(), length, capacity);
    if (data == nullptr) {
        detachData();
        return *this;
    }
    // The old record stays alive until both parts are copied.
    memcpy(data->Text() + length, text, n);
    data->Text()[total] = '\0';
    data->length = total;
    Data* old = m_data;
    m_data = data;
    release(old);
    return *this;
}

VaskString& VaskString::append(const char* text)
{
    // A null text gets length 0 and is left to the other overload, which makes the string null.
    return append(text, text != nullptr ? strlen(text) : 0);
}

int VaskString::Sprintf(const char* format, ...)
{
    if (m_data == nullptr) {
        return VASK_ERR_STATE;
    }
    if (format == nullptr) {
        return VASK_ERR_FAILURE;
    }
    // Measure first, so that a formatter failure leaves the text as it was.
    va_list args;
    va_start(args, format);
    int measured = PplVsnPrintf(nullptr, 0, format, args);
    va_end(args);
    if (measured < 0) {
        return VASK_ERR_FAILURE;
    }
    size_t needed = static_cast<size_t>(measured);
    Data* target = m_data;
    Data* old = nullptr;
    // An own record of capacity 15 takes 15 characters in place; 16 characters, or a shared
    // record, need a new one.
    if (!isOwn() || needed > m_data->capacity) {
        size_t capacity = needed > m_data->capacity ? needed : m_data->capacity;
        target = newData(capacity);
        if (target == nullptr) {
            detachData();
            return VASK_ERR_NO_MEMORY;
        }
        old = m_data;
    }
    // The measuring pass used up the arguments, so they are started again for the writing pass.
    va_start(args, format);
    int written = PplVsnPrintf(target->Text(), target->capacity + 1, format, args);
    va_end(args);
    int status = VASK_OK;
    if (written < 0) {
        target->length = 0;
        target->Text()[0] = '\0';
        status = VASK_ERR_FAILURE;
    } else {
        size_t n = static_cast<size_t>(written);
        target->length = n <= target->capacity ? n : target->capacity;
        target->Text()[target->length] = '\0';
    }
    // The old record is given up only after formatting into the new one has finished.
    if (old != nullptr) {
        m_data = target;
        release(old);
    }
    return status;
}

void VaskString::Swap(VaskString& other)
{
    // Each record keeps the same number of holders, so no count changes.
    Data* data = m_data;
    m_data = other.m_data;
    other.m_data = data;
}

int VaskString::isolate()
{
    if (m_data == nullptr) {
        return VASK_ERR_STATE;
    }
    if (isOwn()) {
        return VASK_OK;
    }
    // Passing the old capacity keeps room reserved earlier.
    return copyData(m_data->capacity);
}

// Needs a non-null m_data, which both callers check first.
int VaskString::copyData(size_t capacity)
{
    // Copy first, release after: the shared text is never read once our share is given up.
    Data* data = newData(m_data->Text(), m_data->length, capacity);
    if (data == nullptr) {
        detachData();
        return VASK_ERR_NO_MEMORY;
    }
    Data* old = m_data;
    m_data = data;
    release(old);
    return VASK_OK;
}

void VaskString::detachData()
{
    Data* old = m_data;
    m_data = nullptr;
    release(old);
}

VaskString VaskString::concat(const char* a, size_t aLength, const char* b, size_t bLength)
{
    // Starts null, so the early returns for an overflowing sum or a failed allocation report
    // failure without further work.
    VaskString result(VaskString::NONE);
    if (aLength > SIZE_MAX - bLength) {
        return result;
    }
    Data* data = newData(aLength + bLength);
    if (data == nullptr) {
        return result;
    }
    memcpy(data->Text(), a, aLength);
    memcpy(data->Text() + aLength, b, bLength);
    data->length = aLength + bLength;
    data->Text()[data->length] = '\0';
    result.m_data = data;
    return result;
}

bool operator==(const VaskString& a, const VaskString& b)
{
    // Covers a shared record as well as two null strings, without reading any text.
    if (a.m_data == b.m_data) {
        return true;
    }
    if (a.m_data == nullptr || b.m_data == nullptr) {
        return false;
    }
    // Comparing lengths and bytes also takes in characters after an embedded NUL, which the C
    // string overload below does not reach.
    return a.Length() == b.Length() && memcmp(a.CStr(), b.CStr(), a.Length()) == 0;
}

bool operator==(const VaskString& a, const char* b)
{
    if (a.IsNull() || b == nullptr) {
        return a.IsNull() && b == nullptr;
    }
    return strcmp(a.CStr(), b) == 0;
}

static bool lessThan(const char* a, const char* b)
{
    // Testing a first makes two nulls compare as not less, which keeps the ordering strict.
    if (a == nullptr) {
        return false;
    }
    if (b == nullptr) {
        return true;
    }
    return strcmp(a, b) < 0;
}

bool operator<(const VaskString& a, const VaskString& b)
{
    return lessThan(a.CStr(), b.CStr());
}

bool operator<(const VaskString& a, const char* b)
{
    return lessThan(a.CStr(), b);
}

bool operator<(const char* a, const VaskString& b)
{
    return lessThan(a, b.CStr());
}

VaskString operator+(const VaskString& a, const VaskString& b)
{
    // Null must be ruled out here, since concat copies from both pointers unchecked.
    if (a.IsNull() || b.IsNull()) {
        return VaskString(VaskString::NONE);
    }
    return VaskString::concat(a.CStr(), a.Length(), b.CStr(), b.Length());
}

VaskString operator+(const VaskString& a, const char* b)
{
    if (a.IsNull() || b == nullptr) {
        return VaskString(VaskString::NONE);
    }
    return VaskString::concat(a.CStr(), a.Length(), b, strlen(b));
}

VaskString operator+(const char* a, const VaskString& b)
{
    if (a == nullptr || b.IsNull()) {
        return VaskString(VaskString::NONE);
    }
    return VaskString::concat(a, strlen(a), b.CStr(), b.Length());
}
