// Iterator interface of the container templates. Iterators are created on the heap by
// iterator() and deleted by the caller; they must not outlive or follow a changed container.
#ifndef VASK_ITERATOR_T_H
#define VASK_ITERATOR_T_H

template <typename T> class VaskIteratorT
{
  public:
    virtual ~VaskIteratorT() {}
    virtual bool hasNext() = 0;
    virtual T& next() = 0; // the current element; advances
    virtual bool remove() = 0;
};

#endif
