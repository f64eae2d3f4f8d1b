// The mediator's actions over the upload list and the media database.
#include "VaskImsMediatorAction.h"

#include <string.h>

#include <memory>
#include <new>

#include "VaskImsMediator.h"
#include "VaskImsStatus.h"
#include "vaskImsSpec.h"

namespace
{

// Carries out the mediator's messages: Exec looks up a handler by action id in this table, and the
// handler checks the element count, reads its arguments from element 3 on and works on the upload
// list and the database. A record starts in CREATE_OBJECT_LIST, goes to IFO_UPLOAD_LIST and back
// if an IFO file is uploaded, then to START_UPLOAD_LIST, and is deleted when the upload ends. The
// handlers use the list pointer that Exec stores on each call, so they must be reached through
// Exec. A row's position is its action id, and kElementCounts must keep the same order.
const VaskImsMediatorAction::ActionFn kActions[VaskImsMediatorAction::m_ACTION_COUNT] = {
    &VaskImsMediatorAction::isEnableUpload,
    &VaskImsMediatorAction::setCreateObjectInfo,
    &VaskImsMediatorAction::isValidImportUri,
    &VaskImsMediatorAction::startUpload,
    &VaskImsMediatorAction::uploadSucceededBase,
    &VaskImsMediatorAction::uploadFailed,
    &VaskImsMediatorAction::cleanUp,
    &VaskImsMediatorAction::deleteRecord,
    &VaskImsMediatorAction::cancel,
    nullptr,
};

// Element counts per action, end mark included; 0 for the clean-up, which takes no message.
const int kElementCounts[VaskImsMediatorAction::m_ACTION_COUNT] = {4, 8, 5, 5, 6, 5, 0, 6, 5, 0};

// Element i of a message (its count checked by the caller); VaskCsvString reads are not const.
const char* element(const VaskCsvString* message, int i)
{
    return const_cast<VaskCsvString*>(message)->GetElement(i);
}

// The count must match exactly: action 1 has "0", "0", the id, four arguments and the end mark, so
// 3 + 4 + 1 = 8. The id indexes the table unchecked and must be below m_ACTION_COUNT; the handlers
// pass constants.
bool hasCount(const VaskCsvString* message, unsigned int id)
{
    return message != nullptr && const_cast<VaskCsvString*>(message)->GetCount() == kElementCounts[id];
}

// An optional argument: null for "-NULL-".
const char* optional(const char* text)
{
    return text != nullptr && strcmp(text, VaskImsMediator::m_NULL_ARGUMENT) == 0 ? nullptr : text;
}

// The database calls take paths as unsigned char; this is a view of the same storage, valid only
// as long as the record that owns it.
const unsigned char* bytes(const char* text)
{
    return reinterpret_cast<const unsigned char*>(text);
}

// The file of an upload: the contents root followed by the import path, joined as CreateObject
// joins them for the upload list. VASK_ERR_FAILURE without a root, for an empty import path or
// one that fills its field without an end (cut, it would name another file).
int uploadFile(const char* root, const unsigned char* importPath, size_t size, std::unique_ptr<char[]>* file)
{
    const char* path = reinterpret_cast<const char*>(importPath);
    // strnlen stops at the field's size, so a path without an end is not read past it: 8
    // characters in an 8-byte field give n == size and are refused.
    size_t n = strnlen(path, size);
    if (root == nullptr || n == 0 || n == size) {
        return VASK_ERR_FAILURE;
    }
    size_t rootLength = strlen(root);
    // No separator is added, so the root must bring its own: "/data/" (6) and "x.mpg" (5) need 12
    // bytes with the end character and give "/data/x.mpg".
    file->reset(new (std::nothrow) char[rootLength + n + 1]);
    if (*file == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    memcpy(file->get(), root, rootLength);
    memcpy(file->get() + rootLength, path, n);
    (*file)[rootLength + n] = '\0';
    return VASK_OK;
}

} // namespace

// Until SetDb is called, the handlers that need the database answer VASK_ERR_FAILURE; the list
// pointer is filled by Exec.
VaskImsMediatorAction::VaskImsMediatorAction()
    : m_table(kActions), m_count(m_ACTION_COUNT), m_uploadList(nullptr), m_db(nullptr)
{
}

VaskImsMediatorAction::~VaskImsMediatorAction() {}

int VaskImsMediatorAction::InitDb()
{
    return VASK_OK;
}

// The base makes no IFO path and leaves the output buffer untouched.
int VaskImsMediatorAction::createIfoFileUri(const char*, char*, int)
{
    return VASK_ERR_FAILURE;
}

const char* VaskImsMediatorAction::GetContentsRoot()
{
    vaskImsSpec* spec = vaskImsSpec::GetInstance(nullptr);
    return spec != nullptr ? spec->GetContentsRoot() : nullptr;
}

// Null when no database is set, so that handlers need a single test before they use the upload
// part.
MdbUpload* VaskImsMediatorAction::upload() const
{
    return m_db != nullptr ? m_db->GetUpload() : nullptr;
}

int VaskImsMediatorAction::Exec(unsigned int id, const VaskCsvString* message, VaskImsMediator*)
{
    // Fetched anew for each action, so a list that was unbound or replaced in the meantime is not
    // used through an old pointer.
    m_uploadList = VaskImsMediator::GetUploadList();
    if (m_uploadList == nullptr || id >= unsigned(m_count) || m_table[id] == nullptr) {
        return VASK_ERR_FAILURE;
    }
    // The table points to virtual members, so this call reaches a subclass's override. Handlers
    // get a null sender, whatever Exec received.
    return (this->*m_table[id])(message, nullptr);
}

int VaskImsMediatorAction::isEnableUpload(const VaskCsvString* message, VaskImsMediator*)
{
    if (!hasCount(message, 0)) {
        return VASK_ERR_FAILURE;
    }
    return m_uploadList->IsEnableToAdd() ? VASK_OK : VASK_ERR_FAILURE;
}

int VaskImsMediatorAction::setCreateObjectInfo(const VaskCsvString* message, VaskImsMediator*)
{
    if (!hasCount(message, 1)) {
        return VASK_ERR_FAILURE;
    }
    const char* objectId = element(message, 3);
    const char* importPath = element(message, 4);
    const char* filePath = element(message, 5);
    const char* ifo = element(message, 6);
    if (objectId == nullptr || importPath == nullptr || filePath == nullptr || ifo == nullptr) {
        return VASK_ERR_FAILURE;
    }
    // Only the IFO path may be absent; "-NULL-" becomes a null pointer here, so that it is not
    // stored as a file name.
    CreateObjectDataList* record =
        m_uploadList->CreateObjectData(objectId, importPath, filePath, optional(ifo));
    if (record == nullptr) {
        return VASK_ERR_FAILURE;
    }
    int result = m_uploadList->Add(record);
    // The list takes the record over only when Add succeeds; a refused one still belongs to this
    // method and would leak.
    if (result != VASK_OK) {
        delete record;
    }
    return result;
}

int VaskImsMediatorAction::isValidImportUri(const VaskCsvString* message, VaskImsMediator*)
{
    if (!hasCount(message, 2)) {
        return VASK_ERR_FAILURE;
    }
    const char* path = element(message, 3);
    // The path may name either the media file or the IFO file, but only of a record that still
    // waits in CREATE_OBJECT_LIST.
    const auto list = vaskImsMediatorUploadList::CREATE_OBJECT_LIST;
    return m_uploadList->SearchByImportUri(path, list) != nullptr ||
                   m_uploadList->SearchByIfoImportUri(path, list) != nullptr
               ? VASK_OK
               : VASK_ERR_FAILURE;
}

int VaskImsMediatorAction::startUpload(const VaskCsvString* message, VaskImsMediator*)
{
    if (!hasCount(message, 3)) {
        return VASK_ERR_FAILURE;
    }
    const char* path = element(message, 3);
    const auto list = vaskImsMediatorUploadList::CREATE_OBJECT_LIST;
    CreateObjectDataList* record = m_uploadList->SearchByImportUri(path, list);
    if (record != nullptr) {
        // An object with an IFO file needs that file first: its media upload is refused until
        // m_ifoReceived is set, and the record stays where it is.
        if (record->m_ifoFilePath != nullptr && !record->m_ifoReceived) {
            return VASK_ERR_FAILURE;
        }
        return m_uploadList->MoveToStartUploadList(record);
    }
    // Not a media file's path, so it may be the IFO file's; that upload has its own list, which is
    // how its end is told apart later.
    record = m_uploadList->SearchByIfoImportUri(path, list);
    return record != nullptr ? m_uploadList->MoveToIfoUploadList(record) : VASK_ERR_FAILURE;
}

int VaskImsMediatorAction::uploadSucceededBase(const VaskCsvString* message, VaskImsMediator*)
{
    if (!hasCount(message, 4)) {
        return VASK_ERR_FAILURE;
    }
    const char* path = element(message, 3);
    const char* sizeText = element(message, 4);
    CreateObjectDataList* record =
        m_uploadList->SearchByIfoImportUri(path, vaskImsMediatorUploadList::IFO_UPLOAD_LIST);
    // A finished IFO file only sends the record back to wait for its media file. This comes before
    // the database test, as the database has no part in it.
    if (record != nullptr) {
        return m_uploadList->MoveToCreateObjectList(record);
    }
    record = m_uploadList->SearchByImportUri(path, vaskImsMediatorUploadList::START_UPLOAD_LIST);
    MdbUpload* db = upload();
    if (record == nullptr || db == nullptr) {
        return VASK_ERR_FAILURE;
    }
    MdbDataRegistResource* resource = nullptr;
    if (CreateRegistDataResource(&resource) != 0 || resource == nullptr) {
        return VASK_ERR_FAILURE;
    }
    // From here on every path runs down to DestroyRegistDataResource, so a failing step must not
    // return early.
    resource->Init();
    int result = VASK_ERR_FAILURE;
    const unsigned char* importPath = bytes(record->m_importPath);
    if (db->GetImportResource(importPath, resource, nullptr) == MDB_OK) {
        // The stored import path becomes the resource's value and the import path is emptied
        // before FinishUpload. The copy fills all of m_value, so m_importPath must be at least as
        // large; the last byte is forced to an end in case the path was cut.
        memcpy(resource->m_value, resource->m_importPath, sizeof resource->m_value);
        resource->m_value[sizeof resource->m_value - 1] = '\0';
        resource->m_importPath[0] = '\0';
        const char* root = GetContentsRoot();
        if (root != nullptr) {
            (void)uploadSucceeded(resource, importPath, root, sizeText);
            // The result of uploadSucceeded is ignored, and FinishUpload decides. If it fails, the
            // record stays in START_UPLOAD_LIST. Delete comes last because importPath points into
            // the record.
            if (db->FinishUpload(importPath, resource, nullptr) == MDB_OK) {
                result = m_uploadList->Delete(record);
            }
        }
    }
    DestroyRegistDataResource(resource);
    return result;
}

int VaskImsMediatorAction::uploadFailed(const VaskCsvString* message, VaskImsMediator*)
{
    if (!hasCount(message, 5)) {
        return VASK_ERR_FAILURE;
    }
    const char* path = element(message, 3);
    CreateObjectDataList* record =
        m_uploadList->SearchByImportUri(path, vaskImsMediatorUploadList::START_UPLOAD_LIST);
    // A failed IFO upload is handled like a failed media upload: the whole object and its record
    // go.
    if (record == nullptr) {
        record = m_uploadList->SearchByIfoImportUri(path, vaskImsMediatorUploadList::IFO_UPLOAD_LIST);
    }
    MdbUpload* db = upload();
    if (record == nullptr || db == nullptr) {
        return VASK_ERR_FAILURE;
    }
    // Every step runs even when one fails: a failed upload leaves no record behind, since
    // records of started uploads never age out and would hold a place for good. The file is
    // the record's own (contents root and import path), not the text the message carried.
    int result = deleteFile(record->m_filePath) == 0 ? VASK_OK : VASK_ERR_FAILURE;
    if (db->RemoveObject(bytes(record->m_importPath), nullptr) != MDB_OK) {
        result = VASK_ERR_FAILURE;
    }
    // Last, because the file path and the import path used above belong to the record.
    if (m_uploadList->Delete(record) != VASK_OK) {
        result = VASK_ERR_FAILURE;
    }
    return result;
}

// Works on the database's incomplete uploads and never on the upload list, so the message is
// ignored and may be null.
int VaskImsMediatorAction::cleanUp(const VaskCsvString*, VaskImsMediator*)
{
    MdbUpload* db = upload();
    if (db == nullptr) {
        return VASK_ERR_FAILURE;
    }
    int count = 0;
    void* handle = nullptr;
    int code = db->GetIncompleteUploadHandle(&count, &handle, nullptr);
    // Tested before the code, since every return after this one has a handle to release.
    if (handle == nullptr) {
        return VASK_ERR_FAILURE;
    }
    // Nothing to clean counts as success, whether it is reported by the code or by a zero count.
    if (code == MDB_ERR_NO_SUCH_OBJECT || (code == MDB_OK && count == 0)) {
        db->ReleaseIncompleteUploadHandle(handle, nullptr);
        return VASK_OK;
    }
    if (code != MDB_OK) {
        db->ReleaseIncompleteUploadHandle(handle, nullptr);
        return VASK_ERR_FAILURE;
    }
    const char* root = GetContentsRoot();
    MdbDataRegistObject* object = nullptr;
    MdbDataRegistResource* resource = nullptr;
    if (CreateRegistDataObject(&object) != 0 || object == nullptr ||
        CreateRegistDataResource(&resource) != 0 || resource == nullptr) {
        if (object != nullptr) {
            DestroyRegistDataObject(object);
        }
        db->ReleaseIncompleteUploadHandle(handle, nullptr);
        return VASK_ERR_FAILURE;
    }
    for (;;) {
        // Both records are reused for each object and are initialised again before the next read.
        object->Init();
        resource->Init();
        // Any other code ends the walk, be it the end of the objects or a failure; the method
        // answers VASK_OK either way.
        if (db->GetNextIncompleteUploadObject(handle, object, resource, nullptr) != MDB_OK) {
            break;
        }
        // The database keeps the import path; the partial file lies under the contents root.
        // Without memory the object stays for the next walk, which can still find its file.
        std::unique_ptr<char[]> file;
        int joined = uploadFile(root, resource->m_importPath, sizeof resource->m_importPath, &file);
        if (joined == VASK_ERR_NO_MEMORY) {
            break;
        }
        if (joined == VASK_OK) {
            (void)deleteFile(file.get());
        }
        // The file goes before the database object, which holds the only path to it here. If the
        // removal fails, the walk stops and leaves the remaining objects in place.
        if (db->RemoveIncompleteUploadObject(object, nullptr) != MDB_OK) {
            break;
        }
    }
    db->ReleaseIncompleteUploadHandle(handle, nullptr);
    DestroyRegistDataObject(object);
    DestroyRegistDataResource(resource);
    return VASK_OK;
}

int VaskImsMediatorAction::deleteRecord(const VaskCsvString* message, VaskImsMediator*)
{
    if (!hasCount(message, 7)) {
        return VASK_ERR_FAILURE;
    }
    const char* path = element(message, 3);
    const char* ifo = optional(element(message, 4));
    if (ifo != nullptr) {
        (void)deleteFile(ifo);
    }
    // Only an upload that has not started is found here; a record in one of the other lists gives
    // VASK_ERR_FAILURE.
    CreateObjectDataList* record =
        m_uploadList->SearchByImportUri(path, vaskImsMediatorUploadList::CREATE_OBJECT_LIST);
    MdbUpload* db = upload();
    if (record == nullptr || db == nullptr) {
        return VASK_ERR_FAILURE;
    }
    // Unlike uploadFailed, this stops when the database refuses, so the record stays in the list
    // and the action can be repeated.
    if (db->RemoveObject(bytes(record->m_importPath), nullptr) != MDB_OK) {
        return VASK_ERR_FAILURE;
    }
    return m_uploadList->Delete(record);
}

int VaskImsMediatorAction::cancel(const VaskCsvString* message, VaskImsMediator*)
{
    if (!hasCount(message, 8)) {
        return VASK_ERR_FAILURE;
    }
    // Element 3 is the object id here, not a path as in the other actions that look up a single
    // record.
    return m_uploadList->Cancel(element(message, 3));
}
