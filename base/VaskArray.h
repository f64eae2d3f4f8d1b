// A growable array of untyped pointers (the items are not owned). Push doubles the storage,
// Set beyond the capacity grows it to twice the index, Reserve grows to exactly what is asked.
#ifndef VASK_ARRAY_H
#define VASK_ARRAY_H

#include <stdint.h>

class VaskArray
{
  public:
    explicit VaskArray(unsigned int capacity); // a capacity of 0 allocates one slot
    virtual ~VaskArray();                      // frees the storage, not the items

    bool IsMemoryAllocated() const { return m_items != nullptr; }
    bool IsValid() const { return m_items != nullptr; }

    // 0; 2002 when there is no storage or the new storage cannot be allocated. Never shrinks.
    int Reserve(unsigned int n);
    // Stores item at index i; slots between the old size and i become null. 0 or 2002.
    int Set(unsigned int i, void* item);
    void* Get(unsigned int i) const; // null when there is no storage or i is not below the size
    int Push(void* item);            // 0 or 2002 (nothing appended)
    void* Pop();                     // the last item, null when empty

    uint32_t GetSize() const { return m_size; }
    uint32_t GetCapacity() const { return m_capacity; }

    VaskArray(const VaskArray&) = delete;
    VaskArray& operator=(const VaskArray&) = delete;

  protected:
    // Grows the storage to exactly n slots (n above the capacity): 0 or 2002.
    int grow(uint64_t n);

    void** m_items;
    uint32_t m_size;
    uint32_t m_capacity;
};

#endif
