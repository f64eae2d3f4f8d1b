// Priority queue template: the ring queue with an ordered insertion position. A new element
// goes after every element equal to it, so equals keep insertion order whichever way the
// insertion scan runs (from the head suits elements that usually go near the front).
#ifndef VASK_PRIORITY_QUEUE_T_H
#define VASK_PRIORITY_QUEUE_T_H

#include "VaskArrayQueueT.h"
#include "VaskComparatorT.h"

template <typename T> class VaskPriorityQueueT : public VaskArrayQueueT<T>
{
  public:
    // The comparator is not owned. scanFromHead chooses the direction of the insertion scan.
    VaskPriorityQueueT(int capacity, VaskComparatorT<T>* comparator, bool scanFromHead)
        : VaskArrayQueueT<T>(capacity), m_comparator(comparator), m_scanFromHead(scanFromHead)
    {
    }
    ~VaskPriorityQueueT() override {}

    int getPosition(const T& x) override
    {
        int n = this->size();
        if (n == 0 || m_comparator == nullptr) {
            return this->m_tail;
        }
        if (m_scanFromHead) {
            for (int k = 0; k < n; ++k) {
                int s = this->slotOf(k);
                if (m_comparator->Compare(x, this->m_storage[s]) < 0) {
                    return s;
                }
            }
            return this->m_tail;
        }
        for (int k = n - 1; k >= 0; --k) {
            if (m_comparator->Compare(x, this->m_storage[this->slotOf(k)]) >= 0) {
                return this->slotOf(k + 1);
            }
        }
        return this->m_head;
    }

  private:
    VaskComparatorT<T>* m_comparator;
    bool m_scanFromHead;
};

#endif
