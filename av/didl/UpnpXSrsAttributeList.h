// Attribute lists of x_srs objects and properties: the plain filter rule (without a filter
// everything, else only what the filter names as "tag@name", "@name" for an object's own
// attribute); nothing is always written.
#ifndef UPNP_XSRS_ATTRIBUTE_LIST_H
#define UPNP_XSRS_ATTRIBUTE_LIST_H

#include "PplSaxAttr.h"
#include "UpnpXmlAttributeList.h"

class UpnpXSrsAttributeList : public UpnpXmlAttributeList
{
  public:
    // Copies of n {name, value} pairs. Test IsMemoryAllocated().
    UpnpXSrsAttributeList(int n, UpnpXmlAttribute* attributes) : UpnpXmlAttributeList(n, attributes) {}
    UpnpXSrsAttributeList(const UpnpXSrsAttributeList& other) : UpnpXmlAttributeList(other) {}
    ~UpnpXSrsAttributeList() override {}
};

// Copies every {name, value} of one start tag's SAX list, as the DIDL-Lite adapter does.
class UpnpXSrsAttributeListAdapterSax : public UpnpXSrsAttributeList
{
  public:
    explicit UpnpXSrsAttributeListAdapterSax(PplSaxAttrList& attributes);
};

#endif
