// Growable array of untyped pointers. Growth sizes are computed in 64 bits so that an index or
// size near the 32-bit limit fails with 2002 instead of allocating a short block.
#include "VaskArray.h"

#include <stddef.h>
#include <string.h>

#include <new>

#include "VaskStatus.h"

// Stores pointers in one block, with m_size counting used slots and m_capacity allocated ones. If
// the first allocation fails, m_items stays null for good, because grow refuses to start from
// nothing and the other calls then fail or return null. A valid array has at least one slot, which
// is what lets doubling always gain room.
VaskArray::VaskArray(unsigned int capacity) : m_items(nullptr), m_size(0), m_capacity(0)
{
    uint32_t slots = capacity == 0 ? 1 : capacity;
    if (static_cast<uint64_t>(slots) > SIZE_MAX / sizeof(void*)) {
        return;
    }
    m_items = new (std::nothrow) void*[slots];
    if (m_items != nullptr) {
        m_capacity = slots;
    }
}

VaskArray::~VaskArray()
{
    delete[] m_items;
}

int VaskArray::grow(uint64_t n)
{
    // The 64-bit n is checked before the casts below, which would otherwise cut it short.
    if (m_items == nullptr || n > UINT32_MAX || n > SIZE_MAX / sizeof(void*)) {
        return VASK_ERR_NO_MEMORY;
    }
    void** items = new (std::nothrow) void*[static_cast<size_t>(n)];
    if (items == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    if (m_size > 0) {
        memcpy(items, m_items, static_cast<size_t>(m_size) * sizeof(void*));
    }
    // The old block goes only after the copy, so a failed allocation leaves the array unchanged.
    delete[] m_items;
    m_items = items;
    m_capacity = static_cast<uint32_t>(n);
    return VASK_OK;
}

int VaskArray::Reserve(unsigned int n)
{
    if (m_items == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    if (m_capacity >= n) {
        return VASK_OK;
    }
    return grow(n);
}

int VaskArray::Set(unsigned int i, void* item)
{
    if (m_items == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    if (i >= m_size) {
        if (i >= m_capacity) {
            // With capacity 4, Set(10) grows to 20 slots, clears the unused ones below 10 and
            // makes the size 11.
            int status = grow(2 * static_cast<uint64_t>(i));
            if (status != VASK_OK) {
                return status;
            }
        }
        for (uint32_t k = m_size; k < i; ++k) {
            m_items[k] = nullptr;
        }
        m_size = i + 1;
    }
    m_items[i] = item;
    return VASK_OK;
}

void* VaskArray::Get(unsigned int i) const
{
    if (m_items == nullptr || i >= m_size) {
        return nullptr;
    }
    return m_items[i];
}

int VaskArray::Push(void* item)
{
    if (m_items == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    if (m_size >= m_capacity) {
        // A full array of 4 grows to 8.
        int status = grow(2 * static_cast<uint64_t>(m_size));
        if (status != VASK_OK) {
            return status;
        }
    }
    m_items[m_size++] = item;
    return VASK_OK;
}

void* VaskArray::Pop()
{
    if (m_items == nullptr || m_size == 0) {
        return nullptr;
    }
    return m_items[--m_size];
}
