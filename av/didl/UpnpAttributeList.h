// The attribute list of every ContentDirectory object and property, and its form copied from
// the attributes of one SAX start tag (the DIDL-Lite reader's).
#ifndef UPNP_ATTRIBUTE_LIST_H
#define UPNP_ATTRIBUTE_LIST_H

#include "PplSaxAttr.h"
#include "UpnpCdsAttributeList.h"

class UpnpAttributeList : public UpnpCdsAttributeList
{
  public:
    // Copies of n {name, value} pairs. Test IsMemoryAllocated().
    UpnpAttributeList(int n, UpnpXmlAttribute* attributes) : UpnpCdsAttributeList(n, attributes) {}
    UpnpAttributeList(const UpnpAttributeList& other) : UpnpCdsAttributeList(other) {}
    ~UpnpAttributeList() override {}
};

// Copies every {name, value} of a SAX list in its order (the SAX texts are only borrowed).
// An entry that cannot be read, or memory running out, leaves the list empty without an
// array: IsMemoryAllocated() is then false.
class UpnpAttributeListAdapterSax : public UpnpAttributeList
{
  public:
    explicit UpnpAttributeListAdapterSax(PplSaxAttrList& attributes);

    // Fills list with copies of every {name, value} of the SAX list (the SAX adapters of
    // every dialect): 0, or non-zero for an unreadable entry or no memory.
    static int CopyAll(UpnpXmlAttributeList& list, PplSaxAttrList& attributes);
};

#endif
