// Owned list of the property elements of one AV object, over UpnpArray. A failed push empties
// the list and leaves it invalid, so that a half-built object is never written.
#ifndef UPNP_AV_PROPERTY_LIST_H
#define UPNP_AV_PROPERTY_LIST_H

#include <cstdint>

#include "UpnpArray.h"
#include "UpnpAvProperty.h"

class UpnpAvPropertyList : public UpnpArray
{
  public:
    explicit UpnpAvPropertyList(unsigned int capacity); // test IsMemoryAllocated()
    // Clones of the other's properties in order; one whose clone fails is left out. Invalid
    // when the other is, or when a push fails (the copy is then empty).
    UpnpAvPropertyList(const UpnpAvPropertyList& other);
    UpnpAvPropertyList& operator=(const UpnpAvPropertyList&) = delete;
    ~UpnpAvPropertyList() override; // deletes the properties

    // Takes ownership: 0; 7005 when the list is not valid. When the append fails the list
    // deletes every property it holds and becomes invalid; p stays the caller's.
    int Push(UpnpAvProperty* p);
    UpnpAvProperty* Get(unsigned int i) const;
    // So that Get(0) is not ambiguous with the name lookup; null for a negative index.
    UpnpAvProperty* Get(int i) const { return i >= 0 ? Get(static_cast<unsigned int>(i)) : nullptr; }
    // The n-th property (from 0) of that name; entries without a name are skipped.
    UpnpAvProperty* Get(const char* name, unsigned int n) const;
    unsigned int GetNumOf(const char* name) const;
    void Clear(); // deletes every property

    // Every property in list order; the sum of what they appended.
    virtual int64_t Serialize(VaskString& out, const UpnpMmFilter* filter) const;
    virtual int64_t GetSerializedLength(bool escaped, const UpnpMmFilter* filter) const;

    bool IsValid() const { return m_valid != 0; }
    bool IsMemoryAllocated() const { return m_valid != 0; }
    void Print() const {}

  protected:
    uint8_t m_valid;
};

#endif
