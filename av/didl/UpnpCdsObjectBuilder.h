// Builds ContentDirectory objects for the DIDL-Lite reader; construction of the first
// object is started at once.
#ifndef UPNP_CDS_OBJECT_BUILDER_H
#define UPNP_CDS_OBJECT_BUILDER_H

#include "UpnpAvObjectBuilder.h"
#include "UpnpCdsObject.h"
#include "UpnpCdsProperty.h"

class UpnpCdsObjectBuilder : public UpnpAvObjectBuilder
{
  public:
    UpnpCdsObjectBuilder();
    ~UpnpCdsObjectBuilder() override {}

    UpnpCdsObject* GetObject() override;
    virtual int SetProperty(UpnpCdsProperty* p) { return UpnpAvObjectBuilder::SetProperty(p); }

  protected:
    UpnpAvPropertyList* createPropertyList() override;
};

#endif
