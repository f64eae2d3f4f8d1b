// The work behind each mediator message: the upload list steps and the media database's
// upload part. The application completes it with the file work and the database records
// (deleteFile, uploadSucceeded and the four record makers).
#ifndef VASK_IMS_MEDIATOR_ACTION_H
#define VASK_IMS_MEDIATOR_ACTION_H

#include "MdbDataRegistObject.h"
#include "MdbDataRegistResource.h"
#include "MsDBManager.h"
#include "VaskCsvString.h"
#include "vaskImsMediatorUploadList.h"

class VaskImsMediator;

// Every action runs with the upload list's lock held (VaskImsMediator::DoAction) and answers
// 0 or VASK_ERR_FAILURE unless stated; a message of the wrong element count is refused.
class VaskImsMediatorAction
{
  public:
    typedef int (VaskImsMediatorAction::*ActionFn)(const VaskCsvString* message, VaskImsMediator* sender);
    static const int m_ACTION_COUNT = 10;

    VaskImsMediatorAction();
    virtual ~VaskImsMediatorAction();

    VaskImsMediatorAction(const VaskImsMediatorAction&) = delete;
    VaskImsMediatorAction& operator=(const VaskImsMediatorAction&) = delete;

    virtual int InitDb();
    // VASK_ERR_FAILURE without an upload list or for an id without an action (9 and up).
    virtual int Exec(unsigned int id, const VaskCsvString* message, VaskImsMediator* sender);
    virtual int isEnableUpload(const VaskCsvString* message, VaskImsMediator* sender);
    virtual int setCreateObjectInfo(const VaskCsvString* message, VaskImsMediator* sender);
    virtual int isValidImportUri(const VaskCsvString* message, VaskImsMediator* sender);
    virtual int startUpload(const VaskCsvString* message, VaskImsMediator* sender);
    virtual int uploadSucceeded(MdbDataRegistResource* resource, const unsigned char* importPath,
                                const char* contentsRoot, const char* sizeText) = 0;
    // Action 4.
    virtual int uploadSucceededBase(const VaskCsvString* message, VaskImsMediator* sender);
    // Deletes the record's file (contents root and import path), not the message's text.
    virtual int uploadFailed(const VaskCsvString* message, VaskImsMediator* sender);
    // Deletes each incomplete upload's file, the contents root joined to the stored import
    // path; without a root, or for a stored path that was cut, the object goes without it.
    virtual int cleanUp(const VaskCsvString* message, VaskImsMediator* sender);
    virtual int deleteRecord(const VaskCsvString* message, VaskImsMediator* sender);
    virtual int deleteFile(const char* path) = 0;
    // VASK_ERR_ABSENT when no record has the object id.
    virtual int cancel(const VaskCsvString* message, VaskImsMediator* sender);
    virtual int CreateRegistDataObject(MdbDataRegistObject** object) = 0;
    virtual int DestroyRegistDataObject(MdbDataRegistObject* object) = 0;
    virtual int CreateRegistDataResource(MdbDataRegistResource** resource) = 0;
    virtual int DestroyRegistDataResource(MdbDataRegistResource* resource) = 0;
    virtual int createIfoFileUri(const char* path, char* out, int size);
    // The prefix of every upload file path (the device specification's); null fails a
    // finished upload and leaves the files of incomplete ones.
    virtual const char* GetContentsRoot();

    void SetDb(MsDBManager* db) { m_db = db; }
    MsDBManager* GetDb() const { return m_db; }

  private:
    MdbUpload* upload() const;

    const ActionFn* m_table;
    int m_count;
    vaskImsMediatorUploadList* m_uploadList;
    MsDBManager* m_db;
};

#endif
