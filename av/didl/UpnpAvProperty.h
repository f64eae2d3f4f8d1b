// Base of one property element of every AV element model (DIDL-Lite and its sister
// dialects): qualified name, unescaped text and an optional attribute list, all owned. The
// dialects decide which properties a filter lets through; the element text is shared.
#ifndef UPNP_AV_PROPERTY_H
#define UPNP_AV_PROPERTY_H

#include <cstdint>
#include <new>

#include "UpnpXmlAttributeList.h"
#include "VaskString.h"

class UpnpMmFilter;

class UpnpAvProperty
{
  public:
    enum {
        COPIED_NAME = 1u << 0,  // this object copied its name
        COPIED_VALUE = 1u << 1, // this object copied its value
    };

    virtual ~UpnpAvProperty();

    virtual UpnpAvProperty* Clone() const = 0; // null when memory runs out
    virtual const char* GetName() const { return m_name; }
    virtual const char* GetValue() const { return m_value; }
    // Appends the element when the filter lets it through; the characters appended.
    virtual int Serialize(VaskString& out, const UpnpMmFilter* filter) const = 0;
    // What Serialize appends; with escaped, its length after one more XML escaping.
    virtual int64_t GetSerializedLength(bool escaped, const UpnpMmFilter* filter) const = 0;

    // False when a part this object was meant to copy is missing.
    bool IsMemoryAllocated() const;
    // Owned by the property; may be null.
    UpnpXmlAttributeList* GetAttributes() const { return m_attributes; }
    void Print() const {}

  protected:
    // Takes ownership of all three (new[] strings); none is copied.
    UpnpAvProperty(char* name, UpnpXmlAttributeList* attributes, char* value);
    // Copies of the other's name and value (the attribute list is the derived class's to copy).
    UpnpAvProperty(const UpnpAvProperty& other);
    UpnpAvProperty& operator=(const UpnpAvProperty&) = delete;

    // "<name attrs>escaped value</name>", the attributes through their own filter rule with
    // the property name as tag. A property without a name appends nothing. The characters
    // appended; fewer than the text's length when memory ran out on the way.
    int serializeElement(VaskString& out, const UpnpMmFilter* filter) const;
    // Whether the filter names one of this property's "name@attr" keys.
    bool filterNamesAttribute(const UpnpMmFilter* filter) const;
    // The dialects' copies: the other's attribute list as their list type L (null when it
    // cannot be made whole), and a clone that is null unless complete.
    template <class L> static UpnpXmlAttributeList* copyAttributes(const UpnpXmlAttributeList* list)
    {
        L* copy = new (std::nothrow) L(*static_cast<const L*>(list));
        if (copy != nullptr && !copy->IsMemoryAllocated()) {
            delete copy;
            copy = nullptr;
        }
        return copy;
    }
    template <class P> static P* completeClone(const P& property)
    {
        P* copy = new (std::nothrow) P(property);
        if (copy != nullptr && !copy->IsMemoryAllocated()) {
            delete copy;
            copy = nullptr;
        }
        return copy;
    }
    int64_t elementLength(bool escaped, const UpnpMmFilter* filter) const;

    char* m_name;
    char* m_value;
    UpnpXmlAttributeList* m_attributes;
    uint32_t m_copyFlags;
};

#endif
