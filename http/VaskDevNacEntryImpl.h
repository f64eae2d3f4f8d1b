// The device access control's own entry: four owned texts behind VaskDevNacEntry.
#ifndef VASK_DEV_NAC_ENTRY_IMPL_H
#define VASK_DEV_NAC_ENTRY_IMPL_H

#include "VaskDevNacEntry.h"
#include "VaskString.h"

class VaskDevNacEntryImpl : public VaskDevNacEntry
{
  public:
    // Every text unset (null).
    VaskDevNacEntryImpl()
        : m_macAddress(VaskString::NONE), m_ipAddress(VaskString::NONE), m_physicalUnitInfo(VaskString::NONE),
          m_clientInfo(VaskString::NONE)
    {
    }
    ~VaskDevNacEntryImpl() override {}

    VaskDevNacEntryImpl(const VaskDevNacEntryImpl&) = delete;
    VaskDevNacEntryImpl& operator=(const VaskDevNacEntryImpl&) = delete;

    const char* GetMacAddress() const override { return m_macAddress.CStr(); }
    const char* GetIpAddress() const override { return m_ipAddress.CStr(); }
    const char* GetPhysicalUnitInfo() const override { return m_physicalUnitInfo.CStr(); }
    const char* GetClientInfo() const override { return m_clientInfo.CStr(); }

    // Each copies the text (null unsets it). 0, or VASK_ERR_NO_MEMORY (the text is then unset).
    int SetMacAddress(const char* text) { return assign(m_macAddress, text); }
    int SetIpAddress(const char* text) { return assign(m_ipAddress, text); }
    int SetPhysicalUnitInfo(const char* text) { return assign(m_physicalUnitInfo, text); }
    int SetClientInfo(const char* text) { return assign(m_clientInfo, text); }

  private:
    static int assign(VaskString& field, const char* text);

    VaskString m_macAddress;
    VaskString m_ipAddress;
    VaskString m_physicalUnitInfo;
    VaskString m_clientInfo;
};

#endif
