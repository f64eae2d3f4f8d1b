// A fixed-capacity list of pointers (not owned); the daemon's callers pass interface and
// control-point lists in it.
#ifndef UPNP_LIST_H
#define UPNP_LIST_H

class UpnpList
{
  public:
    explicit UpnpList(int capacity);   // allocates the array; IsMemoryAllocated tells whether it could
    UpnpList(int count, void** array); // takes the caller's array (new[]) with count and capacity count
    virtual ~UpnpList();               // deletes the array in both cases

    virtual int GetCount() const { return m_count; }
    virtual int AddElement(void* element); // 7000 when full
    virtual void* GetElement(int i) const; // null outside 0 .. count - 1

    bool IsMemoryAllocated() const { return m_array != nullptr || (m_flags & ALLOCATED) == 0; }

    UpnpList(const UpnpList&) = delete;
    UpnpList& operator=(const UpnpList&) = delete;

  private:
    enum { ALLOCATED = 1 };
    void** m_array;
    int m_count;
    int m_capacity;
    unsigned m_flags;
};

#endif
