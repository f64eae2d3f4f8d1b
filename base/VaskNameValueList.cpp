// VaskNameValueList: ";"-separated name=value pairs with quoted values.
#include "VaskNameValueList.h"

#include <string.h>

#include <new>

#include "PplString.h"
#include "VaskStatus.h"
#include "VaskUtil.h"

// Keeps two parallel arrays, names_ and values_, beside the elements that VaskCsvString splits
// out, all indexed from 0 to count_ - 1. Parse lets the base split the text first and then cuts a
// copy of each element into name and value, so the element text stays whole for GetElement. The
// getters return pointers into this storage, which the next Parse or clear() frees.
VaskNameValueList::VaskNameValueList()
    : VaskCsvString(NV_SEPARATOR, NV_ESCAPE), names_(nullptr), values_(nullptr)
{
}

VaskNameValueList::VaskNameValueList(const char* text) : VaskNameValueList()
{
    Parse(text);
}

VaskNameValueList::~VaskNameValueList()
{
    VaskNameValueList::clear();
}

void VaskNameValueList::clear()
{
    // Needs count_ to still be the length of both arrays, so the base's clear() comes last. Each
    // array is tested separately because Parse may have obtained only one of them.
    for (int32_t i = 0; i < count_; ++i) {
        if (names_ != nullptr) {
            delete[] names_[i];
        }
        if (values_ != nullptr) {
            delete[] values_[i];
        }
    }
    delete[] names_;
    delete[] values_;
    names_ = nullptr;
    values_ = nullptr;
    VaskCsvString::clear();
}

int VaskNameValueList::Parse(const char* text)
{
    // The call is virtual: for a VaskMimeType it frees the two type strings as well.
    clear();
    int rc = VaskCsvString::Parse(text);
    if (rc != VASK_OK) {
        clear();
        status_ = rc;
        return rc;
    }
    // The trailing () nulls every slot, so that after a failure halfway clear() can delete slots
    // not yet filled. With count_ 0 the arrays are empty but not null, so an empty list is not
    // taken for a lack of memory.
    names_ = new (std::nothrow) char*[count_]();
    values_ = new (std::nothrow) char*[count_]();
    if (names_ == nullptr || values_ == nullptr) {
        clear();
        status_ = VASK_ERR_NO_MEMORY;
        return status_;
    }
    for (int32_t i = 0; i < count_; ++i) {
        char* copy = vaskUtilStrDup(elements_[i]);
        if (copy == nullptr) {
            clear();
            status_ = VASK_ERR_NO_MEMORY;
            return status_;
        }
        // Only the first "=" splits: "a=b=c" gives the name "a" and the value "b=c".
        char* equals = strchr(copy, '=');
        char* value = copy + strlen(copy); // empty without "="
        if (equals != nullptr) {
            *equals = '\0';
            value = equals + 1;
        }
        names_[i] = vaskUtilStrDup(vaskUtilTrim(copy));
        // Trimmed before unquoting, so the quotes sit at the ends and spaces inside them survive.
        values_[i] = vaskUtilParamDup(vaskUtilTrim(value));
        // Freed before the check below, so the failure path cannot leak it.
        delete[] copy;
        if (names_[i] == nullptr || values_[i] == nullptr) {
            clear();
            status_ = VASK_ERR_NO_MEMORY;
            return status_;
        }
    }
    return VASK_OK;
}

const char* VaskNameValueList::GetElement(int i)
{
    return VaskCsvString::GetElement(i);
}

int VaskNameValueList::Serialize(char* /*buffer*/, unsigned long /*size*/)
{
    return VASK_ERR_FAILURE;
}

const char* VaskNameValueList::GetParameter(const char* name)
{
    if (name == nullptr || status_ == VASK_ERR_STATE || names_ == nullptr || values_ == nullptr) {
        return nullptr;
    }
    for (int32_t i = 0; i < count_; ++i) {
        if (names_[i] != nullptr && PplStrCaseCmp(names_[i], name) == 0) {
            return values_[i];
        }
    }
    return nullptr;
}

const char* VaskNameValueList::GetName(int i)
{
    if (names_ == nullptr || i < 0 || i >= count_) {
        return nullptr;
    }
    return names_[i];
}

const char* VaskNameValueList::GetValue(int i)
{
    if (values_ == nullptr || i < 0 || i >= count_) {
        return nullptr;
    }
    return values_[i];
}

// Replaces the base's escape handling with quoted-string rules, so a ";" between double quotes
// does not end an element.
int VaskNameValueList::getEscapedLen(const char** position, int* failure)
{
    return vaskUtilGetQuotedStringLen(position, failure);
}

int VaskNameValueList::deescape(const char** position, char** output)
{
    return vaskUtilDeescapeQuotedString(position, output);
}
