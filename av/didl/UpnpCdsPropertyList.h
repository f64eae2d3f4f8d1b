// Property list of a ContentDirectory object: every dc:title is written first, then the
// other properties, each in list order and once.
#ifndef UPNP_CDS_PROPERTY_LIST_H
#define UPNP_CDS_PROPERTY_LIST_H

#include "UpnpAvPropertyList.h"

class UpnpCdsPropertyList : public UpnpAvPropertyList
{
  public:
    explicit UpnpCdsPropertyList(unsigned int capacity) : UpnpAvPropertyList(capacity) {}
    UpnpCdsPropertyList(const UpnpCdsPropertyList& other) : UpnpAvPropertyList(other) {}
    ~UpnpCdsPropertyList() override {}

    int64_t Serialize(VaskString& out, const UpnpMmFilter* filter) const override;
    int64_t GetSerializedLength(bool escaped, const UpnpMmFilter* filter) const override;
};

#endif
