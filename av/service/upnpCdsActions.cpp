// ContentDirectory action handlers over the service's Do operations.
#include "upnpCdsActions.h"

#include <cstring>
#include <new>

#include "UpnpAvStatus.h"
#include "UpnpContentDirectory.h"
#include "VaskLock.h"
#include "upnpAvDevArgs.h"

using namespace upnpAvDev;

namespace
{

// Turns each ContentDirectory action into one call of the matching Do operation on the service.
// DoAction takes m_lock, empties the out-list, has parseRequest pick the in-arguments by name,
// makes the call, and takes ownership of whatever comes back before looking at the return code.
// generateResponse then copies the values into the out-list; actions without out-values end with
// the call itself. The cast to UpnpContentDirectory holds because the handlers' constructors
// accept no other kind of service.
UpnpContentDirectory* cds(UpnpService* service)
{
    return static_cast<UpnpContentDirectory*>(service);
}

// Runs at the start of every DoAction, so an early error return leaves a count of 0 and a null
// list instead of whatever the caller's variables held.
void noOut(int* outCount, Arguments*** out)
{
    *outCount = 0;
    *out = nullptr;
}

// A null list after a successful Do operation counts as a failed action, and is caught before any
// out-list is made. The list is only read here; the caller still owns it.
int listResponse(int* outCount, Arguments*** out, const char* name, const UpnpCsvString* list)
{
    if (list == nullptr) {
        return UPNP_AV_ERR_FAILED;
    }
    int rc = NewOutList(1, outCount, out);
    return rc == UPNP_AV_OK ? SetList(*out, 0, name, list) : rc;
}

// Filter, StartingIndex, RequestedCount and SortCriteria, the four that Browse and Search
// share, at values[0..3].
int parseQueryTail(const char* const* values, upnpCdsQuery* query)
{
    // The numbers are checked before anything is allocated. A StartingIndex of "abc" ends here
    // with filter and sortCriteria still unset, and the answer does not tell which of the two
    // numbers was bad.
    if (ParseU32(values[1], &query->startingIndex) != UPNP_AV_OK ||
        ParseU32(values[2], &query->requestedCount) != UPNP_AV_OK) {
        return UPNP_AV_DEV_ERR_BAD_NUMBER;
    }
    query->filter.reset(new (std::nothrow) UpnpMmFilter(values[0]));
    query->sortCriteria.reset(new (std::nothrow) UpnpCsvString(values[3]));
    // The null tests must come first, since GetStatus is called through the same pointers. Only a
    // lack of memory is refused here; any other status travels on inside the object to the Do
    // operation.
    if (query->filter == nullptr || query->sortCriteria == nullptr ||
        query->filter->GetStatus() == UPNP_AV_ERR_NO_MEMORY ||
        query->sortCriteria->GetStatus() == UPNP_AV_ERR_NO_MEMORY) {
        return UPNP_AV_ERR_NO_MEMORY;
    }
    return UPNP_AV_OK;
}

// The out-values of DoBrowse and DoSearch; the result goes with the answer.
struct queryAnswer {
    // Starts as null so that the destructor has nothing to delete when parsing fails and the Do
    // operation is never called. The struct owns the result through a plain pointer, so it must
    // not be copied: both copies would delete the same object.
    UpnpCdsResult* result = nullptr;
    uint32_t numberReturned = 0;
    uint32_t totalMatches = 0;
    uint32_t updateId = 0;
    ~queryAnswer() { delete result; }
};

// Common end of Browse and Search. Success without a result is turned into a failure here. The
// service and action name are passed along because the size limit applies to the whole SOAP
// response, not just to the document. The result may lose its last objects on the way, so it must
// not be reused afterwards as the full answer.
int queryResponse(const UpnpService* service, const char* action, UpnpCdsResult* result,
                  const UpnpMmFilter* filter, uint32_t numberReturned, uint32_t totalMatches,
                  uint32_t updateId, int* outCount, Arguments*** out)
{
    if (result == nullptr) {
        return UPNP_AV_ERR_FAILED;
    }
    return CdsResultResponse(service, action, result, filter, numberReturned, totalMatches, updateId,
                             outCount, out);
}

} // namespace

// Each constructor hands its name to the base class. These are constant pointers to literals, so
// they are set before any constructor runs, even that of a handler with static lifetime.
const char* const upnpCdsGetSearchCapabilities::m_ACTION_NAME = "GetSearchCapabilities";
const char* const upnpCdsGetSortCapabilities::m_ACTION_NAME = "GetSortCapabilities";
const char* const upnpCdsGetSystemUpdateID::m_ACTION_NAME = "GetSystemUpdateID";
const char* const upnpCdsBrowse::m_ACTION_NAME = "Browse";
const char* const upnpCdsSearch::m_ACTION_NAME = "Search";
const char* const upnpCdsCreateObject::m_ACTION_NAME = "CreateObject";
const char* const upnpCdsDestroyObject::m_ACTION_NAME = "DestroyObject";
const char* const upnpCdsUpdateObject::m_ACTION_NAME = "UpdateObject";
const char* const upnpCdsDeleteResource::m_ACTION_NAME = "DeleteResource";
const char* const upnpCdsCreateReference::m_ACTION_NAME = "CreateReference";
const char* const upnpCdsX_GetTrovelInfo::m_ACTION_NAME = "X_GetTrovelInfo";

// ---- GetSearchCapabilities, GetSortCapabilities, GetSystemUpdateID ----

upnpCdsGetSearchCapabilities::upnpCdsGetSearchCapabilities(UpnpContentDirectory* service)
    : upnpAvDevAction(service, m_ACTION_NAME)
{
}

// The in-arguments are ignored, so a request that carries some is not refused for it. The owner is
// set before rc is tested, which frees the list even if the operation fails after creating one.
int upnpCdsGetSearchCapabilities::DoAction(int, Arguments*, int* outCount, Arguments*** out)
{
    VaskLock guard(&m_lock);
    noOut(outCount, out);
    UpnpCsvString* caps = nullptr;
    int rc = cds(m_service)->DoGetSearchCapabilities(&caps);
    std::unique_ptr<UpnpCsvString> owner(caps);
    return rc == UPNP_AV_OK ? generateResponse(outCount, out, caps) : rc;
}

int upnpCdsGetSearchCapabilities::generateResponse(int* outCount, Arguments*** out, const UpnpCsvString* caps)
{
    return listResponse(outCount, out, "SearchCaps", caps);
}

upnpCdsGetSortCapabilities::upnpCdsGetSortCapabilities(UpnpContentDirectory* service)
    : upnpAvDevAction(service, m_ACTION_NAME)
{
}

// Same flow as GetSearchCapabilities: the list lives until the return, by which time its text has
// been serialised into the out-list.
int upnpCdsGetSortCapabilities::DoAction(int, Arguments*, int* outCount, Arguments*** out)
{
    VaskLock guard(&m_lock);
    noOut(outCount, out);
    UpnpCsvString* caps = nullptr;
    int rc = cds(m_service)->DoGetSortCapabilities(&caps);
    std::unique_ptr<UpnpCsvString> owner(caps);
    return rc == UPNP_AV_OK ? generateResponse(outCount, out, caps) : rc;
}

int upnpCdsGetSortCapabilities::generateResponse(int* outCount, Arguments*** out, const UpnpCsvString* caps)
{
    return listResponse(outCount, out, "SortCaps", caps);
}

upnpCdsGetSystemUpdateID::upnpCdsGetSystemUpdateID(UpnpContentDirectory* service)
    : upnpAvDevAction(service, m_ACTION_NAME)
{
}

// The id comes back as text and is released with delete[], so DoGetSystemUpdateID has to allocate
// it with new[]. SetText copies it, which is why it can be freed on return.
int upnpCdsGetSystemUpdateID::DoAction(int, Arguments*, int* outCount, Arguments*** out)
{
    VaskLock guard(&m_lock);
    noOut(outCount, out);
    char* id = nullptr;
    int rc = cds(m_service)->DoGetSystemUpdateID(&id);
    std::unique_ptr<char[]> owner(id);
    return rc == UPNP_AV_OK ? generateResponse(outCount, out, id) : rc;
}

int upnpCdsGetSystemUpdateID::generateResponse(int* outCount, Arguments*** out, const char* id)
{
    // Tested before NewOutList, so a missing id gives the general failure code and no list, rather
    // than SetText's code for a null value with a list already made.
    if (id == nullptr) {
        return UPNP_AV_ERR_FAILED;
    }
    int rc = NewOutList(1, outCount, out);
    return rc == UPNP_AV_OK ? SetText(*out, 0, "Id", id) : rc;
}

// ---- Browse, Search ----

upnpCdsBrowse::upnpCdsBrowse(UpnpContentDirectory* service) : upnpAvDevAction(service, m_ACTION_NAME) {}

// The order of names fixes the meaning of each index in values: 0 is the object, 1 the flag, and 2
// to 5 the tail shared with Search. Adding or moving a name means changing the indexes below as
// well. The id stored in the query is borrowed from the in-arguments.
int upnpCdsBrowse::parseRequest(int argc, Arguments* in, upnpCdsQuery* query)
{
    static const char* const names[] = {"ObjectID",      "BrowseFlag",     "Filter",
                                        "StartingIndex", "RequestedCount", "SortCriteria"};
    const char* values[6];
    int rc = FindArguments(argc, in, names, 6, values);
    if (rc != UPNP_AV_OK) {
        return rc;
    }
    query->id = values[0];
    // The comparison is exact and case-sensitive: "browsemetadata" or an empty flag falls through
    // to the bad-arguments answer.
    if (strcmp(values[1], "BrowseMetadata") == 0) {
        query->flag = UPNP_CDS_BROWSE_METADATA;
    } else if (strcmp(values[1], "BrowseDirectChildren") == 0) {
        query->flag = UPNP_CDS_BROWSE_DIRECT_CHILDREN;
    } else {
        return UPNP_AV_DEV_ERR_BAD_ARGS;
    }
    // Moving the start by two lines the array up with parseQueryTail: Filter, at index 2 here,
    // becomes its index 0, and SortCriteria moves from 5 to 3.
    return parseQueryTail(values + 2, query);
}

// The order of the locals matters at the end: the answer is destroyed before the query, and the
// lock taken first is released last. The query has to outlive generateResponse, because its filter
// is used again when the result is written out.
int upnpCdsBrowse::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    VaskLock guard(&m_lock);
    noOut(outCount, out);
    upnpCdsQuery query;
    queryAnswer a;
    int rc = parseRequest(argc, in, &query);
    if (rc == UPNP_AV_OK) {
        rc = cds(m_service)->DoBrowse(query.id, query.flag, query.filter.get(), query.startingIndex,
                                      query.requestedCount, query.sortCriteria.get(), &a.result,
                                      &a.numberReturned, &a.totalMatches, &a.updateId);
    }
    return rc != UPNP_AV_OK ? rc
                            : generateResponse(outCount, out, a.result, query.filter.get(), a.numberReturned,
                                               a.totalMatches, a.updateId);
}

// The result is not const because writing the response may remove objects from it.
int upnpCdsBrowse::generateResponse(int* outCount, Arguments*** out, UpnpCdsResult* result,
                                    const UpnpMmFilter* filter, uint32_t numberReturned,
                                    uint32_t totalMatches, uint32_t updateId)
{
    return queryResponse(m_service, GetName(), result, filter, numberReturned, totalMatches, updateId,
                         outCount, out);
}

upnpCdsSearch::upnpCdsSearch(UpnpContentDirectory* service) : upnpAvDevAction(service, m_ACTION_NAME) {}

// Same layout as Browse, with the search criteria at index 1 instead of the flag. The criteria are
// passed on as raw borrowed text; their syntax is not examined here, so DoSearch gets them as they
// were sent.
int upnpCdsSearch::parseRequest(int argc, Arguments* in, upnpCdsQuery* query)
{
    static const char* const names[] = {"ContainerID",   "SearchCriteria", "Filter",
                                        "StartingIndex", "RequestedCount", "SortCriteria"};
    const char* values[6];
    int rc = FindArguments(argc, in, names, 6, values);
    if (rc != UPNP_AV_OK) {
        return rc;
    }
    query->id = values[0];
    query->criteria = values[1];
    return parseQueryTail(values + 2, query);
}

// Follows Browse step by step, including the order in which the answer, the query and the lock are
// released. A change to one usually belongs in the other too.
int upnpCdsSearch::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    VaskLock guard(&m_lock);
    noOut(outCount, out);
    upnpCdsQuery query;
    queryAnswer a;
    int rc = parseRequest(argc, in, &query);
    if (rc == UPNP_AV_OK) {
        rc = cds(m_service)->DoSearch(query.id, query.criteria, query.filter.get(), query.startingIndex,
                                      query.requestedCount, query.sortCriteria.get(), &a.result,
                                      &a.numberReturned, &a.totalMatches, &a.updateId);
    }
    return rc != UPNP_AV_OK ? rc
                            : generateResponse(outCount, out, a.result, query.filter.get(), a.numberReturned,
                                               a.totalMatches, a.updateId);
}

int upnpCdsSearch::generateResponse(int* outCount, Arguments*** out, UpnpCdsResult* result,
                                    const UpnpMmFilter* filter, uint32_t numberReturned,
                                    uint32_t totalMatches, uint32_t updateId)
{
    return queryResponse(m_service, GetName(), result, filter, numberReturned, totalMatches, updateId,
                         outCount, out);
}

// ---- CreateObject ----

upnpCdsCreateObject::upnpCdsCreateObject(UpnpContentDirectory* service)
    : upnpAvDevAction(service, m_ACTION_NAME)
{
}

// containerId is borrowed from the in-arguments, while elements is a new object that the caller
// must delete. When an argument is missing neither output is written, so the caller has to start
// both as null.
int upnpCdsCreateObject::parseRequest(int argc, Arguments* in, const char** containerId,
                                      UpnpCdsResult** elements)
{
    static const char* const names[] = {"ContainerID", "Elements"};
    const char* values[2];
    int rc = FindArguments(argc, in, names, 2, values);
    if (rc != UPNP_AV_OK) {
        return rc;
    }
    *containerId = values[0];
    *elements = new (std::nothrow) UpnpCdsResult(values[1]);
    // Both codes are cast to int so that the conditional has a single type, whichever enumeration
    // each comes from.
    return *elements != nullptr ? static_cast<int>(UPNP_AV_OK) : static_cast<int>(UPNP_AV_DEV_ERR_BAD_ARGS);
}

// Three objects with different owners meet here. The parsed elements belong to this handler and
// are only lent to DoCreateObject, which must not keep the pointer, as they are deleted on return.
// The new id and the result pass the other way, from the operation to this handler.
int upnpCdsCreateObject::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    VaskLock guard(&m_lock);
    noOut(outCount, out);
    const char* containerId = nullptr;
    UpnpCdsResult* elements = nullptr;
    int rc = parseRequest(argc, in, &containerId, &elements);
    std::unique_ptr<UpnpCdsResult> elementsOwner(elements);
    if (rc != UPNP_AV_OK) {
        return rc;
    }
    char* objectId = nullptr;
    UpnpCdsResult* result = nullptr;
    rc = cds(m_service)->DoCreateObject(containerId, elements, &objectId, &result);
    // Both are taken over before rc is tested, so an operation that fails after setting only one
    // of them leaks nothing. The id is released with delete[] and the result with delete.
    std::unique_ptr<char[]> objectIdOwner(objectId);
    std::unique_ptr<UpnpCdsResult> resultOwner(result);
    return rc == UPNP_AV_OK ? generateResponse(outCount, out, objectId, result) : rc;
}

int upnpCdsCreateObject::generateResponse(int* outCount, Arguments*** out, const char* objectId,
                                          UpnpCdsResult* result)
{
    // Both values are required, and are checked before the list is made so that a half-filled
    // answer is never started.
    if (objectId == nullptr || result == nullptr) {
        return UPNP_AV_ERR_FAILED;
    }
    // If a later step fails, the list stays in *out with its count of 2 and no clean-up is done
    // here. Its records start zeroed, so the service can free it even when only the first was
    // filled.
    int rc = NewOutList(2, outCount, out);
    if (rc == UPNP_AV_OK) {
        rc = SetText(*out, 0, "ObjectID", objectId);
    }
    if (rc == UPNP_AV_OK) {
        // A client gets all properties of the new object, since this action has no filter
        // argument. Unlike in Browse, the document is not shortened to fit: one that is too large
        // fails the action.
        rc = SetDocument(*out, 1, "Result", result, nullptr);
    }
    return rc;
}

// ---- DestroyObject, UpdateObject, DeleteResource, CreateReference ----

upnpCdsDestroyObject::upnpCdsDestroyObject(UpnpContentDirectory* service)
    : upnpAvDevAction(service, m_ACTION_NAME)
{
}

// With a single name, the caller's pointer itself serves as the array of values, so no local copy
// is needed. This works only while the count is 1.
int upnpCdsDestroyObject::parseRequest(int argc, Arguments* in, const char** objectId)
{
    static const char* const names[] = {"ObjectID"};
    return FindArguments(argc, in, names, 1, objectId);
}

// The action has no out-arguments, so success leaves the empty list from noOut and the operation's
// code is returned unchanged.
int upnpCdsDestroyObject::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    VaskLock guard(&m_lock);
    noOut(outCount, out);
    const char* objectId = nullptr;
    int rc = parseRequest(argc, in, &objectId);
    return rc == UPNP_AV_OK ? cds(m_service)->DoDestroyObject(objectId) : rc;
}

upnpCdsUpdateObject::upnpCdsUpdateObject(UpnpContentDirectory* service)
    : upnpAvDevAction(service, m_ACTION_NAME)
{
}

// Both lists are allocated before either is tested, and both are handed out even on failure. The
// caller therefore has to take ownership whatever the return code.
int upnpCdsUpdateObject::parseRequest(int argc, Arguments* in, const char** objectId,
                                      UpnpCsvString** currentTagValue, UpnpCsvString** newTagValue)
{
    static const char* const names[] = {"ObjectID", "CurrentTagValue", "NewTagValue"};
    const char* values[3];
    int rc = FindArguments(argc, in, names, 3, values);
    if (rc != UPNP_AV_OK) {
        return rc;
    }
    *objectId = values[0];
    *currentTagValue = new (std::nothrow) UpnpCsvString(values[1]);
    *newTagValue = new (std::nothrow) UpnpCsvString(values[2]);
    // The null tests guard the GetStatus calls after them. A list can exist and still have run out
    // of memory while splitting its text, so both checks are needed.
    if (*currentTagValue == nullptr || *newTagValue == nullptr ||
        (*currentTagValue)->GetStatus() == UPNP_AV_ERR_NO_MEMORY ||
        (*newTagValue)->GetStatus() == UPNP_AV_ERR_NO_MEMORY) {
        return UPNP_AV_ERR_NO_MEMORY;
    }
    return UPNP_AV_OK;
}

int upnpCdsUpdateObject::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    VaskLock guard(&m_lock);
    noOut(outCount, out);
    const char* objectId = nullptr;
    UpnpCsvString* currentTagValue = nullptr;
    UpnpCsvString* newTagValue = nullptr;
    int rc = parseRequest(argc, in, &objectId, &currentTagValue, &newTagValue);
    // Owned before rc is looked at: if the first list was made and the second was not,
    // parseRequest fails and the first is still freed here. On success the lists are only lent to
    // DoUpdateObject and end with this call.
    std::unique_ptr<UpnpCsvString> currentOwner(currentTagValue);
    std::unique_ptr<UpnpCsvString> newOwner(newTagValue);
    return rc == UPNP_AV_OK ? cds(m_service)->DoUpdateObject(objectId, currentTagValue, newTagValue) : rc;
}

upnpCdsDeleteResource::upnpCdsDeleteResource(UpnpContentDirectory* service)
    : upnpAvDevAction(service, m_ACTION_NAME)
{
}

// Uses the caller's pointer as a one-element array, as DestroyObject does.
int upnpCdsDeleteResource::parseRequest(int argc, Arguments* in, const char** resourceUri)
{
    static const char* const names[] = {"ResourceURI"};
    return FindArguments(argc, in, names, 1, resourceUri);
}

// The URI is borrowed from the in-arguments, and there is nothing to answer beyond the return
// code.
int upnpCdsDeleteResource::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    VaskLock guard(&m_lock);
    noOut(outCount, out);
    const char* resourceUri = nullptr;
    int rc = parseRequest(argc, in, &resourceUri);
    return rc == UPNP_AV_OK ? cds(m_service)->DoDeleteResource(resourceUri) : rc;
}

upnpCdsCreateReference::upnpCdsCreateReference(UpnpContentDirectory* service)
    : upnpAvDevAction(service, m_ACTION_NAME)
{
}

int upnpCdsCreateReference::parseRequest(int argc, Arguments* in, const char** containerId,
                                         const char** objectId)
{
    static const char* const names[] = {"ContainerID", "ObjectID"};
    const char* values[2];
    int rc = FindArguments(argc, in, names, 2, values);
    *containerId = values[0];
    *objectId = values[1];
    return rc;
}

int upnpCdsCreateReference::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    VaskLock guard(&m_lock);
    noOut(outCount, out);
    const char* containerId = nullptr;
    const char* objectId = nullptr;
    int rc = parseRequest(argc, in, &containerId, &objectId);
    // The two ids may be used only after success, so this return has to stay ahead of the
    // operation.
    if (rc != UPNP_AV_OK) {
        return rc;
    }
    char* newId = nullptr;
    rc = cds(m_service)->DoCreateReference(containerId, objectId, &newId);
    // Covers the failure path as well. The text is copied into the out-list before this owner
    // releases it.
    std::unique_ptr<char[]> owner(newId);
    return rc == UPNP_AV_OK ? generateResponse(outCount, out, newId) : rc;
}

int upnpCdsCreateReference::generateResponse(int* outCount, Arguments*** out, const char* newId)
{
    // Success without a new id is reported as a failure, before any list exists.
    if (newId == nullptr) {
        return UPNP_AV_ERR_FAILED;
    }
    int rc = NewOutList(1, outCount, out);
    return rc == UPNP_AV_OK ? SetText(*out, 0, "NewID", newId) : rc;
}

// ---- X_GetTrovelInfo ----

upnpCdsX_GetTrovelInfo::upnpCdsX_GetTrovelInfo(UpnpContentDirectory* service)
    : upnpAvDevAction(service, m_ACTION_NAME)
{
}

// Both values are passed on as text, without checking here that the mode is a known one; that is
// left to the operation.
int upnpCdsX_GetTrovelInfo::parseRequest(int argc, Arguments* in, const char** trackId,
                                         const char** trovelMode)
{
    static const char* const names[] = {"TrackID", "TrovelMode"};
    const char* values[2];
    int rc = FindArguments(argc, in, names, 2, values);
    *trackId = values[0];
    *trovelMode = values[1];
    return rc;
}

int upnpCdsX_GetTrovelInfo::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    VaskLock guard(&m_lock);
    noOut(outCount, out);
    const char* trackId = nullptr;
    const char* trovelMode = nullptr;
    int rc = parseRequest(argc, in, &trackId, &trovelMode);
    if (rc != UPNP_AV_OK) {
        return rc;
    }
    // Zeroed so that any text the operation does not set is null: the owners then have nothing to
    // free for it, and generateResponse can recognise it as missing.
    char* texts[6] = {};
    uint32_t containerIndex = 0;
    uint32_t trackIndex = 0;
    uint32_t trackCount = 0;
    // The position of each text is its only label. The order genre, artist, album, year, mood,
    // track must match the names array in generateResponse, or ids would be answered under the
    // wrong argument.
    rc = cds(m_service)->DoX_GetTrovelInfo(trackId, trovelMode, &texts[0], &texts[1], &texts[2], &texts[3],
                                           &texts[4], &texts[5], &containerIndex, &trackIndex, &trackCount);
    // Takes over all six before rc is tested, so texts set ahead of a failure are freed too. The
    // texts array keeps the same pointers, which stay valid until this function returns.
    std::unique_ptr<char[]> owners[6];
    for (int i = 0; i < 6; ++i) {
        owners[i].reset(texts[i]);
    }
    return rc == UPNP_AV_OK ? generateResponse(outCount, out, texts, containerIndex, trackIndex, trackCount)
                            : rc;
}

int upnpCdsX_GetTrovelInfo::generateResponse(int* outCount, Arguments*** out, char* const* texts,
                                             uint32_t containerIndex, uint32_t trackIndex,
                                             uint32_t trackCount)
{
    static const char* const names[] = {"GenreObjectID", "ArtistObjectID", "AlbumObjectID",
                                        "YearObjectID",  "MoodObjectID",   "TrackObjectID"};
    // One missing text fails the whole action: with only texts[3], the year, null, no list is made
    // and the other five are not sent.
    for (int i = 0; i < 6; ++i) {
        if (texts[i] == nullptr) {
            return UPNP_AV_ERR_FAILED;
        }
    }
    // Six texts at 0 to 5 plus three numbers at 6 to 8 make nine records. Adding a value means
    // changing this count and the indexes below together.
    int rc = NewOutList(9, outCount, out);
    // Stops at the first copy that fails. If record 2 fails, records 3 to 8 stay zeroed and the
    // tests on rc below skip the numbers, so that first error is the one returned.
    for (int i = 0; i < 6 && rc == UPNP_AV_OK; ++i) {
        rc = SetText(*out, i, names[i], texts[i]);
    }
    if (rc == UPNP_AV_OK) {
        rc = SetU32(*out, 6, "ContainerIndex", containerIndex);
    }
    if (rc == UPNP_AV_OK) {
        rc = SetU32(*out, 7, "TrackIndex", trackIndex);
    }
    if (rc == UPNP_AV_OK) {
        rc = SetU32(*out, 8, "TrackCount", trackCount);
    }
    return rc;
}
