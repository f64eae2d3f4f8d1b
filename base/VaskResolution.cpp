// Resolution values: parsing, containment and serialisation.
#include "VaskResolution.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "PplString.h"
#include "VaskStatus.h"
#include "VaskUtil.h"

namespace
{

// Turns width-and-height text into a value object and back, and compares such values. Parse splits
// at the first separator and builds the object only when both numbers convert. The status fixed at
// construction then gates containment and serialisation, and Serialize relies on the computed
// length to refuse a short buffer before writing.
int DecimalLength(int value)
{
    // The wider type lets the most negative int be negated without overflow.
    long long v = value;
    int n = 1;
    if (v < 0) {
        ++n; // the minus sign
        v = -v;
    }
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

} // namespace

VaskResolution::VaskResolution(int width, int height, int separator)
    : m_width(width), m_height(height), m_status(separator == 0 ? VASK_ERR_INVALID : VASK_OK),
      m_separator(separator)
{
}

VaskResolution::~VaskResolution() {}

VaskResolution* VaskResolution::Parse(const char* text, int separator)
{
    // The separator is one character of the text.
    if (!text || separator <= 0 || separator > 255) {
        return nullptr;
    }
    const char* sep = strchr(text, separator);
    if (!sep || sep == text) {
        return nullptr;
    }
    size_t widthLength = static_cast<size_t>(sep - text);
    // The width needs its own terminated copy because the separator follows it; the height already
    // ends with the text.
    char* widthText = vaskUtilStrDup(text, widthLength);
    if (!widthText) {
        return nullptr;
    }
    int32_t width = 0;
    int32_t height = 0;
    bool good =
        PplStrToInt32(widthText, &width) == PPL_STATUS_OK && PplStrToInt32(sep + 1, &height) == PPL_STATUS_OK;
    // Freed before the result is tested, so both outcomes release it.
    delete[] widthText;
    if (!good) {
        return nullptr;
    }
    return new (std::nothrow) VaskResolution(width, height, separator);
}

bool VaskResolution::Contains(VaskResolution& other)
{
    if (m_status != VASK_OK || other.m_status != VASK_OK) {
        return false;
    }
    // Both sides must fit: 1920x1080 contains 1280x720 but not 1080x1920.
    return m_width >= other.m_width && m_height >= other.m_height;
}

bool VaskResolution::Equals(const VaskResolution& other) const
{
    // Separator and status play no part, so "4x3" equals "4:3".
    return m_width == other.m_width && m_height == other.m_height;
}

int VaskResolution::GetSerializedLength()
{
    if (m_status != VASK_OK) {
        return VASK_ERR_STATE;
    }
    // For "1920x1080" this is 4 + 1 + 4 + 1 = 10.
    return DecimalLength(m_width) + 1 + DecimalLength(m_height) + 1;
}

int VaskResolution::Serialize(char* buffer, int size)
{
    if (m_status != VASK_OK) {
        return VASK_ERR_STATE;
    }
    if (!buffer || size < GetSerializedLength()) {
        return VASK_ERR_BUFFER_TOO_SMALL;
    }
    snprintf(buffer, size, "%d%c%d", m_width, m_separator, m_height);
    return VASK_OK;
}
