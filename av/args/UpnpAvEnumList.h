// A small list of enumeration values: over the caller's array, or over one of its own.
#ifndef UPNP_AV_ENUM_LIST_H
#define UPNP_AV_ENUM_LIST_H

#include <cstdint>

class UpnpAvEnumList
{
  public:
    UpnpAvEnumList(int n, int* values); // wraps n values, not owned
    explicit UpnpAvEnumList(int capacity);
    virtual ~UpnpAvEnumList();

    virtual int GetCount() const { return m_count; }
    int GetElement(int i) const; // 0 outside the count
    int AddElement(int value);   // 7000 when full
    bool IsMemoryAllocated() const { return !(m_flags & OWNS_ARRAY) || m_elements != nullptr; }
    void Assert(bool) const {}

  private:
    enum { OWNS_ARRAY = 1 };
    UpnpAvEnumList(const UpnpAvEnumList&) = delete;
    UpnpAvEnumList& operator=(const UpnpAvEnumList&) = delete;

    int* m_elements;
    int32_t m_count;
    int32_t m_capacity;
    uint32_t m_flags;
};

#endif
