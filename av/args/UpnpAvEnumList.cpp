// Enumeration value list.
#include "UpnpAvEnumList.h"

#include <new>

#include "UpnpAvStatus.h"

// Keeps a bounded int array that is either borrowed from the caller or allocated here, with a flag
// telling the destructor which. A borrowed array counts as full from the start, so AddElement
// refuses it; an owned one starts empty and fills up to its capacity.
UpnpAvEnumList::UpnpAvEnumList(int n, int* values)
    : m_elements(values), m_count(values != nullptr && n > 0 ? n : 0), m_capacity(m_count), m_flags(0)
{
}

// The flag is set even when the allocation fails; that is how IsMemoryAllocated tells a failed
// list from a borrowed null array.
UpnpAvEnumList::UpnpAvEnumList(int capacity)
    : m_elements(capacity > 0 ? new (std::nothrow) int[capacity] : nullptr), m_count(0),
      m_capacity(m_elements != nullptr ? capacity : 0), m_flags(OWNS_ARRAY)
{
}

UpnpAvEnumList::~UpnpAvEnumList()
{
    if (m_flags & OWNS_ARRAY) {
        delete[] m_elements;
    }
}

int UpnpAvEnumList::GetElement(int i) const
{
    return i >= 0 && i < m_count ? m_elements[i] : 0;
}

int UpnpAvEnumList::AddElement(int value)
{
    if (m_elements == nullptr || m_count >= m_capacity) {
        return UPNP_ERR_INVALID;
    }
    m_elements[m_count++] = value;
    return UPNP_OK;
}
