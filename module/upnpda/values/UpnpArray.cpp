// UpnpArray: pointer storage with overflow-checked doubling growth.
#include "UpnpArray.h"

#include <cstring>
#include <new>

#include "UpnpStatus.h"

namespace
{
// The growth to at least one more than i: twice i, refused when that passes 32 bits.
bool grownCapacity(uint32_t i, uint32_t* capacity)
{
    // An i of 2147483647 gives 4294967294; one more is refused. For i above 0 twice i exceeds i,
    // so slot i fits afterwards.
    if (i > UINT32_MAX / 2) {
        return false;
    }
    *capacity = i == 0 ? 1 : 2 * i;
    return true;
}
} // namespace

UpnpArray::UpnpArray(unsigned int n) : m_elements(nullptr), m_count(0), m_capacity(n == 0 ? 1 : n)
{
    m_elements = new (std::nothrow) void*[m_capacity];
    if (m_elements == nullptr) {
        m_capacity = 0; // every store then goes through Reserve, which refuses
    }
}

UpnpArray::~UpnpArray()
{
    delete[] m_elements;
}

int UpnpArray::Reserve(unsigned int n)
{
    if (m_elements == nullptr) {
        return UPNP_ERR_NOT_INITIALISED;
    }
    if (m_capacity >= n) {
        return UPNP_OK;
    }
    // The new block is made before the old one is released, so a failed allocation leaves
    // elements, count and capacity as they were.
    void** storage = new (std::nothrow) void*[n];
    if (storage == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    // Slots from m_count up stay uninitialised, which is why Set must null a gap before it raises
    // the count.
    if (m_count > 0) {
        memcpy(storage, m_elements, m_count * sizeof(void*));
    }
    delete[] m_elements;
    m_elements = storage;
    m_capacity = n;
    return UPNP_OK;
}

int UpnpArray::Set(unsigned int i, void* p)
{
    // With count 2 and capacity 4, Set(5, p) grows the capacity to 10, nulls slots 2 to 4 and
    // leaves the count at 6.
    if (i >= m_count) {
        if (i >= m_capacity) {
            uint32_t capacity = 0;
            if (!grownCapacity(i, &capacity)) {
                return VASK_ERR_NO_MEMORY;
            }
            int rc = Reserve(capacity);
            if (rc != UPNP_OK) {
                return rc;
            }
        }
        for (uint32_t k = m_count; k < i; ++k) {
            m_elements[k] = nullptr;
        }
        m_count = i + 1;
    }
    m_elements[i] = p;
    return UPNP_OK;
}

void* UpnpArray::Get(unsigned int i) const
{
    if (m_elements == nullptr || i >= m_count) {
        return nullptr;
    }
    return m_elements[i];
}

int UpnpArray::Push(void* p)
{
    // Without storage count and capacity are both 0, so the growth asks for 1 and Reserve returns
    // its not-initialised error before anything is stored.
    if (m_count >= m_capacity) {
        uint32_t capacity = 0;
        if (!grownCapacity(m_count, &capacity)) {
            return VASK_ERR_NO_MEMORY;
        }
        int rc = Reserve(capacity);
        if (rc != UPNP_OK) {
            return rc;
        }
    }
    m_elements[m_count++] = p;
    return UPNP_OK;
}

void* UpnpArray::Pop()
{
    if (m_elements == nullptr || m_count == 0) {
        return nullptr;
    }
    // The capacity stays, so a later Push reuses this slot.
    return m_elements[--m_count];
}
