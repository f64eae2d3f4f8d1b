// The ContentDirectory Search action: the criteria are parsed, every property checked against
// the SearchCapabilities, rewritten for the media database (a content URL of "res" becomes
// its path) and handed to Browse's object walk.
#ifndef VASK_IMS_CDS_SEARCH_H
#define VASK_IMS_CDS_SEARCH_H

#include "MsDBManager.h"
#include "UpnpCdsResult.h"
#include "UpnpCdsSearchCriteria.h"
#include "VaskImsNwAddress.h"
#include "VaskImsScRewriter.h"
#include "VaskImsUrlInterface.h"

class VaskHttpAccessInfo;
class VaskImsCdsActionFactory;

// The application's second rewrite: its function and the context handed to it.
struct __algorithm_set {
    VaskImsScRewriteFn algorithm;
    void* context;
};

// Runs under the ContentDirectory service mutex, as Browse.
class VaskImsCdsSearch
{
  public:
    enum { MAX_CAPABILITIES_LENGTH = 8192 };

    VaskImsCdsSearch(VaskImsCdsActionFactory* factory, MsDBManager* db);
    virtual ~VaskImsCdsSearch();

    // The application's rule for a listed property; the base accepts every operator.
    virtual bool IsValidSearchCriteria(const char* property, UpnpCdsScOperator op);
    // 0 and a second rewrite in *algorithm; the base clears it and answers 2000 (none).
    virtual int GetScRewriteAlgorithm(__algorithm_set* algorithm);
    // A new URL object that decodes content URLs (the caller deletes it), or null.
    virtual VaskImsUrlInterface* GetUrlInterface();

    // The streaming port, the result maximum and a copy of the SearchCapabilities: 0; 2002
    // without a specification or memory; 2000 without the database's common part.
    int Init();
    int DoSearch(const char* containerId, const char* searchCriteria, const char* filter,
                 unsigned startingIndex, unsigned requestedCount, const char* sortCriteria, const char* host,
                 const VaskImsNwAddress* addresses, unsigned addressCount, UpnpCdsResult** result,
                 unsigned* numberReturned, unsigned* totalMatches, unsigned* updateId);
    // 0 when every leaf's property is listed and allowed; 708 otherwise, 720 for a leaf without one.
    int checkSearchCriteria(const UpnpCdsSearchCriteria* node);
    // The core's rewrite: a "res" value that is an absolute URL becomes its decoded path
    // (without the query); every other value is copied. context is the Search action.
    static int resRewriter(void* context, const char* property, const char* value, UpnpCdsScOperator op,
                           char** newValue);
    void finalize();
    VaskHttpAccessInfo* GetSoapAccessInfo();

    const char* GetSearchCapabilities() const { return m_capabilities; }

    VaskImsCdsSearch(const VaskImsCdsSearch&) = delete;
    VaskImsCdsSearch& operator=(const VaskImsCdsSearch&) = delete;

  protected:
    MsDBManager* m_pDb;                  // not owned
    VaskImsCdsActionFactory* m_pFactory; // not owned
    unsigned m_streamingPort;
    unsigned m_maxResults;
    char* m_capabilities; // owned; null when the database gives none

  private:
    // Parses, rewrites with fn and returns a new[] text: "*" or the rewritten criteria.
    int rewrite(const char* criteria, VaskImsScRewriteFn fn, void* context, bool check, char** out);
};

#endif
