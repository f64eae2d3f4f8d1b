// The pending uploads of the media server: records registered by CreateObject, moved along
// as their upload starts and ends, and aged out when it never starts.
#ifndef VASK_IMS_MEDIATOR_UPLOAD_LIST_H
#define VASK_IMS_MEDIATOR_UPLOAD_LIST_H

#include <stdint.h>

#include "PplTime.h"
#include "VaskArrayListT.h"
#include "VaskMutex.h"

// Called by a cancel under the upload list's lock; it must not send mediator messages.
typedef void (*VaskImsMediatorCancelFunction)(void* userData, int code, const char* filePath);

// One pending upload, owned by the upload list. Texts are owned (the IFO path may be null).
class CreateObjectDataList
{
  public:
    CreateObjectDataList();
    ~CreateObjectDataList();

    CreateObjectDataList(const CreateObjectDataList&) = delete;
    CreateObjectDataList& operator=(const CreateObjectDataList&) = delete;

    char* m_objectId;
    char* m_importPath;
    char* m_filePath;
    char* m_ifoFilePath;
    bool m_ifoReceived;
    PplTime m_registrationTime; // tick clock
    VaskImsMediatorCancelFunction m_cancel;
    void* m_cancelUserData;
};

// Copies of the paths of a record that aged out, taken under the lock.
struct vaskImsExpiredRecord {
    char* filePath;
    char* ifoFilePath; // null when none

    bool operator==(const vaskImsExpiredRecord& other) const
    {
        return filePath == other.filePath && ifoFilePath == other.ifoFilePath;
    }
};

// Every operation but Lock and Unlock expects the caller to hold the lock.
class vaskImsMediatorUploadList
{
  public:
    enum ListKind { CREATE_OBJECT_LIST = 0, START_UPLOAD_LIST = 1, IFO_UPLOAD_LIST = 2, LIST_COUNT = 3 };
    // A registration this old (whole seconds above 34) ages out.
    static const int64_t m_EXPIRY_SECONDS = 35;

    explicit vaskImsMediatorUploadList(uint32_t maxRecords);
    ~vaskImsMediatorUploadList();

    vaskImsMediatorUploadList(const vaskImsMediatorUploadList&) = delete;
    vaskImsMediatorUploadList& operator=(const vaskImsMediatorUploadList&) = delete;

    // A new record stamped with the tick time; null when memory runs out.
    CreateObjectDataList* CreateObjectData(const char* objectId, const char* importPath, const char* filePath,
                                           const char* ifoFilePath);
    // Into the create-object list; VASK_ERR_FAILURE when full or the list cannot grow.
    int Add(CreateObjectDataList* record);
    bool IsEnableToAdd() const { return m_count < m_max; }
    // Removes and frees the record; VASK_ERR_FAILURE when no list holds it.
    int Delete(CreateObjectDataList* record);
    CreateObjectDataList* SearchByImportUri(const char* filePath, ListKind list);
    CreateObjectDataList* SearchByIfoImportUri(const char* ifoFilePath, ListKind list);
    CreateObjectDataList* SearchByObjectID(const char* objectId, ListKind list);
    int MoveToStartUploadList(CreateObjectDataList* record);
    int MoveToIfoUploadList(CreateObjectDataList* record);
    // Also marks the IFO file received.
    int MoveToCreateObjectList(CreateObjectDataList* record);
    // Appends copies of the paths of every registration that aged out to expired (the caller
    // frees them with FreeExpired). VASK_ERR_FAILURE when the clock cannot be read,
    // VASK_ERR_NO_MEMORY when a copy cannot be made (what was collected stays).
    int UpdateTime(VaskArrayListT<vaskImsExpiredRecord>* expired);
    static void FreeExpired(VaskArrayListT<vaskImsExpiredRecord>* expired);
    // The record of that object id, in any list: its cancel function is called with
    // VASK_ERR_CANCELLED and the record goes. VASK_ERR_ABSENT when there is none.
    int Cancel(const char* objectId);
    uint32_t GetCount() const { return m_count; }
    uint32_t GetMax() const { return m_max; }
    int Size(ListKind list) const { return m_lists[list].size(); }

    void Lock() { m_mutex.Lock(); }
    void Unlock() { m_mutex.Unlock(); }

  private:
    int move(CreateObjectDataList* record, ListKind target);
    bool take(CreateObjectDataList* record);

    VaskMutex m_mutex;
    VaskArrayListT<CreateObjectDataList*> m_lists[LIST_COUNT];
    uint32_t m_max;
    uint32_t m_count;
};

// Scoped holder of the upload list's lock.
class vaskImsUploadListGuard
{
  public:
    explicit vaskImsUploadListGuard(vaskImsMediatorUploadList* list) : m_list(list) { m_list->Lock(); }
    ~vaskImsUploadListGuard() { m_list->Unlock(); }

    vaskImsUploadListGuard(const vaskImsUploadListGuard&) = delete;
    vaskImsUploadListGuard& operator=(const vaskImsUploadListGuard&) = delete;

  private:
    vaskImsMediatorUploadList* m_list;
};

#endif
