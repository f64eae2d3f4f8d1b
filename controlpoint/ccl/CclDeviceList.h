// The records of the allowed devices, in the order they were added, with listeners (the GENA
// subscription manager, the bridge's pump) told about every addition, removal and update.
#ifndef CCL_DEVICE_LIST_H
#define CCL_DEVICE_LIST_H

#include "CclDevice.h"
#include "CclDeviceListListener.h"
#include "CclNacEntry.h"
#include "VaskArrayListT.h"
#include "VaskMutex.h"

// The record array has no lock: every caller holds the control point's device-list mutex.
// The listener mutex guards the listeners and is held while they run; the registration
// calls take only this mutex. The list never deletes a record: a record taken out is
// deleted by whoever took it out, and the control point deletes those still listed before
// it destroys the list.
class CclDeviceList
{
  public:
    // Room for max(1, n) records.
    explicit CclDeviceList(int n);
    // Deletes the two arrays only.
    virtual ~CclDeviceList();

    CclDeviceList(const CclDeviceList&) = delete;
    CclDeviceList& operator=(const CclDeviceList&) = delete;

    bool IsMemoryAllocated() const { return m_devices != nullptr && m_listeners != nullptr; }

    int Size() const { return m_devices != nullptr ? m_devices->size() : 0; }
    // Null for an index outside 0 .. Size() - 1.
    CclDevice* GetDeviceAt(int index) const;
    // The first record of that UDN in list order; null for null or no match.
    CclDevice* GetDevice(char const* udn) const;
    // Lists the record and raises added. False (the caller keeps the record) for null, a
    // record without UDN, a UDN already listed, or no memory.
    bool AddDevice(CclDevice* device);
    // Takes the record out and raises removed; the caller then deletes it. False for null or
    // an absent UDN.
    bool RemoveDevice(char const* udn);
    // Updates the listed record of the source's UDN from the source (which stays the
    // caller's, and may give up its tree) and raises updated. False, with no event, for null,
    // a null UDN, no listed record, or nothing changed.
    bool UpdateDevice(CclDevice* source);
    // Updates the listed record of the entry's UDN from the entry, with no event. False when
    // the entry has no UDN, no record matches or nothing changed.
    bool UpdateDevice(CclNacEntry const& entry);
    // A listed record whose state differs takes the state (dropping its tree unless active)
    // and raises updated.
    void SetDeviceState(char const* udn, CclDeviceState state);
    // As SetDeviceState for every listed record, one event per changed record, in list order.
    void SetAllDeviceState(CclDeviceState state);

    // False for null, a listener already registered, or no memory.
    bool AddDeviceListListener(CclDeviceListListener* listener);
    // False for null or one not registered.
    bool RemoveDeviceListListener(CclDeviceListListener* listener);

  private:
    int indexOf(char const* udn) const;
    void notify(CclDeviceListEvent event, CclDevice const& device);

    VaskArrayListT<CclDevice*>* m_devices;               // records not owned
    VaskArrayListT<CclDeviceListListener*>* m_listeners; // not owned
    VaskMutex m_listenerMutex;
};

#endif
