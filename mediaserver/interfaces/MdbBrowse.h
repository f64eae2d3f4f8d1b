// The media database's reading part for Browse and Search: one object's metadata, an
// iteration over children or search results, and an iteration over an object's resources.
// Thread contract: MsDBManager.h.
#ifndef MDB_BROWSE_H
#define MDB_BROWSE_H

#include "MdbDataCdsObject.h"
#include "MdbDataCdsResource.h"
#include "MdbUserData.h"

// Every operation returns a database code (VaskImsStatus.h); the core releases every handle it
// obtained, on every path, with the matching release operation.
class MdbBrowse
{
  public:
    virtual ~MdbBrowse() {}

    // Fills the record of that object; MDB_ERR_NO_SUCH_OBJECT when it is unknown.
    virtual int BrowseMetaData(const unsigned char* objectId, MdbDataCdsObject* object,
                               MdbUserData* userData) = 0;
    // A handle positioned at startingIndex and the total number of matches. searchCriteria is
    // empty for Browse; sortCriteria is the accepted sort text.
    virtual int GetObjectHandle(const unsigned char* parentId, const unsigned char* searchCriteria,
                                const unsigned char* sortCriteria, unsigned int startingIndex,
                                unsigned int requestedCount, unsigned int* totalMatches, void** handle,
                                MdbUserData* userData) = 0;
    // Fills the next record; MDB_END_OF_LIST (or -3, -4) at the end.
    virtual int GetNextObject(void* handle, MdbDataCdsObject* object, MdbUserData* userData) = 0;
    virtual int ReleaseObjectHandle(void* handle, MdbUserData* userData) = 0;

    virtual int GetResourceHandle(const MdbDataCdsObject& object, unsigned int* count, void** handle,
                                  MdbUserData* userData) = 0;
    virtual int GetNextResource(void* handle, MdbDataCdsResource* resource, MdbUserData* userData) = 0;
    virtual int ReleaseResourceHandle(void* handle, MdbUserData* userData) = 0;
};

#endif
