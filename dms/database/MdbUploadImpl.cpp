// The upload part's operations over the main list, each under the database mutex: objects
// registered by CreateObject (ID "up_<SystemUpdateID>_<seconds>_<microseconds>"), completed
// or extended by an upload, and the walk over the uploads that never completed.
#include "MdbUploadImpl.h"

#include <stdio.h>
#include <string.h>

#include <memory>
#include <new>

#include "MdbDataCdsObjectImpl.h"
#include "MdbDataRegistObjectImpl.h"
#include "MdbDataRegistResourceImpl.h"
#include "MsDBManagerImpl.h"
#include "ObjectList.h"
#include "PirlDmsResult.h"
#include "PplTime.h"
#include "PropertyList.h"
#include "SystemUpdateID.h"

namespace pirldms
{

namespace
{

// The application's record, or a full copy of a core record's fields in *own.
MdbDataRegistObjectImpl const* Full(MdbDataRegistObject const* record, MdbDataRegistObjectImpl* own)
{
    // Null is passed on as null, so createObject can tell that no record was given and leaves out
    // that part of the property list.
    if (record == nullptr) {
        return nullptr;
    }
    // A record that is already of the full type is used in place and *own stays untouched; a plain
    // one has its fields copied into *own. The result points at one of the two, so both must live
    // as long as it is used.
    MdbDataRegistObjectImpl const* impl = dynamic_cast<MdbDataRegistObjectImpl const*>(record);
    if (impl != nullptr) {
        return impl;
    }
    memcpy(own->m_objectId, record->m_objectId, sizeof own->m_objectId);
    memcpy(own->m_title, record->m_title, sizeof own->m_title);
    memcpy(own->m_upnpClass, record->m_upnpClass, sizeof own->m_upnpClass);
    memcpy(own->m_restricted, record->m_restricted, sizeof own->m_restricted);
    memcpy(own->m_parentId, record->m_parentId, sizeof own->m_parentId);
    memcpy(own->m_importPath, record->m_importPath, sizeof own->m_importPath);
    return own;
}

// Works as the function above does, for resources. The constructor of *own has emptied its fields,
// so the attributes that a plain record lacks, such as m_size, stay empty and createObject skips
// them.
MdbDataRegistResourceImpl const* Full(MdbDataRegistResource const* record, MdbDataRegistResourceImpl* own)
{
    if (record == nullptr) {
        return nullptr;
    }
    MdbDataRegistResourceImpl const* impl = dynamic_cast<MdbDataRegistResourceImpl const*>(record);
    if (impl != nullptr) {
        return impl;
    }
    memcpy(own->m_value, record->m_value, sizeof own->m_value);
    memcpy(own->m_protocolInfo, record->m_protocolInfo, sizeof own->m_protocolInfo);
    memcpy(own->m_importPath, record->m_importPath, sizeof own->m_importPath);
    return own;
}

// Under the database mutex: applies op to the upload's node and, when it succeeds, counts a
// new SystemUpdateID.
int ChangeResource(MsDBManagerImpl* db, int (ObjectList::*op)(char const*, MdbDataRegistResourceImpl const*),
                   unsigned char const* registId, MdbDataRegistResource const* resource)
{
    // The lock comes before the two pointers are read, because MsDBManagerImpl::Destroy deletes
    // and clears both under the same mutex. It is held until the counter has changed, so other
    // holders of the mutex see the change and its new number together.
    VaskMutexGuard lock(db->GetMutex());
    ObjectList* list = db->GetObjectList();
    SystemUpdateID* updateId = db->GetSystemUpdateID();
    if (list == nullptr || updateId == nullptr) {
        return PIRL_DMS_MISSING;
    }
    // Serves only for a plain record. It ends with this call, so a pointer that op gets from Full
    // is good only while op runs.
    MdbDataRegistResourceImpl own;
    // FinishUpload and AddResource differ only in the member function passed as op. A null
    // resource reaches op as null.
    int rc = (list->*op)(pirlField(registId), Full(resource, &own));
    if (rc != PIRL_DMS_OK) {
        return rc;
    }
    updateId->Update();
    return PIRL_DMS_OK;
}

// Creates a property and appends it to the list, returning false if either step fails. The
// property belongs to the list only once AddNode has returned 0; until then it must be freed here.
bool Add(PropertyList* properties, char const* name, char const* value)
{
    st_property* property = properties->CreateProperty(name, value);
    if (property == nullptr) {
        return false;
    }
    if (properties->AddNode(property) != 0) {
        PropertyList::FreeProperty(property);
        return false;
    }
    return true;
}

// Walks the list comparing addresses and never reads through obj, so the question can be asked
// about an object that has already been deleted. The caller must hold the database mutex, or the
// nodes could change during the walk.
bool Contains(ObjectList const* list, object const* obj)
{
    for (objectNode* n = list->GetHead(); n != nullptr; n = n->m_next) {
        if (n->m_object == obj) {
            return true;
        }
    }
    return false;
}

} // namespace

// Builds the list in two parts, the object's properties and then one resource node, with ok
// carrying the first failure through both. The caller owns the result. A null record leaves out
// the object part, including "@id", and a null resource leaves out the node.
PropertyList* MdbUploadImpl::createObject(char const* id, MdbDataRegistObjectImpl const* record,
                                          MdbDataRegistResourceImpl const* resource)
{
    std::unique_ptr<PropertyList> properties(new (std::nothrow) PropertyList);
    if (!properties) {
        return nullptr;
    }
    bool ok = true;
    if (record != nullptr) {
        MdbDataRegistObjectImpl const& r = *record;
        struct Row {
            char const* name;
            unsigned char const* value;
        };
        // The names must match those in setObject, which reads the same properties back. The order
        // matters too: rows are added from top to bottom, and the class row comes before
        // "@parentID".
        const Row rows[] = {{"dc:title", r.m_title},
                            {"upnp:class", r.m_upnpClass},
                            {"@restricted", r.m_restricted},
                            {"@parentID", r.m_parentId},
                            {"dc:date", r.m_date},
                            {"av:dateTime", r.m_dateTime},
                            {"dc:creator", r.m_creator},
                            {"upnp:genre", r.m_genre},
                            {"upnp:album", r.m_album},
                            {"upnp:artist", r.m_artist},
                            {"dc:description", r.m_description},
                            {"arib:objectType", r.m_objectType},
                            {"upnp:channelName", r.m_channelName},
                            {"upnp:channelNr", r.m_channelNr},
                            {"upnp:scheduledStartTime", r.m_scheduledStartTime},
                            {"upnp:scheduledEndTime", r.m_scheduledEndTime},
                            {"av:mediaClass", r.m_mediaClass},
                            {"av:containerClass", r.m_containerClass}};
        ok = Add(properties.get(), "@id", id != nullptr ? id : "");
        for (Row const& row : rows) {
            // An empty field gives no property at all, rather than one with an empty value. After
            // a failure the remaining rows are passed over, so nothing more is allocated.
            if (!ok || row.value[0] == '\0') {
                continue;
            }
            ok = Add(properties.get(), row.name, pirlField(row.value));
            // Uploads also appear in their media's "All" container.
            if (ok && strstr(pirlField(row.value), "object.item.audioItem") != nullptr) {
                ok = Add(properties.get(), "@parentID", "AllMusicTracks");
            } else if (ok && strstr(pirlField(row.value), "object.item.videoItem") != nullptr) {
                ok = Add(properties.get(), "@parentID", "AllVideos");
            } else if (ok && strstr(pirlField(row.value), "object.item.imageItem") != nullptr) {
                ok = Add(properties.get(), "@parentID", "AllPhotos");
            }
        }
    }
    if (ok && resource != nullptr) {
        MdbDataRegistResourceImpl const& r = *resource;
        struct Row {
            char const* name;
            unsigned char const* value;
        };
        // These are the same eight names that setResource reads back; an attribute added to one
        // table needs its row in the other to survive the round trip.
        const Row rows[] = {{"res", r.m_value},
                            {"res@protocolInfo", r.m_protocolInfo},
                            {"res@importUri", r.m_importPath},
                            {"res@size", r.m_size},
                            {"res@duration", r.m_duration},
                            {"res@bitrate", r.m_bitrate},
                            {"res@resolution", r.m_resolution},
                            {"res@dlna:ifoFileURI", r.m_ifoFileURI}};
        st_resourceNode* node = properties->CreateResource("");
        ok = node != nullptr;
        for (Row const& row : rows) {
            if (!ok || row.value[0] == '\0') {
                continue;
            }
            st_property* property = properties->CreateProperty(row.name, pirlField(row.value));
            // The property passes to the node only when AddAttribute returns 0. In the other cases
            // it is still held here and is freed before the failure is recorded.
            if (property == nullptr || properties->AddAttribute(node, property) != 0) {
                PropertyList::FreeProperty(property);
                ok = false;
            }
        }
        // The node joins the list only after its attributes are complete. When ok is already
        // false, AddResourceNode is not called, so a half-filled node never becomes part of the
        // list and is freed here, as is one that the list refuses.
        if (node != nullptr && (!ok || properties->AddResourceNode(node) != 0)) {
            PropertyList::FreeResource(node);
            ok = false;
        }
    }
    // Clean empties the list of what was added before the failure; the unique_ptr then deletes the
    // list itself on return.
    if (!ok) {
        properties->Clean();
        return nullptr;
    }
    return properties.release();
}

// Fills the record from the object's first resource only; later ones, such as those added by
// AddResource, are not looked at. Both error returns come before the first write, so a failed call
// leaves the record as it was.
int MdbUploadImpl::setResource(object const* obj, MdbDataRegistResourceImpl* record)
{
    if (obj == nullptr || obj->m_properties == nullptr || record == nullptr) {
        return PIRL_DMS_MISSING;
    }
    // The handle is a cursor made for this call and freed on return, so each call starts again at
    // the first resource.
    std::unique_ptr<PropertyListHandle> view(obj->m_properties->GetHandle());
    st_resourceNode const* resource = view ? view->GetNextResource() : nullptr;
    if (resource == nullptr) {
        return PIRL_DMS_NO_MORE;
    }
    MdbDataRegistResourceImpl& r = *record;
    // Each row ties a property name to a field and its size, which bounds the copy. Attributes
    // without a row, such as m_sampleFrequency, keep what the record held before.
    const PirlFieldRow rows[] = {pirlFieldRow("res@protocolInfo", r.m_protocolInfo),
                                 pirlFieldRow("res@importUri", r.m_importPath),
                                 pirlFieldRow("res@size", r.m_size),
                                 pirlFieldRow("res@duration", r.m_duration),
                                 pirlFieldRow("res@bitrate", r.m_bitrate),
                                 pirlFieldRow("res@resolution", r.m_resolution),
                                 pirlFieldRow("res@dlna:ifoFileURI", r.m_ifoFileURI)};
    pirlSetField(r.m_value, sizeof r.m_value, obj->m_properties->SearchExists(resource, "res"));
    for (PirlFieldRow const& row : rows) {
        pirlSetField(row.field, row.size, obj->m_properties->SearchExists(resource, row.name));
    }
    return PIRL_DMS_OK;
}

// The reverse of createObject: copies an object's properties into the record and, if a resource
// record is given, its first resource into that.
int MdbUploadImpl::setObject(object const* obj, MdbDataRegistObjectImpl* record,
                             MdbDataRegistResourceImpl* resource)
{
    if (obj == nullptr || obj->m_properties == nullptr || record == nullptr) {
        return PIRL_DMS_MISSING;
    }
    std::unique_ptr<PropertyListHandle> view(obj->m_properties->GetHandle());
    // An object without any resource is refused even when the caller asked for no resource record,
    // and the record is then left unchanged.
    if (!view || view->GetNextResource() == nullptr) {
        return PIRL_DMS_NO_MORE;
    }
    MdbDataRegistObjectImpl& r = *record;
    const PirlFieldRow rows[] = {pirlFieldRow("@id", r.m_objectId),
                                 pirlFieldRow("dc:title", r.m_title),
                                 pirlFieldRow("upnp:class", r.m_upnpClass),
                                 pirlFieldRow("@restricted", r.m_restricted),
                                 pirlFieldRow("@parentID", r.m_parentId),
                                 pirlFieldRow("dc:date", r.m_date),
                                 pirlFieldRow("av:dateTime", r.m_dateTime),
                                 pirlFieldRow("dc:creator", r.m_creator),
                                 pirlFieldRow("upnp:genre", r.m_genre),
                                 pirlFieldRow("upnp:album", r.m_album),
                                 pirlFieldRow("upnp:artist", r.m_artist),
                                 pirlFieldRow("dc:description", r.m_description),
                                 pirlFieldRow("arib:objectType", r.m_objectType),
                                 pirlFieldRow("upnp:channelName", r.m_channelName),
                                 pirlFieldRow("upnp:channelNr", r.m_channelNr),
                                 pirlFieldRow("upnp:scheduledStartTime", r.m_scheduledStartTime),
                                 pirlFieldRow("upnp:scheduledEndTime", r.m_scheduledEndTime),
                                 pirlFieldRow("upnp:originalTrackNumber", r.m_originalTrackNumber),
                                 pirlFieldRow("av:mediaClass", r.m_mediaClass),
                                 pirlFieldRow("av:containerClass", r.m_containerClass)};
    for (PirlFieldRow const& row : rows) {
        pirlSetField(row.field, row.size, obj->m_properties->SearchExists(row.name));
    }
    // The cursor above has already moved to the first resource, but setResource opens its own and
    // so reads that same one.
    return resource != nullptr ? setResource(obj, resource) : PIRL_DMS_OK;
}

// Registers a new object: builds its ID, turns the records into a property list, wraps that in an
// object and adds it to the main list. Ownership moves one step at a time, so each failure below
// frees exactly what has been made so far.
int MdbUploadImpl::CreateUploadObject(MdbDataRegistObject const* object,
                                      MdbDataRegistResource const* resource,
                                      unsigned char (*objectId)[MDB_TEXT_SIZE], MdbUserData*)
{
    VaskMutexGuard lock(m_db->GetMutex());
    ObjectList* list = m_db->GetObjectList();
    SystemUpdateID* updateId = m_db->GetSystemUpdateID();
    if (list == nullptr || updateId == nullptr) {
        return PIRL_DMS_MISSING;
    }
    std::unique_ptr<MdbDataRegistObjectImpl> ownObject(new (std::nothrow) MdbDataRegistObjectImpl);
    std::unique_ptr<MdbDataRegistResourceImpl> ownResource(new (std::nothrow) MdbDataRegistResourceImpl);
    if (!ownObject || !ownResource) {
        return PIRL_DMS_MISSING;
    }
    // From here on the records are read only through these two pointers, which may point into
    // ownObject and ownResource; those must therefore stay alive until the object has been
    // created.
    MdbDataRegistObjectImpl const* record = Full(object, ownObject.get());
    MdbDataRegistResourceImpl const* res = Full(resource, ownResource.get());
    PplTime now;
    PplGetTimeOfDay(&now);
    char id[MDB_TEXT_SIZE];
    // With SystemUpdateID 7 and a time of 1000 seconds and 25 microseconds the ID is
    // "up_7_1000_25"; the numbers are not padded. Because a successful call raises the counter
    // under the same lock, two objects created within one microsecond still get different IDs.
    snprintf(id, sizeof id, "up_%u_%d_%d", updateId->Get(), static_cast<int>(now.sec),
             static_cast<int>(now.usec));
    PropertyList* properties = createObject(id, record, res);
    if (properties == nullptr) {
        return PIRL_DMS_FAILED;
    }
    // The resource's import path becomes the registration ID. It is the key that
    // GetImportResource, FinishUpload, AddResource and RemoveObject are later given to find this
    // object; without a resource record there is none.
    char const* registId = res != nullptr ? pirlField(res->m_importPath) : nullptr;
    pirldms::object* obj = list->CreateObject(properties, false, registId, nullptr, -1);
    // No object took over the property list, so it is still this function's to free.
    if (obj == nullptr) {
        properties->Clean();
        delete properties;
        return PIRL_DMS_FAILED;
    }
    // The list did not take the object, so its parts are freed one by one. The registration ID is
    // reached through obj and has to go before obj does.
    if (list->AddNode(obj, nullptr, PIRL_NODE_PLAIN) != 0) {
        properties->Clean();
        delete properties;
        delete[] obj->m_registId;
        delete obj;
        return PIRL_DMS_FAILED;
    }
    // Counted only now that the object is in the list; the failures above leave the number
    // unchanged.
    updateId->Update();
    // The caller may pass null if it does not need the new ID. The output is written only on
    // success.
    if (objectId != nullptr) {
        pirlSetField(*objectId, id);
    }
    return PIRL_DMS_OK;
}

int MdbUploadImpl::GetImportResource(unsigned char const* registId, MdbDataRegistResource* resource,
                                     MdbUserData*)
{
    VaskMutexGuard lock(m_db->GetMutex());
    ObjectList* list = m_db->GetObjectList();
    if (list == nullptr || m_db->GetSystemUpdateID() == nullptr || resource == nullptr) {
        return PIRL_DMS_MISSING;
    }
    // The lookup is by registration ID, not by the "up_" object ID that CreateUploadObject
    // returned.
    objectNode* node = list->SearchByRegistID(pirlField(registId));
    if (node == nullptr) {
        return PIRL_DMS_NO_OBJECT;
    }
    // A full record is filled in place with all that setResource reads. A plain one goes through a
    // local full record, from which the three fields below are copied.
    MdbDataRegistResourceImpl* impl = dynamic_cast<MdbDataRegistResourceImpl*>(resource);
    if (impl != nullptr) {
        return setResource(node->m_object, impl);
    }
    MdbDataRegistResourceImpl full;
    int rc = setResource(node->m_object, &full);
    // These copies run even when setResource failed. The local record starts out empty, so a plain
    // record then gets empty strings, whereas a full one passed to the branch above keeps its old
    // contents.
    memcpy(resource->m_value, full.m_value, sizeof resource->m_value);
    memcpy(resource->m_protocolInfo, full.m_protocolInfo, sizeof resource->m_protocolInfo);
    memcpy(resource->m_importPath, full.m_importPath, sizeof resource->m_importPath);
    return rc;
}

int MdbUploadImpl::FinishUpload(unsigned char const* registId, MdbDataRegistResource const* resource,
                                MdbUserData*)
{
    // UpdateResource changes the object that registId names, and ChangeResource does the locking
    // and counting. On failure its code is returned and the SystemUpdateID stays as it was.
    return ChangeResource(m_db, &ObjectList::UpdateResource, registId, resource);
}

int MdbUploadImpl::AddResource(unsigned char const* registId, MdbDataRegistResource const* resource,
                               MdbUserData*)
{
    // Takes the same path as FinishUpload but adds to the object's resources; setResource goes on
    // reporting the first one.
    return ChangeResource(m_db, &ObjectList::AddResource, registId, resource);
}

int MdbUploadImpl::RemoveObject(unsigned char const* registId, MdbUserData*)
{
    VaskMutexGuard lock(m_db->GetMutex());
    ObjectList* list = m_db->GetObjectList();
    SystemUpdateID* updateId = m_db->GetSystemUpdateID();
    if (list == nullptr || updateId == nullptr) {
        return PIRL_DMS_MISSING;
    }
    // An unknown registration ID ends the call before the counter is touched, so a repeated
    // removal does not announce a change.
    objectNode* node = list->SearchByRegistID(pirlField(registId));
    if (node == nullptr) {
        return PIRL_DMS_NO_OBJECT;
    }
    list->RemoveNode(node);
    updateId->Update();
    return PIRL_DMS_OK;
}

// Starts a walk over the uploads that are not complete. The mutex is released on return, so the
// main list may change between the steps of the walk; GetNextIncompleteUploadObject allows for
// that.
int MdbUploadImpl::GetIncompleteUploadHandle(int* count, void** handle, MdbUserData*)
{
    VaskMutexGuard lock(m_db->GetMutex());
    ObjectList* list = m_db->GetObjectList();
    // The outputs are reset before the checks, so on each failure the caller finds a count of 0
    // and a null handle where it passed a place for them.
    if (count != nullptr) {
        *count = 0;
    }
    if (handle != nullptr) {
        *handle = nullptr;
    }
    if (list == nullptr || m_db->GetSystemUpdateID() == nullptr || count == nullptr || handle == nullptr) {
        return PIRL_DMS_MISSING;
    }
    // The handle becomes the caller's and must go back through ReleaseIncompleteUploadHandle. With
    // no result there is nothing to release.
    ObjectListHandle* uploads = list->SearchIncompleteUpload();
    if (uploads == nullptr) {
        return PIRL_DMS_NO_OBJECT;
    }
    *count = static_cast<int>(uploads->Size());
    *handle = uploads;
    return PIRL_DMS_OK;
}

int MdbUploadImpl::GetNextIncompleteUploadObject(void* handle, MdbDataRegistObject* object,
                                                 MdbDataRegistResource* resource, MdbUserData*)
{
    VaskMutexGuard lock(m_db->GetMutex());
    ObjectList* list = m_db->GetObjectList();
    // Both checks come before the cursor moves, so a call refused here does not use up an object.
    if (handle == nullptr) {
        return PIRL_DMS_BAD_CONTAINER;
    }
    if (list == nullptr || object == nullptr) {
        return PIRL_DMS_MISSING;
    }
    // The handle views objects of the main list; one removed since the walk began is passed over.
    ObjectListHandle* uploads = static_cast<ObjectListHandle*>(handle);
    pirldms::object* obj = uploads->GetNextObject();
    // If the walk began with A, B and C and B has been removed since, the call after A yields C.
    // The count given at the start was 3, yet only two objects come out, so callers should go by
    // the end code.
    while (obj != nullptr && !Contains(list, obj)) {
        obj = uploads->GetNextObject();
    }
    if (obj == nullptr) {
        return PIRL_DMS_NO_MORE;
    }
    MdbDataRegistObjectImpl* objectImpl = dynamic_cast<MdbDataRegistObjectImpl*>(object);
    MdbDataRegistResourceImpl* resourceImpl =
        resource != nullptr ? dynamic_cast<MdbDataRegistResourceImpl*>(resource) : nullptr;
    // Filling in place needs every record given to be of the full type. If one is plain, both go
    // through the local copies below.
    if (objectImpl != nullptr && (resource == nullptr || resourceImpl != nullptr)) {
        return setObject(obj, objectImpl, resourceImpl);
    }
    MdbDataRegistObjectImpl fullObject;
    MdbDataRegistResourceImpl fullResource;
    int rc = setObject(obj, &fullObject, resource != nullptr ? &fullResource : nullptr);
    // Only these five fields are handed back. The import path is not among them, as setObject
    // reads no such property, so the caller's value stays.
    memcpy(object->m_objectId, fullObject.m_objectId, sizeof object->m_objectId);
    memcpy(object->m_title, fullObject.m_title, sizeof object->m_title);
    memcpy(object->m_upnpClass, fullObject.m_upnpClass, sizeof object->m_upnpClass);
    memcpy(object->m_restricted, fullObject.m_restricted, sizeof object->m_restricted);
    memcpy(object->m_parentId, fullObject.m_parentId, sizeof object->m_parentId);
    if (resource != nullptr) {
        memcpy(resource->m_value, fullResource.m_value, sizeof resource->m_value);
        memcpy(resource->m_protocolInfo, fullResource.m_protocolInfo, sizeof resource->m_protocolInfo);
        memcpy(resource->m_importPath, fullResource.m_importPath, sizeof resource->m_importPath);
    }
    return rc;
}

int MdbUploadImpl::RemoveIncompleteUploadObject(MdbDataRegistObject* object, MdbUserData*)
{
    VaskMutexGuard lock(m_db->GetMutex());
    ObjectList* list = m_db->GetObjectList();
    SystemUpdateID* updateId = m_db->GetSystemUpdateID();
    if (list == nullptr || updateId == nullptr) {
        return PIRL_DMS_MISSING;
    }
    if (object == nullptr) {
        return PIRL_DMS_BAD_CONTAINER;
    }
    // Looks up by object ID, as filled in by GetNextIncompleteUploadObject, where RemoveObject
    // uses the registration ID. A walk may still be open: its handle keeps the address, and
    // Contains passes over it.
    int rc = list->Remove(pirlField(object->m_objectId));
    if (rc == 0) {
        updateId->Update();
    }
    return rc;
}

// Ends the walk begun by GetIncompleteUploadHandle; the handle must not be used afterwards. Null
// is accepted, since delete ignores it.
int MdbUploadImpl::ReleaseIncompleteUploadHandle(void* handle, MdbUserData*)
{
    delete static_cast<ObjectListHandle*>(handle); // a view: frees its nodes, never the objects
    return PIRL_DMS_OK;
}

} // namespace pirldms
