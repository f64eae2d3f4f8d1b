// Ordering of a priority queue's elements: Compare is negative when a comes before b.
#ifndef VASK_COMPARATOR_T_H
#define VASK_COMPARATOR_T_H

template <typename T> class VaskComparatorT
{
  public:
    virtual ~VaskComparatorT() {}
    virtual int Compare(const T& a, const T& b) = 0;
};

#endif
