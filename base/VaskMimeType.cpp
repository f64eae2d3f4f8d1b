// VaskMimeType: type/subtype with parameters, and wildcard matching.
#include "VaskMimeType.h"

#include <string.h>

#include "PplString.h"
#include "VaskStatus.h"
#include "VaskUtil.h"

// Holds a MIME type by letting the base list parse the whole text and then splitting the name of
// element 0 into two owned strings. The later elements stay in the base's arrays and are served as
// parameters, their index shifted by one. Parse, which the constructor runs too, rebuilds
// everything, so pointers handed out earlier die with it. Match parses its argument into a
// temporary object and compares the two types.
VaskMimeType::VaskMimeType(const char* text) : primaryType_(nullptr), subType_(nullptr)
{
    Parse(text);
}

VaskMimeType::~VaskMimeType()
{
    VaskMimeType::clear();
}

void VaskMimeType::clear()
{
    delete[] primaryType_;
    delete[] subType_;
    primaryType_ = nullptr;
    subType_ = nullptr;
    VaskNameValueList::clear();
}

int VaskMimeType::Parse(const char* text)
{
    clear();
    int rc = VaskNameValueList::Parse(text);
    // An empty list is no error here: rc is then VASK_OK and both types stay null, which Match
    // tests for.
    if (rc != VASK_OK || count_ == 0) {
        return rc;
    }
    const char* name = names_[0];
    const char* slash = strchr(name, '/');
    if (slash == nullptr) {
        primaryType_ = vaskUtilStrDup(name);
        subType_ = vaskUtilStrDup("");
    } else {
        // In "audio/mpeg" the slash is at offset 5, so five characters become the primary type and
        // "mpeg" the subtype.
        primaryType_ = vaskUtilStrDup(name, static_cast<size_t>(slash - name));
        subType_ = vaskUtilStrDup(slash + 1);
    }
    if (primaryType_ == nullptr || subType_ == nullptr) {
        clear();
        // Set after clear(), so the error stands whatever clear() does to the status.
        status_ = VASK_ERR_NO_MEMORY;
        return status_;
    }
    return VASK_OK;
}

const char* VaskMimeType::GetElement(int /*i*/)
{
    return nullptr;
}

int VaskMimeType::Serialize(char* /*buffer*/, unsigned long /*size*/)
{
    return VASK_ERR_FAILURE;
}

const char* VaskMimeType::GetName(int /*i*/)
{
    return nullptr;
}

const char* VaskMimeType::GetValue(int /*i*/)
{
    return nullptr;
}

const char* VaskMimeType::GetPrimaryType()
{
    return primaryType_;
}

const char* VaskMimeType::GetSubType()
{
    return subType_;
}

int VaskMimeType::GetParamCount()
{
    // Element 0 is the type itself: "audio/L16;rate=44100;channels=2" has count_ 3 and two
    // parameters.
    return count_ > 0 ? count_ - 1 : 0;
}

const char* VaskMimeType::GetParamName(int i)
{
    if (i < 0 || i >= GetParamCount()) {
        return nullptr;
    }
    // Qualified because this class's own GetName returns null; parameter 0 is element 1.
    return VaskNameValueList::GetName(i + 1);
}

const char* VaskMimeType::GetParamValue(int i)
{
    if (i < 0 || i >= GetParamCount()) {
        return nullptr;
    }
    return VaskNameValueList::GetValue(i + 1);
}

bool VaskMimeType::Match(const char* text)
{
    if (text == nullptr || *text == '\0' || primaryType_ == nullptr) {
        return false;
    }
    VaskMimeType other(text);
    if (!other.IsValid() || other.primaryType_ == nullptr || other.subType_ == nullptr) {
        return false;
    }
    if (strcmp(primaryType_, "*") != 0 && strcmp(other.primaryType_, "*") != 0 &&
        PplStrCaseCmp(primaryType_, other.primaryType_) != 0) {
        return false;
    }
    if (subType_ == nullptr || *subType_ == '\0' || *other.subType_ == '\0' || strcmp(subType_, "*") == 0 ||
        strcmp(other.subType_, "*") == 0) {
        return true;
    }
    return PplStrCaseCmp(subType_, other.subType_) == 0;
}
