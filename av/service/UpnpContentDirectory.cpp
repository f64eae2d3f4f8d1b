// The hosted ContentDirectory: construction, the registry callbacks and the defaults.
#include "UpnpContentDirectory.h"

#include <memory>
#include <new>

#include "UpnpAvStatus.h"
#include "UpnpDevAction.h"
#include "upnpAvDevArgs.h"
#include "upnpCdsActions.h"

using namespace upnpAvDev;

namespace
{

// Answers ContentDirectory requests with defaults that a derived class can override. The
// constructor gives the file's one registry, the service type and the callbacks to the
// hosted-service base, then passes the variables and the action handlers to setUp. Requests enter
// through the two free functions at the end, which dispatch over that same registry by URL. The Do
// defaults read the state variables or hand back empty objects with a status, and the caller owns
// what they return.
upnpAvServiceRegistry& registry()
{
    // Built on first use, so a service constructed during another file's static initialization
    // still finds it ready.
    static upnpAvServiceRegistry cds;
    return cds;
}

} // namespace

const char* const UpnpContentDirectory::m_SERVICE_TYPE = "urn:schemas-upnp-org:service:ContentDirectory:1";
const char* const UpnpContentDirectory::m_CONTROL_URL = "/upnp/control/ContentDirectory";
const char* const UpnpContentDirectory::m_EVENT_SUB_URL = "/upnp/event/ContentDirectory";
// The row order must match SEARCH_CAPABILITIES, SORT_CAPABILITIES and SYSTEM_UPDATE_ID (0, 1, 2),
// because the Do defaults read the table by those indexes.
const upnpAvStateVarInit UpnpContentDirectory::m_aStateVarInitValues[] = {
    {"SearchCapabilities", "", 0, 0, "", 0},
    {"SortCapabilities", "", 0, 0, "", 0},
    {"SystemUpdateID", "0", 1, 2000, "", 0},
};
// Must equal the number of rows above, since setUp receives the array as a bare pointer.
const int UpnpContentDirectory::m_nStateVarInitValues = 3;

UpnpContentDirectory::UpnpContentDirectory(const char* controlUrl, const char* eventUrl,
                                           UpnpServiceActionCallback actionCallback,
                                           UpnpServiceSubscriptionCallback subscriptionCallback)
    : upnpAvHostedService(registry(), m_SERVICE_TYPE, controlUrl, eventUrl, actionCallback,
                          subscriptionCallback),
      m_constructionResult(UPNP_AV_OK)
{
    // A failed allocation leaves a null entry instead of throwing, so the whole array still
    // reaches setUp together with its count of 7.
    UpnpDevAction* handlers[] = {
        new (std::nothrow) upnpCdsGetSearchCapabilities(this),
        new (std::nothrow) upnpCdsGetSortCapabilities(this),
        new (std::nothrow) upnpCdsGetSystemUpdateID(this),
        new (std::nothrow) upnpCdsBrowse(this),
        new (std::nothrow) upnpCdsSearch(this),
        new (std::nothrow) upnpCdsCreateObject(this),
        new (std::nothrow) upnpCdsX_GetTrovelInfo(this),
    };
    m_constructionResult =
        setUp(m_aStateVarInitValues, m_nStateVarInitValues, handlers, sizeof handlers / sizeof handlers[0]);
    // Ready is marked last, and only after a complete setup. Otherwise the object exists but is
    // not ready, and GetConstructionResult gives the reason.
    if (m_constructionResult == UPNP_AV_OK) {
        markReady();
    }
}

UpnpContentDirectory::~UpnpContentDirectory()
{
    // By now the derived part is destroyed, so a virtual Do call from here on would reach the
    // defaults of this class, not the overrides.
    tearDown();
}

int UpnpContentDirectory::DoGetSearchCapabilities(UpnpCsvString** caps)
{
    return ListOfVariable(GetStateVariable(), SEARCH_CAPABILITIES, caps);
}

int UpnpContentDirectory::DoGetSortCapabilities(UpnpCsvString** caps)
{
    return ListOfVariable(GetStateVariable(), SORT_CAPABILITIES, caps);
}

int UpnpContentDirectory::DoGetSystemUpdateID(char** id)
{
    UpnpStateVariable* table = GetStateVariable();
    *id = table != nullptr ? table->GetValue(SYSTEM_UPDATE_ID) : nullptr;
    // A missing table and a failed GetValue both end as a null text and share the out-of-memory
    // code.
    return *id != nullptr ? UPNP_AV_OK : UPNP_AV_ERR_NO_MEMORY;
}

namespace
{

// An empty document and zero counters; 2002 without the document.
int emptyAnswer(UpnpCdsResult** result, uint32_t* numberReturned, uint32_t* totalMatches, uint32_t* updateId,
                int status)
{
    *numberReturned = 0;
    *totalMatches = 0;
    *updateId = 0;
    *result = new (std::nothrow) UpnpCdsResult(0);
    return *result != nullptr ? status : UPNP_AV_ERR_NO_MEMORY;
}

} // namespace

int UpnpContentDirectory::DoBrowse(const char*, UpnpCdsBrowseFlag, const UpnpMmFilter*, uint32_t, uint32_t,
                                   const UpnpCsvString*, UpnpCdsResult** result, uint32_t* numberReturned,
                                   uint32_t* totalMatches, uint32_t* updateId)
{
    // Reports success with no objects, so an underived directory looks empty rather than broken.
    return emptyAnswer(result, numberReturned, totalMatches, updateId, UPNP_AV_OK);
}

int UpnpContentDirectory::DoSearch(const char*, const char*, const UpnpMmFilter*, uint32_t, uint32_t,
                                   const UpnpCsvString*, UpnpCdsResult** result, uint32_t* numberReturned,
                                   uint32_t* totalMatches, uint32_t* updateId)
{
    // The refusal still hands over an empty document and zero counters, so the caller has a
    // document to delete despite the error code.
    return emptyAnswer(result, numberReturned, totalMatches, updateId, UPNP_AV_DEV_ERR_NO_ACTION);
}

int UpnpContentDirectory::DoCreateObject(const char*, const UpnpCdsResult*, char** objectId,
                                         UpnpCdsResult** result)
{
    *objectId = CopyText("");
    *result = new (std::nothrow) UpnpCdsResult(0);
    // If only one allocation fails, the other object stays in its out-value, so the caller must
    // release both whatever the code.
    return *objectId != nullptr && *result != nullptr ? static_cast<int>(UPNP_AV_DEV_ERR_NO_ACTION)
                                                      : static_cast<int>(UPNP_AV_ERR_NO_MEMORY);
}

int UpnpContentDirectory::DoDestroyObject(const char*)
{
    return UPNP_AV_DEV_ERR_NOT_IMPLEMENTED;
}

int UpnpContentDirectory::DoUpdateObject(const char*, const UpnpCsvString*, const UpnpCsvString*)
{
    return UPNP_AV_DEV_ERR_NOT_IMPLEMENTED;
}

int UpnpContentDirectory::DoDeleteResource(const char*)
{
    return UPNP_AV_DEV_ERR_NOT_IMPLEMENTED;
}

int UpnpContentDirectory::DoCreateReference(const char*, const char*, char**)
{
    // newId is not written here, so the caller's pointer keeps its earlier value.
    return UPNP_AV_DEV_ERR_NOT_IMPLEMENTED;
}

int UpnpContentDirectory::DoX_GetTrovelInfo(const char*, const char*, char** genreObjectId,
                                            char** artistObjectId, char** albumObjectId, char** yearObjectId,
                                            char** moodObjectId, char** trackObjectId,
                                            uint32_t* containerIndex, uint32_t* trackIndex,
                                            uint32_t* trackCount)
{
    char** texts[] = {genreObjectId, artistObjectId, albumObjectId,
                      yearObjectId,  moodObjectId,   trackObjectId};
    int rc = UPNP_AV_DEV_ERR_NO_ACTION;
    // The loop goes on after a failed copy, so each of the six pointers ends as a text or null and
    // can be passed to delete[].
    for (char** text : texts) {
        *text = CopyText("");
        if (*text == nullptr) {
            rc = UPNP_AV_ERR_NO_MEMORY;
        }
    }
    *containerIndex = 0;
    *trackIndex = 0;
    *trackCount = 0;
    return rc;
}

int UpnpCdsHandleActionRequest(const char* controlUrl, const char* actionName, int argc, Arguments* args)
{
    // This must be the registry the constructor used, because the URL is looked up there.
    return upnpAvDispatchAction(registry(), controlUrl, actionName, argc, args);
}

void UpnpCdsHandleSubscriptionRequest(const char* eventUrl, const char* sid)
{
    upnpAvDispatchSubscription(registry(), eventUrl, sid);
}
