// A remote ContentDirectory service as the AV device sorts it, with the hooks a derived
// control point may fill (this one builds no result factory or object builder of its own).
#ifndef UPNP_CP_CONTENT_DIRECTORY_H
#define UPNP_CP_CONTENT_DIRECTORY_H

#include "UpnpCpService.h"

class UpnpCdsObjectBuilder;
class UpnpCdsResultBuilder;

class UpnpCpContentDirectory : public UpnpCpService
{
  public:
    UpnpCpContentDirectory(UpnpGenericCP* cp, UpnpCpServiceInfo* info) : UpnpCpService(cp, info) {}
    ~UpnpCpContentDirectory() override {}

    virtual void init() {}
    virtual UpnpCdsResultBuilder* createInitialResultFactory() { return nullptr; }
    virtual UpnpCdsObjectBuilder* createInitialObjectBuilder() { return nullptr; }

    // No builder is taken: 7000.
    int RegisterObjectBuilder(UpnpCdsObjectBuilder* builder);
};

#endif
