// android::List, Vector and KeyedVector for the bridge: thin classes over the standard
// library with the operations the natives use. Allocation failures are caught here and
// reported (NO_MEMORY or false) with the container unchanged, so no exception leaves them.
#ifndef PIRL_ANDROID_CONTAINERS_H
#define PIRL_ANDROID_CONTAINERS_H

#include <stddef.h>
#include <sys/types.h>

#include <algorithm>
#include <list>
#include <new>
#include <utility>
#include <vector>

#include "PirlAndroidStatus.h"

namespace android
{

// Doubly linked list; iterators stay valid while other elements are added or erased.
template <typename T> class List
{
  public:
    typedef typename std::list<T>::iterator iterator;
    typedef typename std::list<T>::const_iterator const_iterator;

    iterator begin() { return m_items.begin(); }
    iterator end() { return m_items.end(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }
    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    void clear() { m_items.clear(); }
    iterator erase(iterator position) { return m_items.erase(position); }

    // false when memory ran out.
    bool push_back(const T& value)
    {
        try {
            m_items.push_back(value);
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

  private:
    std::list<T> m_items;
};

// Array of values in insertion order.
template <typename T> class Vector
{
  public:
    size_t size() const { return m_items.size(); }
    bool isEmpty() const { return m_items.empty(); }
    void clear() { m_items.clear(); }
    const T& itemAt(size_t index) const { return m_items[index]; }
    const T& operator[](size_t index) const { return m_items[index]; }
    T& editItemAt(size_t index) { return m_items[index]; }

    // The new element's index, or NO_MEMORY.
    ssize_t add(const T& item)
    {
        try {
            m_items.push_back(item);
            return static_cast<ssize_t>(m_items.size() - 1);
        } catch (const std::bad_alloc&) {
            return NO_MEMORY;
        }
    }
    ssize_t push_back(const T& item) { return add(item); }

    // The index removed, or BAD_INDEX.
    ssize_t removeAt(size_t index)
    {
        if (index >= m_items.size()) {
            return BAD_INDEX;
        }
        m_items.erase(m_items.begin() + static_cast<ptrdiff_t>(index));
        return static_cast<ssize_t>(index);
    }

  private:
    std::vector<T> m_items;
};

// Map kept sorted by key (smallest first), one value per key.
template <typename K, typename V> class KeyedVector
{
  public:
    size_t size() const { return m_items.size(); }
    bool isEmpty() const { return m_items.empty(); }
    void clear() { m_items.clear(); }
    const K& keyAt(size_t index) const { return m_items[index].first; }
    const V& valueAt(size_t index) const { return m_items[index].second; }
    V& editValueAt(size_t index) { return m_items[index].second; }

    // The entry's index, or NAME_NOT_FOUND.
    ssize_t indexOfKey(const K& key) const
    {
        auto it = lowerBound(key);
        if (it == m_items.end() || it->first != key) {
            return NAME_NOT_FOUND;
        }
        return it - m_items.begin();
    }

    // Adds the entry or replaces the value of the key: its index, or NO_MEMORY.
    ssize_t add(const K& key, const V& value)
    {
        auto it = lowerBound(key);
        if (it != m_items.end() && it->first == key) {
            it->second = value;
            return it - m_items.begin();
        }
        ptrdiff_t index = it - m_items.begin();
        try {
            m_items.insert(it, std::make_pair(key, value));
        } catch (const std::bad_alloc&) {
            return NO_MEMORY;
        }
        return index;
    }
    ssize_t replaceValueFor(const K& key, const V& value) { return add(key, value); }

    // The index the entry had, or NAME_NOT_FOUND.
    ssize_t removeItem(const K& key)
    {
        ssize_t index = indexOfKey(key);
        if (index >= 0) {
            m_items.erase(m_items.begin() + index);
        }
        return index;
    }

    // The first index removed, or BAD_INDEX.
    ssize_t removeItemsAt(size_t index, size_t count = 1)
    {
        if (index >= m_items.size() || count > m_items.size() - index) {
            return BAD_INDEX;
        }
        auto first = m_items.begin() + static_cast<ptrdiff_t>(index);
        m_items.erase(first, first + static_cast<ptrdiff_t>(count));
        return static_cast<ssize_t>(index);
    }

  private:
    typedef std::vector<std::pair<K, V>> Items;

    typename Items::const_iterator lowerBound(const K& key) const
    {
        return std::lower_bound(m_items.begin(), m_items.end(), key,
                                [](const std::pair<K, V>& item, const K& k) { return item.first < k; });
    }
    typename Items::iterator lowerBound(const K& key)
    {
        return std::lower_bound(m_items.begin(), m_items.end(), key,
                                [](const std::pair<K, V>& item, const K& k) { return item.first < k; });
    }

    Items m_items;
};

} // namespace android

#endif
