// PirlScriptedMsDb: the scripted media database of the media-server tests.
#include "PirlScriptedMsDb.h"

#include <algorithm>

#include "PirlTestMdbRecords.h"
#include "VaskImsStatus.h"

// Answers the media database interfaces from in-memory lists that a test fills beforehand. Most
// operations first ask injected() for a scripted result, then check their arguments, then work on
// the lists, all under m_lock. Listings follow one pattern: a Get...Handle call allocates a Handle
// with the matching row indexes, GetNext... reads one row per call until MDB_END_OF_LIST, and the
// matching Release... frees it. Uploads live in a list of their own, but share m_resources with
// the scripted objects, keyed by object id. The change callbacks have a separate lock,
// m_callbackLock.
struct PirlScriptedMsDb::Handle {
    HandleKind kind;
    std::vector<size_t> rows; // objects, resources of one object, entries or uploads
    std::string objectId;     // of a resource handle
    // Position in rows of the next entry to hand out. It only moves forward, so reading a list
    // again takes a new handle.
    size_t next = 0;
};

namespace
{

// Maps null to an empty text, because comparing or building a std::string from a null pointer is
// undefined.
std::string textOf(const unsigned char* text)
{
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

} // namespace

PirlScriptedMsDb::PirlScriptedMsDb() {}

PirlScriptedMsDb::~PirlScriptedMsDb() {}

void PirlScriptedMsDb::AddObject(const Object& object)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_objects.push_back(object);
}

// The id is not checked against m_objects, so resources may be scripted before their object, or
// for an upload's id.
void PirlScriptedMsDb::AddResource(const std::string& objectId, const Resource& resource)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_resources[objectId].push_back(resource);
}

// Replaces the whole list. Handles already open hold indexes, not texts, so their next read sees
// the new entries.
void PirlScriptedMsDb::SetProtocolInfos(const std::vector<std::string>& entries)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_pinfos = entries;
}

void PirlScriptedMsDb::SetCapabilities(const char* sort, const char* search)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // A std::string cannot hold null, so the flags remember whether the capability getters should
    // return null or a text that may be empty.
    m_hasSort = sort != nullptr;
    m_hasSearch = search != nullptr;
    m_sort = sort != nullptr ? sort : "";
    m_search = search != nullptr ? search : "";
}

void PirlScriptedMsDb::SetSystemUpdateId(unsigned int id)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_systemUpdateId = id;
}

// Replaces an earlier injection for the same operation. With times 2 the next two calls return rc
// and the third runs normally; with times 0 the injection has no effect.
void PirlScriptedMsDb::InjectResult(const std::string& operation, int rc, int times)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_injected[operation] = {rc, times};
}

void PirlScriptedMsDb::SetParts(bool common, bool browse, bool upload)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_common = common;
    m_browse = browse;
    m_upload = upload;
}

// Counts handles of this kind since construction. Obtained minus Released is the number still
// open, which a test can compare with zero to find a leak.
int PirlScriptedMsDb::Obtained(HandleKind kind)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_obtained[kind];
}

int PirlScriptedMsDb::Released(HandleKind kind)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_released[kind];
}

// Includes calls that were answered by an injected result. Uses find rather than operator[], so
// asking about an operation that was not called adds no entry.
int PirlScriptedMsDb::Calls(const std::string& operation)
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_calls.find(operation);
    return it != m_calls.end() ? it->second : 0;
}

std::vector<PirlScriptedMsDb::Upload> PirlScriptedMsDb::Uploads()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_uploads;
}

// Hands id to the callbacks without storing it; a test that wants GetSystemUpdateID to agree calls
// SetSystemUpdateId first.
void PirlScriptedMsDb::FireSystemUpdateId(unsigned int id)
{
    // Held through the whole loop, so a callback must not add or remove callbacks from here: the
    // mutex is not recursive and the vector is being iterated. Operations that need only m_lock
    // can be called from a callback.
    std::lock_guard<std::mutex> lock(m_callbackLock);
    for (const auto& cb : m_updateCallbacks) {
        cb.fn(id, cb.context);
    }
}

void PirlScriptedMsDb::FirePInfoChanged()
{
    std::lock_guard<std::mutex> lock(m_callbackLock);
    for (const auto& cb : m_pinfoCallbacks) {
        cb.fn(cb.context);
    }
}

// The caller must hold m_lock, since the counts and the script are changed here. When it returns
// false, *rc is left untouched, and callers such as Create rely on that for their default.
bool PirlScriptedMsDb::injected(const std::string& operation, int* rc)
{
    ++m_calls[operation];
    auto it = m_injected.find(operation);
    if (it == m_injected.end() || it->second.second == 0) {
        return false;
    }
    *rc = it->second.first;
    // Only a positive count is used up. A negative one stays as it is and so answers every call,
    // while a count that has reached 0 stops matching above.
    if (it->second.second > 0) {
        --it->second.second;
    }
    return true;
}

// The caller must hold m_lock. It should call this only after its argument checks, so that a
// refused call neither allocates a handle nor counts as obtained.
PirlScriptedMsDb::Handle* PirlScriptedMsDb::newHandle(HandleKind kind)
{
    Handle* handle = new Handle;
    handle->kind = kind;
    ++m_obtained[kind];
    return handle;
}

// The caller must hold m_lock. The handle must be one that is still open, because its kind is read
// before anything is freed.
int PirlScriptedMsDb::releaseHandle(void* handle, HandleKind kind)
{
    Handle* h = static_cast<Handle*>(handle);
    // A handle of another kind is refused and stays open and uncounted, so passing a resource
    // handle to ReleaseObjectHandle shows up as an error and as a missing release.
    if (h == nullptr || h->kind != kind) {
        return MDB_ERR_INVALID;
    }
    ++m_released[kind];
    delete h;
    return MDB_OK;
}

// MsDBManager

int PirlScriptedMsDb::Create()
{
    std::lock_guard<std::mutex> lock(m_lock);
    int rc = MDB_OK;
    // The return value can be ignored: rc is overwritten when a result is injected and otherwise
    // stays MDB_OK.
    injected("Create", &rc);
    return rc;
}

// Leaves objects, uploads, counters and callbacks in place, so a test can still inspect them
// afterwards.
int PirlScriptedMsDb::Destroy()
{
    std::lock_guard<std::mutex> lock(m_lock);
    int rc = MDB_OK;
    injected("Destroy", &rc);
    return rc;
}

MdbCommon* PirlScriptedMsDb::GetCommon()
{
    std::lock_guard<std::mutex> lock(m_lock);
    // The part is this same object seen through another base class, so the pointer lives as long
    // as the double and must not be deleted by the caller.
    return m_common ? this : nullptr;
}

MdbBrowse* PirlScriptedMsDb::GetBrowse()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_browse ? this : nullptr;
}

MdbUpload* PirlScriptedMsDb::GetUpload()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_upload ? this : nullptr;
}

// MdbCommon

int PirlScriptedMsDb::AddCB_SystemUpdateID(MdbSystemUpdateIdCallback fn, void* context)
{
    {
        // m_lock is released before m_callbackLock is taken. Were both held here, a running
        // callback that calls an operation would wait for m_lock while this thread waits for
        // m_callbackLock, and neither could go on.
        std::lock_guard<std::mutex> lock(m_lock);
        int rc;
        if (injected("AddCB_SystemUpdateID", &rc)) {
            return rc;
        }
    }
    std::lock_guard<std::mutex> lock(m_callbackLock);
    // Duplicates are not filtered: a function registered twice is called twice, each time with its
    // own context.
    m_updateCallbacks.push_back({fn, context});
    return MDB_OK;
}

int PirlScriptedMsDb::RemoveCB_SystemUpdateID(MdbSystemUpdateIdCallback fn)
{
    // Waits here until a running FireSystemUpdateId has finished its loop.
    std::lock_guard<std::mutex> lock(m_callbackLock);
    // Matches on the function alone and takes the first hit, so of two registrations of one
    // function the earlier goes and the other stays.
    auto it = std::find_if(m_updateCallbacks.begin(), m_updateCallbacks.end(),
                           [&](const Callback<MdbSystemUpdateIdCallback>& cb) { return cb.fn == fn; });
    if (it == m_updateCallbacks.end()) {
        return MDB_ERR_INVALID;
    }
    m_updateCallbacks.erase(it);
    return MDB_OK;
}

int PirlScriptedMsDb::AddCB_PInfo(MdbPInfoCallback fn, void* context)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        int rc;
        if (injected("AddCB_PInfo", &rc)) {
            return rc;
        }
    }
    std::lock_guard<std::mutex> lock(m_callbackLock);
    m_pinfoCallbacks.push_back({fn, context});
    return MDB_OK;
}

int PirlScriptedMsDb::RemoveCB_PInfo(MdbPInfoCallback fn)
{
    // As with the SystemUpdateID list, this blocks while FirePInfoChanged is running its
    // callbacks.
    std::lock_guard<std::mutex> lock(m_callbackLock);
    auto it = std::find_if(m_pinfoCallbacks.begin(), m_pinfoCallbacks.end(),
                           [&](const Callback<MdbPInfoCallback>& cb) { return cb.fn == fn; });
    if (it == m_pinfoCallbacks.end()) {
        return MDB_ERR_INVALID;
    }
    m_pinfoCallbacks.erase(it);
    return MDB_OK;
}

const char* PirlScriptedMsDb::GetSortCapabilities(MdbUserData*)
{
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_calls["GetSortCapabilities"];
    // The pointer leads into m_sort and outlives the lock, so it is good only until the next
    // SetCapabilities call.
    return m_hasSort ? m_sort.c_str() : nullptr;
}

const char* PirlScriptedMsDb::GetSearchCapabilities(MdbUserData*)
{
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_calls["GetSearchCapabilities"];
    // The same lifetime rule holds here as for the sort text: SetCapabilities may invalidate the
    // pointer.
    return m_hasSearch ? m_search.c_str() : nullptr;
}

int PirlScriptedMsDb::GetSystemUpdateID(unsigned int* id, MdbUserData*)
{
    std::lock_guard<std::mutex> lock(m_lock);
    int rc;
    // The injected result comes before the argument check, so a scripted code is returned even
    // when id is null.
    if (injected("GetSystemUpdateID", &rc)) {
        return rc;
    }
    if (id == nullptr) {
        return MDB_ERR_INVALID;
    }
    *id = m_systemUpdateId;
    return MDB_OK;
}

int PirlScriptedMsDb::GetPInfoHandle(int* count, void** handle, MdbUserData*)
{
    std::lock_guard<std::mutex> lock(m_lock);
    int rc;
    if (injected("GetPInfoHandle", &rc)) {
        return rc;
    }
    if (count == nullptr || handle == nullptr) {
        return MDB_ERR_INVALID;
    }
    // An empty list still yields a handle, with a count of 0, and that handle has to be released
    // like any other.
    Handle* h = newHandle(PINFO_HANDLE);
    for (size_t i = 0; i < m_pinfos.size(); ++i) {
        h->rows.push_back(i);
    }
    *count = static_cast<int>(m_pinfos.size());
    *handle = h;
    return MDB_OK;
}

int PirlScriptedMsDb::GetNextPInfo(void* handle, unsigned char (*entry)[MDB_TEXT_SIZE], MdbUserData*)
{
    std::lock_guard<std::mutex> lock(m_lock);
    int rc;
    if (injected("GetNextPInfo", &rc)) {
        return rc;
    }
    Handle* h = static_cast<Handle*>(handle);
    if (h == nullptr || h->kind != PINFO_HANDLE || entry == nullptr) {
        return MDB_ERR_INVALID;
    }
    // The second test covers a list replaced while the handle is open: with rows 0, 1, 2 and one
    // entry read, a new list of one entry makes row 1 out of range, and the listing ends.
    if (h->next >= h->rows.size() || h->rows[h->next] >= m_pinfos.size()) {
        return MDB_END_OF_LIST;
    }
    PirlSetText(*entry, m_pinfos[h->rows[h->next++]]);
    return MDB_OK;
}

int PirlScriptedMsDb::ReleasePInfoHandle(void* handle, MdbUserData*)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Counted directly rather than through injected(), so the handle is really released whatever
    // the test has scripted.
    ++m_calls["ReleasePInfoHandle"];
    return releaseHandle(handle, PINFO_HANDLE);
}

// MdbBrowse

int PirlScriptedMsDb::BrowseMetaData(const unsigned char* objectId, MdbDataCdsObject* object, MdbUserData*)
{
    std::lock_guard<std::mutex> lock(m_lock);
    int rc;
    if (injected("BrowseMetaData", &rc)) {
        return rc;
    }
    if (objectId == nullptr || object == nullptr) {
        return MDB_ERR_INVALID;
    }
    // Scripted objects are searched before uploads, so an object hides an upload with the same id.
    // Within each list the first match wins.
    for (const Object& o : m_objects) {
        if (o.id == textOf(objectId)) {
            object->Init();
            PirlSetText(object->m_objectId, o.id);
            PirlSetText(object->m_title, o.title);
            PirlSetText(object->m_upnpClass, o.upnpClass);
            PirlSetText(object->m_restricted, o.restricted);
            PirlSetText(object->m_parentId, o.parentId);
            return MDB_OK;
        }
    }
    // Uploads answer whether or not they are complete.
    for (const Upload& u : m_uploads) {
        if (u.id == textOf(objectId)) {
            object->Init();
            PirlSetText(object->m_objectId, u.id);
            PirlSetText(object->m_title, u.title);
            PirlSetText(object->m_upnpClass, u.upnpClass);
            PirlSetText(object->m_restricted, u.restricted);
            PirlSetText(object->m_parentId, u.parentId);
            return MDB_OK;
        }
    }
    return MDB_ERR_NO_SUCH_OBJECT;
}

int PirlScriptedMsDb::GetObjectHandle(const unsigned char* parentId, const unsigned char* searchCriteria,
                                      const unsigned char*, unsigned int startingIndex,
                                      unsigned int requestedCount, unsigned int* totalMatches, void** handle,
                                      MdbUserData*)
{
    std::lock_guard<std::mutex> lock(m_lock);
    int rc;
    if (injected("GetObjectHandle", &rc)) {
        return rc;
    }
    // parentId is required even for a search, although its value is then not used.
    if (parentId == nullptr || totalMatches == nullptr || handle == nullptr) {
        return MDB_ERR_INVALID;
    }
    // The criteria text is not parsed. Any non-empty one selects every scripted object, whatever
    // its parent; otherwise the direct children of parentId are selected.
    bool search = searchCriteria != nullptr && searchCriteria[0] != '\0';
    std::vector<size_t> matches;
    for (size_t i = 0; i < m_objects.size(); ++i) {
        // Rows come out in the order of AddObject, as the sort criteria are ignored. Uploads are
        // not listed.
        if (search || m_objects[i].parentId == textOf(parentId)) {
            matches.push_back(i);
        }
    }
    Handle* h = newHandle(OBJECT_HANDLE);
    // Cuts the requested page out of the matches. With 5 matches, startingIndex 3 and
    // requestedCount 4, rows gets matches 3 and 4. A start beyond the end gives an empty handle,
    // still with MDB_OK.
    for (size_t k = startingIndex; k < matches.size(); ++k) {
        // A requestedCount of 0 means no limit.
        if (requestedCount != 0 && h->rows.size() >= requestedCount) {
            break;
        }
        h->rows.push_back(matches[k]);
    }
    *totalMatches = static_cast<unsigned int>(matches.size());
    *handle = h;
    return MDB_OK;
}

int PirlScriptedMsDb::GetNextObject(void* handle, MdbDataCdsObject* object, MdbUserData*)
{
    std::lock_guard<std::mutex> lock(m_lock);
    int rc;
    if (injected("GetNextObject", &rc)) {
        return rc;
    }
    Handle* h = static_cast<Handle*>(handle);
    if (h == nullptr || h->kind != OBJECT_HANDLE || object == nullptr) {
        return MDB_ERR_INVALID;
    }
    if (h->next >= h->rows.size()) {
        return MDB_END_OF_LIST;
    }
    // No range check on m_objects is needed: objects are only ever appended, so an index stored in
    // a handle stays valid.
    const Object& o = m_objects[h->rows[h->next++]];
    object->Init();
    PirlSetText(object->m_objectId, o.id);
    PirlSetText(object->m_title, o.title);
    PirlSetText(object->m_upnpClass, o.upnpClass);
    PirlSetText(object->m_restricted, o.restricted);
    PirlSetText(object->m_parentId, o.parentId);
    return MDB_OK;
}

int PirlScriptedMsDb::ReleaseObjectHandle(void* handle, MdbUserData*)
{
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_calls["ReleaseObjectHandle"];
    return releaseHandle(handle, OBJECT_HANDLE);
}

int PirlScriptedMsDb::GetResourceHandle(const MdbDataCdsObject& object, unsigned int* count, void** handle,
                                        MdbUserData*)
{
    std::lock_guard<std::mutex> lock(m_lock);
    int rc;
    if (injected("GetResourceHandle", &rc)) {
        return rc;
    }
    if (count == nullptr || handle == nullptr) {
        return MDB_ERR_INVALID;
    }
    // The handle keeps the object's id rather than a pointer to its list, so GetNextResource can
    // look the list up again even if it was erased meanwhile.
    Handle* h = newHandle(RESOURCE_HANDLE);
    h->objectId = PirlText(object.m_objectId);
    // operator[] creates an empty list for an unknown id, so such an object reports 0 resources
    // and MDB_OK rather than an error.
    const std::vector<Resource>& list = m_resources[h->objectId];
    for (size_t i = 0; i < list.size(); ++i) {
        h->rows.push_back(i);
    }
    *count = static_cast<unsigned int>(list.size());
    *handle = h;
    return MDB_OK;
}

int PirlScriptedMsDb::GetNextResource(void* handle, MdbDataCdsResource* resource, MdbUserData*)
{
    std::lock_guard<std::mutex> lock(m_lock);
    int rc;
    if (injected("GetNextResource", &rc)) {
        return rc;
    }
    Handle* h = static_cast<Handle*>(handle);
    if (h == nullptr || h->kind != RESOURCE_HANDLE || resource == nullptr) {
        return MDB_ERR_INVALID;
    }
    const std::vector<Resource>& list = m_resources[h->objectId];
    // The list may have become shorter than when the handle was made, since removing an upload
    // erases its resources; the listing then ends early.
    if (h->next >= h->rows.size() || h->rows[h->next] >= list.size()) {
        return MDB_END_OF_LIST;
    }
    const Resource& r = list[h->rows[h->next++]];
    resource->Init();
    PirlSetText(resource->m_path, r.path);
    PirlSetText(resource->m_protocolInfo, r.protocolInfo);
    return MDB_OK;
}

int PirlScriptedMsDb::ReleaseResourceHandle(void* handle, MdbUserData*)
{
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_calls["ReleaseResourceHandle"];
    return releaseHandle(handle, RESOURCE_HANDLE);
}

// MdbUpload

int PirlScriptedMsDb::GetIncompleteUploadHandle(int* count, void** handle, MdbUserData*)
{
    std::lock_guard<std::mutex> lock(m_lock);
    int rc;
    if (injected("GetIncompleteUploadHandle", &rc)) {
        return rc;
    }
    if (count == nullptr || handle == nullptr) {
        return MDB_ERR_INVALID;
    }
    Handle* h = newHandle(UPLOAD_HANDLE);
    // Completed uploads are left out, and the count below is taken from the rows: 3 uploads of
    // which 1 is complete give a count of 2.
    for (size_t i = 0; i < m_uploads.size(); ++i) {
        if (!m_uploads[i].complete) {
            h->rows.push_back(i);
        }
    }
    *count = static_cast<int>(h->rows.size());
    *handle = h;
    return MDB_OK;
}

int PirlScriptedMsDb::GetNextIncompleteUploadObject(void* handle, MdbDataRegistObject* object,
                                                    MdbDataRegistResource* resource, MdbUserData*)
{
    std::lock_guard<std::mutex> lock(m_lock);
    int rc;
    if (injected("GetNextIncompleteUploadObject", &rc)) {
        return rc;
    }
    Handle* h = static_cast<Handle*>(handle);
    if (h == nullptr || h->kind != UPLOAD_HANDLE) {
        return MDB_ERR_INVALID;
    }
    if (h->next >= h->rows.size() || h->rows[h->next] >= m_uploads.size()) {
        return MDB_END_OF_LIST;
    }
    // The position advances even when object and resource are both null, so such a call skips an
    // entry.
    const Upload& u = m_uploads[h->rows[h->next++]];
    // Either output may be null when the caller wants just the other one.
    if (object != nullptr) {
        object->Init();
        PirlSetText(object->m_objectId, u.id);
        PirlSetText(object->m_title, u.title);
        PirlSetText(object->m_upnpClass, u.upnpClass);
        PirlSetText(object->m_parentId, u.parentId);
        PirlSetText(object->m_importPath, u.importPath);
    }
    if (resource != nullptr) {
        resource->Init();
        PirlSetText(resource->m_value, u.value);
        PirlSetText(resource->m_protocolInfo, u.protocolInfo);
        PirlSetText(resource->m_importPath, u.importPath);
    }
    return MDB_OK;
}

int PirlScriptedMsDb::RemoveIncompleteUploadObject(MdbDataRegistObject* object, MdbUserData*)
{
    std::lock_guard<std::mutex> lock(m_lock);
    int rc;
    if (injected("RemoveIncompleteUploadObject", &rc)) {
        return rc;
    }
    if (object == nullptr) {
        return MDB_ERR_INVALID;
    }
    std::string id = PirlText(object->m_objectId);
    // Searches by id in the uploads alone; a scripted object with that id is not removed.
    auto it = std::find_if(m_uploads.begin(), m_uploads.end(), [&](const Upload& u) { return u.id == id; });
    if (it == m_uploads.end()) {
        return MDB_ERR_NO_SUCH_OBJECT;
    }
    // The resources go first because it->id is the key, and the iterator is no longer valid once
    // the upload is erased.
    m_resources.erase(it->id);
    m_uploads.erase(it);
    return MDB_OK;
}

// Does the same removal with the import path as key. If several uploads share a path, the first
// one created is removed.
int PirlScriptedMsDb::RemoveObject(const unsigned char* importPath, MdbUserData*)
{
    std::lock_guard<std::mutex> lock(m_lock);
    int rc;
    if (injected("RemoveObject", &rc)) {
        return rc;
    }
    std::string path = textOf(importPath);
    auto it = std::find_if(m_uploads.begin(), m_uploads.end(),
                           [&](const Upload& u) { return u.importPath == path; });
    if (it == m_uploads.end()) {
        return MDB_ERR_NO_SUCH_OBJECT;
    }
    m_resources.erase(it->id);
    m_uploads.erase(it);
    return MDB_OK;
}

int PirlScriptedMsDb::ReleaseIncompleteUploadHandle(void* handle, MdbUserData*)
{
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_calls["ReleaseIncompleteUploadHandle"];
    // Unlike the other release operations, this one accepts null as a success. The call is
    // counted, but Released is not raised.
    if (handle == nullptr) {
        return MDB_OK;
    }
    return releaseHandle(handle, UPLOAD_HANDLE);
}

int PirlScriptedMsDb::CreateUploadObject(const MdbDataRegistObject* object,
                                         const MdbDataRegistResource* resource,
                                         unsigned char (*objectId)[MDB_TEXT_SIZE], MdbUserData*)
{
    std::lock_guard<std::mutex> lock(m_lock);
    int rc;
    if (injected("CreateUploadObject", &rc)) {
        return rc;
    }
    if (object == nullptr || objectId == nullptr) {
        return MDB_ERR_INVALID;
    }
    Upload u;
    // Ids run upload1, upload2 and so on. The counter does not go back when an upload is removed,
    // so an old id cannot come to mean a new upload.
    u.id = "upload" + std::to_string(m_nextUpload++);
    u.parentId = PirlText(object->m_parentId);
    u.title = PirlText(object->m_title);
    u.upnpClass = PirlText(object->m_upnpClass);
    u.importPath = PirlText(object->m_importPath);
    u.restricted = PirlText(object->m_restricted);
    if (resource != nullptr) {
        u.value = PirlText(resource->m_value);
        u.protocolInfo = PirlText(resource->m_protocolInfo);
        // The object's import path takes precedence; the resource's is used only when the object
        // has none. The later calls find the upload by this path.
        if (u.importPath.empty()) {
            u.importPath = PirlText(resource->m_importPath);
        }
    }
    m_uploads.push_back(u);
    // Adds a resource entry even when no resource was given, so that FinishUpload has an entry
    // whose path it can replace.
    m_resources[u.id].push_back({u.value, u.protocolInfo});
    PirlSetText(*objectId, u.id);
    return MDB_OK;
}

// Reads the upload's current texts, so after FinishUpload it returns the value stored there.
// Completed uploads are found too.
int PirlScriptedMsDb::GetImportResource(const unsigned char* importPath, MdbDataRegistResource* resource,
                                        MdbUserData*)
{
    std::lock_guard<std::mutex> lock(m_lock);
    int rc;
    if (injected("GetImportResource", &rc)) {
        return rc;
    }
    if (resource == nullptr) {
        return MDB_ERR_INVALID;
    }
    std::string path = textOf(importPath);
    for (const Upload& u : m_uploads) {
        if (u.importPath == path) {
            resource->Init();
            PirlSetText(resource->m_value, u.value);
            PirlSetText(resource->m_protocolInfo, u.protocolInfo);
            PirlSetText(resource->m_importPath, u.importPath);
            return MDB_OK;
        }
    }
    return MDB_ERR_NO_SUCH_OBJECT;
}

int PirlScriptedMsDb::FinishUpload(const unsigned char* importPath, const MdbDataRegistResource* resource,
                                   MdbUserData*)
{
    std::lock_guard<std::mutex> lock(m_lock);
    int rc;
    if (injected("FinishUpload", &rc)) {
        return rc;
    }
    std::string path = textOf(importPath);
    for (Upload& u : m_uploads) {
        if (u.importPath == path) {
            // Set even when no resource is passed. From now on GetIncompleteUploadHandle leaves
            // this upload out, while BrowseMetaData still finds it.
            u.complete = true;
            // The finished upload is served from the resource text the mediator wrote.
            std::vector<Resource>& resources = m_resources[u.id];
            // A null resource or an empty text keeps the value given at creation.
            if (resource != nullptr && resource->m_value[0] != '\0' && !resources.empty()) {
                u.value = PirlText(resource->m_value);
                // Both copies of the text are updated: GetImportResource reads the upload's value,
                // GetNextResource the path in m_resources.
                resources[0].path = u.value;
            }
            return MDB_OK;
        }
    }
    return MDB_ERR_NO_SUCH_OBJECT;
}

// Counts the call and returns the scripted result, or MDB_OK. It stores nothing; the overload
// taking an object id is the one that adds to m_resources.
int PirlScriptedMsDb::AddResource(const unsigned char*, const MdbDataRegistResource*, MdbUserData*)
{
    std::lock_guard<std::mutex> lock(m_lock);
    int rc = MDB_OK;
    injected("AddResource", &rc);
    return rc;
}
