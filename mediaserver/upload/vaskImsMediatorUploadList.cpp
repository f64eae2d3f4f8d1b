// The upload list: three lists of pending uploads under one lock, at most m_max records.
#include "vaskImsMediatorUploadList.h"

#include <string.h>

#include <new>

#include "VaskStatus.h"
#include "VaskUtil.h"

namespace
{

// Keeps each pending upload as a heap record whose pointer sits in one of three lists, according
// to how far the upload has come. A record is created, added to the create-object list, moved
// between lists as the upload proceeds, and freed by Delete or Cancel. The shared count covers the
// three lists together: Add raises it, Delete lowers it and moves leave it alone. Searches return
// the stored pointer itself, so the caller must keep the lock for as long as it uses the record.
bool sameText(const char* a, const char* b)
{
    // Null matches nothing, not even null, so a record without an IFO path is never found by a
    // null search text.
    return a != nullptr && b != nullptr && strcmp(a, b) == 0;
}

} // namespace

// The null texts let the destructor run on a record that was only partly filled, which
// CreateObjectData relies on.
CreateObjectDataList::CreateObjectDataList()
    : m_objectId(nullptr), m_importPath(nullptr), m_filePath(nullptr), m_ifoFilePath(nullptr),
      m_ifoReceived(false), m_registrationTime(), m_cancel(nullptr), m_cancelUserData(nullptr)
{
}

CreateObjectDataList::~CreateObjectDataList()
{
    delete[] m_objectId;
    delete[] m_importPath;
    delete[] m_filePath;
    delete[] m_ifoFilePath;
}

vaskImsMediatorUploadList::vaskImsMediatorUploadList(uint32_t maxRecords)
    : m_mutex(VASK_LOCK_RANK_IMS_UPLOAD_LIST, "upload list"), m_max(maxRecords), m_count(0)
{
}

// Frees the records still pending without calling their cancel functions. It takes no lock, so
// nothing else may be using the list by then.
vaskImsMediatorUploadList::~vaskImsMediatorUploadList()
{
    for (auto& list : m_lists) {
        for (int i = 0; i < list.size(); ++i) {
            delete list.get(i);
        }
        list.clear();
    }
}

CreateObjectDataList* vaskImsMediatorUploadList::CreateObjectData(const char* objectId,
                                                                  const char* importPath,
                                                                  const char* filePath,
                                                                  const char* ifoFilePath)
{
    // Only the IFO path is optional.
    if (objectId == nullptr || importPath == nullptr || filePath == nullptr) {
        return nullptr;
    }
    CreateObjectDataList* record = new (std::nothrow) CreateObjectDataList;
    if (record == nullptr) {
        return nullptr;
    }
    record->m_objectId = vaskUtilStrDup(objectId);
    record->m_importPath = vaskUtilStrDup(importPath);
    record->m_filePath = vaskUtilStrDup(filePath);
    record->m_ifoFilePath = ifoFilePath != nullptr ? vaskUtilStrDup(ifoFilePath) : nullptr;
    // One failed copy discards the whole record; its destructor frees the copies that succeeded. A
    // null IFO path counts as a failure only when one was given.
    if (record->m_objectId == nullptr || record->m_importPath == nullptr || record->m_filePath == nullptr ||
        (ifoFilePath != nullptr && record->m_ifoFilePath == nullptr)) {
        delete record;
        return nullptr;
    }
    // Age counts from here, not from Add, and UpdateTime measures it on the same clock.
    PplGetTickTime(&record->m_registrationTime);
    return record;
}

int vaskImsMediatorUploadList::Add(CreateObjectDataList* record)
{
    // The limit applies to the three lists together: with a maximum of 2, one started upload and
    // one registration already block a third. On failure the record still belongs to the caller.
    if (record == nullptr || !IsEnableToAdd() || !m_lists[CREATE_OBJECT_LIST].add(record)) {
        return VASK_ERR_FAILURE;
    }
    ++m_count;
    return VASK_OK;
}

// Unlinks the pointer from the list that holds it, without freeing the record or changing the
// count; Delete does both.
bool vaskImsMediatorUploadList::take(CreateObjectDataList* record)
{
    for (auto& list : m_lists) {
        if (list.remove(record)) {
            return true;
        }
    }
    return false;
}

int vaskImsMediatorUploadList::Delete(CreateObjectDataList* record)
{
    // Membership is checked by pointer before the free, so a record outside the lists is neither
    // deleted nor counted down.
    if (record == nullptr || !take(record)) {
        return VASK_ERR_FAILURE;
    }
    delete record;
    --m_count;
    return VASK_OK;
}

// Looks in the given list only; with duplicate paths the first entry wins.
CreateObjectDataList* vaskImsMediatorUploadList::SearchByImportUri(const char* filePath, ListKind list)
{
    for (int i = 0; i < m_lists[list].size(); ++i) {
        if (sameText(m_lists[list].get(i)->m_filePath, filePath)) {
            return m_lists[list].get(i);
        }
    }
    return nullptr;
}

CreateObjectDataList* vaskImsMediatorUploadList::SearchByIfoImportUri(const char* ifoFilePath, ListKind list)
{
    for (int i = 0; i < m_lists[list].size(); ++i) {
        if (sameText(m_lists[list].get(i)->m_ifoFilePath, ifoFilePath)) {
            return m_lists[list].get(i);
        }
    }
    return nullptr;
}

CreateObjectDataList* vaskImsMediatorUploadList::SearchByObjectID(const char* objectId, ListKind list)
{
    for (int i = 0; i < m_lists[list].size(); ++i) {
        if (sameText(m_lists[list].get(i)->m_objectId, objectId)) {
            return m_lists[list].get(i);
        }
    }
    return nullptr;
}

int vaskImsMediatorUploadList::move(CreateObjectDataList* record, ListKind target)
{
    if (record == nullptr) {
        return VASK_ERR_FAILURE;
    }
    int from = -1;
    for (int k = 0; k < LIST_COUNT && from < 0; ++k) {
        if (m_lists[k].indexOf(record) >= 0) {
            from = k;
        }
    }
    // Grow the target first, so that a failure leaves the record where it was.
    if (from < 0 || !m_lists[target].add(record)) {
        return VASK_ERR_FAILURE;
    }
    // With [A, B] and A moved to its own list, the add gives [A, B, A]; removing the last entry
    // restores [A, B] and keeps the order.
    if (from == target) {
        // Already there: drop the second entry just added.
        m_lists[target].removeAt(m_lists[target].size() - 1);
        return VASK_OK;
    }
    // Restores the rule that a record is in one list only; otherwise the destructor would free it
    // twice.
    m_lists[from].remove(record);
    return VASK_OK;
}

int vaskImsMediatorUploadList::MoveToStartUploadList(CreateObjectDataList* record)
{
    return move(record, START_UPLOAD_LIST);
}

int vaskImsMediatorUploadList::MoveToIfoUploadList(CreateObjectDataList* record)
{
    return move(record, IFO_UPLOAD_LIST);
}

int vaskImsMediatorUploadList::MoveToCreateObjectList(CreateObjectDataList* record)
{
    int result = move(record, CREATE_OBJECT_LIST);
    if (result == VASK_OK) {
        // Set only after the move succeeded. The registration time is not renewed, so the record's
        // age still counts from its creation.
        record->m_ifoReceived = true;
    }
    return result;
}

int vaskImsMediatorUploadList::UpdateTime(VaskArrayListT<vaskImsExpiredRecord>* expired)
{
    if (expired == nullptr) {
        return VASK_ERR_INVALID;
    }
    PplTime now{};
    if (PplGetTickTime(&now) != PPL_STATUS_OK) {
        return VASK_ERR_FAILURE;
    }
    // Only this list ages; records in the other two have an upload under way. Nothing is removed
    // here, so a record is reported again at each pass until it is deleted.
    VaskArrayListT<CreateObjectDataList*>& list = m_lists[CREATE_OBJECT_LIST];
    for (int i = 0; i < list.size(); ++i) {
        const CreateObjectDataList* record = list.get(i);
        PplTime age = now;
        PplTimeSub(&age, &record->m_registrationTime);
        // Fractions do not count: an age of 34.9 seconds has sec 34 and is skipped, 35.0 is
        // collected.
        if (age.sec < m_EXPIRY_SECONDS) {
            continue;
        }
        vaskImsExpiredRecord copy{vaskUtilStrDup(record->m_filePath),
                                  record->m_ifoFilePath != nullptr ? vaskUtilStrDup(record->m_ifoFilePath)
                                                                   : nullptr};
        // This copy did not get into expired, so FreeExpired would miss it and it is freed here;
        // entries added earlier stay with the caller.
        if (copy.filePath == nullptr || (record->m_ifoFilePath != nullptr && copy.ifoFilePath == nullptr) ||
            !expired->add(copy)) {
            delete[] copy.filePath;
            delete[] copy.ifoFilePath;
            return VASK_ERR_NO_MEMORY;
        }
    }
    return VASK_OK;
}

void vaskImsMediatorUploadList::FreeExpired(VaskArrayListT<vaskImsExpiredRecord>* expired)
{
    for (int i = 0; i < expired->size(); ++i) {
        delete[] expired->get(i).filePath;
        delete[] expired->get(i).ifoFilePath;
    }
    // Emptying the list keeps a second call from freeing the same texts again.
    expired->clear();
}

int vaskImsMediatorUploadList::Cancel(const char* objectId)
{
    CreateObjectDataList* record = nullptr;
    // Tries the lists in enum order and stops at the first match.
    for (int k = 0; k < LIST_COUNT && record == nullptr; ++k) {
        record = SearchByObjectID(objectId, ListKind(k));
    }
    if (record == nullptr) {
        return VASK_ERR_ABSENT;
    }
    // Called before Delete because the path handed over belongs to the record. A record without a
    // cancel function is simply removed.
    if (record->m_cancel != nullptr) {
        record->m_cancel(record->m_cancelUserData, VASK_ERR_CANCELLED, record->m_filePath);
    }
    return Delete(record);
}
