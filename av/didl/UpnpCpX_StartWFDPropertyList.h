// Property list of an X_StartWFD object: every dc:title first, then the others in list
// order, each once (the ContentDirectory order).
#ifndef UPNP_CP_X_STARTWFD_PROPERTY_LIST_H
#define UPNP_CP_X_STARTWFD_PROPERTY_LIST_H

#include "UpnpCdsPropertyList.h"

class UpnpCpX_StartWFDPropertyList : public UpnpCdsPropertyList
{
  public:
    explicit UpnpCpX_StartWFDPropertyList(unsigned int n) : UpnpCdsPropertyList(n) {}
    UpnpCpX_StartWFDPropertyList(const UpnpCpX_StartWFDPropertyList& other) : UpnpCdsPropertyList(other) {}
    ~UpnpCpX_StartWFDPropertyList() override {}
};

#endif
