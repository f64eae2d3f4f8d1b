// Device access control: decisions of CheckAccess, the table operations, listeners and
// visitors. Local addresses come from the interface-address handler and client MACs from a
// test subclass, so nothing here touches the network.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PirlTestWait.h"
#include "PplNetIf.h"
#include "VaskDevNacAccessClassifierImpl.h"
#include "VaskDevNacEntryImpl.h"
#include "VaskDevNacEvent.h"
#include "VaskDevNacImpl.h"
#include "VaskStatus.h"

namespace
{

// Drives VaskDevNacImpl through a subclass, TestNac, that computes a client's MAC from its
// address. A decision test configures the interface names, wraps one request in an Access, passes
// its info to CheckAccess, and then compares the result with the response, the table and the
// recorded notices. Other tests call the table directly with entries that count their own
// deletion, or register listeners that turn events into short strings. The interface list must be
// set before CheckAccess can allow a request. Destroying the table still raises events and deletes
// entries, so registered listeners and deletion counters have to outlive it.
const unsigned kHttpPort = 50000;
const unsigned kStreamPort = 50002;
const char kIfaAddr[] = "192.0.2.1";
const char kIfbAddr[] = "192.0.2.2";
const char kNowhere[] = "192.0.2.99"; // on no configured interface

// Interface "ifa" and "ifb" have fixed addresses; every other name has none.
PplStatus ipHandler(const char* name, char* out, unsigned size)
{
    // Stays null for a name such as "lo", which the handler then answers with a failure. The
    // interface list test uses this to put a name without an address in front of the others.
    const char* address = nullptr;
    if (strcmp(name, "ifa") == 0) {
        address = kIfaAddr;
    } else if (strcmp(name, "ifb") == 0) {
        address = kIfbAddr;
    }
    if (address == nullptr || size <= strlen(address)) {
        return PPL_STATUS_FAILURE;
    }
    strcpy(out, address);
    return PPL_STATUS_OK;
}

// "192.0.2.<n>" has the MAC "02:00:00:00:00:<n in hex>" for n from 10 to 99; other
// clients have none (the lookup fails).
std::string macOf(const char* ip)
{
    int n = 0;
    if (ip == nullptr || sscanf(ip, "192.0.2.%d", &n) != 1 || n < 10 || n > 99) {
        return "";
    }
    char mac[32];
    // Two hex digits hold the whole range: client 10 gives "...:0a", client 80 "...:50" and client
    // 99 "...:63". Distinct clients therefore get distinct table keys.
    snprintf(mac, sizeof(mac), "02:00:00:00:00:%02x", n);
    return mac;
}

// Accepts numbers that macOf() rejects, so that a case can name a client without a MAC.
std::string clientIp(int n)
{
    return "192.0.2." + std::to_string(n);
}

// Holds copies of the strings, so a notice can still be compared after the call that delivered it
// has ended.
struct Notice {
    int kind;
    int allowed;
    std::string mac; // "-" for null
    std::string ip;
    std::string clientInfo;
};

// Notify appends under the mutex and Notices hands out a copy taken under the same mutex, so a
// caller can index the result without holding the lock. Null strings become "-", which keeps them
// apart from empty ones.
class RecordingObserver : public VaskDeviceObserver
{
  public:
    void Notify(__VaskAccessInfo const* info) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        notices_.push_back({info->kind, info->allowed, info->macAddress ? info->macAddress : "-",
                            info->ipAddress ? info->ipAddress : "-",
                            info->clientInfo ? info->clientInfo : "-"});
    }
    std::vector<Notice> Notices()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return notices_;
    }

  private:
    std::mutex mutex_;
    std::vector<Notice> notices_;
};

// The real access control with the MAC lookup replaced by macOf(), after the same
// interface check the real lookup makes.
class TestNac : public VaskDevNacImpl
{
  public:
    TestNac(VaskDevNacAccessClassifier& classifier, VaskDeviceObserver* observer, int maxAllowed,
            int maxDenied, int maxPending)
        : VaskDevNacImpl(classifier, observer, maxAllowed, maxDenied, maxPending, 5000, 1)
    {
    }
    // Counts the call before anything can fail, so lookups also includes attempts that end in an
    // error. A negative interface index returns the error that GetAccessedInterface stored. After
    // that an empty macOf() result is a failure, and a found MAC is written to info. For client
    // 150 the count rises by one, VASK_ERR_FAILURE comes back and info gets no MAC.
    int GetClientMacAddress(VaskHttpAccessInfo& info) override
    {
        ++lookups;
        int error = 0;
        if (GetAccessedInterface(info, &error) < 0) {
            return error;
        }
        std::string mac = macOf(info.GetClientAddress()->GetIpAddress());
        if (mac.empty()) {
            return VASK_ERR_FAILURE;
        }
        return info.SetMacAddress(mac.c_str());
    }
    using VaskDevNac::copyInterfaceName;
    // Atomic because the concurrency test runs CheckAccess, and with it the lookup, on several
    // threads at once.
    std::atomic<int> lookups{0};
};

// One request as the server hands it to the access control.
struct Access {
    VaskHttpRequest request;
    VaskHttpResponse response;
    VaskAddress client;
    VaskAddress local;
    // Receives the addresses of the four members above. It is declared after them so that they are
    // constructed before it and destroyed after it. An Access should stay where it was built,
    // since a copied info could still refer to the members of the source.
    VaskHttpAccessInfo info{&request, &response, &client, &local};

    // A null method leaves the request with no method set, which is a case of its own. The client
    // port is the same for all requests, so clients differ by address alone.
    Access(const char* method, const std::string& clientAddr, const char* localAddr, unsigned localPort)
    {
        if (method != nullptr) {
            request.SetMethod(method);
        }
        request.SetURI("/");
        client.SetIpAddress(clientAddr.c_str());
        client.SetPort(40000);
        local.SetIpAddress(localAddr);
        local.SetPort(static_cast<int>(localPort));
    }
};

class VaskDevNacTest : public ::testing::Test
{
  protected:
    // The handler is set for the whole process, not for one table, so TearDown takes it out again.
    // GoogleTest runs TearDown after a failed assertion too, so the handler does not leak into a
    // later test.
    void SetUp() override { PplSetLocalIpAddressHandler(ipHandler); }
    void TearDown() override { PplSetLocalIpAddressHandler(nullptr); }

    // The position of a name in the list becomes its interface index: with the default list "ifa"
    // is 0 and "ifb" is 1. The function returns void because ASSERT_EQ needs that; a failure there
    // leaves this function only, and the calling test continues, marked as failed.
    static void Configure(VaskDevNac& nac, const char* interfaces = "ifa,ifb")
    {
        VaskCsvString list(interfaces);
        ASSERT_EQ(nac.SetInterface(list), VASK_OK);
    }

    // Tables take the classifier by reference and the observer by pointer. As fixture members both
    // outlive any table that is a local variable of a test body.
    VaskDevNacAccessClassifierImpl classifier{kHttpPort, kStreamPort};
    RecordingObserver observer;
};

// Each row gets its own table and observer, so no entry or notice from an earlier row can
// influence a later one, and a row can be added or moved freely.
TEST_F(VaskDevNacTest, DecisionsByKindAndAddress)
{
    const int kNone = -1; // no notice expected
    struct Case {
        const char* what;
        const char* method;
        int client; // last byte of the client's address; 0: the local address itself
        const char* local;
        unsigned port;
        bool autoMode;
        int result;
        // Expected number of lookup calls, not of successes: the row with client 150 expects 1
        // although its lookup fails. Zero means that the addresses alone settled the request.
        int lookups;
        // VASK_NAC_STATE_NONE means that no entry exists, so the row also expects an empty table;
        // any other state expects exactly one entry.
        VaskNacState state; // of the client's MAC afterwards
        int noticeKind;
        int noticeAllowed;
    };
    // Auto mode matters for a new client's trigger request: a POST is admitted with it on, but
    // with it off client 11 becomes pending and is denied. Description, search and eventing
    // requests pass without creating an entry. A request of no known kind is denied without a
    // notice, even though its lookup succeeded.
    const Case cases[] = {
        {"description GET passes, no entry", "GET", 10, kIfaAddr, kHttpPort, true, VASK_ACCESS_ALLOWED, 1,
         VASK_NAC_STATE_NONE, VASK_ACCESS_KIND_DESCRIPTION, 1},
        {"control POST admits", "POST", 10, kIfbAddr, kHttpPort, true, VASK_ACCESS_ALLOWED, 1,
         VASK_NAC_STATE_ALLOWED, VASK_ACCESS_KIND_CONTROL, 1},
        {"M-POST is control", "M-POST", 10, kIfaAddr, kHttpPort, true, VASK_ACCESS_ALLOWED, 1,
         VASK_NAC_STATE_ALLOWED, VASK_ACCESS_KIND_CONTROL, 1},
        {"auto mode off: pending", "POST", 11, kIfaAddr, kHttpPort, false, VASK_ERR_ACCESS_DENIED, 1,
         VASK_NAC_STATE_PENDING, VASK_ACCESS_KIND_CONTROL, 0},
        {"streaming GET admits", "GET", 12, kIfaAddr, kStreamPort, true, VASK_ACCESS_ALLOWED, 1,
         VASK_NAC_STATE_ALLOWED, VASK_ACCESS_KIND_CONTENT, 1},
        {"streaming other method is a trigger", "DELETE", 12, kIfaAddr, kStreamPort, false,
         VASK_ERR_ACCESS_DENIED, 1, VASK_NAC_STATE_PENDING, VASK_ACCESS_KIND_CONTENT, 0},
        {"M-SEARCH on 1900 passes", "M-SEARCH", 13, kIfaAddr, 1900, false, VASK_ACCESS_ALLOWED, 1,
         VASK_NAC_STATE_NONE, VASK_ACCESS_KIND_SEARCH, 1},
        {"SUBSCRIBE passes untold", "SUBSCRIBE", 13, kIfaAddr, kHttpPort, false, VASK_ACCESS_ALLOWED, 1,
         VASK_NAC_STATE_NONE, kNone, 0},
        {"lower-case get is no kind", "get", 13, kIfaAddr, kHttpPort, true, VASK_ERR_ACCESS_DENIED, 1,
         VASK_NAC_STATE_NONE, kNone, 0},
        {"other method on the device port", "DELETE", 13, kIfaAddr, kHttpPort, true, VASK_ERR_ACCESS_DENIED,
         1, VASK_NAC_STATE_NONE, kNone, 0},
        {"no method", nullptr, 13, kIfaAddr, kHttpPort, true, VASK_ERR_ACCESS_DENIED, 1, VASK_NAC_STATE_NONE,
         kNone, 0},
        {"unconfigured local address: no lookup", "GET", 14, kNowhere, kHttpPort, true,
         VASK_ERR_ACCESS_DENIED, 0, VASK_NAC_STATE_NONE, VASK_ACCESS_KIND_DESCRIPTION, 0},
        {"own address: no lookup", "POST", 0, kIfaAddr, kHttpPort, true, VASK_ACCESS_ALLOWED, 0,
         VASK_NAC_STATE_NONE, VASK_ACCESS_KIND_CONTROL, 1},
        {"failed MAC lookup denies", "POST", 150, kIfaAddr, kHttpPort, true, VASK_ERR_ACCESS_DENIED, 1,
         VASK_NAC_STATE_NONE, VASK_ACCESS_KIND_CONTROL, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the table, so it is destroyed after it and the table's observer pointer
        // stays valid throughout.
        RecordingObserver seen;
        TestNac nac(classifier, &seen, 8, 8, 8);
        ASSERT_TRUE(nac.IsMemoryAllocated());
        Configure(nac);
        nac.SetAutoMode(c.autoMode);
        const std::string client = c.client == 0 ? std::string(c.local) : clientIp(c.client);
        Access access(c.method, client, c.local, c.port);

        EXPECT_EQ(nac.CheckAccess(access.info), c.result);
        EXPECT_EQ(nac.lookups.load(), c.lookups);
        const std::string mac = macOf(client.c_str());
        EXPECT_EQ(nac.GetEntryState(mac.c_str()), c.state);
        EXPECT_EQ(nac.NumOfEntries(), c.state == VASK_NAC_STATE_NONE ? 0 : 1);
        // A denial has two effects besides the result: the status 403 and the limit on how much
        // body is still read. An allowed request must show -1 for both.
        if (c.result == VASK_ERR_ACCESS_DENIED) {
            EXPECT_EQ(access.response.GetStatusCode(), 403);
            EXPECT_EQ(access.info.GetBodyDropLimit(), 20480);
        } else {
            EXPECT_EQ(access.response.GetStatusCode(), -1);
            EXPECT_EQ(access.info.GetBodyDropLimit(), -1);
        }
        std::vector<Notice> notices = seen.Notices();
        if (c.noticeKind == kNone) {
            EXPECT_TRUE(notices.empty());
            // These rows expect no notice, so there is no first element for the checks below to
            // read.
            continue;
        }
        // Fatal on purpose, because the following lines index the vector.
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].kind, c.noticeKind);
        EXPECT_EQ(notices[0].allowed, c.noticeAllowed);
        EXPECT_EQ(notices[0].ip, client);
        // A MAC is reported only when the lookup found one.
        EXPECT_EQ(notices[0].mac, c.lookups > 0 && !mac.empty() ? mac : "-");
    }
}

// An offer that fails (here for lack of memory) denies: the access control fails closed,
// and the client gets 403.
TEST_F(VaskDevNacTest, FailingOfferDenies)
{
    // Both offers are replaced because the two cases take different paths: POST goes through the
    // trigger offer and GET through the other one. The lookup is still TestNac's and succeeds for
    // client 10, so the request gets as far as the offer.
    class FailingNac : public TestNac
    {
      public:
        using TestNac::TestNac;
        int OfferTriggerAccess(VaskHttpAccessInfo&) override { return VASK_ERR_NO_MEMORY; }
        int OfferNonTriggerAccess(VaskHttpAccessInfo&) override { return VASK_ERR_NO_MEMORY; }
    };
    struct Case {
        const char* what;
        const char* method;
    };
    const Case cases[] = {
        {"control, a trigger", "POST"},
        {"description, no trigger", "GET"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FailingNac nac(classifier, &observer, 8, 8, 8);
        ASSERT_TRUE(nac.IsMemoryAllocated());
        Configure(nac);
        // With auto mode on, both requests would be allowed if the offers worked, so the denial
        // can come only from the failing offer.
        nac.SetAutoMode(true);
        Access access(c.method, clientIp(10), kIfaAddr, kHttpPort);
        EXPECT_EQ(nac.CheckAccess(access.info), VASK_ERR_ACCESS_DENIED);
        EXPECT_EQ(access.response.GetStatusCode(), 403);
    }
}

TEST_F(VaskDevNacTest, KnownClientsKeepTheirState)
{
    TestNac nac(classifier, &observer, 8, 8, 8);
    Configure(nac);
    const std::string allowedMac = macOf("192.0.2.20");
    const std::string deniedMac = macOf("192.0.2.21");
    {
        Access first("POST", clientIp(20), kIfaAddr, kHttpPort);
        // Both new clients are admitted with no SetAutoMode call before them, so a table starts in
        // auto mode.
        ASSERT_EQ(nac.CheckAccess(first.info), VASK_ACCESS_ALLOWED);
        Access other("POST", clientIp(21), kIfaAddr, kHttpPort);
        ASSERT_EQ(nac.CheckAccess(other.info), VASK_ACCESS_ALLOWED);
    }
    ASSERT_EQ(nac.ChangeEntryState(deniedMac.c_str(), VASK_NAC_STATE_DENIED), VASK_OK);
    // Auto mode off does not touch known clients; a denied one stays denied even in auto mode.
    nac.SetAutoMode(false);
    // A new client's streaming GET would end up pending with auto mode off. This one passes
    // because client 20 already has an allowed entry.
    Access again("GET", clientIp(20), kIfaAddr, kStreamPort);
    EXPECT_EQ(nac.CheckAccess(again.info), VASK_ACCESS_ALLOWED);
    nac.SetAutoMode(true);
    Access denied("POST", clientIp(21), kIfaAddr, kHttpPort);
    EXPECT_EQ(nac.CheckAccess(denied.info), VASK_ERR_ACCESS_DENIED);
    EXPECT_EQ(nac.GetEntryState(deniedMac.c_str()), VASK_NAC_STATE_DENIED);
    EXPECT_EQ(nac.NumOfEntries(VASK_NAC_STATE_ALLOWED), 1);
    EXPECT_EQ(nac.NumOfEntries(VASK_NAC_STATE_DENIED), 1);
    // A value that is no state yields -1, which a caller can tell from 0, the count of a valid but
    // empty state.
    EXPECT_EQ(nac.NumOfEntries(static_cast<VaskNacState>(9)), -1);
}

TEST_F(VaskDevNacTest, FullAllowedListSendsNewClientsToPending)
{
    // Room for one allowed entry. Client 30 takes it, so client 31 is put on the pending list and
    // denied although auto mode is on.
    TestNac nac(classifier, &observer, 1, 8, 8);
    Configure(nac);
    Access first("POST", clientIp(30), kIfaAddr, kHttpPort);
    EXPECT_EQ(nac.CheckAccess(first.info), VASK_ACCESS_ALLOWED);
    Access second("POST", clientIp(31), kIfaAddr, kHttpPort);
    EXPECT_EQ(nac.CheckAccess(second.info), VASK_ERR_ACCESS_DENIED);
    EXPECT_EQ(nac.GetEntryState(macOf("192.0.2.31").c_str()), VASK_NAC_STATE_PENDING);
}

TEST_F(VaskDevNacTest, FullPendingListEvictsTheLongestIdle)
{
    TestNac nac(classifier, &observer, 8, 8, 2);
    Configure(nac);
    nac.SetAutoMode(false);
    // Every offer here is denied, but a repeated one still renews the entry's place in the access
    // order, and eviction follows that order.
    auto offer = [&](int client) {
        Access access("POST", clientIp(client), kIfaAddr, kHttpPort);
        EXPECT_EQ(nac.CheckAccess(access.info), VASK_ERR_ACCESS_DENIED);
    };
    auto state = [&](int client) { return nac.GetEntryState(macOf(clientIp(client).c_str()).c_str()); };

    // Idle order, longest first, after each offer: 40; then 40, 41; then 41, 40. Offer 42 drops 41
    // and leaves 40, 42, and offer 43 drops 40 and leaves 42, 43. Without the renewal by the third
    // offer, 40 would be the first to go.
    offer(40);
    offer(41);
    offer(40); // 40 is now the more recent of the two
    offer(42); // evicts 41
    EXPECT_EQ(state(40), VASK_NAC_STATE_PENDING);
    EXPECT_EQ(state(41), VASK_NAC_STATE_NONE);
    EXPECT_EQ(state(42), VASK_NAC_STATE_PENDING);
    offer(43); // evicts 40
    EXPECT_EQ(state(40), VASK_NAC_STATE_NONE);
    EXPECT_EQ(state(42), VASK_NAC_STATE_PENDING);
    EXPECT_EQ(state(43), VASK_NAC_STATE_PENDING);
    EXPECT_EQ(nac.NumOfEntries(VASK_NAC_STATE_PENDING), 2);

    // No room at all for pending entries: the new client is refused and nothing kept.
    TestNac closed(classifier, &observer, 8, 8, 0);
    Configure(closed);
    closed.SetAutoMode(false);
    Access access("POST", clientIp(44), kIfaAddr, kHttpPort);
    EXPECT_EQ(closed.CheckAccess(access.info), VASK_ERR_ACCESS_DENIED);
    EXPECT_EQ(closed.NumOfEntries(), 0);
}

TEST_F(VaskDevNacTest, InterfaceListDecidesAndIsRecheckedByIndex)
{
    TestNac nac(classifier, &observer, 8, 8, 8);
    // The same request object is checked under several interface lists, so a change in its result
    // comes from the list alone.
    Access onB("GET", clientIp(50), kIfbAddr, kHttpPort);

    int error = 0;
    // Without a list the index is -1 and the error is VASK_ERR_STATE, which differs from the
    // VASK_ERR_FAILURE given when a list exists but does not contain the address.
    EXPECT_EQ(nac.GetAccessedInterface(onB.info, &error), -1);
    EXPECT_EQ(error, VASK_ERR_STATE);
    EXPECT_EQ(nac.CheckAccess(onB.info), VASK_ERR_ACCESS_DENIED); // no list yet
    EXPECT_EQ(nac.lookups.load(), 0);

    Configure(nac, "lo,ifa,ifb");
    // "lo" has no address from the handler but still occupies index 0, so "ifb" is found at 2.
    // Names without an address are passed over, not dropped from the numbering.
    EXPECT_EQ(nac.GetAccessedInterface(onB.info, &error), 2);
    EXPECT_EQ(error, VASK_OK);
    // The error pointer is optional; null gives the same index.
    EXPECT_EQ(nac.GetAccessedInterface(onB.info, nullptr), 2);

    // The list is replaced after the index was found: the name is looked up again.
    Configure(nac, "ifb");
    // Starts non-empty so that the check for "" below proves that a failing copy clears the
    // buffer.
    char name[16] = "x";
    // Index 2 was right for the previous list, but the new one has a single name. A stale index
    // has to fail rather than read past the end.
    EXPECT_EQ(nac.copyInterfaceName(2, name, sizeof(name)), VASK_ERR_FAILURE);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(nac.copyInterfaceName(-1, name, sizeof(name)), VASK_ERR_FAILURE);
    // Three bytes hold two characters and the terminator, while "ifb" needs four.
    EXPECT_EQ(nac.copyInterfaceName(0, name, 3), VASK_ERR_FAILURE); // does not fit
    EXPECT_EQ(nac.copyInterfaceName(0, name, sizeof(name)), VASK_OK);
    EXPECT_STREQ(name, "ifb");
    // CheckAccess finds the index anew for each request, so the request on "ifb" now matches index
    // 0.
    EXPECT_EQ(nac.CheckAccess(onB.info), VASK_ACCESS_ALLOWED);

    // A list that cannot be copied leaves none: every request is denied, without lookup.
    VaskCsvString broken("ifb\\");
    ASSERT_NE(broken.GetStatus(), VASK_OK);
    EXPECT_NE(nac.SetInterface(broken), VASK_OK);
    const int before = nac.lookups.load();
    // A request from the device's own address normally passes without a lookup. With no interface
    // list even that one is denied.
    Access own("GET", kIfbAddr, kIfbAddr, kHttpPort);
    Access again("GET", clientIp(50), kIfbAddr, kHttpPort);
    EXPECT_EQ(nac.CheckAccess(own.info), VASK_ERR_ACCESS_DENIED);
    EXPECT_EQ(nac.CheckAccess(again.info), VASK_ERR_ACCESS_DENIED);
    EXPECT_EQ(nac.lookups.load(), before);
    // With no list the error is VASK_ERR_STATE, while a bad index into an existing list gave
    // VASK_ERR_FAILURE above.
    EXPECT_EQ(nac.copyInterfaceName(0, name, sizeof(name)), VASK_ERR_STATE);

    Configure(nac, "ifb");
    EXPECT_EQ(nac.CheckAccess(again.info), VASK_ACCESS_ALLOWED);
}

TEST_F(VaskDevNacTest, RealLookupFailsBeforeTheNetworkWithoutAnInterface)
{
    // The base class's lookup: the interface check comes first, so no ARP is attempted.
    VaskDevNacImpl nac(classifier, &observer, 8, 8, 8, 5000, 1);
    Access access("POST", clientIp(60), kNowhere, kHttpPort);
    // The first call fails because there is no list. After Configure the error changes to
    // VASK_ERR_FAILURE, because the local address belongs to neither interface. The MAC in info
    // stays empty in both cases.
    EXPECT_EQ(nac.GetClientMacAddress(access.info), VASK_ERR_STATE);
    Configure(nac);
    EXPECT_EQ(nac.GetClientMacAddress(access.info), VASK_ERR_FAILURE);
    EXPECT_EQ(access.info.GetMacAddress().Length(), 0u);
    EXPECT_EQ(nac.CheckAccess(access.info), VASK_ERR_ACCESS_DENIED);
}

TEST_F(VaskDevNacTest, EntriesCarryWhatTheRequestTells)
{
    TestNac nac(classifier, &observer, 8, 8, 8);
    Configure(nac);
    struct Captured : VaskDevNacVisitor {
        std::string ip, unit, model;
        bool Visit(VaskString const&, VaskDevNacEntry const& e, VaskNacState) override
        {
            // Copies the strings during the visit and turns null into "-". Each visit overwrites
            // all three fields, so one object can serve for several visits.
            ip = e.GetIpAddress() ? e.GetIpAddress() : "-";
            unit = e.GetPhysicalUnitInfo() ? e.GetPhysicalUnitInfo() : "-";
            model = e.GetClientInfo() ? e.GetClientInfo() : "-";
            return true;
        }
    };
    const std::string mac = macOf("192.0.2.70");
    Access first("POST", clientIp(70), kIfaAddr, kHttpPort);
    // The entry keeps only the value of mn, "Model A", and from the second header only the value
    // of pa, "Den".
    first.request.SetHeader("X-AV-Client-Info", "av=5.0; cn=\"c\"; mn=\"Model A\"; mv=\"1\";");
    first.request.SetHeader("X-AV-Physical-Unit-Info", "pa=\"Den\";");
    ASSERT_EQ(nac.CheckAccess(first.info), VASK_ACCESS_ALLOWED);
    Captured seen;
    ASSERT_EQ(nac.AcceptVisitor(mac.c_str(), seen), VASK_OK);
    EXPECT_EQ(seen.ip, "192.0.2.70");
    EXPECT_EQ(seen.unit, "Den");
    EXPECT_EQ(seen.model, "Model A");

    // Values the request lacks stay; new ones replace the old.
    Access second("POST", clientIp(70), kIfaAddr, kHttpPort);
    second.request.SetHeader("X-AV-Client-Info", "av=5.0; cn=\"c\"; mn=\"Model B\"; mv=\"1\";");
    ASSERT_EQ(nac.CheckAccess(second.info), VASK_ACCESS_ALLOWED);
    ASSERT_EQ(nac.AcceptVisitor(mac.c_str(), seen), VASK_OK);
    EXPECT_EQ(seen.unit, "Den");
    EXPECT_EQ(seen.model, "Model B");
    // macOf() never produces this MAC, as its last byte ends at 63 hex. A visit by key reports an
    // unknown key as a failure.
    EXPECT_EQ(nac.AcceptVisitor("02:00:00:00:00:ff", seen), VASK_ERR_FAILURE);

    std::vector<Notice> notices = observer.Notices();
    ASSERT_EQ(notices.size(), 2u);
    // The notice carries the whole header text, unlike the entry, which holds only the model name.
    EXPECT_EQ(notices[1].clientInfo, "av=5.0; cn=\"c\"; mn=\"Model B\"; mv=\"1\";");
}

// Records events with the entry's MAC; also walks the table from inside the event.
class RecordingListener : public VaskDevNacListener
{
  public:
    // Visits the table from inside the callback, so the table must allow such calls while it
    // raises an event, and the visited entries must agree with its own count. The entry is
    // recorded as event:MAC:new<old. Client 80 being admitted gives "0:02:00:00:00:00:50:1<0":
    // event 0 is an addition, and the state goes from none (0) to allowed (1).
    void EntryChanged(VaskDevNacEvent& event) override
    {
        struct Count : VaskDevNacVisitor {
            int n = 0;
            bool Visit(VaskString const&, VaskDevNacEntry const&, VaskNacState) override
            {
                ++n;
                return true;
            }
        } count;
        EXPECT_EQ(event.AcceptVisitor(count), VASK_OK);
        EXPECT_EQ(count.n, event.NumOfEntries());
        const char* mac = event.GetEntry()->GetMacAddress();
        events.push_back(std::to_string(event.GetEvent()) + ":" + (mac ? mac : "-") + ":" +
                         std::to_string(event.GetNewState()) + "<" + std::to_string(event.GetOldState()));
    }
    // Shares the list with the entry events, so their order relative to mode changes is checked as
    // well.
    void ModeChanged(bool autoMode) override { events.push_back(autoMode ? "mode:on" : "mode:off"); }
    std::vector<std::string> events;
};

TEST_F(VaskDevNacTest, ListenerMasksSeparateOffersFromOtherChanges)
{
    // Declared outside the inner block because the table's destruction raises the last event, and
    // its listeners must still exist then.
    RecordingListener inOffer, outside, both, removed;
    {
        TestNac nac(classifier, &observer, 8, 8, 8);
        Configure(nac);
        EXPECT_EQ(nac.AddNacListener(&inOffer, VaskDevNacCore::m_MASK_IN_OFFER), VASK_OK);
        EXPECT_EQ(nac.AddNacListener(&outside, VaskDevNacCore::m_MASK_OTHER), VASK_OK);
        EXPECT_EQ(nac.AddNacListener(&both, 3), VASK_OK);
        // A listener can be registered once; a second attempt is refused even with a different
        // mask, and the first mask stays in force, as the events of this listener show.
        EXPECT_EQ(nac.AddNacListener(&both, 1), VASK_ERR_INVALID);
        // Null is accepted without an error, but nothing is registered.
        EXPECT_EQ(nac.AddNacListener(nullptr, 3), VASK_OK);
        EXPECT_EQ(nac.RemoveNacListener(nullptr), VASK_ERR_FAILURE); // null was not registered
        EXPECT_EQ(nac.RemoveNacListener(&removed), VASK_ERR_FAILURE);

        const std::string mac = macOf("192.0.2.80");
        Access offer("POST", clientIp(80), kIfaAddr, kHttpPort); // added during the offer
        ASSERT_EQ(nac.CheckAccess(offer.info), VASK_ACCESS_ALLOWED);
        // Known client with news: changed (same state) during the offer.
        Access news("POST", clientIp(80), kIfaAddr, kHttpPort);
        news.request.SetHeader("X-AV-Client-Info", "av=5.0; cn=\"c\"; mn=\"M\"; mv=\"1\";");
        ASSERT_EQ(nac.CheckAccess(news.info), VASK_ACCESS_ALLOWED);
        // Known client without news: no event at all.
        Access quiet("POST", clientIp(80), kIfaAddr, kHttpPort);
        ASSERT_EQ(nac.CheckAccess(quiet.info), VASK_ACCESS_ALLOWED);

        ASSERT_EQ(nac.ChangeEntryState(mac.c_str(), VASK_NAC_STATE_DENIED), VASK_OK);
        ASSERT_EQ(nac.ChangeEntryState(mac.c_str(), VASK_NAC_STATE_DENIED), VASK_OK); // same: no event
        nac.SetAutoMode(false);
        nac.SetAutoMode(false); // unchanged: not told

        // Registered and removed with no change in between. The removal event at the table's end
        // would appear in its list if RemoveNacListener had left it registered.
        EXPECT_EQ(nac.AddNacListener(&removed, 3), VASK_OK);
        EXPECT_EQ(nac.RemoveNacListener(&removed), VASK_OK);
        // The table's end removes the entry: an event outside an offer.
    }
    const std::string m = macOf("192.0.2.80");
    const std::vector<std::string> offerEvents = {"0:" + m + ":1<0", "2:" + m + ":1<1"};
    const std::vector<std::string> otherEvents = {"2:" + m + ":2<1", "mode:off", "1:" + m + ":0<2"};
    // The mode change reaches both the offer listener and the outside listener, so masks select
    // entry events only. The listener with both bits gets it once, not twice.
    EXPECT_EQ(inOffer.events, std::vector<std::string>({offerEvents[0], offerEvents[1], "mode:off"}));
    EXPECT_EQ(outside.events, otherEvents);
    EXPECT_EQ(both.events, std::vector<std::string>({offerEvents[0], offerEvents[1], otherEvents[0],
                                                     otherEvents[1], otherEvents[2]}));
    EXPECT_TRUE(removed.events.empty());
}

// An entry whose deletion is counted, to see who owns it.
struct CountedEntry : VaskDevNacEntryImpl {
    // Takes a pointer to the counter, which must outlive the table, since the table deletes the
    // entries it still holds when it ends.
    explicit CountedEntry(std::atomic<int>* deleted) : deleted_(deleted) {}
    ~CountedEntry() override { ++*deleted_; }
    std::atomic<int>* deleted_;
};

// Each list has room for one entry, so every second entry in a state meets the limit. The running
// deletion count shows who owns an entry: the table deletes what it holds, and the caller keeps
// what was refused or handed back.
TEST_F(VaskDevNacTest, TableOperations)
{
    std::atomic<int> deleted{0};
    TestNac nac(classifier, &observer, 1, 1, 1);
    RecordingListener listener;
    nac.AddNacListener(&listener, VaskDevNacCore::m_MASK_OTHER);

    CountedEntry* a = new CountedEntry(&deleted);
    CountedEntry* b = new CountedEntry(&deleted);
    CountedEntry* c = new CountedEntry(&deleted);
    // The table key and the entry's MAC are separate values. AddEntry gets the key as an argument,
    // and an entry without its own MAC shows up as "-" in a listener.
    a->SetMacAddress("aa");
    EXPECT_EQ(nac.AddEntry("aa", nullptr, VASK_NAC_STATE_ALLOWED), VASK_ERR_INVALID);
    // A refused entry stays with the caller: the same pointer is offered again until it is
    // accepted, and the deletion count is still 0 afterwards. A null entry gives VASK_ERR_INVALID,
    // an unusable state VASK_ERR_FAILURE.
    EXPECT_EQ(nac.AddEntry("aa", a, VASK_NAC_STATE_NONE), VASK_ERR_FAILURE);
    EXPECT_EQ(nac.AddEntry("aa", a, static_cast<VaskNacState>(4)), VASK_ERR_FAILURE);
    EXPECT_EQ(nac.AddEntry("aa", a, VASK_NAC_STATE_ALLOWED), VASK_OK);
    EXPECT_EQ(nac.AddEntry("aa", b, VASK_NAC_STATE_DENIED), VASK_ERR_FAILURE);  // key present
    EXPECT_EQ(nac.AddEntry("bb", b, VASK_NAC_STATE_ALLOWED), VASK_ERR_FAILURE); // list full
    EXPECT_EQ(nac.AddEntry("bb", b, VASK_NAC_STATE_PENDING), VASK_OK);
    EXPECT_LT(a->GetAccessSequence(), b->GetAccessSequence()); // stamped in order
    EXPECT_EQ(deleted.load(), 0);

    // Changes of state.
    EXPECT_EQ(nac.ChangeEntryState("zz", VASK_NAC_STATE_DENIED), VASK_ERR_FAILURE);
    EXPECT_EQ(nac.ChangeEntryState("aa", VASK_NAC_STATE_NONE), VASK_ERR_FAILURE);
    EXPECT_EQ(nac.ChangeEntryState("aa", static_cast<VaskNacState>(7)), VASK_ERR_FAILURE);
    EXPECT_EQ(nac.ChangeEntryState("bb", VASK_NAC_STATE_ALLOWED), VASK_ERR_FAILURE); // allowed full
    // To a full pending list: the oldest pending entry ("bb") makes way.
    EXPECT_EQ(nac.ChangeEntryState("aa", VASK_NAC_STATE_PENDING), VASK_OK);
    EXPECT_EQ(deleted.load(), 1);
    EXPECT_EQ(nac.GetEntryState("bb"), VASK_NAC_STATE_NONE);
    EXPECT_EQ(nac.GetEntryState("aa"), VASK_NAC_STATE_PENDING);
    VaskString oldest;
    EXPECT_TRUE(nac.GetOldestKey(oldest));
    EXPECT_TRUE(oldest == "aa");

    // SetEntry: bad arguments leave previous alone.
    const VaskDevNacEntry* previous = c;
    EXPECT_EQ(nac.SetEntry("aa", nullptr, VASK_NAC_STATE_DENIED, previous), VASK_ERR_INVALID);
    EXPECT_EQ(nac.SetEntry("aa", c, VASK_NAC_STATE_NONE, previous), VASK_ERR_INVALID);
    EXPECT_EQ(previous, c);
    // Replacing: the old entry comes back to the caller, the state moves.
    EXPECT_EQ(nac.SetEntry("aa", c, VASK_NAC_STATE_DENIED, previous), VASK_OK);
    EXPECT_EQ(previous, a);
    delete previous;
    EXPECT_EQ(nac.GetEntryState("aa"), VASK_NAC_STATE_DENIED);
    // The same entry again: nothing is handed back.
    EXPECT_EQ(nac.SetEntry("aa", c, VASK_NAC_STATE_DENIED, previous), VASK_OK);
    EXPECT_EQ(previous, nullptr);
    // Refused (the target list is full): the caller keeps its entry, the table keeps its own.
    CountedEntry* d = new CountedEntry(&deleted);
    // Occupies the single allowed place, so that the replacement two lines below is refused.
    ASSERT_EQ(nac.AddEntry("dd", d, VASK_NAC_STATE_ALLOWED), VASK_OK);
    CountedEntry* e = new CountedEntry(&deleted);
    EXPECT_EQ(nac.SetEntry("aa", e, VASK_NAC_STATE_ALLOWED, previous), VASK_ERR_FAILURE);
    EXPECT_EQ(previous, nullptr);
    EXPECT_EQ(nac.SetEntry("ee", e, VASK_NAC_STATE_DENIED, previous), VASK_ERR_FAILURE); // denied full
    // Pending is free again since "aa" became denied. A new key replaces nothing, so previous is
    // null.
    EXPECT_EQ(nac.SetEntry("ee", e, VASK_NAC_STATE_PENDING, previous), VASK_OK);         // new key
    EXPECT_EQ(previous, nullptr);
    // The two deletions are b, evicted by the table, and a, deleted here after it was handed back.
    // The refused calls with e deleted nothing.
    EXPECT_EQ(deleted.load(), 2);

    EXPECT_EQ(nac.RemoveEntry("zz"), VASK_ERR_FAILURE);
    EXPECT_EQ(nac.RemoveEntry("dd"), VASK_OK);
    EXPECT_EQ(deleted.load(), 3);
    // What remains is c under "aa" and e under "ee"; both are deleted when the table ends.
    EXPECT_EQ(nac.NumOfEntries(), 2);

    // A visitor stops when it returns false.
    struct FirstOnly : VaskDevNacVisitor {
        int n = 0;
        // Returns false on the first call, as 1 < 1 does not hold, so the second entry is not
        // visited. Stopping early is not an error: AcceptVisitor still returns VASK_OK.
        bool Visit(VaskString const&, VaskDevNacEntry const&, VaskNacState) override { return ++n < 1; }
    } first;
    EXPECT_EQ(nac.AcceptVisitor(first), VASK_OK);
    EXPECT_EQ(first.n, 1);
    // The listener is declared after the table and is therefore destroyed before it. It has to be
    // removed here, or the table's destruction would raise removal events on a dead object.
    nac.RemoveNacListener(&listener);
    // Events were raised outside offers for every change above.
    EXPECT_FALSE(listener.events.empty());
}

TEST_F(VaskDevNacTest, OldestPendingEntryOnEqualSequencesIsTheFirstInMapOrder)
{
    std::atomic<int> deleted{0};
    TestNac nac(classifier, &observer, 4, 4, 2);
    const VaskDevNacEntry* previous = nullptr;
    // SetEntry does not stamp: both keep sequence 0.
    ASSERT_EQ(nac.SetEntry("p1", new CountedEntry(&deleted), VASK_NAC_STATE_PENDING, previous), VASK_OK);
    ASSERT_EQ(nac.SetEntry("p2", new CountedEntry(&deleted), VASK_NAC_STATE_PENDING, previous), VASK_OK);
    // AddEntry stamps this entry, so its sequence is above 0 and it is more recent than both
    // pending ones.
    ASSERT_EQ(nac.AddEntry("a", new CountedEntry(&deleted), VASK_NAC_STATE_ALLOWED), VASK_OK);
    VaskString oldest;
    ASSERT_TRUE(nac.GetOldestKey(oldest));
    EXPECT_TRUE(oldest == "p1");
    // The pending list is at its limit of 2, so one entry has to go. "p1" and "p2" tie at sequence
    // 0 and the lower key loses, which leaves "p2" and "a".
    ASSERT_EQ(nac.ChangeEntryState("a", VASK_NAC_STATE_PENDING), VASK_OK);
    EXPECT_EQ(nac.GetEntryState("p1"), VASK_NAC_STATE_NONE);
    EXPECT_EQ(nac.GetEntryState("p2"), VASK_NAC_STATE_PENDING);
    EXPECT_EQ(deleted.load(), 1);
}

TEST_F(VaskDevNacTest, DestructionDeletesEveryEntry)
{
    std::atomic<int> deleted{0};
    RecordingListener listener;
    {
        TestNac nac(classifier, &observer, 4, 4, 4);
        nac.AddNacListener(&listener, VaskDevNacCore::m_MASK_OTHER);
        ASSERT_EQ(nac.AddEntry("aa", new CountedEntry(&deleted), VASK_NAC_STATE_ALLOWED), VASK_OK);
        ASSERT_EQ(nac.AddEntry("bb", new CountedEntry(&deleted), VASK_NAC_STATE_DENIED), VASK_OK);
        ASSERT_EQ(nac.AddEntry("cc", new CountedEntry(&deleted), VASK_NAC_STATE_PENDING), VASK_OK);
        // Drops the three additions, so that only the events of the destruction are compared.
        listener.events.clear();
    }
    EXPECT_EQ(deleted.load(), 3);
    // Each entry is reported as removed (1), going to none (0) from its own state: allowed 1,
    // denied 2, pending 3. The MAC is "-" because none was set. The listener reads the entry
    // during the event, so deletion must come after the callback.
    EXPECT_EQ(listener.events, std::vector<std::string>({"1:-:0<1", "1:-:0<2", "1:-:0<3"}));
}

TEST_F(VaskDevNacTest, ClassifierTable)
{
    struct Case {
        const char* method;
        int port;
        int kind;
    };
    // The port selects the group of kinds, then the exact, case-sensitive method selects within
    // it. On the device port an unknown method such as "get" has no kind, while on the streaming
    // port it is STREAM_OTHER. A request with no method has no kind on either.
    const Case cases[] = {
        {"M-SEARCH", 1900, VASK_DEV_NAC_KIND_SEARCH},
        {"M-SEARCH", static_cast<int>(kHttpPort), VASK_DEV_NAC_KIND_NONE},
        {"HEAD", static_cast<int>(kHttpPort), VASK_DEV_NAC_KIND_DESCRIPTION},
        {"GET", static_cast<int>(kHttpPort), VASK_DEV_NAC_KIND_DESCRIPTION},
        {"POST", static_cast<int>(kHttpPort), VASK_DEV_NAC_KIND_CONTROL},
        {"M-POST", static_cast<int>(kHttpPort), VASK_DEV_NAC_KIND_CONTROL},
        {"UNSUBSCRIBE", static_cast<int>(kHttpPort), VASK_DEV_NAC_KIND_EVENTING},
        {"get", static_cast<int>(kHttpPort), VASK_DEV_NAC_KIND_NONE},
        {"HEAD", static_cast<int>(kStreamPort), VASK_DEV_NAC_KIND_STREAM_GET},
        {"POST", static_cast<int>(kStreamPort), VASK_DEV_NAC_KIND_STREAM_POST},
        {"M-POST", static_cast<int>(kStreamPort), VASK_DEV_NAC_KIND_STREAM_OTHER},
        {"get", static_cast<int>(kStreamPort), VASK_DEV_NAC_KIND_STREAM_OTHER},
        {"GET", 8080, VASK_DEV_NAC_KIND_NONE},
        {"GET", -1, VASK_DEV_NAC_KIND_NONE},
        {nullptr, static_cast<int>(kStreamPort), VASK_DEV_NAC_KIND_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method ? c.method : "(none)") + " " + std::to_string(c.port));
        Access access(c.method, clientIp(10), kIfaAddr, 0);
        // The port is set afterwards because the constructor takes it unsigned, and one row uses
        // -1.
        access.local.SetPort(c.port);
        EXPECT_EQ(classifier.Classify(access.info), c.kind);
    }
    // One port for both servers: the device rows come first.
    VaskDevNacAccessClassifierImpl shared(kHttpPort, kHttpPort);
    Access post("POST", clientIp(10), kIfaAddr, kHttpPort);
    EXPECT_EQ(shared.Classify(post.info), VASK_DEV_NAC_KIND_CONTROL);
    Access del("DELETE", clientIp(10), kIfaAddr, kHttpPort);
    EXPECT_EQ(shared.Classify(del.info), VASK_DEV_NAC_KIND_STREAM_OTHER);
}

TEST_F(VaskDevNacTest, ConcurrentChecksKeepTheTableConsistent)
{
    // There are 40 clients for 12 allowed and 6 pending places, so both lists fill up and
    // evictions happen while other threads are checking.
    const int kAllowed = 12, kPending = 6, kClients = 40, kThreads = 8, kRounds = 150;
    RecordingListener quiet; // must not deadlock against the workers; outlives the table
    TestNac nac(classifier, nullptr, kAllowed, 4, kPending);
    Configure(nac);
    nac.AddNacListener(&quiet, 3);
    std::atomic<int> allowed{0}, denied{0}, other{0};

    PirlRunWithin(30000, "concurrent CheckAccess", [&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < kRounds; ++i) {
                    // Clients run from 10 to 49, all with a MAC, so no denial comes from a failed
                    // lookup. Thread 0 starts at client 10 and thread 1 at 17; this offset spreads
                    // the threads over the table while they still meet on the same entries.
                    const int client = 10 + (t * 7 + i) % kClients;
                    const bool trigger = i % 3 != 0;
                    // The round number mixes the paths: round 0 is a GET on "ifb", round 1 a POST
                    // on the device port of "ifa", and round 2 a POST on the streaming port of
                    // "ifb". GET always goes to the device port and so never creates an entry.
                    Access access(trigger ? "POST" : "GET", clientIp(client), (i & 1) ? kIfaAddr : kIfbAddr,
                                  trigger && (i & 2) ? kStreamPort : kHttpPort);
                    // Each result raises one of three atomic counters, so the threads need no lock
                    // of their own and an unexpected code is counted instead of lost.
                    int result = nac.CheckAccess(access.info);
                    (result == VASK_ACCESS_ALLOWED      ? allowed
                     : result == VASK_ERR_ACCESS_DENIED ? denied
                                                        : other)++;
                }
            });
        }
        // Table edits from an application thread at the same time.
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                nac.SetAutoMode(i % 2 == 0);
                VaskString oldest;
                struct Any : VaskDevNacVisitor {
                    bool Visit(VaskString const&, VaskDevNacEntry const&, VaskNacState) override
                    {
                        return true;
                    }
                } any;
                nac.AcceptVisitor(any);
                std::string mac = macOf(clientIp(10 + i % kClients).c_str());
                // The result is ignored because the client may have no entry at that moment, which
                // is a normal outcome here. A successful change can evict another pending entry
                // while the workers use the table.
                nac.ChangeEntryState(mac.c_str(), VASK_NAC_STATE_PENDING);
            }
        });
        for (std::thread& thread : threads) {
            thread.join();
        }
    });
    EXPECT_EQ(other.load(), 0);
    // Each of the 8 threads makes 150 checks, so 1200 results must be accounted for. Which of them
    // are allowed depends on timing, so only the sum is fixed.
    EXPECT_EQ(allowed.load() + denied.load(), kThreads * kRounds);
    // Which clients remain also depends on timing; what must hold is that neither list ever ends
    // above its limit.
    EXPECT_LE(nac.NumOfEntries(VASK_NAC_STATE_ALLOWED), kAllowed);
    EXPECT_LE(nac.NumOfEntries(VASK_NAC_STATE_PENDING), kPending);
    struct Tally : VaskDevNacVisitor {
        // Indexed by state value: none 0, allowed 1, denied 2, pending 3. The visit counts the
        // entries themselves, which checks the table's own per-state counts against its contents.
        int n[4] = {0, 0, 0, 0};
        bool Visit(VaskString const&, VaskDevNacEntry const&, VaskNacState s) override
        {
            ++n[s];
            return true;
        }
    } tally;
    ASSERT_EQ(nac.AcceptVisitor(tally), VASK_OK);
    // An entry is never stored with the state none; that value only reports an absent key.
    EXPECT_EQ(tally.n[0], 0);
    EXPECT_EQ(tally.n[1], nac.NumOfEntries(VASK_NAC_STATE_ALLOWED));
    EXPECT_EQ(tally.n[2], nac.NumOfEntries(VASK_NAC_STATE_DENIED));
    EXPECT_EQ(tally.n[3], nac.NumOfEntries(VASK_NAC_STATE_PENDING));
    // Without this check an empty table would satisfy all the comparisons above.
    EXPECT_GT(nac.NumOfEntries(), 0);
}

} // namespace
