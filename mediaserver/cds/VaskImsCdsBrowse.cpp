// Browse over the media database: database codes become UPnP codes, records are reused for the
// whole walk, and every handle, record and builder is released on every path.
#include "VaskImsCdsBrowse.h"

#include <string.h>

#include <memory>
#include <new>

#include "PplConsole.h"
#include "UpnpService.h"
#include "VaskCsvString.h"
#include "VaskImsCdsActionFactory.h"
#include "VaskImsExtInfo.h"
#include "VaskImsStatus.h"
#include "VaskImsUrl.h"
#include "VaskProtocolInfo.h"
#include "vaskImsSpec.h"

namespace
{

// Answers Browse requests by walking database records and turning each into properties of one
// result object. DoBrowse checks the request and picks getMetaData for a single object or
// GetDirectChildren for a page of them; the latter also serves searches. Both fill a builder
// through collectObject, which adds the object's own properties and then one or more "res" entries
// per resource, and both finish with ValidUntil and CreateResult. Init must succeed first, as the
// public walks refuse to run without it. Outputs are filled in only once the document is complete.
const char* text(const unsigned char* field)
{
    return reinterpret_cast<const char*>(field);
}

const unsigned char* bytes(const char* s)
{
    return reinterpret_cast<const unsigned char*>(s);
}

// BrowseMetaData and GetResourceHandle; -11 from GetResourceHandle is handled by its caller.
int metaDataCode(int rc)
{
    switch (rc) {
    case MDB_OK:
        return VASK_OK;
    case MDB_ERR_INVALID:
        return IMS_CDS_ERR_INVALID_ARGS;
    case MDB_ERR_NO_SUCH_OBJECT:
        return IMS_CDS_ERR_NO_SUCH_OBJECT;
    default:
        return IMS_CDS_ERR_CANNOT_PROCESS;
    }
}

// The same database code can mean different things to the two callers. When a search names a
// missing object or something that is no container, the answer is "no such container" either way.
// A browse tells them apart: a missing object is IMS_CDS_ERR_NO_SUCH_OBJECT, while an object that
// is no container is IMS_CDS_ERR_INVALID_ARGS. MDB_PARTIAL counts as success, and the walk then
// takes whatever the handle yields.
int objectHandleCode(int rc, bool isSearch)
{
    switch (rc) {
    case MDB_OK:
    case MDB_PARTIAL:
        return VASK_OK;
    case MDB_ERR_INVALID:
        return IMS_CDS_ERR_INVALID_ARGS;
    case MDB_ERR_NO_SUCH_OBJECT:
        return isSearch ? IMS_CDS_ERR_NO_SUCH_CONTAINER : IMS_CDS_ERR_NO_SUCH_OBJECT;
    case MDB_ERR_NO_SUCH_CONTAINER:
        return isSearch ? IMS_CDS_ERR_NO_SUCH_CONTAINER : IMS_CDS_ERR_INVALID_ARGS;
    case MDB_ERR_BAD_SORT_CRITERIA:
        return IMS_CDS_ERR_BAD_SORT_CRITERIA;
    default:
        return IMS_CDS_ERR_CANNOT_PROCESS;
    }
}

// GetNextObject and GetNextResource: 0 a record, 1 the normal end, else the UPnP code.
enum { NEXT_RECORD = 0, END_OF_LIST = 1 };
int iterationCode(int rc)
{
    switch (rc) {
    case MDB_OK:
        return NEXT_RECORD;
    // These codes stop a walk without failing it, so records gathered before them are still
    // returned.
    case MDB_END_OF_LIST:
    case MDB_ERR_ITERATION:
    case MDB_ERR_UNAVAILABLE:
        return END_OF_LIST;
    case MDB_ERR_INVALID:
        return IMS_CDS_ERR_INVALID_ARGS;
    default:
        return IMS_CDS_ERR_CANNOT_PROCESS;
    }
}

// Offset of the third (content format) field: after the second ':' outside double quotes.
const char* contentFormatStart(const char* protocolInfo)
{
    // In "http-get:*:video/mpeg:*" the colons at offsets 8 and 10 are counted, so the result
    // points at offset 11, the "v". A colon between double quotes belongs to a value and is passed
    // over. Text with fewer than two counted colons gives null.
    bool quoted = false;
    int colons = 0;
    for (const char* p = protocolInfo; *p != '\0'; ++p) {
        if (*p == '"') {
            quoted = !quoted;
        } else if (*p == ':' && !quoted && ++colons == 2) {
            return p + 1;
        }
    }
    return nullptr;
}

// Releases a database handle whatever path a walk leaves by, through the browse's Release.
template <int (MdbBrowse::*Release)(void*, MdbUserData*)> class BrowseHandle
{
  public:
    BrowseHandle(MdbBrowse* browse, MdbUserData* userData) : m_browse(browse), m_userData(userData) {}
    ~BrowseHandle()
    {
        // The handle stays null if the database never filled it in, and then there is nothing to
        // release.
        if (m_handle != nullptr) {
            (m_browse->*Release)(m_handle, m_userData);
        }
    }
    // Meant to be filled once per object: the destructor releases only the last handle stored
    // here.
    void** Out() { return &m_handle; }
    void* Get() const { return m_handle; }

  private:
    MdbBrowse* m_browse;
    MdbUserData* m_userData;
    void* m_handle = nullptr;
};

using ObjectHandle = BrowseHandle<&MdbBrowse::ReleaseObjectHandle>;
using ResourceHandle = BrowseHandle<&MdbBrowse::ReleaseResourceHandle>;

} // namespace

VaskImsCdsBrowse::VaskImsCdsBrowse(VaskImsCdsActionFactory* factory, MsDBManager* db)
    : m_pDb(db), m_pFactory(factory), m_streamingPort(0), m_maxResults(0), m_initialised(false)
{
}

// The caller owns the returned URL. Null stands for a failed allocation as well as for parameters
// the URL refuses; in the second case the unique_ptr frees the object.
VaskImsUrlInterface* VaskImsCdsBrowse::GetUrlInterface(const char* host, unsigned port, const char* path,
                                                       const char*, const char*, MdbDataCdsResource*)
{
    std::unique_ptr<VaskImsUrl> url(new (std::nothrow) VaskImsUrl());
    if (url == nullptr || url->SetParam(host, port, path) != VASK_OK) {
        return nullptr;
    }
    return url.release();
}

// Takes the result limit from the spec once, so a changed limit has no effect here until Init runs
// again. The URLs do not depend on the port stored here: buildOneResource asks the spec for it
// each time.
int VaskImsCdsBrowse::Init()
{
    vaskImsSpec* spec = vaskImsSpec::GetInstance(nullptr);
    if (spec == nullptr) {
        m_initialised = false;
        return VASK_ERR_NO_MEMORY;
    }
    m_streamingPort = spec->GetStreamingPortNumber();
    m_maxResults = spec->GetMaxNumOfCdsResult();
    m_initialised = true;
    return VASK_OK;
}

// Null when there is no factory or the factory has no service yet. Both walks hand the answer to
// the VaskImsExtInfo that goes with their database calls.
VaskHttpAccessInfo* VaskImsCdsBrowse::GetSoapAccessInfo()
{
    UpnpService* service = m_pFactory != nullptr ? m_pFactory->Get_Service() : nullptr;
    return service != nullptr ? service->GetSoapAccessInfo() : nullptr;
}

// An absent or empty value is skipped and still reported as success, so no empty property reaches
// the document. Code that needs an empty value written has to call the builder itself, as
// buildOneResource does for "res".
int VaskImsCdsBrowse::SetPropertyValue(unsigned index, const char* name, const char* value,
                                       UpnpCdsResultBuilder* builder)
{
    if (value == nullptr || value[0] == '\0') {
        return VASK_OK;
    }
    return builder->SetProperty(index, name, value);
}

int VaskImsCdsBrowse::DoBrowse(const char* objectId, int browseFlag, const char* filter,
                               unsigned startingIndex, unsigned requestedCount, const char* sortCriteria,
                               const char* host, const VaskImsNwAddress* addresses, unsigned addressCount,
                               UpnpCdsResult** result, unsigned* numberReturned, unsigned* totalMatches,
                               unsigned* updateId)
{
    *result = nullptr;
    *numberReturned = 0;
    *totalMatches = 0;
    *updateId = 0;
    if (!m_initialised) {
        return IMS_CDS_ERR_CANNOT_PROCESS;
    }
    // In ContentDirectory "-1" is the parent ID of the root container and names no object, so it
    // is refused before the database is asked.
    if (objectId == nullptr || strcmp(objectId, "-1") == 0) {
        return IMS_CDS_ERR_NO_SUCH_OBJECT;
    }
    if (browseFlag == BROWSE_METADATA) {
        // Metadata describes exactly one object, so there is no later position to start from. The
        // requested count is not looked at in this mode.
        if (startingIndex != 0) {
            return IMS_CDS_ERR_INVALID_ARGS;
        }
        return getMetaData(objectId, filter, host, addresses, addressCount, result, numberReturned,
                           totalMatches);
    }
    if (browseFlag != BROWSE_DIRECT_CHILDREN) {
        return IMS_CDS_ERR_INVALID_ARGS;
    }
    // A request for 0 means as many as allowed. With a limit of 50, requests for 0 and for 200
    // both become 50, while 20 stays 20.
    unsigned count = requestedCount == 0 || requestedCount > m_maxResults ? m_maxResults : requestedCount;
    return GetDirectChildren(objectId, filter, "", sortCriteria, host, addresses, addressCount, startingIndex,
                             count, m_streamingPort, false, result, numberReturned, totalMatches);
}

// Describes one object as a document of one record. It relies on DoBrowse having cleared the
// outputs, since it writes them only on success.
int VaskImsCdsBrowse::getMetaData(const char* objectId, const char* filter, const char* host,
                                  const VaskImsNwAddress* addresses, unsigned addressCount,
                                  UpnpCdsResult** result, unsigned* numberReturned, unsigned* totalMatches)
{
    VaskImsExtInfo userData(GetSoapAccessInfo());
    MdbDataCdsObject* raw = nullptr;
    if (CreateCdsDataObject(&raw) != VASK_OK || raw == nullptr) {
        return IMS_CDS_ERR_CANNOT_PROCESS;
    }
    auto destroy = [this](MdbDataCdsObject* o) { DestroyCdsDataObject(o); };
    // The record is given back through DestroyCdsDataObject, the counterpart of the call that made
    // it, on every return below.
    std::unique_ptr<MdbDataCdsObject, decltype(destroy)> object(raw, destroy);
    object->Init();

    MdbBrowse* browse = m_pDb != nullptr ? m_pDb->GetBrowse() : nullptr;
    if (browse == nullptr) {
        return IMS_CDS_ERR_CANNOT_PROCESS;
    }
    int rc = browse->BrowseMetaData(bytes(objectId), object.get(), &userData);
    if (rc != MDB_OK) {
        return metaDataCode(rc);
    }
    std::unique_ptr<UpnpCdsResultBuilder> builder(new (std::nothrow) UpnpCdsResultBuilder(1));
    if (builder == nullptr || builder->IsValid() != VASK_OK) {
        return IMS_CDS_ERR_CANNOT_PROCESS;
    }
    // "ALLIP" as an entry of the filter list asks for each resource once per address instead of
    // once for the request's host.
    bool allAddresses = filter != nullptr && VaskCsvString(filter).IsIncluded("ALLIP");
    rc =
        collectObject(object.get(), allAddresses, host, addresses, addressCount, 0, builder.get(), &userData);
    if (rc != VASK_OK) {
        return rc;
    }
    builder->ValidUntil(1);
    int status = VASK_ERR_FAILURE;
    std::unique_ptr<UpnpCdsResult> document(builder->CreateResult(&status));
    // A document can exist and still be incomplete, so the creation status and the document's own
    // status are both checked before ownership passes to the caller.
    if (document == nullptr || status != VASK_OK || document->Status() != VASK_OK) {
        return IMS_CDS_ERR_CANNOT_PROCESS;
    }
    *numberReturned = 1;
    *totalMatches = 1;
    *result = document.release();
    return VASK_OK;
}

// Walks the children of a container, or the matches of a search within it when isSearch is set.
// requestedCount is not limited here: DoBrowse does that beforehand, and a count of 0 passed
// directly yields an empty document. Null criteria are passed on as empty text.
int VaskImsCdsBrowse::GetDirectChildren(const char* parentId, const char* filter, const char* searchCriteria,
                                        const char* sortCriteria, const char* host,
                                        const VaskImsNwAddress* addresses, unsigned addressCount,
                                        unsigned startingIndex, unsigned requestedCount, unsigned,
                                        bool isSearch, UpnpCdsResult** result, unsigned* numberReturned,
                                        unsigned* totalMatches)
{
    *result = nullptr;
    *numberReturned = 0;
    *totalMatches = 0;
    if (!m_initialised) {
        return IMS_CDS_ERR_CANNOT_PROCESS;
    }
    MdbBrowse* browse = m_pDb != nullptr ? m_pDb->GetBrowse() : nullptr;
    if (browse == nullptr) {
        return IMS_CDS_ERR_CANNOT_PROCESS;
    }
    // Declared before the handle so that it is destroyed after it: the handle's destructor still
    // passes this object to the release call.
    VaskImsExtInfo userData(GetSoapAccessInfo());
    ObjectHandle handle(browse, &userData);
    unsigned total = 0;
    // The starting index is applied by the database, so the first object fetched is already the
    // first of the page and goes to builder index 0.
    int rc = browse->GetObjectHandle(bytes(parentId), bytes(searchCriteria != nullptr ? searchCriteria : ""),
                                     bytes(sortCriteria != nullptr ? sortCriteria : ""), startingIndex,
                                     requestedCount, &total, handle.Out(), &userData);
    rc = objectHandleCode(rc, isSearch);
    if (rc != VASK_OK) {
        return rc;
    }
    // A page past the end is a valid, empty answer: with 5 matches and a start of 5 the caller
    // gets no objects and a total of 5. Without this branch the walk would find nothing and end as
    // an error. A total of 0 passes on to the ordinary path, where n is 0.
    if (startingIndex >= total && total != 0) {
        std::unique_ptr<UpnpCdsResult> empty(new (std::nothrow) UpnpCdsResult(0));
        if (empty == nullptr || empty->Status() != VASK_OK) {
            return IMS_CDS_ERR_CANNOT_PROCESS;
        }
        *totalMatches = total;
        *result = empty.release();
        return VASK_OK;
    }
    // An upper bound only, as the starting index is not subtracted. With 10 matches, a start of 8
    // and 5 requested, n is 5, but the list ends after 2 objects and ValidUntil(2) leaves out the
    // unused records.
    unsigned n = requestedCount < total ? requestedCount : total;
    std::unique_ptr<UpnpCdsResultBuilder> builder(new (std::nothrow) UpnpCdsResultBuilder(n));
    if (builder == nullptr) {
        return IMS_CDS_ERR_CANNOT_PROCESS;
    }
    unsigned i = 0;
    if (n > 0) {
        if (builder->IsValid() != VASK_OK) {
            return IMS_CDS_ERR_CANNOT_PROCESS;
        }
        MdbDataCdsObject* raw = nullptr;
        if (CreateCdsDataObject(&raw) != VASK_OK || raw == nullptr) {
            return IMS_CDS_ERR_CANNOT_PROCESS;
        }
        auto destroy = [this](MdbDataCdsObject* o) { DestroyCdsDataObject(o); };
        std::unique_ptr<MdbDataCdsObject, decltype(destroy)> object(raw, destroy);
        bool allAddresses = filter != nullptr && VaskCsvString(filter).IsIncluded("ALLIP");
        for (; i < n; ++i) {
            // The same record serves every round, so it is reset first to keep one object's fields
            // from showing up in the next.
            object->Init();
            int next = iterationCode(browse->GetNextObject(handle.Get(), object.get(), &userData));
            if (next == END_OF_LIST) {
                break;
            }
            // An error in the middle of the walk drops the whole page; objects already collected
            // are not returned.
            if (next != NEXT_RECORD) {
                return next;
            }
            rc = collectObject(object.get(), allAddresses, host, addresses, addressCount, i, builder.get(),
                               &userData);
            if (rc != VASK_OK) {
                return rc;
            }
        }
        // The database promised objects and gave none.
        if (i == 0) {
            return IMS_CDS_ERR_CANNOT_PROCESS;
        }
    }
    // i is the number of objects really collected, which may be below the n the builder was sized
    // for.
    builder->ValidUntil(i);
    int status = VASK_ERR_FAILURE;
    std::unique_ptr<UpnpCdsResult> document(builder->CreateResult(&status));
    if (document == nullptr || status != VASK_OK || document->Status() != VASK_OK) {
        return IMS_CDS_ERR_CANNOT_PROCESS;
    }
    *numberReturned = i;
    *totalMatches = total;
    *result = document.release();
    return VASK_OK;
}

// Puts everything about one object under a single builder index, its own properties first and its
// resources after them. A failure in the first step skips the second.
int VaskImsCdsBrowse::collectObject(MdbDataCdsObject* object, bool allAddresses, const char* host,
                                    const VaskImsNwAddress* addresses, unsigned addressCount, unsigned index,
                                    UpnpCdsResultBuilder* builder, MdbUserData* userData)
{
    int rc = collectAllObjectProperties(object, host, index, builder);
    if (rc != VASK_OK) {
        return rc;
    }
    return collectAllResources(object, allAddresses, host, addresses, addressCount, index, builder, userData);
}

int VaskImsCdsBrowse::collectAllObjectProperties(MdbDataCdsObject* object, const char* host, unsigned index,
                                                 UpnpCdsResultBuilder* builder)
{
    // Names starting with "@" are attributes of the object itself, the others its child elements.
    // They go through SetPropertyValue, so an empty field is left out even though the table calls
    // it mandatory.
    const struct {
        const char* name;
        const unsigned char* value;
    } mandatory[] = {
        {"@id", object->m_objectId},         {"dc:title", object->m_title},
        {"upnp:class", object->m_upnpClass}, {"@restricted", object->m_restricted},
        {"@parentID", object->m_parentId},
    };
    for (const auto& p : mandatory) {
        int rc = SetPropertyValue(index, p.name, text(p.value), builder);
        if (rc != VASK_OK) {
            return rc;
        }
    }
    vaskImsSpec* spec = vaskImsSpec::GetInstance(nullptr);
    if (spec == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    // Whatever code the optional step fails with is reported as IMS_CDS_ERR_CANNOT_PROCESS,
    // whereas a failure in the table above keeps the builder's own code.
    if (CollectOptionalObjectProperties(text(object->m_objectId), object, host,
                                        spec->GetStreamingPortNumber(), index, builder) != VASK_OK) {
        return IMS_CDS_ERR_CANNOT_PROCESS;
    }
    return VASK_OK;
}

int VaskImsCdsBrowse::collectAllResources(MdbDataCdsObject* object, bool allAddresses, const char* host,
                                          const VaskImsNwAddress* addresses, unsigned addressCount,
                                          unsigned index, UpnpCdsResultBuilder* builder,
                                          MdbUserData* userData)
{
    MdbBrowse* browse = m_pDb != nullptr ? m_pDb->GetBrowse() : nullptr;
    if (browse == nullptr) {
        return IMS_CDS_ERR_CANNOT_PROCESS;
    }
    ResourceHandle handle(browse, userData);
    unsigned count = 0;
    int rc = browse->GetResourceHandle(*object, &count, handle.Out(), userData);
    // Has to be tested before metaDataCode, which would turn this code into "no such object" and
    // fail the browse for an object that merely has nothing to play.
    if (rc == MDB_ERR_NO_SUCH_OBJECT) {
        return VASK_OK; // an object without resources
    }
    if (rc != MDB_OK) {
        return metaDataCode(rc);
    }
    MdbDataCdsResource* raw = nullptr;
    if (CreateCdsDataResource(&raw) != VASK_OK || raw == nullptr) {
        return IMS_CDS_ERR_CANNOT_PROCESS;
    }
    auto destroy = [this](MdbDataCdsResource* r) { DestroyCdsDataResource(r); };
    std::unique_ptr<MdbDataCdsResource, decltype(destroy)> resource(raw, destroy);
    // Runs until the database reports the end of its list; count does not limit it.
    for (;;) {
        resource->Init();
        int next = iterationCode(browse->GetNextResource(handle.Get(), resource.get(), userData));
        if (next == END_OF_LIST) {
            return VASK_OK;
        }
        if (next != NEXT_RECORD) {
            return next;
        }
        // Two resources and three addresses give six "res" entries. With no addresses the object
        // gets none, and a null address fails the browse.
        if (allAddresses) {
            for (unsigned a = 0; a < addressCount; ++a) {
                if (addresses[a].ipAddress == nullptr ||
                    buildOneResource(text(object->m_objectId), resource.get(), addresses[a].ipAddress, index,
                                     builder) != VASK_OK) {
                    return IMS_CDS_ERR_CANNOT_PROCESS;
                }
            }
        } else if (buildOneResource(text(object->m_objectId), resource.get(), host, index, builder) !=
                   VASK_OK) {
            return IMS_CDS_ERR_CANNOT_PROCESS;
        }
    }
}

// Writes one "res" entry in a fixed order: the URL, then res@protocolInfo, then the optional
// attributes. The protocol info is prepared before anything else because GetUrlInterface and the
// optional step both receive the finished text. Any failure is passed up, and collectAllResources
// ends the browse on it.
int VaskImsCdsBrowse::buildOneResource(const char* objectId, MdbDataCdsResource* resource, const char* host,
                                       unsigned index, UpnpCdsResultBuilder* builder)
{
    char protocolInfo[PROTOCOL_INFO_SIZE];
    int rc = createDtcp1PInfo(text(resource->m_protocolInfo), host, protocolInfo, sizeof protocolInfo);
    if (rc != VASK_OK) {
        return rc;
    }
    vaskImsSpec* spec = vaskImsSpec::GetInstance(nullptr);
    if (spec == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    unsigned port = spec->GetStreamingPortNumber();
    const char* path = text(resource->m_path);
    if (path[0] != '\0') {
        std::unique_ptr<VaskImsUrlInterface> url(
            GetUrlInterface(host, port, path, objectId, protocolInfo, resource));
        if (url == nullptr) {
            return VASK_ERR_NO_MEMORY;
        }
        // Host, port and path are set here whatever GetUrlInterface did with them, so Encode works
        // from these values.
        if (url->SetParam(host, port, path) != VASK_OK) {
            return VASK_ERR_FAILURE;
        }
        const char* encoded = url->Encode();
        if (encoded == nullptr) {
            return VASK_ERR_FAILURE;
        }
        rc = builder->SetProperty(index, "res", encoded);
    } else {
        // Written directly, because SetPropertyValue would drop the empty text and leave the
        // attributes below without a "res" of their own.
        rc = builder->SetProperty(index, "res", "");
    }
    if (rc != VASK_OK) {
        return rc;
    }
    rc = SetPropertyValue(index, "res@protocolInfo", protocolInfo, builder);
    if (rc != VASK_OK) {
        return rc;
    }
    return CollectOptionalResAttributes(objectId, resource, host, port, protocolInfo, index, builder);
}

// Copies protocolInfo to out and, where DTCP is supported locally, inserts this host and port into
// an "application/x-dtcp1" content format. size counts the terminating zero, and protocolInfo must
// not be null. Text that needs no insertion is still a success and comes out unchanged.
int VaskImsCdsBrowse::createDtcp1PInfo(const char* protocolInfo, const char* host, char* out, unsigned size)
{
    static const char DTCP_FORMAT[] = "application/x-dtcp1";
    if (size == 0) {
        return VASK_ERR_NO_MEMORY;
    }
    out[0] = '\0';
    size_t length = strlen(protocolInfo);
    vaskImsSpec* spec = vaskImsSpec::GetInstance(nullptr);
    if (spec == nullptr || !spec->IsDtcp1LocallySupported()) {
        if (length + 1 > size) {
            return VASK_ERR_NO_MEMORY;
        }
        memcpy(out, protocolInfo, length + 1);
        return VASK_OK;
    }
    char dtcp[DTCP_TEXT_SIZE];
    int n = PplSnPrintf(dtcp, sizeof dtcp, "DTCP1HOST=%s;DTCP1PORT=%u;", host != nullptr ? host : "",
                        static_cast<unsigned>(spec->GetDtcp1PortNumber()));
    // Rejects a failed or cut-off format and then makes sure the text, the insertion and the zero
    // fit together. Host "tv" and port 5000 give n = 28, so a 40-character text needs 69 bytes.
    // The room is required even if nothing is inserted later.
    if (n < 0 || static_cast<size_t>(n) >= sizeof dtcp || length + n + 1 > size) {
        return VASK_ERR_NO_MEMORY;
    }
    // The plain copy comes first, so each early VASK_OK below already leaves the complete text in
    // out.
    memcpy(out, protocolInfo, length + 1);
    std::unique_ptr<VaskProtocolInfo> parsed(new (std::nothrow) VaskProtocolInfo(protocolInfo));
    // Only a lack of memory stops here. A text without a third field is caught by the null test
    // that follows and gives VASK_ERR_INVALID.
    if (parsed == nullptr || parsed->GetStatus() == VASK_ERR_NO_MEMORY) {
        out[0] = '\0';
        return VASK_ERR_NO_MEMORY;
    }
    const char* format = parsed->GetField(3);
    if (format == nullptr) {
        return VASK_ERR_INVALID;
    }
    // A format that already names a host or port keeps its own values, so the parameters never
    // appear twice.
    if (strstr(format, DTCP_FORMAT) == nullptr || strstr(format, "DTCP1HOST") != nullptr ||
        strstr(format, "DTCP1PORT") != nullptr) {
        return VASK_OK;
    }
    // The parameters go into the content format's own parameter list, so only after
    // "application/x-dtcp1;"; a bare "application/x-dtcp1" keeps its value, since the text
    // would otherwise land in the fourth field.
    const char* start = contentFormatStart(protocolInfo);
    // The search starts at the third field so that a match in an earlier one cannot be taken for
    // the content format.
    const char* at = start != nullptr ? strstr(start, DTCP_FORMAT) : nullptr;
    // sizeof counts the terminating zero, so subtracting 1 gives the 19 characters of the format
    // and at[19] is the character right after it.
    if (at == nullptr || at[sizeof DTCP_FORMAT - 1] != ';') {
        return VASK_OK;
    }
    // For "http-get:*:application/x-dtcp1;a=b:*" the format starts at offset 11 and its ';' is at
    // 30, so head is 11 + 20 = 31, the place of the "a".
    size_t head = static_cast<size_t>(at - protocolInfo) + sizeof DTCP_FORMAT; // through the ';'
    memcpy(out + head, dtcp, n);
    // The tail is read from protocolInfo because the insertion has just overwritten it in out. The
    // extra 1 brings the terminating zero along, and the total of length + n + 1 bytes is what the
    // size check above allowed for.
    memcpy(out + head + n, protocolInfo + head, length - head + 1);
    return VASK_OK;
}
