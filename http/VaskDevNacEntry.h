// One client of the device access control as the table keeps it: its MAC and IPv4
// address, physical unit and client (model) information, and the access sequence that
// orders pending clients by their last access.
#ifndef VASK_DEV_NAC_ENTRY_H
#define VASK_DEV_NAC_ENTRY_H

#include <stdint.h>

class VaskDevNacEntry
{
  public:
    VaskDevNacEntry() : m_accessSequence(0) {}
    virtual ~VaskDevNacEntry() {}

    // Each text is null when unset.
    virtual const char* GetMacAddress() const = 0;
    virtual const char* GetIpAddress() const = 0;
    virtual const char* GetPhysicalUnitInfo() const = 0;
    virtual const char* GetClientInfo() const = 0;

    // Stamped by the access control under its table mutex; 0 at creation.
    uint32_t GetAccessSequence() const { return m_accessSequence; }
    void SetAccessSequence(uint32_t sequence) { m_accessSequence = sequence; }

  private:
    uint32_t m_accessSequence;
};

#endif
