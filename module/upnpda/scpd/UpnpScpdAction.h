// One action of an SCPD: its name and up to 32 arguments in document order.
#ifndef UPNP_SCPD_ACTION_H
#define UPNP_SCPD_ACTION_H

#include <cstdint>

#include "UpnpScpdActionArgument.h"

class UpnpScpdAction
{
  public:
    enum { ARGUMENT_CAPACITY = 32 };

    UpnpScpdAction();
    // A deep copy of the name and every argument. When an argument cannot be copied, no
    // argument is kept and IsMemoryAllocated() is false.
    UpnpScpdAction(const UpnpScpdAction& other);
    ~UpnpScpdAction();

    const char* GetName() const { return m_name; }
    unsigned int GetArgumentCount() const { return m_argumentCount; }
    // Null beyond the count or without array.
    UpnpScpdActionArgument* GetArgument(unsigned int index) const;
    // The arguments whose direction text converts to direction.
    unsigned int GetArgumentCount(UpnpScpdDirection direction) const;

    // A copy: 0; 7000 for null; 2002.
    int SetName(const char* name);
    // Takes ownership on success: 0; 7005 without array; 7000 for null or when 32 are held
    // (the caller keeps the argument then).
    int AddArgument(UpnpScpdActionArgument* argument);

    bool IsMemoryAllocated() const;
    void Print() const {}

  private:
    UpnpScpdAction& operator=(const UpnpScpdAction&) = delete;

    enum { FLAG_ARRAY = 1, FLAG_COPIES = 2 };

    char* m_name;
    uint32_t m_argumentCapacity;
    uint32_t m_argumentCount;
    UpnpScpdActionArgument** m_arguments; // owned, with the arguments
    uint32_t m_flags;
    bool m_nameLost; // a copy could not keep the source's name
};

#endif
