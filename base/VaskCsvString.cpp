// VaskCsvString: the separated-list parser (measure, then copy) and its comma serialiser.
#include "VaskCsvString.h"

#include <string.h>

#include <new>

#include "VaskStatus.h"
#include "VaskUtil.h"

// Holds a list of separately allocated strings and converts it from and to separated text. Parse
// sizes the pointer array from an upper bound, then calls parseElement until the position becomes
// null; each call measures one element, allocates it and copies it without its escapes. The
// capacity constructor and AddElement build a list by hand instead, and Serialize puts the escapes
// back. Failures in constructors and in Parse are kept in status_, while AddElement and Serialize
// only return theirs.
VaskCsvString::VaskCsvString(int separator, int escape)
    : elements_(nullptr), capacity_(0), count_(0), status_(VASK_OK), separator_(separator), escape_(escape)
{
}

VaskCsvString::VaskCsvString(int capacity) : VaskCsvString(SEPARATOR, ESCAPE)
{
    // The delegated constructor left elements_ null, so a negative capacity and a failed
    // allocation end in the same check below. Capacity 0 still gets an array and is valid, but has
    // no room.
    if (capacity >= 0) {
        elements_ = new (std::nothrow) char*[capacity];
    }
    if (elements_ == nullptr) {
        status_ = VASK_ERR_STATE;
        return;
    }
    capacity_ = capacity;
}

VaskCsvString::VaskCsvString(const char* text) : VaskCsvString(SEPARATOR, ESCAPE)
{
    Parse(text);
}

// The array is sized by the other's count, not its capacity, so a complete copy is already full
// and a further AddElement returns VASK_ERR_FAILURE.
VaskCsvString::VaskCsvString(const VaskCsvString& other) : VaskCsvString(other.separator_, other.escape_)
{
    elements_ = new (std::nothrow) char*[other.count_];
    if (elements_ == nullptr) {
        status_ = VASK_ERR_NO_MEMORY;
        return;
    }
    capacity_ = other.count_;
    if (other.status_ != VASK_OK) {
        status_ = VASK_ERR_FAILURE;
        return;
    }
    for (int32_t i = 0; i < other.count_; ++i) {
        int rc = AddElement(other.elements_[i]);
        if (rc != VASK_OK) {
            status_ = rc;
            return;
        }
    }
}

VaskCsvString::~VaskCsvString()
{
    // The qualified name makes this a non-virtual call: by now the subclass part of the object is
    // already destroyed.
    VaskCsvString::clear();
}

void VaskCsvString::clear()
{
    if (elements_ != nullptr) {
        for (int32_t i = 0; i < count_; ++i) {
            delete[] elements_[i];
        }
        delete[] elements_;
        elements_ = nullptr;
    }
    capacity_ = 0;
    count_ = 0;
    // The list counts as valid again but has no array, so AddElement returns VASK_ERR_STATE until
    // a Parse succeeds in allocating one.
    status_ = VASK_OK;
}

// Escaped separators are counted too, which is why this is only a bound: a\,b gives 2, though it
// parses to one element. The result -1 stands for a count beyond int32_t.
int VaskCsvString::getMaxElements(const char* text)
{
    int n = 1;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == separator_) {
            if (n == INT32_MAX) {
                return -1;
            }
            ++n;
        }
    }
    return n;
}

int VaskCsvString::Parse(const char* text)
{
    // The old elements are freed before text is read, so text must not point into this list.
    clear();
    if (text == nullptr) {
        status_ = VASK_ERR_INVALID;
        return status_;
    }
    int max = getMaxElements(text);
    if (max > 0) {
        elements_ = new (std::nothrow) char*[max];
    }
    if (elements_ == nullptr) {
        status_ = VASK_ERR_NO_MEMORY;
        return status_;
    }
    capacity_ = max;
    const char* position = text;
    int rc = VASK_OK;
    // After a final separator the position is at the terminating NUL, not null, so one more round
    // adds the empty last element: "a," gives "a" and "".
    while (position != nullptr && rc == VASK_OK) {
        rc = parseElement(&position);
    }
    // Drops the unused part of the bound, leaving the list full. After a failure, the elements
    // parsed before it stay readable through GetElement.
    capacity_ = count_;
    status_ = rc;
    return rc;
}

// The measuring half of an escape; deescape is the copying half. An override must keep both in
// step, because parseElement allocates exactly the length reported here.
int VaskCsvString::getEscapedLen(const char** position, int* failure)
{
    const char* p = *position;
    if (p[1] == '\0') {
        *failure = VASK_ERR_FAILURE; // a backslash at the very end escapes nothing
        return 0;
    }
    *position = p + 2;
    return 1;
}

int VaskCsvString::deescape(const char** position, char** output)
{
    const char* p = *position;
    if (p[1] == '\0') {
        return VASK_ERR_FAILURE;
    }
    *(*output)++ = p[1];
    *position = p + 2;
    return VASK_OK;
}

int VaskCsvString::parseElement(const char** position)
{
    const char* start = *position;
    // First pass: how many characters the element yields.
    size_t length = 0;
    const char* p = start;
    // An escape is skipped together with the character after it, so an escaped separator never
    // ends the element. For a\,b,c the length is 3, the copy is a,b and the next position is at c.
    while (*p != '\0' && *p != separator_) {
        if (*p == escape_) {
            int failure = VASK_OK;
            int n = getEscapedLen(&p, &failure);
            if (failure != VASK_OK) {
                return failure;
            }
            length += static_cast<size_t>(n);
        } else {
            ++length;
            ++p;
        }
    }
    if (count_ >= capacity_) {
        return VASK_ERR_FAILURE;
    }
    char* element = new (std::nothrow) char[length + 1];
    if (element == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    // Second pass: the same scan, copying.
    char* out = element;
    p = start;
    while (*p != '\0' && *p != separator_) {
        if (*p == escape_) {
            int rc = deescape(&p, &out);
            if (rc != VASK_OK) {
                delete[] element;
                return rc;
            }
        } else {
            *out++ = *p++;
        }
    }
    *out = '\0';
    // The element joins the list only once it is completely copied, so a failure above leaves
    // count_ and the earlier elements unchanged.
    elements_[count_++] = element;
    *position = *p == '\0' ? nullptr : p + 1;
    return VASK_OK;
}

int VaskCsvString::addElement(const char* text, unsigned long length)
{
    char* copy = vaskUtilStrDup(text, length);
    if (copy == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    elements_[count_++] = copy;
    return VASK_OK;
}

// The text is stored as it is, without looking for separators or escapes: "a,b" becomes one
// element, and Serialize escapes its comma.
int VaskCsvString::AddElement(const char* text)
{
    if (elements_ == nullptr) {
        return VASK_ERR_STATE;
    }
    if (text == nullptr) {
        return VASK_ERR_INVALID;
    }
    if (count_ >= capacity_) {
        return VASK_ERR_FAILURE;
    }
    return addElement(text, strlen(text));
}

int VaskCsvString::GetCount()
{
    return count_;
}

const char* VaskCsvString::GetElement(int i)
{
    if (elements_ == nullptr || i < 0 || i >= count_) {
        return nullptr;
    }
    return elements_[i];
}

// Compares with the stored form, in which escapes are already removed, and case matters.
bool VaskCsvString::IsIncluded(const char* text)
{
    if (elements_ == nullptr || text == nullptr) {
        return false;
    }
    for (int32_t i = 0; i < count_; ++i) {
        if (elements_[i] != nullptr && strcmp(elements_[i], text) == 0) {
            return true;
        }
    }
    return false;
}

int VaskCsvString::Serialize(char* buffer, unsigned long size)
{
    if (elements_ == nullptr) {
        return VASK_ERR_STATE;
    }
    if (buffer == nullptr || size == 0) {
        return VASK_ERR_BUFFER_TOO_SMALL;
    }
    // Looks for missing elements before anything is written, so this failure leaves the buffer
    // untouched.
    for (int32_t i = 0; i < count_; ++i) {
        if (elements_[i] == nullptr) {
            return VASK_ERR_NO_MEMORY;
        }
    }
    unsigned long pos = 0;
    // Terminates the buffer at once, so a list with no elements serialises to an empty string.
    buffer[0] = '\0';
    for (int32_t i = 0; i < count_; ++i) {
        if (i > 0) {
            if (size - pos < 2) { // the separator and the NUL after it
                return VASK_ERR_BUFFER_TOO_SMALL;
            }
            buffer[pos++] = static_cast<char>(separator_);
            buffer[pos] = '\0';
        }
        unsigned long written = 0;
        int rc = vaskUtilEscapeCSV(elements_[i], buffer + pos, size - pos, &written);
        pos += written;
        if (rc != VASK_OK) {
            return rc;
        }
    }
    return VASK_OK;
}

bool VaskCsvString::IsValid()
{
    return status_ == VASK_OK;
}
