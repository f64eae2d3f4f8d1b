// One remote device as the control point's access-control table keeps it: identity, the
// attributes the application sets (nickname, priority, media category, device profile) and
// the access sequence that orders pending devices by their last alive.
#ifndef CCL_NAC_ENTRY_H
#define CCL_NAC_ENTRY_H

#include <stdint.h>

class CclNacEntry
{
  public:
    CclNacEntry() : m_accessSequence(0) {}
    virtual ~CclNacEntry() {}

    // Each text is null when unset.
    virtual const char* GetUDN() const = 0;
    virtual const char* GetFriendlyName() const = 0;
    virtual const char* GetMacAddress() const = 0;
    virtual const char* GetNickname() const = 0;
    virtual int GetPriority() const = 0;
    virtual int GetMediaCategory() const = 0;
    virtual int GetDeviceProfile() const = 0;

    // Stamped by the table under its mutex (AddEntry, TouchEntry); 0 at creation.
    uint32_t GetAccessSequence() const { return m_accessSequence; }
    void SetAccessSequence(uint32_t sequence) { m_accessSequence = sequence; }

  private:
    uint32_t m_accessSequence;
};

#endif
