// Owned {name, value} pairs written as XML attributes, filtered by an UpnpMmFilter with
// the keys "prefix@name". The DIDL-Lite attribute lists of the AV layer derive from it.
// A null value is written and measured as ""; an attribute with a null name is left out.
#ifndef UPNP_XML_ATTRIBUTE_LIST_H
#define UPNP_XML_ATTRIBUTE_LIST_H

#include <cstdint>

#include "PplSaxAttr.h"
#include "VaskString.h"

class UpnpMmFilter;

struct UpnpXmlAttribute {
    char* name;  // may be null
    char* value; // may be null
};

class UpnpXmlAttributeList
{
  public:
    enum { MAX_KEY_LENGTH = 1023 }; // characters of a "prefix@name" filter key

    // Copies of n attributes (names and values may be null). Test IsMemoryAllocated().
    UpnpXmlAttributeList(int n, UpnpXmlAttribute* attributes);
    UpnpXmlAttributeList(const UpnpXmlAttributeList& other);
    UpnpXmlAttributeList& operator=(const UpnpXmlAttributeList&) = delete;
    virtual ~UpnpXmlAttributeList();

    virtual unsigned int GetLength() const;
    virtual const char* GetName(unsigned int i) const;  // null at or beyond the count
    virtual const char* GetValue(unsigned int i) const; // null at or beyond the count
    // The value of the first attribute with exactly this name; null when none.
    virtual const char* GetValue(const char* name) const;
    // Appends ' name="escaped value"' for each attribute the filter admits (all without a
    // filter). Returns the characters appended; 0 when escaping fails (what was appended
    // so far stays).
    virtual int Serialize(VaskString& out, const UpnpMmFilter* filter, const char* prefix) const;
    // What Serialize would append; with escaped true, as it would be after one more XML
    // escaping. Saturates at the type's maximum.
    virtual unsigned int GetSerializedLength(bool escaped, const UpnpMmFilter* filter,
                                             const char* prefix) const;
    // Replaces the content with copies of n attributes: 0; 7000 for a bad count or array;
    // 2002 (the list then empty).
    virtual int init(int n, UpnpXmlAttribute* attributes);
    // Whether attribute i is written: its name exists, and the filter (if any) includes
    // "prefix@name".
    virtual bool isSerialize(unsigned int i, const UpnpMmFilter* filter, const char* prefix) const;

    // Copies of the other's pairs after this list's: 0, or 2002 with this list unchanged.
    int Append(const UpnpXmlAttributeList& other);
    bool IsMemoryAllocated() const { return m_attributes != nullptr; }

  protected:
    void freeAll();

    uint32_t m_count;
    UpnpXmlAttribute* m_attributes; // owned, strings owned
};

// An attribute list copied from the attributes of one SAX start tag.
class UpnpXmlAttributeListAdapterSax : public UpnpXmlAttributeList
{
  public:
    explicit UpnpXmlAttributeListAdapterSax(PplSaxAttrList& attributes);
};

#endif
