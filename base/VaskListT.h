// Indexed list interface of the container templates.
#ifndef VASK_LIST_T_H
#define VASK_LIST_T_H

#include "VaskCollectionT.h"

template <typename T> class VaskListT : public VaskCollectionT<T>
{
  public:
    virtual bool get(int i, T* out) const = 0; // false for a bad index or a null out
    virtual T& get(int i) = 0;                 // the index must be valid
    virtual const T& get(int i) const = 0;
    virtual int indexOf(const T& x) const = 0; // -1 when absent
    virtual bool removeAt(int i) = 0;
};

#endif
