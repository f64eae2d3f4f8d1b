// UpnpList: append-only pointer array of fixed capacity.
#include "UpnpList.h"

#include <new>

#include "UpnpCpStatus.h"

UpnpList::UpnpList(int capacity) : m_array(nullptr), m_count(0), m_capacity(0), m_flags(ALLOCATED)
{
    if (capacity > 0) {
        m_array = new (std::nothrow) void*[capacity];
    } else {
        // A zero or negative capacity still gets a one-slot array, so a non-null m_array keeps
        // meaning that the allocation worked, while capacity 0 makes AddElement refuse.
        m_array = new (std::nothrow) void*[1];
        capacity = 0;
    }
    if (m_array != nullptr) {
        m_capacity = capacity;
    }
}

// The list is full from the start: an array of 3 gives count 3 and capacity 3, so AddElement
// returns 7000. m_capacity can read m_count because m_count is declared, and so initialised,
// before it.
UpnpList::UpnpList(int count, void** array)
    : m_array(array), m_count(count > 0 && array != nullptr ? count : 0), m_capacity(m_count), m_flags(0)
{
}

UpnpList::~UpnpList()
{
    delete[] m_array;
}

int UpnpList::AddElement(void* element)
{
    if (m_array == nullptr || m_count >= m_capacity) {
        return UPNP_ERR_INVALID;
    }
    m_array[m_count++] = element;
    return 0;
}

void* UpnpList::GetElement(int i) const
{
    // Null elements are accepted by AddElement, so a null result does not by itself mean that i
    // was out of range.
    if (m_array == nullptr || i < 0 || i >= m_count) {
        return nullptr;
    }
    return m_array[i];
}
