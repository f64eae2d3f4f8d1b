// Key-value pair stored by the array map. Two entries are equal when keys and values are.
#ifndef VASK_MAP_ENTRY_T_H
#define VASK_MAP_ENTRY_T_H

template <typename K, typename V> struct VaskMapEntryT {
    K key;
    V value;

    VaskMapEntryT(const K& k, const V& v) : key(k), value(v) {}

    bool operator==(const VaskMapEntryT& other) const { return key == other.key && value == other.value; }
};

#endif
