// Array-backed map template: entries kept in insertion order in one array list; keys are
// unique and put never overwrites an existing value. Lookups are linear.
#ifndef VASK_ARRAY_MAP_T_H
#define VASK_ARRAY_MAP_T_H

#include "VaskArrayListT.h"
#include "VaskMapEntryT.h"
#include "VaskMapT.h"

// Implements the map interface over one list of key/value entries. Insertion, removal and lookup
// by key all go through the same scan, indexOfKey, whose result of -1 stands for an absent key.
// Keys are matched with operator== alone, with no hash or ordering.
template <typename K, typename V> class VaskArrayMapT : public VaskMapT<K, V>
{
  public:
    typedef VaskMapEntryT<K, V> Entry;

    explicit VaskArrayMapT(int initialCapacity = 1) : m_entries(initialCapacity) {}
    ~VaskArrayMapT() override {}

    void clear() override { m_entries.clear(); }
    int size() const override { return m_entries.size(); }

    bool containsKey(const K& k) const override { return indexOfKey(k) != -1; }

    bool containsValue(const V& v) const override
    {
        for (int i = 0; i < m_entries.size(); ++i) {
            if (m_entries.get(i).value == v) {
                return true;
            }
        }
        return false;
    }

    // On success out points at the value held inside the list, not at a copy, so do not keep it
    // across a put, remove or clear. When the key is absent, out is left as it was.
    bool get(const K& k, const V*& out) const override
    {
        int i = indexOfKey(k);
        if (i == -1) {
            return false;
        }
        out = &m_entries.get(i).value;
        return true;
    }

    // Requires a key that is present; use containsKey or the two-argument get when it may be
    // absent.
    V& get(const K& k) override { return m_entries.get(indexOfKey(k)).value; }
    const V& get(const K& k) const override { return m_entries.get(indexOfKey(k)).value; }

    bool put(const K& k, const V& v) override
    {
        if (containsKey(k)) {
            return false;
        }
        // False here means the list did not take the entry, which a caller cannot tell from a
        // duplicate key.
        return m_entries.add(Entry(k, v));
    }

    bool remove(const K& k) override
    {
        int i = indexOfKey(k);
        // The short circuit keeps -1 from reaching removeAt.
        return i != -1 && m_entries.removeAt(i);
    }

    bool getKeys(VaskCollectionT<K>& out) const override
    {
        bool ok = true;
        for (int i = 0; i < m_entries.size(); ++i) {
            if (!out.add(m_entries.get(i).key)) {
                // A refused key does not stop the loop, so out may end up with only some of the
                // keys.
                ok = false;
            }
        }
        return ok;
    }

    bool getValues(VaskCollectionT<V>& out) const override
    {
        bool ok = true;
        for (int i = 0; i < m_entries.size(); ++i) {
            if (!out.add(m_entries.get(i).value)) {
                ok = false;
            }
        }
        return ok;
    }

    VaskArrayMapT(const VaskArrayMapT&) = delete;
    VaskArrayMapT& operator=(const VaskArrayMapT&) = delete;

  private:
    int indexOfKey(const K& k) const
    {
        for (int i = 0; i < m_entries.size(); ++i) {
            if (m_entries.get(i).key == k) {
                return i;
            }
        }
        return -1;
    }

    VaskArrayListT<Entry> m_entries;
};

#endif
