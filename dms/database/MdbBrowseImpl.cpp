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

char const* Text(unsigned char const* bytes)
{
    return reinterpret_cast<char const*>(bytes);
}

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

} // namespace

int MdbBrowseImpl::setObject(object const* obj, MdbDataCdsObjectImpl* record)
{
    if (obj == nullptr || obj->m_properties == nullptr || record == nullptr) {
        return PIRL_DMS_MISSING;
    }
    struct Row {
        char const* name;
        unsigned char* field;
        size_t size;
    };
    MdbDataCdsObjectImpl& r = *record;
#define PIRL_ROW(name, member)                                                                               \
    {                                                                                                        \
        name, r.member, sizeof r.member                                                                      \
    }
    const Row rows[] = {PIRL_ROW("@id", m_objectId),
                        PIRL_ROW("dc:title", m_title),
                        PIRL_ROW("upnp:class", m_upnpClass),
                        PIRL_ROW("@restricted", m_restricted),
                        PIRL_ROW("@parentID", m_parentId),
                        PIRL_ROW("@refID", m_refId),
                        PIRL_ROW("@childCount", m_childCount),
                        PIRL_ROW("dc:date", m_date),
                        PIRL_ROW("av:dateTime", m_dateTime),
                        PIRL_ROW("dc:creator", m_creator),
                        PIRL_ROW("dc:description", m_description),
                        PIRL_ROW("upnp:genre", m_genre),
                        PIRL_ROW("upnp:album", m_album),
                        PIRL_ROW("upnp:artist", m_artist),
                        PIRL_ROW("upnp:channelName", m_channelName),
                        PIRL_ROW("upnp:channelNr", m_channelNr),
                        PIRL_ROW("upnp:scheduledStartTime", m_scheduledStartTime),
                        PIRL_ROW("upnp:scheduledEndTime", m_scheduledEndTime),
                        PIRL_ROW("upnp:albumArtURI", m_albumArtURI),
                        PIRL_ROW("upnp:albumArtURI@dlna:profileID", m_albumArtURIProfileId),
                        PIRL_ROW("av:mediaClass", m_mediaClass),
                        PIRL_ROW("av:containerClass", m_containerClass),
                        PIRL_ROW("arib:objectType", m_objectType),
                        PIRL_ROW("@searchable", m_searchable)};
#undef PIRL_ROW
    for (st_propertyNode const* n = obj->m_properties->GetPropertyNode(); n != nullptr; n = n->next) {
        st_property const* p = n->property;
        if (p == nullptr || p->name == nullptr) {
            continue;
        }
        if (n->attributes != nullptr) {
            if (strcmp(p->name, "upnp:searchClass") == 0) {
                st_property const* flag = n->attributes->property;
                if (!record->AddSearchClass(p->value, flag != nullptr ? flag->value : nullptr)) {
                    return PIRL_DMS_MISSING;
                }
            }
            continue;
        }
        for (Row const& row : rows) {
            if (strcmp(p->name, row.name) == 0) {
                pirlSetField(row.field, row.size, p->value);
                break;
            }
        }
    }
    return PIRL_DMS_OK;
}

int MdbBrowseImpl::setResource(object const* obj, MdbDataCdsResourceImpl* record)
{
    if (obj == nullptr || obj->m_properties == nullptr || record == nullptr) {
        return PIRL_DMS_MISSING;
    }
    st_resourceNode const* resource = obj->m_properties->GetNextResource();
    if (resource == nullptr) {
        return PIRL_DMS_NO_MORE;
    }
    struct Row {
        char const* name;
        unsigned char* field;
        size_t size;
    };
    MdbDataCdsResourceImpl& r = *record;
#define PIRL_ROW(name, member)                                                                               \
    {                                                                                                        \
        name, r.member, sizeof r.member                                                                      \
    }
    const Row rows[] = {PIRL_ROW("res@protocolInfo", m_protocolInfo),
                        PIRL_ROW("res@importUri", m_importUri),
                        PIRL_ROW("res@size", m_size),
                        PIRL_ROW("res@duration", m_duration),
                        PIRL_ROW("res@bitrate", m_bitrate),
                        PIRL_ROW("res@nrAudioChannels", m_nrAudioChannels),
                        PIRL_ROW("res@bitsPerSample", m_bitsPerSample),
                        PIRL_ROW("res@sampleFrequency", m_sampleFrequency),
                        PIRL_ROW("res@resolution", m_resolution),
                        PIRL_ROW("res@dlna:ifoFileURI", m_ifoFileURI),
                        PIRL_ROW("res@av:uuid", m_uuid),
                        PIRL_ROW("res@av:friendlyName", m_friendlyName),
                        PIRL_ROW("res@av:macAddress", m_macAddress),
                        PIRL_ROW("res@av:alive", m_alive),
                        PIRL_ROW("res@av:codec", m_codec)};
#undef PIRL_ROW
    pirlSetField(r.m_path, sizeof r.m_path, resource->text);
    for (Row const& row : rows) {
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
    if (search->SearchObject(list, Text(objectId)) != PIRL_DMS_OK) {
        return PIRL_DMS_NO_OBJECT;
    }
    object* obj = search->GetResult() != nullptr ? search->GetResult()->GetObject(0) : nullptr;
    if (obj == nullptr) {
        return PIRL_DMS_MISSING;
    }
    MdbDataCdsObjectImpl* impl = dynamic_cast<MdbDataCdsObjectImpl*>(record);
    if (impl != nullptr) {
        return setObject(obj, impl);
    }
    std::unique_ptr<MdbDataCdsObjectImpl> full(new (std::nothrow) MdbDataCdsObjectImpl);
    if (!full) {
        return PIRL_DMS_MISSING;
    }
    int rc = setObject(obj, full.get());
    CopyBase(*full, record);
    return rc;
}

int MdbBrowseImpl::GetObjectHandle(unsigned char const* parentId, unsigned char const* searchCriteria,
                                   unsigned char const* sortCriteria, unsigned int startingIndex,
                                   unsigned int requestedCount, unsigned int* totalMatches, void** handle,
                                   MdbUserData*)
{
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
    int rc = search->SearchObject(list, Text(parentId), searchCriteria != nullptr ? Text(searchCriteria) : "",
                                  sortCriteria != nullptr ? Text(sortCriteria) : "", startingIndex,
                                  requestedCount, totalMatches);
    if (rc != PIRL_DMS_OK) {
        return rc;
    }
    *handle = search.release();
    return PIRL_DMS_OK;
}

int MdbBrowseImpl::GetNextObject(void* handle, MdbDataCdsObject* record, MdbUserData*)
{
    if (handle == nullptr || record == nullptr) {
        return PIRL_DMS_BAD_CONTAINER;
    }
    object* obj = static_cast<Search*>(handle)->GetNextObject();
    if (obj == nullptr) {
        return PIRL_DMS_NO_MORE;
    }
    MdbDataCdsObjectImpl* impl = dynamic_cast<MdbDataCdsObjectImpl*>(record);
    if (impl != nullptr) {
        return setObject(obj, impl);
    }
    std::unique_ptr<MdbDataCdsObjectImpl> full(new (std::nothrow) MdbDataCdsObjectImpl);
    if (!full) {
        return PIRL_DMS_MISSING;
    }
    int rc = setObject(obj, full.get());
    CopyBase(*full, record);
    return rc;
}

int MdbBrowseImpl::ReleaseObjectHandle(void* handle, MdbUserData*)
{
    delete static_cast<Search*>(handle);
    return PIRL_DMS_OK;
}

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
    std::unique_ptr<ObjectListHandle> found(search.search(list, Text(record.m_objectId)));
    if (!found) {
        return PIRL_DMS_NO_OBJECT;
    }
    object* obj = found->GetObject(0);
    if (obj == nullptr || obj->m_properties == nullptr) {
        return PIRL_DMS_MISSING;
    }
    // Counted from the chain: the list's count field is carried only by copies made from nodes.
    std::unique_ptr<PropertyListHandle> view(obj->m_properties->GetHandle());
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
