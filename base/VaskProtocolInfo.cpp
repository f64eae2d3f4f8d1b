// VaskProtocolInfo: ":"-separated fields with quoted parts, padded to four fields.
#include "VaskProtocolInfo.h"

#include <string.h>

#include "VaskStatus.h"
#include "VaskUtil.h"

namespace
{
// Leaves the splitting to the base class, then pads the result so that a successful parse yields
// at least four fields. The element limit is raised beforehand to leave room for that padding, and
// the quoted-string overrides supply the handling of quotes.
const char kAllWildcards[] = "*:*:*:*";
}

VaskProtocolInfo::VaskProtocolInfo(const char* text) : VaskCsvString(':', '"')
{
    // During construction this runs this class's Parse, even when a derived object is being built.
    Parse(text);
}

int VaskProtocolInfo::getMaxElements(const char* text)
{
    int n = VaskCsvString::getMaxElements(text);
    // A negative result passes through unchanged; 2 becomes 4, while 6 stays 6.
    return (n >= 0 && n < FIELD_COUNT) ? FIELD_COUNT : n;
}

int VaskProtocolInfo::Parse(const char* text)
{
    if (text != nullptr && strcmp(text, "*") == 0) {
        text = kAllWildcards;
    }
    int rc = VaskCsvString::Parse(text);
    if (rc != VASK_OK) {
        return rc;
    }
    // The array has room for at least four fields (getMaxElements).
    while (count_ < FIELD_COUNT) {
        // Room is opened for one field per turn: "a:b" goes from 2 to 3, then to 4.
        capacity_ = count_ + 1;
        rc = addElement("", 0);
        if (rc != VASK_OK) {
            capacity_ = count_;
            status_ = rc;
            return rc;
        }
    }
    capacity_ = count_;
    return VASK_OK;
}

const char* VaskProtocolInfo::GetElement(int i)
{
    return VaskCsvString::GetElement(i);
}

const char* VaskProtocolInfo::GetField(int n)
{
    return n < 1 ? nullptr : GetElement(n - 1); // n - 1 would overflow for INT_MIN
}

int VaskProtocolInfo::Serialize(char* /*buffer*/, int /*size*/)
{
    return VASK_ERR_FAILURE;
}

int VaskProtocolInfo::getEscapedLen(const char** position, int* failure)
{
    return vaskUtilGetQuotedStringLen(position, failure);
}

int VaskProtocolInfo::deescape(const char** position, char** output)
{
    return vaskUtilDeescapeQuotedString(position, output);
}
