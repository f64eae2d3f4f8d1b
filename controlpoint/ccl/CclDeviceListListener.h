// Told about every addition, removal and update in the control point's device list.
#ifndef CCL_DEVICE_LIST_LISTENER_H
#define CCL_DEVICE_LIST_LISTENER_H

class CclDevice;

enum CclDeviceListEvent : int {
    CCL_DEVICE_LIST_ADDED = 0,
    CCL_DEVICE_LIST_REMOVED = 1, // the record is still valid during the call
    CCL_DEVICE_LIST_UPDATED = 2, // values or state changed
};

// Called under the list's listener mutex, and so under the control point's device-list
// mutex that every caller of the list holds. A listener must not add or remove listeners of
// the same list (the mutex is not recursive).
class CclDeviceListListener
{
  public:
    virtual ~CclDeviceListListener() {}
    virtual void DeviceListUpdated(CclDeviceListEvent event, CclDevice const& device) = 0;
};

#endif
