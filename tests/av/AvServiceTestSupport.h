// Helpers of the hosted AV service tests: a ContentDirectory whose Browse, Search and
// CreateObject answers the test sets, and the out-list handling of the device framework.
#ifndef AV_SERVICE_TEST_SUPPORT_H
#define AV_SERVICE_TEST_SUPPORT_H

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "UpnpArgument.h"
#include "UpnpContentDirectory.h"

namespace avsvc
{

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Frees an out-list as the service does: null records skipped.
inline void FreeOut(int count, Arguments** out)
{
    if (out == nullptr) {
        return;
    }
    for (int i = 0; i < count; i++) {
        if (out[i] != nullptr) {
            delete[] out[i]->name;
            delete[] out[i]->value;
            delete out[i];
        }
    }
    delete[] out;
}

inline std::map<std::string, std::string> ToMap(int count, Arguments** out)
{
    std::map<std::string, std::string> values;
    for (int i = 0; out != nullptr && i < count; i++) {
        if (out[i] != nullptr) {
            values[out[i]->name] = out[i]->value;
        }
    }
    return values;
}

// What the last Browse or Search was given.
struct Query {
    std::string id;
    std::string criteria;
    int flag = -1;
    std::string filterFirst; // first element, or "(none)"
    uint32_t startingIndex = 0;
    uint32_t requestedCount = 0;
    int sortCount = -1;
    std::string sortFirst;
};

// A ContentDirectory whose Browse and Search answers come from a document maker; null
// maker keeps the defaults.
class TestCds : public UpnpContentDirectory
{
  public:
    using Maker = std::function<int(const Query&, UpnpCdsResult**, uint32_t*, uint32_t*, uint32_t*)>;

    TestCds(const char* control = UpnpContentDirectory::m_CONTROL_URL,
            const char* event = UpnpContentDirectory::m_EVENT_SUB_URL)
        : UpnpContentDirectory(control, event, UpnpCdsHandleActionRequest, UpnpCdsHandleSubscriptionRequest)
    {
    }

    int DoBrowse(const char* objectId, UpnpCdsBrowseFlag flag, const UpnpMmFilter* filter,
                 uint32_t startingIndex, uint32_t requestedCount, const UpnpCsvString* sortCriteria,
                 UpnpCdsResult** result, uint32_t* numberReturned, uint32_t* totalMatches,
                 uint32_t* updateId) override
    {
        Query q = record(objectId, "", flag, filter, startingIndex, requestedCount, sortCriteria);
        browses++;
        if (onBrowse) {
            onBrowse();
        }
        if (!maker) {
            return UpnpContentDirectory::DoBrowse(objectId, flag, filter, startingIndex, requestedCount,
                                                  sortCriteria, result, numberReturned, totalMatches,
                                                  updateId);
        }
        return maker(q, result, numberReturned, totalMatches, updateId);
    }

    int DoSearch(const char* containerId, const char* criteria, const UpnpMmFilter* filter,
                 uint32_t startingIndex, uint32_t requestedCount, const UpnpCsvString* sortCriteria,
                 UpnpCdsResult** result, uint32_t* numberReturned, uint32_t* totalMatches,
                 uint32_t* updateId) override
    {
        Query q = record(containerId, criteria, -1, filter, startingIndex, requestedCount, sortCriteria);
        if (!maker || !searchServed) {
            return UpnpContentDirectory::DoSearch(containerId, criteria, filter, startingIndex,
                                                  requestedCount, sortCriteria, result, numberReturned,
                                                  totalMatches, updateId);
        }
        return maker(q, result, numberReturned, totalMatches, updateId);
    }

    int DoCreateObject(const char* containerId, const UpnpCdsResult* elements, char** objectId,
                       UpnpCdsResult** result) override
    {
        createStatus = elements != nullptr ? elements->Status() : -1;
        createCount = elements != nullptr ? elements->GetCount() : -1;
        if (createMaker) {
            return createMaker(objectId, result);
        }
        return UpnpContentDirectory::DoCreateObject(containerId, elements, objectId, result);
    }

    Query Last()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_last;
    }

    Maker maker;
    bool searchServed = false;
    std::function<int(char**, UpnpCdsResult**)> createMaker;
    std::function<void()> onBrowse; // runs inside DoBrowse, under the handler's lock
    std::atomic<int> browses{0};
    std::atomic<int> createStatus{-2};
    std::atomic<int> createCount{-2};

  private:
    Query record(const char* id, const char* criteria, int flag, const UpnpMmFilter* filter, uint32_t start,
                 uint32_t count, const UpnpCsvString* sort)
    {
        Query q;
        q.id = id != nullptr ? id : "(null)";
        q.criteria = criteria != nullptr ? criteria : "(null)";
        q.flag = flag;
        q.filterFirst =
            filter != nullptr && filter->GetElement(0) != nullptr ? filter->GetElement(0) : "(none)";
        q.startingIndex = start;
        q.requestedCount = count;
        q.sortCount = sort != nullptr ? sort->GetCount() : -1;
        q.sortFirst = sort != nullptr && sort->GetElement(0) != nullptr ? sort->GetElement(0) : "(none)";
        std::lock_guard<std::mutex> guard(m_mutex);
        m_last = q;
        return q;
    }

    std::mutex m_mutex;
    Query m_last;
};

} // namespace avsvc

#endif
