// The media server's Browse action hooks: the optional properties and resource attributes of
// each DIDL-Lite object from the database's records, the content URL of every resource, and
// the record factories.
#ifndef CDS_BROWSE_IMPL_H
#define CDS_BROWSE_IMPL_H

#include "VaskImsCdsBrowse.h"

class VaskImsUrlExt;

class CdsBrowseImpl : public VaskImsCdsBrowse
{
  public:
    CdsBrowseImpl(VaskImsCdsActionFactory* factory, MsDBManager* db) : VaskImsCdsBrowse(factory, db) {}

    int CollectOptionalObjectProperties(const char* objectId, MdbDataCdsObject* object, const char* host,
                                        unsigned streamingPort, unsigned index,
                                        UpnpCdsResultBuilder* builder) override;
    int CollectOptionalResAttributes(const char* objectId, MdbDataCdsResource* resource, const char* host,
                                     unsigned streamingPort, const char* protocolInfo, unsigned index,
                                     UpnpCdsResultBuilder* builder) override;
    VaskImsUrlInterface* GetUrlInterface(const char* host, unsigned port, const char* path,
                                         const char* objectId, const char* protocolInfo,
                                         MdbDataCdsResource* resource) override;
    int CreateCdsDataObject(MdbDataCdsObject** object) override;
    void DestroyCdsDataObject(MdbDataCdsObject* object) override;
    int CreateCdsDataResource(MdbDataCdsResource** resource) override;
    void DestroyCdsDataResource(MdbDataCdsResource* resource) override;

    // The content URL of an IFO file (the caller deletes it); null for an empty path or
    // when it cannot be made.
    static VaskImsUrlExt* getIfoFileURI(const char* host, unsigned port, const char* objectId,
                                        const char* ifoPath);
};

#endif
