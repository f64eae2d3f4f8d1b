// The control point's own access-control entry.
#include "CclNacEntryImpl.h"

#include "VaskStatus.h"

// Sets and clears owned texts through one helper that reports a failed copy.
CclNacEntryImpl::CclNacEntryImpl()
    : m_udn(VaskString::NONE), m_friendlyName(VaskString::NONE), m_macAddress(VaskString::NONE),
      m_nickname(VaskString::NONE), m_priority(0), m_mediaCategory(0), m_deviceProfile(0)
{
}

int CclNacEntryImpl::assign(VaskString& field, const char* text)
{
    field = text;
    // Non-null text with a still-null field means the copy failed.
    return text != nullptr && field.IsNull() ? VASK_ERR_NO_MEMORY : VASK_OK;
}
