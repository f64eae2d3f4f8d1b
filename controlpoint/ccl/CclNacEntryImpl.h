// The control point's own access-control entry: four owned texts and three numbers behind
// CclNacEntry.
#ifndef CCL_NAC_ENTRY_IMPL_H
#define CCL_NAC_ENTRY_IMPL_H

#include <stdint.h>

#include "CclNacEntry.h"
#include "VaskString.h"

class CclNacEntryImpl : public CclNacEntry
{
  public:
    // Every text unset (null), every number 0.
    CclNacEntryImpl();
    ~CclNacEntryImpl() override {}

    CclNacEntryImpl(const CclNacEntryImpl&) = delete;
    CclNacEntryImpl& operator=(const CclNacEntryImpl&) = delete;

    const char* GetUDN() const override { return m_udn.CStr(); }
    const char* GetFriendlyName() const override { return m_friendlyName.CStr(); }
    const char* GetMacAddress() const override { return m_macAddress.CStr(); }
    const char* GetNickname() const override { return m_nickname.CStr(); }
    int GetPriority() const override { return m_priority; }
    int GetMediaCategory() const override { return m_mediaCategory; }
    int GetDeviceProfile() const override { return m_deviceProfile; }

    // Each copies the text (null unsets it). 0, or VASK_ERR_NO_MEMORY (the text is then unset).
    int SetUDN(const char* text) { return assign(m_udn, text); }
    int SetFriendlyName(const char* text) { return assign(m_friendlyName, text); }
    int SetMacAddress(const char* text) { return assign(m_macAddress, text); }
    int SetNickname(const char* text) { return assign(m_nickname, text); }
    void SetPriority(int priority) { m_priority = priority; }
    void SetMediaCategory(int category) { m_mediaCategory = category; }
    void SetDeviceProfile(int profile) { m_deviceProfile = profile; }

  private:
    static int assign(VaskString& field, const char* text);

    VaskString m_udn;
    VaskString m_friendlyName;
    VaskString m_macAddress;
    VaskString m_nickname;
    int32_t m_priority;
    int32_t m_mediaCategory;
    int32_t m_deviceProfile;
};

#endif
