// One InstanceID of a LastChange document: the instance's changed state variables as
// {name, value, channel} triples in the order added, and their element lines.
#ifndef UPNP_AV_LAST_CHANGE_INSTANCE_H
#define UPNP_AV_LAST_CHANGE_INSTANCE_H

#include <cstdint>

class UpnpAvLastChangeInstance
{
  public:
    UpnpAvLastChangeInstance(unsigned int instanceID, unsigned int capacity);
    virtual ~UpnpAvLastChangeInstance();

    // Takes the three new[] strings (the channel may be null). 7000, with the strings left
    // to the caller, when an array is missing, the instance is full or the name is empty.
    virtual int AddStateVariable(char* name, char* value, char* channel);
    // Replaces value i (the old one is released) and takes the new one; 7000 out of range,
    // the value then staying the caller's.
    virtual int SetValue(unsigned int i, char* value);
    // SetValue on the first variable of exactly that name; 7000 when there is none.
    virtual int ReplaceValue(char* name, char* value);
    virtual unsigned int GetCount() const { return m_count; }
    virtual unsigned int GetInstanceID() const { return m_instanceID; }
    // Null out of range; the strings stay the instance's.
    virtual const char* GetName(unsigned int i) const;
    virtual const char* GetValue(unsigned int i) const;
    virtual const char* GetChannel(unsigned int i) const;
    // The InstanceID element with one line per variable, values XML-escaped, into buf (len
    // bytes with the terminator). 0; 7004 when a piece does not fit (buf then holds a
    // terminated prefix); 2002 without memory for the escaping.
    virtual int Serialize(char* buf, unsigned long len) const;

    // False when the variable arrays could not be allocated.
    bool IsMemoryAllocated() const
    {
        return m_names != nullptr && m_values != nullptr && m_channels != nullptr;
    }

  private:
    UpnpAvLastChangeInstance(const UpnpAvLastChangeInstance&) = delete;
    UpnpAvLastChangeInstance& operator=(const UpnpAvLastChangeInstance&) = delete;

    uint32_t m_instanceID;
    uint32_t m_capacity;
    uint32_t m_count;
    char** m_names;    // owned, m_capacity slots
    char** m_values;   // owned
    char** m_channels; // owned, entries may be null
};

#endif
