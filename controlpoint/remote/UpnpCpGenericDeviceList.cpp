// UpnpCpGenericDeviceList: the owning child list of a device tree, or a view.
#include "UpnpCpGenericDeviceList.h"

#include <new>
#include <string.h>

#include "UpnpCpGenericDevice.h"

// Keeps devices in two arrays: elements, which GetElement reads, and entities, which the list
// deletes with itself. A view takes the caller's array as elements and counts no entities, so its
// devices outlive it; an owning list takes the array as entities and reads through a copy. Either
// way the array must come from new[], because ClearInstanceExcept frees both. m_marks notes which
// arrays the constructor allocated, and IsMemoryAllocated tests just those.
UpnpCpGenericDeviceList::UpnpCpGenericDeviceList(int n, UpnpCpGenericDevice** devices, bool view)
    : m_count(0), m_elements(nullptr), m_entityCount(0), m_entities(nullptr), m_capacity(n > 0 ? n : 0),
      m_marks(0)
{
    int count = n > 0 ? n : 0;
    if (view) {
        m_elements = devices;
        m_count = count;
        m_marks = ENTITIES_ALLOCATED;
        m_entities = new (std::nothrow) UpnpCpGenericDevice*[1];
        return;
    }
    m_entities = devices;
    m_entityCount = count;
    m_marks = ELEMENTS_ALLOCATED;
    m_elements = new (std::nothrow) UpnpCpGenericDevice*[count > 0 ? count : 1];
    if (m_elements != nullptr) {
        if (count > 0) {
            memcpy(m_elements, devices, sizeof(UpnpCpGenericDevice*) * static_cast<size_t>(count));
        }
        m_count = count;
    }
}

UpnpCpGenericDeviceList::UpnpCpGenericDeviceList(int capacity)
    : m_count(0), m_elements(nullptr), m_entityCount(0), m_entities(nullptr),
      m_capacity(capacity > 0 ? capacity : 0), m_marks(ELEMENTS_ALLOCATED | ENTITIES_ALLOCATED)
{
    int slots = capacity > 0 ? capacity : 1;
    m_elements = new (std::nothrow) UpnpCpGenericDevice*[slots];
    m_entities = new (std::nothrow) UpnpCpGenericDevice*[slots];
}

UpnpCpGenericDeviceList::~UpnpCpGenericDeviceList()
{
    ClearInstanceExcept(nullptr);
}

UpnpCpGenericDevice* UpnpCpGenericDeviceList::GetElement(int index) const
{
    return m_elements != nullptr && index >= 0 && index < m_count ? m_elements[index] : nullptr;
}

UpnpCpGenericDevice* UpnpCpGenericDeviceList::GetEntityElement(int index) const
{
    return m_entities != nullptr && index >= 0 && index < m_entityCount ? m_entities[index] : nullptr;
}

bool UpnpCpGenericDeviceList::IsMemoryAllocated() const
{
    return !((m_marks & ELEMENTS_ALLOCATED) != 0 && m_elements == nullptr) &&
           !((m_marks & ENTITIES_ALLOCATED) != 0 && m_entities == nullptr);
}

void UpnpCpGenericDeviceList::ClearInstanceExcept(UpnpCpGenericDevice* keep)
{
    UpnpCpGenericDevice** entities = m_entities;
    int count = m_entityCount;
    // Emptied before any deletion, so a second call, such as the destructor's after
    // DestroyExcludingDevice, finds a count of 0 and leaves keep alone.
    m_entities = nullptr;
    m_entityCount = 0;
    for (int i = 0; i < count && entities != nullptr; ++i) {
        UpnpCpGenericDevice* device = entities[i];
        if (device != nullptr && device != keep) {
            // Without this the device's destructor would go up to the parent and delete the tree
            // from there.
            device->setParent(nullptr);
            delete device;
        }
    }
    delete[] entities;
    delete[] m_elements;
    m_elements = nullptr;
    m_count = 0;
}

void UpnpCpGenericDeviceList::DestroyExcludingDevice(UpnpCpGenericDeviceList* list, UpnpCpGenericDevice* keep)
{
    if (list != nullptr) {
        list->ClearInstanceExcept(keep);
        delete list;
    }
}
