// Scoped user of a VaskRefCounter: Increase at construction, Decrease at destruction.
#ifndef VASK_REF_H
#define VASK_REF_H

#include "VaskRefCounter.h"

class VaskRef
{
  public:
    explicit VaskRef(VaskRefCounter* counter) : m_counter(counter)
    {
        if (m_counter != nullptr) {
            m_counter->Increase();
        }
    }
    ~VaskRef()
    {
        if (m_counter != nullptr) {
            m_counter->Decrease();
        }
    }

    VaskRef(const VaskRef&) = delete;
    VaskRef& operator=(const VaskRef&) = delete;

  private:
    VaskRefCounter* m_counter;
};

#endif
