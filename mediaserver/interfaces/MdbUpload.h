// The media database's upload part: objects registered by CreateObject, completed by the later
// upload, and cleaned up when the upload never came. Thread contract: MsDBManager.h.
#ifndef MDB_UPLOAD_H
#define MDB_UPLOAD_H

#include "MdbDataCdsObject.h"
#include "MdbDataRegistObject.h"
#include "MdbDataRegistResource.h"
#include "MdbUserData.h"

// Every operation returns a database code (VaskImsStatus.h).
class MdbUpload
{
  public:
    virtual ~MdbUpload() {}

    virtual int GetIncompleteUploadHandle(int* count, void** handle, MdbUserData* userData) = 0;
    virtual int GetNextIncompleteUploadObject(void* handle, MdbDataRegistObject* object,
                                              MdbDataRegistResource* resource, MdbUserData* userData) = 0;
    virtual int RemoveIncompleteUploadObject(MdbDataRegistObject* object, MdbUserData* userData) = 0;
    // Removes the object registered for that import path.
    virtual int RemoveObject(const unsigned char* importPath, MdbUserData* userData) = 0;
    virtual int ReleaseIncompleteUploadHandle(void* handle, MdbUserData* userData) = 0;
    // 0 and the new object's id (not empty).
    virtual int CreateUploadObject(const MdbDataRegistObject* object, const MdbDataRegistResource* resource,
                                   unsigned char (*objectId)[MDB_TEXT_SIZE], MdbUserData* userData) = 0;
    virtual int GetImportResource(const unsigned char* importPath, MdbDataRegistResource* resource,
                                  MdbUserData* userData) = 0;
    // 0 when the object is complete.
    virtual int FinishUpload(const unsigned char* importPath, const MdbDataRegistResource* resource,
                             MdbUserData* userData) = 0;
    // Not called by the core.
    virtual int AddResource(const unsigned char* importPath, const MdbDataRegistResource* resource,
                            MdbUserData* userData) = 0;
};

#endif
