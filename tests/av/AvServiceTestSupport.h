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
#include "UpnpConnectionManager.h"
#include "UpnpContentDirectory.h"
#include "UpnpMediaServer.h"
#include "UpnpXScheduledRecording.h"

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
            // The strings are arrays and the record is a single object, so the forms of delete
            // differ and must match how an out-list is allocated.
            delete[] out[i]->name;
            delete[] out[i]->value;
            delete out[i];
        }
    }
    // The array itself is freed even when count is 0.
    delete[] out;
}

// Copies names and values, so the map stays usable after FreeOut. A null list gives an empty map,
// null records are skipped and a repeated name keeps its last value. Each record present must have
// a non-null name and value, because a std::string cannot be built from null.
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
    // Holds "(null)" when the pointer given was null, which keeps that case apart from an empty
    // id.
    std::string id;
    std::string criteria;
    // Stays -1 for a Search, which has no browse flag.
    int flag = -1;
    std::string filterFirst; // first element, or "(none)"
    uint32_t startingIndex = 0;
    uint32_t requestedCount = 0;
    // Is -1 when no sort list was given, while an empty list gives its own count.
    int sortCount = -1;
    std::string sortFirst;
};

// A ContentDirectory whose Browse and Search answers come from a document maker; null
// maker keeps the defaults.
class TestCds : public UpnpContentDirectory
{
  public:
    using Maker = std::function<int(const Query&, UpnpCdsResult**, uint32_t*, uint32_t*, uint32_t*)>;

    // The default paths are the ones MediaServerDescription announces. Other paths can be passed,
    // but the description would then not match them.
    TestCds(const char* control = UpnpContentDirectory::m_CONTROL_URL,
            const char* event = UpnpContentDirectory::m_EVENT_SUB_URL)
        : UpnpContentDirectory(control, event, UpnpCdsHandleActionRequest, UpnpCdsHandleSubscriptionRequest)
    {
    }

    // Records the query, runs the hook if there is one, then answers from the maker or, without
    // one, from the base class.
    int DoBrowse(const char* objectId, UpnpCdsBrowseFlag flag, const UpnpMmFilter* filter,
                 uint32_t startingIndex, uint32_t requestedCount, const UpnpCsvString* sortCriteria,
                 UpnpCdsResult** result, uint32_t* numberReturned, uint32_t* totalMatches,
                 uint32_t* updateId) override
    {
        // Recording and counting come before the hook, so a hook that calls Last or reads browses
        // already sees this request.
        Query q = record(objectId, "", flag, filter, startingIndex, requestedCount, sortCriteria);
        browses++;
        std::function<void()> hook;
        Maker make;
        {
            // The hook and maker are copied under the lock and called after it is released. They
            // may therefore call Last or SetMaker themselves; with the lock still held, that would
            // lock a non-recursive mutex twice.
            std::lock_guard<std::mutex> guard(m_mutex);
            hook = m_onBrowse;
            make = m_maker;
        }
        if (hook) {
            hook();
        }
        if (!make) {
            return UpnpContentDirectory::DoBrowse(objectId, flag, filter, startingIndex, requestedCount,
                                                  sortCriteria, result, numberReturned, totalMatches,
                                                  updateId);
        }
        // The maker gets this call's own copy of the query, so another worker that overwrites
        // m_last meanwhile cannot change what it sees.
        return make(q, result, numberReturned, totalMatches, updateId);
    }

    // Works like DoBrowse, but neither counts in browses nor runs the browse hook.
    int DoSearch(const char* containerId, const char* criteria, const UpnpMmFilter* filter,
                 uint32_t startingIndex, uint32_t requestedCount, const UpnpCsvString* sortCriteria,
                 UpnpCdsResult** result, uint32_t* numberReturned, uint32_t* totalMatches,
                 uint32_t* updateId) override
    {
        Query q = record(containerId, criteria, -1, filter, startingIndex, requestedCount, sortCriteria);
        Maker make;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            // The maker serves searches only if SetMaker was called with searchToo. Otherwise an
            // empty one is taken and the base class answers.
            make = m_searchServed ? m_maker : Maker();
        }
        if (!make) {
            return UpnpContentDirectory::DoSearch(containerId, criteria, filter, startingIndex,
                                                  requestedCount, sortCriteria, result, numberReturned,
                                                  totalMatches, updateId);
        }
        return make(q, result, numberReturned, totalMatches, updateId);
    }

    // Keeps only the status and count of the elements, so nothing here refers to them after the
    // call. The create maker receives just the two out-parameters.
    int DoCreateObject(const char* containerId, const UpnpCdsResult* elements, char** objectId,
                       UpnpCdsResult** result) override
    {
        // A null element document is stored as -1, while the initial -2 means that no create call
        // has arrived yet.
        createStatus = elements != nullptr ? elements->Status() : -1;
        createCount = elements != nullptr ? elements->GetCount() : -1;
        std::function<int(char**, UpnpCdsResult**)> make;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            make = m_createMaker;
        }
        if (make) {
            return make(objectId, result);
        }
        return UpnpContentDirectory::DoCreateObject(containerId, elements, objectId, result);
    }

    // Returns a copy made under the lock, so a request that arrives later does not alter it.
    Query Last()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_last;
    }

    // Set from the test thread, read by the HTTP workers.
    void SetMaker(Maker maker, bool searchToo = false)
    {
        // Maker and flag change under one lock, so DoSearch never pairs a new maker with an old
        // flag. Calling this without searchToo turns search serving off again, and an empty maker
        // brings back the base class answers.
        std::lock_guard<std::mutex> guard(m_mutex);
        m_maker = std::move(maker);
        m_searchServed = searchToo;
    }
    void SetCreateMaker(std::function<int(char**, UpnpCdsResult**)> maker)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_createMaker = std::move(maker);
    }
    // Runs inside DoBrowse, under the handler's lock.
    void SetOnBrowse(std::function<void()> hook)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_onBrowse = std::move(hook);
    }

    // These three are atomic because workers write them and the test reads them without taking
    // m_mutex.
    std::atomic<int> browses{0};
    std::atomic<int> createStatus{-2};
    std::atomic<int> createCount{-2};

  private:
    // Turns the borrowed pointers into owned strings, so the query can be read after the request
    // and its arguments are gone.
    Query record(const char* id, const char* criteria, int flag, const UpnpMmFilter* filter, uint32_t start,
                 uint32_t count, const UpnpCsvString* sort)
    {
        Query q;
        q.id = id != nullptr ? id : "(null)";
        q.criteria = criteria != nullptr ? criteria : "(null)";
        q.flag = flag;
        // A missing filter and a filter without a first element both give "(none)".
        q.filterFirst =
            filter != nullptr && filter->GetElement(0) != nullptr ? filter->GetElement(0) : "(none)";
        q.startingIndex = start;
        q.requestedCount = count;
        q.sortCount = sort != nullptr ? sort->GetCount() : -1;
        q.sortFirst = sort != nullptr && sort->GetElement(0) != nullptr ? sort->GetElement(0) : "(none)";
        // The lock covers only the store into m_last; the strings are built before it is taken.
        std::lock_guard<std::mutex> guard(m_mutex);
        m_last = q;
        return q;
    }

    // Guards the fields below it. A new field that is set by the test and read by the workers
    // belongs under it too.
    std::mutex m_mutex;
    Query m_last;
    Maker m_maker;
    bool m_searchServed = false;
    std::function<int(char**, UpnpCdsResult**)> m_createMaker;
    std::function<void()> m_onBrowse;
};

// Service types and the control and event paths come from the service classes' own constants, so
// the description follows any change to them. The SCPD paths are literals and have to be kept in
// step by hand.
inline std::string MediaServerDescription()
{
    auto service = [](const char* type, const char* id, const char* scpd, const char* control,
                      const char* event) {
        // Starting from a std::string makes each + a string concatenation, as two plain char
        // pointers cannot be added. Values go in unescaped, so they must hold no XML special
        // characters.
        return std::string("<service><serviceType>") + type + "</serviceType><serviceId>" + id +
               "</serviceId><SCPDURL>" + scpd + "</SCPDURL><controlURL>" + control +
               "</controlURL><eventSubURL>" + event + "</eventSubURL></service>";
    };
    return std::string("<?xml version=\"1.0\"?>\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
                       "<specVersion><major>1</major><minor>0</minor></specVersion><device>"
                       "<deviceType>urn:schemas-upnp-org:device:MediaServer:1</deviceType>"
                       "<friendlyName>pirl test media server</friendlyName><manufacturer>pirl</manufacturer>"
                       "<modelName>test</modelName><UDN>uuid:2f0c7a51-4b6e-4d1a-9c3e-5a6b7c8d9e0f</UDN>"
                       "<serviceList>") +
           service(UpnpContentDirectory::m_SERVICE_TYPE, "urn:upnp-org:serviceId:ContentDirectory",
                   "/upnp/scpd/ContentDirectory.xml", UpnpContentDirectory::m_CONTROL_URL,
                   UpnpContentDirectory::m_EVENT_SUB_URL) +
           service(UpnpConnectionManager::m_SERVICE_TYPE, "urn:upnp-org:serviceId:ConnectionManager",
                   "/upnp/scpd/ConnectionManager.xml", UpnpConnectionManager::m_CONTROL_URL,
                   UpnpConnectionManager::m_EVENT_SUB_URL) +
           service(UpnpXScheduledRecording::m_SERVICE_TYPE, "urn:xsrs-org:serviceId:X_ScheduledRecording",
                   "/xsrs/scpd/XScheduledRecording.xml", UpnpXScheduledRecording::m_CONTROL_URL,
                   UpnpXScheduledRecording::m_EVENT_SUB_URL) +
           "</serviceList></device></root>\n";
}

// The fixture MediaServer: a TestCds, the default ConnectionManager and the scheduled
// recording on its defaults, on the standard paths.
class TestMediaServer : public UpnpMediaServer
{
  public:
    // descDir, when given, serves the SCPDs the description lists (it outlives the server).
    TestMediaServer(const char* ip, const char* port, const char* description, const char* descDir = nullptr)
        : UpnpMediaServer(ip, port, descDir, "/upnp/desc.xml", description, nullptr)
    {
        // The three services are stored in members inherited from UpnpMediaServer, after the base
        // constructor has run. This class frees none of them itself.
        m_pContentDirectory = new TestCds();
        m_pConnectionManager = new UpnpConnectionManager(UpnpConnectionManager::m_CONTROL_URL,
                                                         UpnpConnectionManager::m_EVENT_SUB_URL);
        m_pThirdService = new UpnpXScheduledRecording(
            UpnpXScheduledRecording::m_CONTROL_URL, UpnpXScheduledRecording::m_EVENT_SUB_URL,
            UpnpXSrsHandleActionRequest, UpnpXSrsHandleSubscriptionRequest);
    }
    // The cast is unchecked and holds only because the constructor stores a TestCds in this
    // member. Putting another ContentDirectory there would make it undefined behaviour.
    TestCds* Cds() { return static_cast<TestCds*>(m_pContentDirectory); }
    UpnpConnectionManager* Cms() { return m_pConnectionManager; }
    UpnpService* XSrs() { return m_pThirdService; }
};

} // namespace avsvc

#endif
