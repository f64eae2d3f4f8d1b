// Collection interface of the container templates (lists and queues). Containers are not
// thread-safe: every owner guards its container with its own lock.
#ifndef VASK_COLLECTION_T_H
#define VASK_COLLECTION_T_H

#include "VaskIteratorT.h"

template <typename T> class VaskCollectionT
{
  public:
    virtual ~VaskCollectionT() {}
    virtual bool add(const T& x) = 0;
    virtual void clear() = 0;
    virtual bool contains(const T& x) const = 0;
    virtual bool isEmpty() const = 0;
    virtual bool remove(const T& x) = 0;
    virtual int size() const = 0;
    virtual VaskIteratorT<T>* iterator() = 0; // caller deletes; null when out of memory
};

#endif
