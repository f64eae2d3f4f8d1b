// The Browse hooks of the media server over the database's answer records.
#include "CdsBrowseImpl.h"

#include <string.h>

#include <memory>
#include <new>

#include "MdbDataCdsObjectImpl.h"
#include "MdbDataCdsResourceImpl.h"
#include "VaskImsUrlExt.h"
#include "VaskStatus.h"

using pirldms::MdbDataCdsObjectImpl;
using pirldms::MdbDataCdsResourceImpl;
using pirldms::MdbDataCdsSearchClass;
using pirldms::pirlField;

namespace
{

// The profile in this text and kAlbumArtProfile describe the same thumbnail, one in the URL and
// one in the DIDL-Lite attribute, so they have to change together.
const char kAlbumArtProtocolInfo[] = "http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_TN";
const char kAlbumArtProfile[] = "JPEG_TN";
// The fourth field of the protocol info, after the last colon, is left empty.
const char kIfoProtocolInfo[] = "http-get:*:application/octet-stream:";

// Treats null and a zero-length text alike, so callers need one test for a field that has no
// value.
bool empty(const char* text)
{
    return text == nullptr || text[0] == '\0';
}

// The encoded content URL of a path on the streaming port, or empty when it cannot be made.
std::unique_ptr<VaskImsUrlExt> contentUrl(const char* host, unsigned port, const char* path)
{
    std::unique_ptr<VaskImsUrlExt> url(new (std::nothrow) VaskImsUrlExt);
    if (!url || url->SetParam(host, port, path) != VASK_OK) {
        return nullptr;
    }
    return url;
}

} // namespace

// Writes the properties of one object into the builder at the given index. The first failed write
// ends the method with its code, and what was written before is not taken back here.
int CdsBrowseImpl::CollectOptionalObjectProperties(const char*, MdbDataCdsObject* object, const char* host,
                                                   unsigned streamingPort, unsigned index,
                                                   UpnpCdsResultBuilder* builder)
{
    // The cast is unchecked and relies on the object coming from CreateCdsDataObject. A null
    // pointer stays null through it, so the test below still works.
    MdbDataCdsObjectImpl* record = static_cast<MdbDataCdsObjectImpl*>(object);
    if (record == nullptr) {
        return VASK_ERR_FAILURE;
    }
    // A name that starts with @ is an attribute of the object element itself, while the others are
    // child elements. A further plain property needs only a row here.
    const struct {
        const char* name;
        const unsigned char* value;
    } properties[] = {
        {"av:mediaClass", record->m_mediaClass},
        {"av:containerClass", record->m_containerClass},
        {"@childCount", record->m_childCount},
        {"@refID", record->m_refId},
        {"dc:date", record->m_date},
        {"upnp:genre", record->m_genre},
        {"upnp:album", record->m_album},
        {"dc:creator", record->m_creator},
        {"upnp:artist", record->m_artist},
        {"dc:description", record->m_description},
        {"upnp:channelName", record->m_channelName},
        {"upnp:channelNr", record->m_channelNr},
        {"upnp:scheduledStartTime", record->m_scheduledStartTime},
        {"upnp:scheduledEndTime", record->m_scheduledEndTime},
        {"arib:objectType", record->m_objectType},
    };
    for (const auto& p : properties) {
        // Empty fields are handed on as well, unlike the album art below, which is left out when
        // empty.
        int rc = SetPropertyValue(index, p.name, pirlField(p.value), builder);
        if (rc != VASK_OK) {
            return rc;
        }
    }

    const char* albumArt = pirlField(record->m_albumArtURI);
    if (!empty(albumArt)) {
        // Whatever profile the record held, the thumbnail is published as JPEG_TN.
        std::unique_ptr<VaskImsUrlExt> url = contentUrl(host, streamingPort, albumArt);
        // A URL that cannot be built or encoded only leaves out the thumbnail; the object is still
        // published. A failed write to the builder, by contrast, fails the object.
        const char* text =
            url && url->SetProtocolInfo(kAlbumArtProtocolInfo) == VASK_OK ? url->Encode() : nullptr;
        if (text != nullptr) {
            int rc = SetPropertyValue(index, "upnp:albumArtURI", text, builder);
            // The profile is written only after its URI succeeded, so it never appears alone.
            if (rc == VASK_OK) {
                rc = SetPropertyValue(index, "upnp:albumArtURI@dlna:profileID", kAlbumArtProfile, builder);
            }
            if (rc != VASK_OK) {
                return rc;
            }
        }
    }

    // Only the exact text "1" counts. With "0", "true" or nothing, both the flag and the search
    // classes are left out.
    if (strcmp(pirlField(record->m_searchable), "1") == 0) {
        int rc = SetPropertyValue(index, "@searchable", "1", builder);
        // The result is part of the loop condition, so one failed write, that of the flag
        // included, ends the loop and is returned below.
        for (int i = 0; rc == VASK_OK && i < record->m_searchClasses.size(); ++i) {
            const MdbDataCdsSearchClass* searchClass = record->m_searchClasses.get(i);
            if (searchClass == nullptr) {
                continue;
            }
            rc = SetPropertyValue(index, "upnp:searchClass", pirlField(searchClass->m_class), builder);
            // Each class is followed at once by its includeDerived value. Two classes give class,
            // flag, class, flag, which keeps every flag next to the class it belongs to.
            if (rc == VASK_OK) {
                rc = SetPropertyValue(index, "upnp:searchClass@includeDerived",
                                      pirlField(searchClass->m_includeDerived), builder);
            }
        }
        if (rc != VASK_OK) {
            return rc;
        }
    }
    return VASK_OK;
}

// Does for one resource what the method above does for the object, with the same rule: the first
// failed write ends it.
int CdsBrowseImpl::CollectOptionalResAttributes(const char* objectId, MdbDataCdsResource* resource,
                                                const char* host, unsigned streamingPort, const char*,
                                                unsigned index, UpnpCdsResultBuilder* builder)
{
    // Unchecked as well: the resource has to come from CreateCdsDataResource.
    MdbDataCdsResourceImpl* record = static_cast<MdbDataCdsResourceImpl*>(resource);
    if (record == nullptr) {
        return VASK_ERR_FAILURE;
    }
    const struct {
        const char* name;
        const unsigned char* value;
    } attributes[] = {
        {"res@size", record->m_size},
        {"res@duration", record->m_duration},
        {"res@bitrate", record->m_bitrate},
        {"res@resolution", record->m_resolution},
    };
    for (const auto& a : attributes) {
        int rc = SetPropertyValue(index, a.name, pirlField(a.value), builder);
        if (rc != VASK_OK) {
            return rc;
        }
    }
    const char* importUri = pirlField(record->m_importUri);
    if (!empty(importUri)) {
        // The stored import path becomes a full URL on the streaming port. If that fails, the
        // attribute is left out and the resource stays.
        std::unique_ptr<VaskImsUrlExt> url = contentUrl(host, streamingPort, importUri);
        const char* text = url ? url->Encode() : nullptr;
        if (text != nullptr) {
            int rc = SetPropertyValue(index, "res@importUri", text, builder);
            if (rc != VASK_OK) {
                return rc;
            }
        }
    }
    // getIfoFileURI returns a bare pointer that the caller must delete, so it goes straight into
    // an owner. Null stands for no IFO file and for a failed URL alike.
    std::unique_ptr<VaskImsUrlExt> ifo(
        getIfoFileURI(host, streamingPort, objectId, pirlField(record->m_ifoFileURI)));
    const char* ifoText = ifo ? ifo->Encode() : nullptr;
    if (ifoText != nullptr) {
        // The last write, so its result is the result of the method.
        return SetPropertyValue(index, "res@dlna:ifoFileURI", ifoText, builder);
    }
    return VASK_OK;
}

// Builds the address in three steps: host, port and path, then the object id, then the protocol
// info. A failure in any of them drops the whole URL, so no partly filled one is returned.
VaskImsUrlExt* CdsBrowseImpl::getIfoFileURI(const char* host, unsigned port, const char* objectId,
                                            const char* ifoPath)
{
    if (empty(ifoPath)) {
        return nullptr;
    }
    std::unique_ptr<VaskImsUrlExt> url = contentUrl(host, port, ifoPath);
    // A null object id is allowed and skipped, but an empty one is still passed to SetObjectId.
    if (!url || (objectId != nullptr && url->SetObjectId(objectId) != VASK_OK) ||
        url->SetProtocolInfo(kIfoProtocolInfo) != VASK_OK) {
        return nullptr;
    }
    return url.release();
}

// Collects what is known of a resource in a new URL object that the caller owns. The host and port
// are used here only for the IFO address, and the path is not read.
VaskImsUrlInterface* CdsBrowseImpl::GetUrlInterface(const char* host, unsigned port, const char*,
                                                    const char* objectId, const char* protocolInfo,
                                                    MdbDataCdsResource* resource)
{
    std::unique_ptr<VaskImsUrlExt> url(new (std::nothrow) VaskImsUrlExt);
    if (!url) {
        return nullptr;
    }
    MdbDataCdsResourceImpl* record = static_cast<MdbDataCdsResourceImpl*>(resource);
    // The position in this array selects the setter below, so the order of both must stay the
    // same. Without a record the last four are null and are skipped.
    const char* values[] = {objectId,
                            protocolInfo,
                            record != nullptr ? pirlField(record->m_size) : nullptr,
                            record != nullptr ? pirlField(record->m_duration) : nullptr,
                            record != nullptr ? pirlField(record->m_bitrate) : nullptr,
                            record != nullptr ? pirlField(record->m_resolution) : nullptr};
    // In the order of values.
    auto set = [&url](size_t i, const char* value) {
        // The default case stands for index 5, the resolution. A seventh value would land there
        // too unless it gets a case of its own.
        switch (i) {
        case 0:
            return url->SetObjectId(value);
        case 1:
            return url->SetProtocolInfo(value);
        case 2:
            return url->SetSize(value);
        case 3:
            return url->SetDuration(value);
        case 4:
            return url->SetBitrate(value);
        default:
            return url->SetResolution(value);
        }
    };
    // Empty values are skipped rather than set: with no duration, index 3 is passed over and the
    // bitrate at 4 is still set. A value that is present but refused ends the method with null.
    for (size_t i = 0; i < sizeof values / sizeof values[0]; ++i) {
        if (!empty(values[i]) && set(i, values[i]) != VASK_OK) {
            return nullptr;
        }
    }
    if (record != nullptr) {
        std::unique_ptr<VaskImsUrlExt> ifo(
            getIfoFileURI(host, port, objectId, pirlField(record->m_ifoFileURI)));
        // The IFO address is encoded first and then carried as one value inside the resource's
        // URL. Failing to make it is tolerated, but failing to attach it gives up the whole URL.
        const char* ifoText = ifo ? ifo->Encode() : nullptr;
        if (ifoText != nullptr && url->SetIfoFileURI(ifoText) != VASK_OK) {
            return nullptr;
        }
    }
    return url.release();
}

// Makes the record type that CollectOptionalObjectProperties casts to, so the two must change
// together. The caller gives it back through DestroyCdsDataObject.
int CdsBrowseImpl::CreateCdsDataObject(MdbDataCdsObject** object)
{
    if (object == nullptr) {
        return VASK_ERR_FAILURE;
    }
    *object = new (std::nothrow) MdbDataCdsObjectImpl;
    // When memory runs out, the caller's pointer has been set to null, so it holds no stale value.
    return *object != nullptr ? VASK_OK : VASK_ERR_NO_MEMORY;
}

// Null is accepted, since deleting a null pointer does nothing.
void CdsBrowseImpl::DestroyCdsDataObject(MdbDataCdsObject* object)
{
    delete object; // the record's destructor deletes its search classes
}

// The counterpart for resources: CollectOptionalResAttributes and GetUrlInterface both rely on
// getting exactly this record type.
int CdsBrowseImpl::CreateCdsDataResource(MdbDataCdsResource** resource)
{
    if (resource == nullptr) {
        return VASK_ERR_FAILURE;
    }
    *resource = new (std::nothrow) MdbDataCdsResourceImpl;
    return *resource != nullptr ? VASK_OK : VASK_ERR_NO_MEMORY;
}

// Ends a record made by CreateCdsDataResource; texts borrowed from its fields must not be used
// afterwards.
void CdsBrowseImpl::DestroyCdsDataResource(MdbDataCdsResource* resource)
{
    delete resource;
}
