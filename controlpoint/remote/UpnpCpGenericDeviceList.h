// The children of a device: the devices the list shows (elements) and those it owns
// (entities). An owning list shows a copy of its own devices; a view shows a caller's array
// and owns no device.
#ifndef UPNP_CP_GENERIC_DEVICE_LIST_H
#define UPNP_CP_GENERIC_DEVICE_LIST_H

#include <stdint.h>

class UpnpCpGenericDevice;

class UpnpCpGenericDeviceList
{
  public:
    // Takes devices (a new[] array of n); view false: the n devices become owned.
    UpnpCpGenericDeviceList(int n, UpnpCpGenericDevice** devices, bool view);
    explicit UpnpCpGenericDeviceList(int capacity);
    virtual ~UpnpCpGenericDeviceList();

    int GetCount() const { return m_count; }
    UpnpCpGenericDevice* GetElement(int index) const; // null outside 0 .. count - 1
    int GetEntityCount() const { return m_entityCount; }
    int GetCapacity() const { return m_capacity; }
    UpnpCpGenericDevice* GetEntityElement(int index) const;
    bool IsMemoryAllocated() const;

    // Each owned device other than keep gets a null parent and is deleted; both arrays go.
    void ClearInstanceExcept(UpnpCpGenericDevice* keep);
    static void DestroyExcludingDevice(UpnpCpGenericDeviceList* list, UpnpCpGenericDevice* keep);

    UpnpCpGenericDeviceList(const UpnpCpGenericDeviceList&) = delete;
    UpnpCpGenericDeviceList& operator=(const UpnpCpGenericDeviceList&) = delete;

  private:
    enum { ELEMENTS_ALLOCATED = 1, ENTITIES_ALLOCATED = 2 };

    int32_t m_count;
    UpnpCpGenericDevice** m_elements;
    int32_t m_entityCount;
    UpnpCpGenericDevice** m_entities; // owned devices
    int32_t m_capacity;
    unsigned int m_marks;
};

#endif
