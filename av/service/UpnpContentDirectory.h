// The hosted ContentDirectory service of a MediaServer, as a base class: its type, URLs,
// state variables and handlers, and default Do operations (answers from the variables, an
// empty Browse, refusals elsewhere). The media-server core overrides what it serves.
#ifndef UPNP_CONTENT_DIRECTORY_H
#define UPNP_CONTENT_DIRECTORY_H

#include <cstdint>

#include "UpnpAvEnumTexts.h"
#include "UpnpCdsResult.h"
#include "UpnpCsvString.h"
#include "UpnpMmFilter.h"
#include "upnpAvHostedService.h"

class UpnpContentDirectory : public upnpAvHostedService
{
  public:
    static const char* const m_SERVICE_TYPE;
    static const char* const m_CONTROL_URL;
    static const char* const m_EVENT_SUB_URL;
    static const upnpAvStateVarInit m_aStateVarInitValues[];
    static const int m_nStateVarInitValues;
    enum { SEARCH_CAPABILITIES = 0, SORT_CAPABILITIES = 1, SYSTEM_UPDATE_ID = 2 };

    // Binds the given callbacks (the media server passes UpnpCdsHandleActionRequest and
    // UpnpCdsHandleSubscriptionRequest). Not ready when the base, the registration (7000,
    // 7004), a variable or a handler fails.
    UpnpContentDirectory(const char* controlUrl, const char* eventUrl,
                         UpnpServiceActionCallback actionCallback,
                         UpnpServiceSubscriptionCallback subscriptionCallback);
    ~UpnpContentDirectory() override;

    // Out-values are new objects of the caller (texts new[]). An empty sort list is one
    // empty element: no sort.
    virtual int DoGetSearchCapabilities(UpnpCsvString** caps);
    virtual int DoGetSortCapabilities(UpnpCsvString** caps);
    virtual int DoGetSystemUpdateID(char** id);
    virtual int DoBrowse(const char* objectId, UpnpCdsBrowseFlag flag, const UpnpMmFilter* filter,
                         uint32_t startingIndex, uint32_t requestedCount, const UpnpCsvString* sortCriteria,
                         UpnpCdsResult** result, uint32_t* numberReturned, uint32_t* totalMatches,
                         uint32_t* updateId);
    virtual int DoSearch(const char* containerId, const char* searchCriteria, const UpnpMmFilter* filter,
                         uint32_t startingIndex, uint32_t requestedCount, const UpnpCsvString* sortCriteria,
                         UpnpCdsResult** result, uint32_t* numberReturned, uint32_t* totalMatches,
                         uint32_t* updateId);
    // elements carries its own parse status; the service decides what a bad one means.
    virtual int DoCreateObject(const char* containerId, const UpnpCdsResult* elements, char** objectId,
                               UpnpCdsResult** result);
    virtual int DoDestroyObject(const char* objectId);
    virtual int DoUpdateObject(const char* objectId, const UpnpCsvString* currentTagValue,
                               const UpnpCsvString* newTagValue);
    virtual int DoDeleteResource(const char* resourceUri);
    virtual int DoCreateReference(const char* containerId, const char* objectId, char** newId);
    virtual int DoX_GetTrovelInfo(const char* trackId, const char* trovelMode, char** genreObjectId,
                                  char** artistObjectId, char** albumObjectId, char** yearObjectId,
                                  char** moodObjectId, char** trackObjectId, uint32_t* containerIndex,
                                  uint32_t* trackIndex, uint32_t* trackCount);

    int GetConstructionResult() const { return m_constructionResult; }

  private:
    int m_constructionResult;
};

int UpnpCdsHandleActionRequest(const char* controlUrl, const char* actionName, int argc, Arguments* args);
void UpnpCdsHandleSubscriptionRequest(const char* eventUrl, const char* sid);

#endif
