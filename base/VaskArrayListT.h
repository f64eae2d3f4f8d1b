// Array-backed list template: storage with room for capacity + 1 elements that grows by one
// element when full. Elements are copy-constructed when added and destroyed when removed.
#ifndef VASK_ARRAY_LIST_T_H
#define VASK_ARRAY_LIST_T_H

#include <stdint.h>

#include <new>

#include "VaskListT.h"
#include "VaskRawStorage.h"

template <typename T> class VaskArrayListT;

// Walks a list from index 0; the list must not change meanwhile.
template <typename T> class VaskArrayListIteratorT : public VaskIteratorT<T>
{
  public:
    explicit VaskArrayListIteratorT(VaskArrayListT<T>* list) : m_list(list), m_index(0) {}
    bool hasNext() override { return m_index < m_list->size(); }
    T& next() override { return m_list->get(m_index++); }
    bool remove() override { return false; }

  private:
    VaskArrayListT<T>* m_list;
    int32_t m_index;
};

template <typename T> class VaskArrayListT : public VaskListT<T>
{
  public:
    // Room for max(1, initialCapacity) elements. When that allocation fails the list is empty
    // with capacity 0 and its first add tries again.
    explicit VaskArrayListT(int initialCapacity = 1) : m_size(0), m_capacity(0), m_storage(nullptr)
    {
        int capacity = initialCapacity < 1 ? 1 : initialCapacity;
        m_storage = vaskRawStorage::Allocate<T>(static_cast<int64_t>(capacity) + 1);
        if (m_storage != nullptr) {
            m_capacity = capacity;
        }
    }

    ~VaskArrayListT() override
    {
        destroyAll();
        vaskRawStorage::Free(m_storage);
    }

    // True when the capacity is n or more afterwards; false (nothing changed) when out of memory.
    bool growCapacity(int n)
    {
        if (m_capacity >= n) {
            return true;
        }
        T* storage = vaskRawStorage::Allocate<T>(static_cast<int64_t>(n) + 1);
        if (storage == nullptr) {
            return false;
        }
        moveInto(storage);
        m_capacity = n;
        return true;
    }

    bool add(const T& x) override
    {
        if (m_size < m_capacity) {
            ::new (static_cast<void*>(m_storage + m_size)) T(x);
            ++m_size;
            return true;
        }
        if (m_capacity == INT32_MAX) {
            return false;
        }
        // Grow by one; x is copied before the old storage goes, so it may be one of our elements.
        int capacity = m_capacity + 1;
        T* storage = vaskRawStorage::Allocate<T>(static_cast<int64_t>(capacity) + 1);
        if (storage == nullptr) {
            return false;
        }
        ::new (static_cast<void*>(storage + m_size)) T(x);
        moveInto(storage);
        m_capacity = capacity;
        ++m_size;
        return true;
    }

    void clear() override { destroyAll(); }

    bool contains(const T& x) const override { return indexOf(x) != -1; }
    bool isEmpty() const override { return m_size == 0; }
    int size() const override { return m_size; }
    int capacity() const { return m_capacity; }

    bool remove(const T& x) override
    {
        int i = indexOf(x);
        return i != -1 && removeAt(i);
    }

    VaskIteratorT<T>* iterator() override { return new (std::nothrow) VaskArrayListIteratorT<T>(this); }

    bool get(int i, T* out) const override
    {
        if (i < 0 || i >= m_size || out == nullptr) {
            return false;
        }
        *out = m_storage[i];
        return true;
    }

    T& get(int i) override { return m_storage[i]; }
    const T& get(int i) const override { return m_storage[i]; }

    int indexOf(const T& x) const override
    {
        for (int i = 0; i < m_size; ++i) {
            if (m_storage[i] == x) {
                return i;
            }
        }
        return -1;
    }

    bool removeAt(int i) override
    {
        if (i < 0 || i >= m_size) {
            return false;
        }
        m_storage[i].~T();
        for (int k = i; k + 1 < m_size; ++k) {
            vaskRawStorage::Relocate(m_storage + k, m_storage + k + 1);
        }
        --m_size;
        return true;
    }

    VaskArrayListT(const VaskArrayListT&) = delete;
    VaskArrayListT& operator=(const VaskArrayListT&) = delete;

  private:
    void destroyAll()
    {
        while (m_size > 0) {
            --m_size;
            m_storage[m_size].~T();
        }
    }

    // Moves the elements into storage and frees the old storage.
    void moveInto(T* storage)
    {
        for (int k = 0; k < m_size; ++k) {
            vaskRawStorage::Relocate(storage + k, m_storage + k);
        }
        vaskRawStorage::Free(m_storage);
        m_storage = storage;
    }

    int32_t m_size;
    int32_t m_capacity;
    T* m_storage;
};

#endif
