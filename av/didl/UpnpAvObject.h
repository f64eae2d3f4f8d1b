// Base of one element object of every AV element model: its own attributes and its property
// list, both owned. The element text is the same for every dialect; the tag, the filter
// rules and the property order come from the dialect's classes.
#ifndef UPNP_AV_OBJECT_H
#define UPNP_AV_OBJECT_H

#include <cstdint>

#include "UpnpAvPropertyList.h"
#include "UpnpXmlAttributeList.h"

class UpnpMmFilter;

class UpnpAvObject
{
  public:
    virtual ~UpnpAvObject(); // the property list, then the attribute list

    virtual unsigned int GetAllPropertyCount() const;
    virtual unsigned int GetPropertyCountByName(const char* name) const;
    // Null when absent. Returned texts stay the object's.
    virtual const char* GetAttributeValue(const char* name) const;
    virtual const char* GetPropertyValue(const char* name, unsigned int i) const;
    virtual const char* GetPropertyAttributeValue(const char* name, const char* attr, unsigned int i) const;
    // Takes ownership: 0; 7000 when a list is set already (the caller keeps the new one).
    virtual int setProperties(UpnpAvPropertyList* properties);
    virtual const char* getTagName() const = 0; // null: the object cannot be written

    UpnpAvProperty* GetPropertyByIndex(unsigned int i) const;
    UpnpAvProperty* GetPropertyByName(const char* name, unsigned int i) const;
    // Takes ownership: 0; 7000 when a list is set already.
    int setAttributes(UpnpXmlAttributeList* attributes);
    // Writes the element at *pos (no terminator), advancing *pos and lowering *remaining:
    // 0; 7000 without a tag or when memory ran out (nothing written); 7004 when it does not
    // fit (the room is filled with its start and *remaining is 0).
    int Serialize(char** pos, unsigned long* remaining, const UpnpMmFilter* filter) const;
    // The characters Serialize writes; with escaped, after one more XML escaping. -1 without
    // a tag.
    int64_t GetSerializedLength(bool escaped, const UpnpMmFilter* filter) const;
    // The same with the properties in list order, whatever order the dialect's list writes
    // (the X_StartWFD document writes its objects so).
    int SerializeInListOrder(char** pos, unsigned long* remaining, const UpnpMmFilter* filter) const;
    int64_t GetSerializedLengthInListOrder(bool escaped, const UpnpMmFilter* filter) const;
    void Print() const {}

  protected:
    UpnpAvObject(UpnpXmlAttributeList* attributes, UpnpAvPropertyList* properties);

    UpnpXmlAttributeList* m_attributes;
    UpnpAvPropertyList* m_properties;

  private:
    int serializeElement(char** pos, unsigned long* remaining, const UpnpMmFilter* filter,
                         bool listOrder) const;
    int64_t elementLength(bool escaped, const UpnpMmFilter* filter, bool listOrder) const;

    UpnpAvObject(const UpnpAvObject&) = delete;
    UpnpAvObject& operator=(const UpnpAvObject&) = delete;
};

#endif
