// Growable array of pointers under the state-variable tables and the AV property lists.
// The elements are not owned; growth doubles the capacity. One owner serialises its use.
#ifndef UPNP_ARRAY_H
#define UPNP_ARRAY_H

#include <cstdint>

class UpnpArray
{
  public:
    // Capacity n (1 when n is 0); test IsValid() afterwards.
    explicit UpnpArray(unsigned int n);
    virtual ~UpnpArray(); // frees the storage only

    // Room for n elements: 0, 7005 without storage, 2002 out of memory (array unchanged).
    int Reserve(unsigned int n);
    // Stores p at i, growing to twice i when i is beyond the capacity; slots between the old
    // count and i become null. 2002 when the growth would pass 32 bits (array unchanged).
    int Set(unsigned int i, void* p);
    void* Get(unsigned int i) const; // null out of range
    // Appends p, doubling the capacity when full; errors as Set.
    int Push(void* p);
    void* Pop(); // the last element removed, null when empty

    unsigned int GetCount() const { return m_count; }
    unsigned int GetCapacity() const { return m_capacity; }
    bool IsValid() const { return m_elements != nullptr; }
    bool IsMemoryAllocated() const { return m_elements != nullptr; }

  protected:
    void** m_elements; // owned storage; the elements are not owned
    uint32_t m_count;
    uint32_t m_capacity;

  private:
    UpnpArray(const UpnpArray&) = delete;
    UpnpArray& operator=(const UpnpArray&) = delete;
};

#endif
