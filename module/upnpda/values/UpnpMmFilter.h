// The Filter argument of Browse and Search: a CSV list of property names in which "*"
// admits every name. Attribute names are written "prefix@name" ("res@size", "@id").
#ifndef UPNP_MM_FILTER_H
#define UPNP_MM_FILTER_H

#include "UpnpCsvString.h"

class UpnpMmFilter : public UpnpCsvString
{
  public:
    explicit UpnpMmFilter(int n) : UpnpCsvString(n) {}
    explicit UpnpMmFilter(const char* text) : UpnpCsvString(text) {}
    ~UpnpMmFilter() override {}

    // True when an element is "*", else exact membership.
    bool IsIncluded(const char* name) const override;
};

#endif
