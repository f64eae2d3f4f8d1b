// The action handlers of the hosted ContentDirectory: each reads its in-arguments, calls
// the service's Do operation and builds the out-list. DestroyObject, UpdateObject,
// DeleteResource and CreateReference are for services that offer those actions; the base
// creates none of them.
#ifndef UPNP_CDS_ACTIONS_H
#define UPNP_CDS_ACTIONS_H

#include <cstdint>
#include <memory>

#include "UpnpAvEnumTexts.h"
#include "UpnpCdsResult.h"
#include "UpnpCsvString.h"
#include "UpnpMmFilter.h"
#include "upnpAvDevAction.h"

// Declares one handler class per action, all reached through DoAction, the override of
// upnpAvDevAction. The steps inside DoAction are protected virtual hooks, so a subclass can change
// how arguments are read or how the answer looks without rewriting the whole call. Handlers
// without in-arguments have no parseRequest, and those that answer with a status alone have no
// generateResponse. Browse and Search pass their parsed values in a shared upnpCdsQuery, while the
// others use separate out-parameters.
class UpnpContentDirectory;

// A handler whose only out-argument is a list from one Do operation.
class upnpCdsGetSearchCapabilities : public upnpAvDevAction
{
  public:
    // Each handler class has its own static name, so a subclass that serves another action must
    // pass its own name to the base.
    static const char* const m_ACTION_NAME;
    // Takes the concrete service type, so a handler cannot be built on some other UpnpService by
    // mistake.
    explicit upnpCdsGetSearchCapabilities(UpnpContentDirectory* service);
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override; // in ignored

  protected:
    // caps is const: the hook only reads the list, and ownership stays with the caller.
    virtual int generateResponse(int* outCount, Arguments*** out, const UpnpCsvString* caps);
};

class upnpCdsGetSortCapabilities : public upnpAvDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpCdsGetSortCapabilities(UpnpContentDirectory* service);
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override; // in ignored

  protected:
    virtual int generateResponse(int* outCount, Arguments*** out, const UpnpCsvString* caps);
};

class upnpCdsGetSystemUpdateID : public upnpAvDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpCdsGetSystemUpdateID(UpnpContentDirectory* service);
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override; // in ignored

  protected:
    // The ID arrives as finished text, not as a number, so an override has nothing to format.
    virtual int generateResponse(int* outCount, Arguments*** out, const char* id);
};

// The in-values of Browse and Search; the texts point into the request's arguments.
struct upnpCdsQuery {
    // Borrowed like criteria, so a query must not outlive the argument list it was parsed from.
    const char* id = nullptr;       // ObjectID or ContainerID
    const char* criteria = nullptr; // SearchCriteria
    // Matters to Browse only; a Search request has no browse flag and leaves the default.
    UpnpCdsBrowseFlag flag = UPNP_CDS_BROWSE_METADATA;
    // Owned by the query and freed with it, like sortCriteria. The two unique_ptr members also
    // make the struct movable but not copyable.
    std::unique_ptr<UpnpMmFilter> filter;
    // Zero-based offset into the matches: a start of 20 with a count of 10 asks for matches 20 to
    // 29.
    uint32_t startingIndex = 0;
    // In ContentDirectory a count of 0 asks for all matches from the starting index on, so 0 must
    // not be treated as an empty request.
    uint32_t requestedCount = 0;
    std::unique_ptr<UpnpCsvString> sortCriteria;
};

class upnpCdsBrowse : public upnpAvDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpCdsBrowse(UpnpContentDirectory* service);
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;

  protected:
    // Fills a query that the caller provides, so the filter and sort list it stores there are
    // released with the caller's object.
    virtual int parseRequest(int argc, Arguments* in, upnpCdsQuery* query);
    // May drop trailing objects of result so that the answer fits the SOAP response.
    virtual int generateResponse(int* outCount, Arguments*** out, UpnpCdsResult* result,
                                 const UpnpMmFilter* filter, uint32_t numberReturned, uint32_t totalMatches,
                                 uint32_t updateId);
};

class upnpCdsSearch : public upnpAvDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpCdsSearch(UpnpContentDirectory* service);
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;

  protected:
    virtual int parseRequest(int argc, Arguments* in, upnpCdsQuery* query);
    // numberReturned counts the objects in this answer and totalMatches those of the whole search,
    // so they differ when a client pages. Both are passed by value: a change made in here shows
    // only in the out-list.
    virtual int generateResponse(int* outCount, Arguments*** out, UpnpCdsResult* result,
                                 const UpnpMmFilter* filter, uint32_t numberReturned, uint32_t totalMatches,
                                 uint32_t updateId);
};

class upnpCdsCreateObject : public upnpAvDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpCdsCreateObject(UpnpContentDirectory* service);
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;

  protected:
    // *elements is made whatever its parse status; 402 when it cannot be made.
    virtual int parseRequest(int argc, Arguments* in, const char** containerId, UpnpCdsResult** elements);
    // Takes the new object's ID and its document together, since the action answers with both.
    virtual int generateResponse(int* outCount, Arguments*** out, const char* objectId,
                                 UpnpCdsResult* result);
};

class upnpCdsDestroyObject : public upnpAvDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpCdsDestroyObject(UpnpContentDirectory* service);
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;

  protected:
    virtual int parseRequest(int argc, Arguments* in, const char** objectId);
};

class upnpCdsUpdateObject : public upnpAvDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpCdsUpdateObject(UpnpContentDirectory* service);
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;

  protected:
    // objectId is a plain text pointer, while the two tag values come back as list objects.
    // ContentDirectory pairs the lists by position: the first current value is replaced by the
    // first new one.
    virtual int parseRequest(int argc, Arguments* in, const char** objectId, UpnpCsvString** currentTagValue,
                             UpnpCsvString** newTagValue);
};

class upnpCdsDeleteResource : public upnpAvDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpCdsDeleteResource(UpnpContentDirectory* service);
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;

  protected:
    virtual int parseRequest(int argc, Arguments* in, const char** resourceUri);
};

class upnpCdsCreateReference : public upnpAvDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpCdsCreateReference(UpnpContentDirectory* service);
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;

  protected:
    // Two IDs of the same type, container first; the compiler will not notice if an override or
    // caller swaps them.
    virtual int parseRequest(int argc, Arguments* in, const char** containerId, const char** objectId);
    virtual int generateResponse(int* outCount, Arguments*** out, const char* newId);
};

class upnpCdsX_GetTrovelInfo : public upnpAvDevAction
{
  public:
    static const char* const m_ACTION_NAME;
    explicit upnpCdsX_GetTrovelInfo(UpnpContentDirectory* service);
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;

  protected:
    // Both values are handed over as text, so any check of the mode's meaning comes after the
    // parsing step.
    virtual int parseRequest(int argc, Arguments* in, const char** trackId, const char** trovelMode);
    // texts: the six object IDs in out-argument order.
    virtual int generateResponse(int* outCount, Arguments*** out, char* const* texts, uint32_t containerIndex,
                                 uint32_t trackIndex, uint32_t trackCount);
};

#endif
