// Map interface of the container templates.
#ifndef VASK_MAP_T_H
#define VASK_MAP_T_H

#include "VaskCollectionT.h"

template <typename K, typename V> class VaskMapT
{
  public:
    virtual ~VaskMapT() {}
    virtual void clear() = 0;
    virtual int size() const = 0;
    virtual bool containsKey(const K& k) const = 0;
    virtual bool containsValue(const V& v) const = 0;
    virtual bool get(const K& k, const V*& out) const = 0; // out unchanged when absent
    virtual V& get(const K& k) = 0;                        // the key must be present
    virtual const V& get(const K& k) const = 0;
    virtual bool put(const K& k, const V& v) = 0; // never overwrites: false for a present key
    virtual bool remove(const K& k) = 0;
    virtual bool getKeys(VaskCollectionT<K>& out) const = 0;
    virtual bool getValues(VaskCollectionT<V>& out) const = 0;
};

#endif
