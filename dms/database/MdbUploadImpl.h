// The media database's upload part: objects that CreateObject registers, completed by the
// upload that follows, and removed when it never comes. Each change adds 1 to the
// SystemUpdateID; every operation runs under the database mutex.
#ifndef PIRL_MDB_UPLOAD_IMPL_H
#define PIRL_MDB_UPLOAD_IMPL_H

#include "MdbUpload.h"

namespace pirldms
{

class MdbDataRegistObjectImpl;
class MdbDataRegistResourceImpl;
class MsDBManagerImpl;
class PropertyList;
class object;

class MdbUploadImpl : public MdbUpload
{
  public:
    explicit MdbUploadImpl(MsDBManagerImpl* db) : m_db(db) {}
    ~MdbUploadImpl() override = default;

    // The records given must be MdbDataRegistObjectImpl and MdbDataRegistResourceImpl.
    int GetIncompleteUploadHandle(int* count, void** handle, MdbUserData* userData) override;
    int GetNextIncompleteUploadObject(void* handle, MdbDataRegistObject* object,
                                      MdbDataRegistResource* resource, MdbUserData* userData) override;
    int RemoveIncompleteUploadObject(MdbDataRegistObject* object, MdbUserData* userData) override;
    int RemoveObject(unsigned char const* registId, MdbUserData* userData) override;
    int ReleaseIncompleteUploadHandle(void* handle, MdbUserData* userData) override;
    int CreateUploadObject(MdbDataRegistObject const* object, MdbDataRegistResource const* resource,
                           unsigned char (*objectId)[MDB_TEXT_SIZE], MdbUserData* userData) override;
    int GetImportResource(unsigned char const* registId, MdbDataRegistResource* resource,
                          MdbUserData* userData) override;
    int FinishUpload(unsigned char const* registId, MdbDataRegistResource const* resource,
                     MdbUserData* userData) override;
    int AddResource(unsigned char const* registId, MdbDataRegistResource const* resource,
                    MdbUserData* userData) override;

    virtual int setObject(object const* obj, MdbDataRegistObjectImpl* record,
                          MdbDataRegistResourceImpl* resource);
    virtual int setResource(object const* obj, MdbDataRegistResourceImpl* record);
    // A new property list from the records (either may be null); null without memory.
    virtual PropertyList* createObject(char const* id, MdbDataRegistObjectImpl const* record,
                                       MdbDataRegistResourceImpl const* resource);

  private:
    MsDBManagerImpl* m_db; // not owned
};

} // namespace pirldms

#endif
