// The ContentDirectory Browse action over the media database: the mandatory properties and
// every resource as a content URL on the streaming port, the rest through the application's
// hooks. Search shares its object walk (GetDirectChildren).
#ifndef VASK_IMS_CDS_BROWSE_H
#define VASK_IMS_CDS_BROWSE_H

#include "MsDBManager.h"
#include "UpnpCdsResult.h"
#include "UpnpCdsResultBuilder.h"
#include "VaskImsNwAddress.h"
#include "VaskImsUrlInterface.h"

class VaskHttpAccessInfo;
class VaskImsCdsActionFactory;

// Runs under the ContentDirectory service mutex: one Browse or Search at a time.
class VaskImsCdsBrowse
{
  public:
    enum { BROWSE_METADATA = 0, BROWSE_DIRECT_CHILDREN = 1 };
    enum { PROTOCOL_INFO_SIZE = 1025, DTCP_TEXT_SIZE = 64 };

    VaskImsCdsBrowse(VaskImsCdsActionFactory* factory, MsDBManager* db);
    virtual ~VaskImsCdsBrowse() {}

    // Adds further properties of object #index; non-zero fails the action with 720.
    virtual int CollectOptionalObjectProperties(const char* objectId, MdbDataCdsObject* object,
                                                const char* host, unsigned streamingPort, unsigned index,
                                                UpnpCdsResultBuilder* builder) = 0;
    // Adds further "res@..." attributes of the resource just added; its result is the resource's.
    virtual int CollectOptionalResAttributes(const char* objectId, MdbDataCdsResource* resource,
                                             const char* host, unsigned streamingPort,
                                             const char* protocolInfo, unsigned index,
                                             UpnpCdsResultBuilder* builder) = 0;
    // A new URL object for the resource (the caller deletes it), or null.
    virtual VaskImsUrlInterface* GetUrlInterface(const char* host, unsigned port, const char* path,
                                                 const char* objectId, const char* protocolInfo,
                                                 MdbDataCdsResource* resource);
    virtual int CreateCdsDataObject(MdbDataCdsObject** object) = 0;
    virtual void DestroyCdsDataObject(MdbDataCdsObject* object) = 0;
    virtual int CreateCdsDataResource(MdbDataCdsResource** resource) = 0;
    virtual void DestroyCdsDataResource(MdbDataCdsResource* resource) = 0;

    // Reads the streaming port and the result maximum; 2002 without a specification.
    int Init();
    // On success *result is a new document owned by the caller; on failure every output is
    // cleared. updateId stays 0 (the service fills it).
    int DoBrowse(const char* objectId, int browseFlag, const char* filter, unsigned startingIndex,
                 unsigned requestedCount, const char* sortCriteria, const char* host,
                 const VaskImsNwAddress* addresses, unsigned addressCount, UpnpCdsResult** result,
                 unsigned* numberReturned, unsigned* totalMatches, unsigned* updateId);
    // The children of parentId, or with searchCriteria (not empty) the objects below it that
    // match: at most requestedCount from startingIndex, and the true total.
    int GetDirectChildren(const char* parentId, const char* filter, const char* searchCriteria,
                          const char* sortCriteria, const char* host, const VaskImsNwAddress* addresses,
                          unsigned addressCount, unsigned startingIndex, unsigned requestedCount,
                          unsigned streamingPort, bool isSearch, UpnpCdsResult** result,
                          unsigned* numberReturned, unsigned* totalMatches);
    // Sets the property only for a value that is neither null nor empty; 0 or the builder's code.
    int SetPropertyValue(unsigned index, const char* name, const char* value, UpnpCdsResultBuilder* builder);
    VaskHttpAccessInfo* GetSoapAccessInfo();

    unsigned GetMaxNumOfResult() const { return m_maxResults; }
    bool IsInitialized() const { return m_initialised; }

    // The protocolInfo with "DTCP1HOST=host;DTCP1PORT=port;" right after "application/x-dtcp1;"
    // in its content format, when the device supports DTCP and the value names neither yet;
    // otherwise a copy. 0; 2002 when it does not fit or memory runs out; 2003 unparsable.
    static int createDtcp1PInfo(const char* protocolInfo, const char* host, char* out, unsigned size);

    VaskImsCdsBrowse(const VaskImsCdsBrowse&) = delete;
    VaskImsCdsBrowse& operator=(const VaskImsCdsBrowse&) = delete;

  protected:
    MsDBManager* m_pDb;                  // not owned
    VaskImsCdsActionFactory* m_pFactory; // not owned
    unsigned m_streamingPort;
    unsigned m_maxResults;
    bool m_initialised;

  private:
    int getMetaData(const char* objectId, const char* filter, const char* host,
                    const VaskImsNwAddress* addresses, unsigned addressCount, UpnpCdsResult** result,
                    unsigned* numberReturned, unsigned* totalMatches);
    int collectAllObjectProperties(MdbDataCdsObject* object, const char* host, unsigned index,
                                   UpnpCdsResultBuilder* builder);
    int collectAllResources(MdbDataCdsObject* object, bool allAddresses, const char* host,
                            const VaskImsNwAddress* addresses, unsigned addressCount, unsigned index,
                            UpnpCdsResultBuilder* builder, MdbUserData* userData);
    int buildOneResource(const char* objectId, MdbDataCdsResource* resource, const char* host, unsigned index,
                         UpnpCdsResultBuilder* builder);
    int collectObject(MdbDataCdsObject* object, bool allAddresses, const char* host,
                      const VaskImsNwAddress* addresses, unsigned addressCount, unsigned index,
                      UpnpCdsResultBuilder* builder, MdbUserData* userData);
};

#endif
