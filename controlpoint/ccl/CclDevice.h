// The control point's record of one remote device as the application sees it: identity and
// naming, the attributes taken from its access-control entry, its state in the device list,
// the error of its last failed alive, and the remote device tree while it is active.
#ifndef CCL_DEVICE_H
#define CCL_DEVICE_H

#include <stdint.h>

#include "CclNacEntry.h"
#include "VaskString.h"

class UpnpCpGenericDevice;

enum CclDeviceState : int {
    CCL_DEVICE_STATE_ACTIVE = 1,      // seen alive, remote device tree attached
    CCL_DEVICE_STATE_INACTIVE = 2,    // known, not currently confirmed alive
    CCL_DEVICE_STATE_DEACTIVATED = 3, // the control point is deactivated (network down)
    CCL_DEVICE_STATE_ERROR = 4,       // the last alive failed; see the error code
};

// 0 none; the control point sets the other values.
typedef int CclDeviceErrorCode;
enum { CCL_DEVICE_ERROR_NONE = 0 };

// No lock of its own: every user holds the control point's device-list mutex.
class CclDevice
{
  public:
    // Every text null, numbers 0, state inactive, no error, no tree.
    CclDevice();
    // The three texts copied (null stays null); check IsMemoryAllocated.
    CclDevice(const char* udn, const char* friendlyName, const char* macAddress);
    // Deletes the tree it holds.
    virtual ~CclDevice();

    CclDevice(const CclDevice&) = delete;
    CclDevice& operator=(const CclDevice&) = delete;

    // UDN, friendly name, MAC address and nickname equal as texts (two nulls are equal),
    // priority, media category and state equal; the device profile, the error code and the
    // tree are not compared.
    virtual bool Equals(CclDevice const& other) const;
    // Copies the source's values where they differ (UDN, friendly name, MAC address,
    // nickname, priority, media category, device profile, state, error code), then settles
    // the tree: this record keeps its own only when the source is active with a tree and
    // both trees have the same device type and location; otherwise an active source's tree
    // moves here (UpdateDeviceProfile is then called), or this record's tree is dropped.
    // True when anything changed.
    virtual bool Update(CclDevice& source);
    // Copies the entry's texts and numbers where they differ; state, error code and tree are
    // untouched. True when anything changed.
    virtual bool Update(CclNacEntry const& entry);
    // Any state other than active deletes the tree.
    virtual void SetDeviceState(CclDeviceState state);
    virtual void SetDeviceErrorCode(CclDeviceErrorCode code);
    // Called after a new tree was attached; does nothing here.
    virtual void UpdateDeviceProfile();

    // False when a text given to the constructor could not be copied.
    bool IsMemoryAllocated() const { return m_allocated; }

    // Each text is null when unset.
    const char* GetUDN() const { return m_udn.CStr(); }
    const char* GetFriendlyName() const { return m_friendlyName.CStr(); }
    const char* GetMacAddress() const { return m_macAddress.CStr(); }
    const char* GetNickname() const { return m_nickname.CStr(); }
    int GetPriority() const { return m_priority; }
    int GetMediaCategory() const { return m_mediaCategory; }
    int GetDeviceProfile() const { return m_deviceProfile; }
    CclDeviceState GetDeviceState() const { return m_state; }
    CclDeviceErrorCode GetDeviceErrorCode() const { return m_errorCode; }
    // Owned by the record; valid while the record holds it.
    UpnpCpGenericDevice* GetRemoteDevice() const { return m_remoteDevice; }

    // Each copies the text (null unsets it). 0, or VASK_ERR_NO_MEMORY (the text is then unset).
    int SetUDN(const char* text) { return assign(m_udn, text); }
    int SetFriendlyName(const char* text) { return assign(m_friendlyName, text); }
    int SetMacAddress(const char* text) { return assign(m_macAddress, text); }
    int SetNickname(const char* text) { return assign(m_nickname, text); }
    void SetPriority(int priority) { m_priority = priority; }
    void SetMediaCategory(int category) { m_mediaCategory = category; }
    void SetDeviceProfile(int profile) { m_deviceProfile = profile; }
    // The record takes the tree and deletes the one it held (unless it is the same).
    void SetRemoteDevice(UpnpCpGenericDevice* device);
    // Hands the tree to the caller; the record then holds none.
    UpnpCpGenericDevice* ReleaseRemoteDevice();

    // Texts equal, two nulls equal.
    static bool IsSameText(const char* a, const char* b);

  private:
    static int assign(VaskString& field, const char* text);
    // Copies text into field when it differs; true when it did.
    static bool copyText(VaskString& field, const char* text);
    bool settleRemoteDevice(CclDevice& source);
    void takeRemoteDevice(CclDevice& source);

    VaskString m_udn;
    VaskString m_friendlyName;
    VaskString m_macAddress;
    VaskString m_nickname;
    int32_t m_priority;
    int32_t m_mediaCategory;
    int32_t m_deviceProfile;
    CclDeviceState m_state;
    CclDeviceErrorCode m_errorCode;
    UpnpCpGenericDevice* m_remoteDevice; // owned
    bool m_allocated;
};

#endif
