// The browse part's operations: a Search per handle, the answer object and resource records
// filled from an object's properties. Search takes the database mutex where it reads the
// main list and leaves it before any Java query.
#include "MdbBrowseImpl.h"

#include <string.h>

#include <memory>
#include <new>

#include "MdbDataCdsObjectImpl.h"
#include "MdbDataCdsResourceImpl.h"
#include "MsDBManagerImpl.h"
#include "ObjectList.h"
#include "PirlDmsResult.h"
#include "PirlDmsSearch.h"

namespace pirldms
{

namespace
{

// Answers browse requests by copying the properties of found objects into fixed-size records.
// BrowseMetaData does so in one call; children and resources go through a handle, which
// GetObjectHandle or GetResourceHandle opens, the matching GetNext call reads one record at a time
// until PIRL_DMS_NO_MORE, and the matching Release call frees. An object handle is a Search and a
// resource handle an ObjectListHandle; the void pointer does not tell them apart, so they must not
// be mixed. setObject and setResource map property names to fields through a table.
void CopyBase(MdbDataCdsObjectImpl const& from, MdbDataCdsObject* to)
{
    memcpy(to->m_objectId, from.m_objectId, sizeof to->m_objectId);
    memcpy(to->m_title, from.m_title, sizeof to->m_title);
    memcpy(to->m_upnpClass, from.m_upnpClass, sizeof to->m_upnpClass);
    memcpy(to->m_restricted, from.m_restricted, sizeof to->m_restricted);
    memcpy(to->m_parentId, from.m_parentId, sizeof to->m_parentId);
}

void CopyBase(MdbDataCdsResourceImpl const& from, MdbDataCdsResource* to)
{
    memcpy(to->m_path, from.m_path, sizeof to->m_path);
    memcpy(to->m_protocolInfo, from.m_protocolInfo, sizeof to->m_protocolInfo);
}

// Fills the application's record directly, a core record through a full one (its base fields).
int FillObject(MdbBrowseImpl& browse, object const* obj, MdbDataCdsObject* record)
{
    // The cast yields null for a record that has only the base fields. Writing the full set of
    // fields into such a record would run past its end, so it takes the detour through a temporary
    // full record.
    MdbDataCdsObjectImpl* impl = dynamic_cast<MdbDataCdsObjectImpl*>(record);
    if (impl != nullptr) {
        return browse.setObject(obj, impl);
    }
    std::unique_ptr<MdbDataCdsObjectImpl> full(new (std::nothrow) MdbDataCdsObjectImpl);
    if (!full) {
        return PIRL_DMS_MISSING;
    }
    int rc = browse.setObject(obj, full.get());
    // Copied whatever rc says: the temporary starts out with empty fields, so after a failure the
    // record holds empty texts or the fields filled up to that point.
    CopyBase(*full, record);
    return rc;
}

} // namespace

// Walks the property chain once and looks up each name in the table. Fields whose property the
// object lacks keep what they held, which is the empty text in a record straight from Init; search
// classes are appended to those already there.
int MdbBrowseImpl::setObject(object const* obj, MdbDataCdsObjectImpl* record)
{
    if (obj == nullptr || obj->m_properties == nullptr || record == nullptr) {
        return PIRL_DMS_MISSING;
    }
    MdbDataCdsObjectImpl& r = *record;
    // Each row carries the size of its field, taken from the array type, so a field can change its
    // width in the class without a change here. A new field needs its own row to be filled.
    const PirlFieldRow rows[] = {pirlFieldRow("@id", r.m_objectId),
                                 pirlFieldRow("dc:title", r.m_title),
                                 pirlFieldRow("upnp:class", r.m_upnpClass),
                                 pirlFieldRow("@restricted", r.m_restricted),
                                 pirlFieldRow("@parentID", r.m_parentId),
                                 pirlFieldRow("@refID", r.m_refId),
                                 pirlFieldRow("@childCount", r.m_childCount),
                                 pirlFieldRow("dc:date", r.m_date),
                                 pirlFieldRow("av:dateTime", r.m_dateTime),
                                 pirlFieldRow("dc:creator", r.m_creator),
                                 pirlFieldRow("dc:description", r.m_description),
                                 pirlFieldRow("upnp:genre", r.m_genre),
                                 pirlFieldRow("upnp:album", r.m_album),
                                 pirlFieldRow("upnp:artist", r.m_artist),
                                 pirlFieldRow("upnp:channelName", r.m_channelName),
                                 pirlFieldRow("upnp:channelNr", r.m_channelNr),
                                 pirlFieldRow("upnp:scheduledStartTime", r.m_scheduledStartTime),
                                 pirlFieldRow("upnp:scheduledEndTime", r.m_scheduledEndTime),
                                 pirlFieldRow("upnp:albumArtURI", r.m_albumArtURI),
                                 pirlFieldRow("upnp:albumArtURI@dlna:profileID", r.m_albumArtURIProfileId),
                                 pirlFieldRow("av:mediaClass", r.m_mediaClass),
                                 pirlFieldRow("av:containerClass", r.m_containerClass),
                                 pirlFieldRow("arib:objectType", r.m_objectType),
                                 pirlFieldRow("@searchable", r.m_searchable)};
    for (st_propertyNode const* n = obj->m_properties->GetPropertyNode(); n != nullptr; n = n->next) {
        st_property const* p = n->property;
        if (p == nullptr || p->name == nullptr) {
            continue;
        }
        // A property with attributes never reaches the table: it is either a search class or
        // skipped. A search class can occur several times and so goes to a list instead of a
        // single field.
        if (n->attributes != nullptr) {
            if (strcmp(p->name, "upnp:searchClass") == 0) {
                // Only the first attribute is read, whatever its name, as the include-derived
                // flag; without a value the flag becomes an empty text.
                st_property const* flag = n->attributes->property;
                if (!record->AddSearchClass(p->value, flag != nullptr ? flag->value : nullptr)) {
                    return PIRL_DMS_MISSING;
                }
            }
            continue;
        }
        // The break leaves only the table loop, so the walk goes on. If a name occurs twice in the
        // chain, the later value overwrites the earlier one.
        for (PirlFieldRow const& row : rows) {
            if (strcmp(p->name, row.name) == 0) {
                pirlSetField(row.field, row.size, p->value);
                break;
            }
        }
    }
    return PIRL_DMS_OK;
}

// Fills the record from the next resource of the object's property list. The position is kept by
// that list, not by the record or the handle, so one call delivers one resource and
// PIRL_DMS_NO_MORE marks the end.
int MdbBrowseImpl::setResource(object const* obj, MdbDataCdsResourceImpl* record)
{
    if (obj == nullptr || obj->m_properties == nullptr || record == nullptr) {
        return PIRL_DMS_MISSING;
    }
    st_resourceNode const* resource = obj->m_properties->GetNextResource();
    if (resource == nullptr) {
        return PIRL_DMS_NO_MORE;
    }
    MdbDataCdsResourceImpl& r = *record;
    const PirlFieldRow rows[] = {pirlFieldRow("res@protocolInfo", r.m_protocolInfo),
                                 pirlFieldRow("res@importUri", r.m_importUri),
                                 pirlFieldRow("res@size", r.m_size),
                                 pirlFieldRow("res@duration", r.m_duration),
                                 pirlFieldRow("res@bitrate", r.m_bitrate),
                                 pirlFieldRow("res@nrAudioChannels", r.m_nrAudioChannels),
                                 pirlFieldRow("res@bitsPerSample", r.m_bitsPerSample),
                                 pirlFieldRow("res@sampleFrequency", r.m_sampleFrequency),
                                 pirlFieldRow("res@resolution", r.m_resolution),
                                 pirlFieldRow("res@dlna:ifoFileURI", r.m_ifoFileURI),
                                 pirlFieldRow("res@av:uuid", r.m_uuid),
                                 pirlFieldRow("res@av:friendlyName", r.m_friendlyName),
                                 pirlFieldRow("res@av:macAddress", r.m_macAddress),
                                 pirlFieldRow("res@av:alive", r.m_alive),
                                 pirlFieldRow("res@av:codec", r.m_codec)};
    pirlSetField(r.m_path, sizeof r.m_path, resource->text);
    // Every row is written for each resource, and a null text empties the field. A record used
    // again therefore keeps nothing in these fields from the resource before it.
    for (PirlFieldRow const& row : rows) {
        pirlSetField(row.field, row.size, obj->m_properties->SearchExists(resource, row.name));
    }
    return PIRL_DMS_OK;
}

int MdbBrowseImpl::BrowseMetaData(unsigned char const* objectId, MdbDataCdsObject* record, MdbUserData*)
{
    MsDBManagerImpl* db = MsDBManagerImpl::GetMsDBManager();
    ObjectList* list = m_db != nullptr ? m_db->GetObjectList() : nullptr;
    if (list == nullptr || db == nullptr || objectId == nullptr || record == nullptr) {
        return PIRL_DMS_MISSING;
    }
    std::unique_ptr<Search> search(new (std::nothrow) Search);
    if (!search) {
        return PIRL_DMS_MISSING;
    }
    // Whatever the reason for the failure, the caller gets PIRL_DMS_NO_OBJECT; GetObjectHandle, in
    // contrast, passes the code of its search on.
    if (search->SearchObject(list, pirlField(objectId)) != PIRL_DMS_OK) {
        return PIRL_DMS_NO_OBJECT;
    }
    // The object comes out of the search's result, so the Search has to live until FillObject has
    // copied the fields; it is freed on return.
    object* obj = search->GetResult() != nullptr ? search->GetResult()->GetObject(0) : nullptr;
    if (obj == nullptr) {
        return PIRL_DMS_MISSING;
    }
    return FillObject(*this, obj, record);
}

int MdbBrowseImpl::GetObjectHandle(unsigned char const* parentId, unsigned char const* searchCriteria,
                                   unsigned char const* sortCriteria, unsigned int startingIndex,
                                   unsigned int requestedCount, unsigned int* totalMatches, void** handle,
                                   MdbUserData*)
{
    // Cleared before the other checks, so that a caller who ignores the return code finds a null
    // handle and not an old one.
    if (handle != nullptr) {
        *handle = nullptr;
    }
    ObjectList* list = m_db != nullptr ? m_db->GetObjectList() : nullptr;
    if (list == nullptr || handle == nullptr || totalMatches == nullptr || parentId == nullptr) {
        return PIRL_DMS_MISSING;
    }
    std::unique_ptr<Search> search(new (std::nothrow) Search);
    if (!search) {
        return PIRL_DMS_MISSING;
    }
    // Null criteria are passed on as empty texts. The search itself applies the window of
    // startingIndex and requestedCount and receives totalMatches to fill in.
    int rc = search->SearchObject(
        list, pirlField(parentId), searchCriteria != nullptr ? pirlField(searchCriteria) : "",
        sortCriteria != nullptr ? pirlField(sortCriteria) : "", startingIndex, requestedCount, totalMatches);
    // The Search is still owned here and goes away with the return; only a successful one is
    // released to the caller as the handle.
    if (rc != PIRL_DMS_OK) {
        return rc;
    }
    *handle = search.release();
    return PIRL_DMS_OK;
}

// The Search remembers the position between calls, so two handles opened for the same parent
// advance independently of each other.
int MdbBrowseImpl::GetNextObject(void* handle, MdbDataCdsObject* record, MdbUserData*)
{
    if (handle == nullptr || record == nullptr) {
        return PIRL_DMS_BAD_CONTAINER;
    }
    object* obj = static_cast<Search*>(handle)->GetNextObject();
    if (obj == nullptr) {
        return PIRL_DMS_NO_MORE;
    }
    return FillObject(*this, obj, record);
}

// The cast back to Search is needed for its destructor to run; deleting a null handle does
// nothing.
int MdbBrowseImpl::ReleaseObjectHandle(void* handle, MdbUserData*)
{
    delete static_cast<Search*>(handle);
    return PIRL_DMS_OK;
}

// Looks the object up again by the record's m_objectId, so the record must have been filled
// before, for example by GetNextObject. The other fields of the record are not used.
int MdbBrowseImpl::GetResourceHandle(MdbDataCdsObject const& record, unsigned int* count, void** handle,
                                     MdbUserData*)
{
    if (handle != nullptr) {
        *handle = nullptr;
    }
    ObjectList* list = m_db != nullptr ? m_db->GetObjectList() : nullptr;
    if (list == nullptr || count == nullptr || handle == nullptr) {
        return PIRL_DMS_MISSING;
    }
    Search search;
    // The result is held separately from the local Search, because it becomes the handle and
    // outlives this call.
    std::unique_ptr<ObjectListHandle> found(search.search(list, pirlField(record.m_objectId)));
    if (!found) {
        return PIRL_DMS_NO_OBJECT;
    }
    object* obj = found->GetObject(0);
    if (obj == nullptr || obj->m_properties == nullptr) {
        return PIRL_DMS_MISSING;
    }
    // Counted from the chain: the list's count field is carried only by copies made from nodes.
    std::unique_ptr<PropertyListHandle> view(obj->m_properties->GetHandle());
    // Steps through a handle made just for counting; with three resources the loop runs three
    // times and stops at the null of the fourth call. If no such handle can be had, the list's own
    // number is used instead.
    unsigned int n = 0;
    while (view && view->GetNextResource() != nullptr) {
        ++n;
    }
    *count = view ? n : obj->m_properties->GetNumOfRes();
    *handle = found.release();
    return PIRL_DMS_OK;
}

int MdbBrowseImpl::GetNextResource(void* handle, MdbDataCdsResource* record, MdbUserData*)
{
    if (handle == nullptr || record == nullptr) {
        return PIRL_DMS_BAD_CONTAINER;
    }
    // A null object is not checked here: setResource answers it with PIRL_DMS_MISSING.
    object* obj = static_cast<ObjectListHandle*>(handle)->GetObject(0);
    MdbDataCdsResourceImpl* impl = dynamic_cast<MdbDataCdsResourceImpl*>(record);
    if (impl != nullptr) {
        return setResource(obj, impl);
    }
    std::unique_ptr<MdbDataCdsResourceImpl> full(new (std::nothrow) MdbDataCdsResourceImpl);
    if (!full) {
        return PIRL_DMS_MISSING;
    }
    int rc = setResource(obj, full.get());
    // Unlike in FillObject, the base fields are copied only on success, so the call that reports
    // PIRL_DMS_NO_MORE leaves the caller's record as it was.
    if (rc == PIRL_DMS_OK) {
        CopyBase(*full, record);
    }
    return rc;
}

int MdbBrowseImpl::ReleaseResourceHandle(void* handle, MdbUserData*)
{
    delete static_cast<ObjectListHandle*>(handle);
    return PIRL_DMS_OK;
}

} // namespace pirldms
