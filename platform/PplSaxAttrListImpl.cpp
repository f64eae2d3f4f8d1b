// Attribute objects and attribute lists of the SAX layer.
#include "PplSaxAttrListImpl.h"

#include <cstring>
#include <new>

// Keeps attributes as name and value pointers side by side in one array, pair i at positions 2i
// and 2i + 1, with a null name after the last pair. The array is either the caller's, taken over
// by Wrap, or the list's own, filled by AddAttribute and emptied by Clear or Reserve. Both kinds
// of lookup read it through m_pairs and re-point an embedded attribute object instead of
// allocating one.
size_t PplSaxAttrImpl::GetNameLength() const
{
    return m_name ? strlen(m_name) : 0;
}

size_t PplSaxAttrImpl::GetValueLength() const
{
    return m_value ? strlen(m_value) : 0;
}

PplSaxAttrListImpl::PplSaxAttrListImpl(const char** pairs)
    : m_pairs(nullptr), m_storage(nullptr), m_count(0), m_byName(nullptr, nullptr),
      m_byIndex(nullptr, nullptr), m_haveByName(false), m_haveByIndex(false), m_ownsStorage(false),
      m_capacity(0)
{
    // Wrap does nothing on a list with own storage, so m_ownsStorage must already be false here.
    Wrap(pairs);
}

void PplSaxAttrListImpl::Wrap(const char** pairs)
{
    if (m_ownsStorage) {
        return;
    }
    m_pairs = pairs;
    m_count = 0;
    m_haveByName = false;
    m_haveByIndex = false;
    if (m_pairs) {
        // Only names are tested: for a, 1, b, 2, null the loop stops at position 4 with a count of
        // 2.
        while (m_pairs[2 * m_count]) {
            ++m_count;
        }
    }
}

bool PplSaxAttrListImpl::Reserve(int capacity)
{
    if (!m_ownsStorage) {
        return false;
    }
    if (m_storage && capacity <= m_capacity) {
        Clear();
        return true;
    }
    // One extra pair holds the terminator, so a capacity of 3 takes 8 slots; a negative capacity
    // counts as 0.
    size_t slots = 2 * (static_cast<size_t>(capacity > 0 ? capacity : 0) + 1);
    const char** storage = new (std::nothrow) const char*[slots];
    if (!storage) {
        if (m_storage) {
            Clear();
        }
        return false;
    }
    for (size_t i = 0; i < slots; ++i) {
        storage[i] = nullptr;
    }
    // The old array is released only once its replacement exists, which is what lets a failed
    // allocation keep it.
    delete[] m_storage;
    m_storage = storage;
    m_pairs = storage;
    m_capacity = capacity > 0 ? capacity : 0;
    m_count = 0;
    return true;
}

PplSaxAttrListImpl::PplSaxAttrListImpl(int capacity)
    : m_pairs(nullptr), m_storage(nullptr), m_count(0), m_byName(nullptr, nullptr),
      m_byIndex(nullptr, nullptr), m_haveByName(false), m_haveByIndex(false), m_ownsStorage(true),
      m_capacity(capacity > 0 ? capacity : 0)
{
    // Room for the pairs plus the terminating null pair.
    size_t slots = 2 * (static_cast<size_t>(m_capacity) + 1);
    m_storage = new (std::nothrow) const char*[slots];
    if (m_storage) {
        for (size_t i = 0; i < slots; ++i) {
            m_storage[i] = nullptr;
        }
    }
    m_pairs = m_storage;
}

PplSaxAttrListImpl::~PplSaxAttrListImpl()
{
    delete[] m_storage;
}

long PplSaxAttrListImpl::GetIndex(const char* name, long n) const
{
    if (!name || !m_pairs) {
        return -1;
    }
    for (int32_t i = 0; i < m_count; ++i) {
        // With n = 2, "id" also matches "identity"; with n = 3 the terminator is compared too and
        // only "id" itself matches.
        if (strncmp(m_pairs[2 * i], name, static_cast<size_t>(n)) == 0) {
            return 2L * i;
        }
    }
    return -1;
}

PplSaxAttr* PplSaxAttrListImpl::GetAttribute(const char* name, unsigned long nameLength)
{
    long index = GetIndex(name, static_cast<long>(nameLength));
    if (index >= 0) {
        m_byName.Set(m_pairs[index], m_pairs[index + 1]);
        m_haveByName = true;
    }
    return m_haveByName ? &m_byName : nullptr;
}

PplSaxAttr* PplSaxAttrListImpl::GetAttribute(int index)
{
    if (index >= 0 && index < m_count) {
        m_byIndex.Set(m_pairs[2 * index], m_pairs[2 * index + 1]);
        m_haveByIndex = true;
    }
    return m_haveByIndex ? &m_byIndex : nullptr;
}

PplStatus PplSaxAttrListImpl::AddAttribute(const char* name, const char* value)
{
    // A wrapped array is not ours to write into, and own storage never grows.
    if (!name || name[0] == '\0' || !value || !m_ownsStorage || !m_storage || m_count >= m_capacity) {
        return PPL_STATUS_INVALID;
    }
    // Only the pointers are stored, so both texts must outlive their use through the list. The
    // capacity test above leaves the last pair null as terminator.
    m_storage[2 * m_count] = name;
    m_storage[2 * m_count + 1] = value;
    ++m_count;
    return PPL_STATUS_OK;
}

void PplSaxAttrListImpl::Clear()
{
    if (m_ownsStorage) {
        if (m_storage) {
            // Only the pairs in use were ever written; the slots after them are null already.
            size_t slots = 2 * static_cast<size_t>(m_count);
            for (size_t i = 0; i < slots; ++i) {
                m_storage[i] = nullptr;
            }
        }
    } else {
        // A wrapping list just lets go of the array, which its owner may still be using.
        m_pairs = nullptr;
    }
    m_count = 0;
}
