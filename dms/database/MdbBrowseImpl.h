// The media database's reading part for Browse and Search: one object's metadata, a window
// of children or search results (Search), and an object's resources.
#ifndef PIRL_MDB_BROWSE_IMPL_H
#define PIRL_MDB_BROWSE_IMPL_H

#include "MdbBrowse.h"

namespace pirldms
{

class MdbDataCdsObjectImpl;
class MdbDataCdsResourceImpl;
class MsDBManagerImpl;
class object;

class MdbBrowseImpl : public MdbBrowse
{
  public:
    explicit MdbBrowseImpl(MsDBManagerImpl* db) : m_db(db) {}
    ~MdbBrowseImpl() override = default;

    // The records given must be MdbDataCdsObjectImpl and MdbDataCdsResourceImpl.
    int BrowseMetaData(unsigned char const* objectId, MdbDataCdsObject* object,
                       MdbUserData* userData) override;
    int GetObjectHandle(unsigned char const* parentId, unsigned char const* searchCriteria,
                        unsigned char const* sortCriteria, unsigned int startingIndex,
                        unsigned int requestedCount, unsigned int* totalMatches, void** handle,
                        MdbUserData* userData) override;
    int GetNextObject(void* handle, MdbDataCdsObject* object, MdbUserData* userData) override;
    int ReleaseObjectHandle(void* handle, MdbUserData* userData) override;
    int GetResourceHandle(MdbDataCdsObject const& object, unsigned int* count, void** handle,
                          MdbUserData* userData) override;
    int GetNextResource(void* handle, MdbDataCdsResource* resource, MdbUserData* userData) override;
    int ReleaseResourceHandle(void* handle, MdbUserData* userData) override;

    virtual int setObject(object const* obj, MdbDataCdsObjectImpl* record);
    virtual int setResource(object const* obj, MdbDataCdsResourceImpl* record);

  private:
    MsDBManagerImpl* m_db; // not owned
};

} // namespace pirldms

#endif
