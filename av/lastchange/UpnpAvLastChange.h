// A LastChange document of AVTransport or RenderingControl: its InstanceID entries, the
// text it writes (escaped once more as a whole, ready to be the state variable's value)
// and the reader of such a text. Used by one thread at a time.
#ifndef UPNP_AV_LAST_CHANGE_H
#define UPNP_AV_LAST_CHANGE_H

#include <cstdint>

#include "UpnpAvLastChangeInstance.h"

class UpnpAvLastChange
{
  public:
    enum {
        KIND_AVT = 0, // AVTransport
        KIND_RCS = 1, // RenderingControl
        WORK_SIZE = 204800,
    };

    // Status 2002 when the instance array cannot be allocated.
    UpnpAvLastChange(unsigned int capacity, unsigned int kind);
    virtual ~UpnpAvLastChange();

    // Reads a LastChange document (not escaped) and appends its instances: an InstanceID
    // whose val is not a number, and a variable without val, are left out. The parser's
    // code, kept as the status (2002 also when memory ran out on the way: what was read is
    // then incomplete); 7000 for a null or empty text or a failed construction.
    virtual int Set(const char* text);
    // Takes the instance; 7000 without an instance array or when full (the caller keeps it).
    virtual int AddLastChangeInstance(UpnpAvLastChangeInstance* instance);
    // Deletes the first instance of that ID; 7000 when there is none.
    virtual int RemoveLastChangeInstance(unsigned int instanceID);
    virtual unsigned int GetCount() const { return m_count; }
    virtual UpnpAvLastChangeInstance* GetLastChangeInstance(unsigned int i) const;
    // The whole document XML-escaped into buf (len bytes with the terminator). 0; 7000
    // without an instance array; 2002 without memory; 7004 when it does not fit in the
    // work buffer or in buf, which is then terminated.
    virtual int Serialize(char* buf, unsigned int len) const;
    virtual int Status() const { return static_cast<int>(m_status); }

  private:
    UpnpAvLastChange(const UpnpAvLastChange&) = delete;
    UpnpAvLastChange& operator=(const UpnpAvLastChange&) = delete;

    uint32_t m_status;
    uint32_t m_capacity;
    uint32_t m_kind;
    uint32_t m_count;
    UpnpAvLastChangeInstance** m_instances; // owned
};

#endif
