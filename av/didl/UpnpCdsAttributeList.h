// Attribute list of DIDL-Lite objects and properties: the XML attribute list with the
// ContentDirectory filter rules (the attributes a peer needs are written whatever its Filter).
#ifndef UPNP_CDS_ATTRIBUTE_LIST_H
#define UPNP_CDS_ATTRIBUTE_LIST_H

#include "UpnpXmlAttributeList.h"

class UpnpCdsAttributeList : public UpnpXmlAttributeList
{
  public:
    enum { KEY_BUFFER_SIZE = 1024 }; // a longer "tag@attr" key is cut to fit

    UpnpCdsAttributeList(int n, UpnpXmlAttribute* attributes) : UpnpXmlAttributeList(n, attributes) {}
    UpnpCdsAttributeList(const UpnpCdsAttributeList& other) : UpnpXmlAttributeList(other) {}
    ~UpnpCdsAttributeList() override {}

    int Serialize(VaskString& out, const UpnpMmFilter* filter, const char* tag) const override;
    unsigned int GetSerializedLength(bool escaped, const UpnpMmFilter* filter,
                                     const char* tag) const override;
    // Written without a filter, when the filter names "tag@name" ("@name" for an object's own
    // attribute), and always for id, parentID and restricted of an object, protocolInfo of a
    // res and includeDerived of upnp:searchClass and upnp:createClass. Never without a name.
    bool isSerialize(unsigned int i, const UpnpMmFilter* filter, const char* tag) const override;

    using UpnpXmlAttributeList::Append;
    // Copies of every attribute of the other list after this one's: 0; 7000 when the other
    // list has no array; 2002 (this list unchanged).
    int Append(const UpnpCdsAttributeList& other);

    // Whether the filter names the key tag "@" name (tag null: an object attribute).
    static bool FilterMatchesKey(const UpnpMmFilter* filter, const char* tag, const char* name);
};

#endif
