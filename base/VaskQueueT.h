// Queue interface of the container templates.
#ifndef VASK_QUEUE_T_H
#define VASK_QUEUE_T_H

#include "VaskCollectionT.h"

template <typename T> class VaskQueueT : public VaskCollectionT<T>
{
  public:
    virtual bool offer(const T& x) = 0;
    virtual bool poll(T* out) = 0;           // takes the head out; out may be null
    virtual bool peek(T* out) const = 0;     // reads the head; out may be null
    virtual int getPosition(const T& x) = 0; // where offer inserts x; negative refuses it
};

#endif
