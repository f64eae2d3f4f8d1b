// The media server's MediaServer device over real SOAP on loopback and the scripted database:
// the service factory's creation order and tear-down, the sort check, the refusals of missing
// actions, SystemUpdateID and SourceProtocolInfo from the database, and rebuilds while database
// threads fire the change callbacks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PirlRecordingDeviceSpec.h"
#include "PirlScriptedMsDb.h"
#include "PirlTestServiceFactory.h"
#include "PirlVethPeer.h"
#include "UpnpSimulSoapClient.h"
#include "VaskImsMediaServer.h"
#include "VaskStatus.h"
#include "vaskImsSpec.h"

namespace
{

const char kLo[] = "127.0.0.1";
const char kCdsType[] = "urn:schemas-upnp-org:service:ContentDirectory:1";
const char kCmsType[] = "urn:schemas-upnp-org:service:ConnectionManager:1";
const char kCdsControl[] = "/upnp/control/ContentDirectory";
const char kCmsControl[] = "/upnp/control/ConnectionManager";

typedef std::vector<std::pair<std::string, std::string>> Pairs;

// Gives each device its own port, 47600, then 47601 and so on, so that a rebuild does not depend
// on the previous port being free again. The counter has no lock, so it is for the test's main
// thread only.
int NextPort()
{
    static int port = 47600;
    return port++;
}

// The service types and control URLs in this text have to match the constants above, because Call
// addresses the services by those.
const char kDescription[] =
    "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
    "<specVersion><major>1</major><minor>0</minor></specVersion><device>"
    "<deviceType>urn:schemas-upnp-org:device:MediaServer:1</deviceType><friendlyName>ms</friendlyName>"
    "<manufacturer>pirl</manufacturer><modelName>test</modelName>"
    "<UDN>uuid:00000000-0000-0000-0000-020000000001</UDN><serviceList>"
    "<service><serviceType>urn:schemas-upnp-org:service:ContentDirectory:1</serviceType>"
    "<serviceId>urn:upnp-org:serviceId:ContentDirectory</serviceId><SCPDURL>/cds.xml</SCPDURL>"
    "<controlURL>/upnp/control/ContentDirectory</controlURL>"
    "<eventSubURL>/upnp/event/ContentDirectory</eventSubURL></service>"
    "<service><serviceType>urn:schemas-upnp-org:service:ConnectionManager:1</serviceType>"
    "<serviceId>urn:upnp-org:serviceId:ConnectionManager</serviceId><SCPDURL>/cms.xml</SCPDURL>"
    "<controlURL>/upnp/control/ConnectionManager</controlURL>"
    "<eventSubURL>/upnp/event/ConnectionManager</eventSubURL></service>"
    "</serviceList></device></root>";

struct Answer {
    // Starts at -1, so that an Answer that was never filled does not pass for a success.
    int rc = -1;
    int errorCode = 0;
    std::map<std::string, std::string> out;
};

// Asks for the children of object 0, the parent of both containers in the scripted database. A
// RequestedCount of 0 means all of them.
Pairs BrowseArgs(const char* sort, const char* flag = "BrowseDirectChildren")
{
    return {{"ObjectID", "0"},      {"BrowseFlag", flag},    {"Filter", "*"},
            {"StartingIndex", "0"}, {"RequestedCount", "0"}, {"SortCriteria", sort}};
}

class MediaServerParts
{
  public:
    MediaServerParts()
    {
        vaskImsSpec::GetInstance(&spec);
        // The first list holds the sort capabilities that the sort test relies on; its trailing
        // comma adds an empty last entry for the parser to cope with.
        db.SetCapabilities("dc:title,dc:date,", "dc:title,upnp:class");
        db.AddObject({"1", "0", "Music", "object.container", "1"});
        db.AddObject({"2", "0", "Photos", "object.container", "1"});
        db.SetProtocolInfos({"http-get:*:audio/mpeg:*", "http-get:*:image/jpeg:*"});
    }
    // The device goes before the spec instance. The database and the factory are declared ahead of
    // server, so they outlive it as well.
    ~MediaServerParts()
    {
        server.reset();
        vaskImsSpec::DeleteInstance();
    }
    // Builds the device on loopback; start it too when start is set.
    void Build(bool start)
    {
        m_port = NextPort();
        UpnpAddress address = {kLo, m_port};
        // The new device is constructed before reset deletes an old one, and both would share the
        // factory and the database. A test therefore calls Stop between two builds.
        server.reset(
            new VaskImsMediaServer(&address, 1, nullptr, "/upnp/desc.xml", kDescription, &factory, &db));
        // A constructor cannot return an error, so its results are asked for here. A failed ASSERT
        // leaves only Build, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(VASK_OK, server->GetInitResult());
        ASSERT_TRUE(server->IsMemoryAllocated());
        if (start) {
            ASSERT_EQ(VASK_OK, server->StartDevice());
            ASSERT_EQ(VASK_OK, soap.Initialize(2));
            m_soapUp = true;
        }
    }
    // Closes the client before the device it talks to. A second call does nothing, which matters
    // because TearDown calls it again after tests that have already stopped.
    void Stop()
    {
        if (m_soapUp) {
            soap.Finalize();
            m_soapUp = false;
        }
        server.reset();
    }
    Answer Call(const char* path, const char* type, const char* action, const Pairs& in)
    {
        std::vector<UpnpArgument> args;
        for (const auto& p : in) {
            // The arguments point into the strings of in without copying them, so in has to live
            // until the request is done. The casts are there because UpnpArgument takes plain char
            // pointers.
            args.push_back({const_cast<char*>(p.first.c_str()), const_cast<char*>(p.second.c_str())});
        }
        Answer a;
        UpnpArgument* out = nullptr;
        int outCount = 0;
        const char* description = nullptr;
        // Taking &args[0] of an empty vector is undefined, so an action without arguments, such as
        // GetSystemUpdateID, passes null.
        a.rc = soap.SendRequest(1, kLo, m_port, path, type, action, args.empty() ? nullptr : &args[0],
                                static_cast<int>(args.size()), &out, &outCount, &a.errorCode, &description);
        for (int i = 0; i < outCount && out != nullptr; i++) {
            // Copied into strings, because FreeRequest below releases the output arguments.
            a.out[out[i].name] = out[i].value;
        }
        soap.FreeRequest(1, out, outCount, description);
        return a;
    }
    Answer Cds(const char* action, const Pairs& in) { return Call(kCdsControl, kCdsType, action, in); }
    Answer Cms(const char* action, const Pairs& in) { return Call(kCmsControl, kCmsType, action, in); }

    PirlRecordingDeviceSpec spec;
    PirlScriptedMsDb db;
    PirlTestServiceFactory factory;
    std::unique_ptr<VaskImsMediaServer> server;
    UpnpSimulSoapClient soap;

  private:
    int m_port = 0;
    bool m_soapUp = false;
};

class VaskImsMediaServerNetTest : public ::testing::Test
{
  protected:
    void SetUp() override { PIRL_REQUIRE_PRIVATE_NETNS(); }
    void TearDown() override { parts.Stop(); }
    MediaServerParts parts;
};

// The service factory's Initialize with one creator failing: what is left, and that nothing
// made by a failing Initialize survives it.
TEST_F(VaskImsMediaServerNetTest, ServiceFactoryCreatesInOrderAndCleansUpOnFailure)
{
    struct Case {
        const char* name;
        PirlServiceSwitches switches;
        int rc;
        bool search;
        bool trovel;
    };
    // The switches are filled by position, so the order of the struct's fields matters here.
    // Search is optional: without it Initialize still returns VASK_OK. Without ContentDirectory,
    // ConnectionManager or Browse it returns VASK_ERR_NO_MEMORY and has to undo what it made.
    const Case cases[] = {
        {"all", {false, false, true, false, false, true}, VASK_OK, true, true},
        {"no Search", {false, false, false, false, true, false}, VASK_OK, false, false},
        {"no ConnectionManager", {false, true, false, false, false, false}, VASK_ERR_NO_MEMORY, false, false},
        {"no ContentDirectory", {true, false, false, false, false, false}, VASK_ERR_NO_MEMORY, false, false},
        {"no Browse", {false, false, false, true, false, false}, VASK_ERR_NO_MEMORY, false, false},
    };
    // The device stack must be initialised for the services to bind their paths.
    UpnpAddress address = {kLo, NextPort()};
    UpnpDevice stack(&address, 1, nullptr, "/upnp/desc.xml", kDescription, nullptr);
    for (const Case& c : cases) {
        // A new factory for each case, so that Alive counts only what this one Initialize made.
        PirlTestServiceFactory factory;
        factory.m_switches = c.switches;
        EXPECT_EQ(c.rc, factory.Initialize(&parts.db)) << c.name;
        if (c.rc != VASK_OK) {
            EXPECT_EQ(0, factory.Alive()) << c.name;
            EXPECT_EQ(nullptr, factory.GetCdsActionFactory()) << c.name;
            EXPECT_EQ(nullptr, factory.GetContentDirectory()) << c.name;
            EXPECT_EQ(nullptr, factory.GetConnectionManager()) << c.name;
            continue;
        }
        VaskImsCdsActionFactory* actions = factory.GetCdsActionFactory();
        ASSERT_NE(nullptr, actions) << c.name;
        // The actions must refer to the very service made in the same run. The cast compares both
        // pointers as the base class.
        EXPECT_EQ(static_cast<UpnpService*>(factory.GetContentDirectory()), actions->Get_Service()) << c.name;
        EXPECT_EQ(c.search, actions->GetSearch() != nullptr) << c.name;
        EXPECT_EQ(c.trovel, actions->GetX_GetTrovelInfo() != nullptr) << c.name;
        EXPECT_EQ(c.switches.withXsrs, factory.GetXScheduledRecording() != nullptr) << c.name;
        // Freed explicitly, so that the count can be read while the factory itself still exists.
        factory.freeInstance();
        EXPECT_EQ(0, factory.Alive()) << c.name;
    }
}

TEST_F(VaskImsMediaServerNetTest, EachBuildMakesAFreshSetAndTheTearDownLeavesNothing)
{
    for (int i = 1; i <= 3; ++i) {
        // The second build is never started, so the tear-down is also checked for a device that
        // was only constructed.
        ASSERT_NO_FATAL_FAILURE(parts.Build(i != 2));
        // The made counters add up over all builds, so they equal i, while Alive has to fall back
        // to 0 after each Stop.
        EXPECT_EQ(i, parts.factory.m_counters.cds.made.load());
        EXPECT_EQ(i, parts.factory.m_counters.actions.made.load());
        if (i != 2) {
            EXPECT_EQ(0, parts.Cds("Browse", BrowseArgs("")).rc) << i;
        }
        parts.Stop();
        EXPECT_EQ(0, parts.factory.Alive());
        // Nothing points at the deleted services any more.
        EXPECT_EQ(nullptr, parts.factory.GetContentDirectory());
        EXPECT_EQ(nullptr, parts.factory.GetCdsActionFactory());
    }
}

TEST_F(VaskImsMediaServerNetTest, SortCriteriaAreCheckedAgainstSortCapabilities)
{
    struct Case {
        const char* sort;
        int errorCode; // 0: answered
    };
    // Each property needs a sign and must be in the sort capabilities. "dc:title" has no sign,
    // "+upnp:artist" is not in the list, and in the last case the second entry lacks its sign,
    // which refuses the whole criteria. Empty criteria are accepted.
    const Case cases[] = {
        {"", 0},           {"+dc:title", 0},      {"-dc:date,+dc:title", 0},
        {"dc:title", 709}, {"+upnp:artist", 709}, {"+dc:title,upnp:class", 709},
    };
    ASSERT_NO_FATAL_FAILURE(parts.Build(true));
    for (const Case& c : cases) {
        Answer a = parts.Cds("Browse", BrowseArgs(c.sort));
        if (c.errorCode != 0) {
            EXPECT_EQ(c.errorCode, a.errorCode) << c.sort;
        } else {
            EXPECT_EQ(0, a.rc) << c.sort;
            EXPECT_EQ("2", a.out["TotalMatches"]) << c.sort;
        }
    }
    // The accepted criteria keep their signs; one that no longer fits is left out.
    VaskImsContentDirectory* cds = parts.factory.GetContentDirectory();
    UpnpCsvString sort("+dc:title,-dc:date");
    char out[VaskImsContentDirectory::SORT_OUTPUT_SIZE];
    EXPECT_EQ(0, cds->checkSortCriteria(&sort, sizeof out, out));
    EXPECT_STREQ("+dc:title,-dc:date", out);
    // "+dc:title" takes 9 characters and a terminator, 10 of the 12 bytes. Adding ",-dc:date"
    // would need 19, so the second entry is dropped whole and the call still returns 0.
    char small[12];
    EXPECT_EQ(0, cds->checkSortCriteria(&sort, sizeof small, small));
    EXPECT_STREQ("+dc:title", small);
}

TEST_F(VaskImsMediaServerNetTest, MissingActionsAndPartsAreRefused)
{
    // Set before Build, because the services and their actions are made while the device is being
    // built.
    parts.factory.m_switches.noSearch = true;
    ASSERT_NO_FATAL_FAILURE(parts.Build(true));
    const Pairs trovel = {{"TrackID", "1"}, {"TrovelMode", "0"}};
    const Pairs search = {{"ContainerID", "0"},   {"SearchCriteria", "*"}, {"Filter", "*"},
                          {"StartingIndex", "0"}, {"RequestedCount", "0"}, {"SortCriteria", ""}};
    const Pairs create = {{"ContainerID", "0"}, {"Elements", ""}};
    // 401 is UPnP's code for an action the service does not have; 501, expected further down, is
    // for one that exists but fails.
    EXPECT_EQ(401, parts.Cds("X_GetTrovelInfo", trovel).errorCode);
    EXPECT_EQ(401, parts.Cds("Search", search).errorCode);
    EXPECT_EQ(401, parts.Cds("CreateObject", create).errorCode);
    parts.Stop();

    parts.factory.m_switches = PirlServiceSwitches();
    parts.factory.m_switches.withTrovelInfo = true;
    ASSERT_NO_FATAL_FAILURE(parts.Build(true));
    EXPECT_EQ(501, parts.Cds("X_GetTrovelInfo", trovel).errorCode);
    EXPECT_EQ(0, parts.Cds("Search", search).rc);
    parts.Stop();

    // Without a common part the service cannot read its capabilities: every Browse fails. (The
    // core's Search refuses to initialise without it.)
    parts.factory.m_switches.noSearch = true;
    // The first argument takes the common part away. The device still builds and starts, so the
    // failure shows only in IsInitialised and in the answers.
    parts.db.SetParts(false, true, true);
    ASSERT_NO_FATAL_FAILURE(parts.Build(true));
    EXPECT_FALSE(parts.factory.GetContentDirectory()->IsInitialised());
    EXPECT_EQ(501, parts.Cds("Browse", BrowseArgs("")).errorCode);
}

TEST_F(VaskImsMediaServerNetTest, SystemUpdateIdFollowsTheDatabase)
{
    // The largest 32-bit unsigned value; handled as a signed number it would come out as -1.
    parts.db.SetSystemUpdateId(4294967295u);
    ASSERT_NO_FATAL_FAILURE(parts.Build(true));
    EXPECT_EQ("4294967295", parts.Cds("Browse", BrowseArgs("")).out["UpdateID"]);
    EXPECT_EQ("4294967295", parts.Cds("GetSystemUpdateID", {}).out["Id"]);

    VaskImsContentDirectory* cds = parts.factory.GetContentDirectory();
    // The return value tells whether the number changed: it is false for the one already held.
    // That is why 7 gives false after the callback has delivered it, and 8 gives true.
    EXPECT_FALSE(cds->setSystemUpdateID(4294967295u));
    parts.db.SetSystemUpdateId(7);
    parts.db.FireSystemUpdateId(7);
    EXPECT_EQ("7", parts.Cds("GetSystemUpdateID", {}).out["Id"]);
    EXPECT_FALSE(cds->setSystemUpdateID(7));
    EXPECT_TRUE(cds->setSystemUpdateID(8));
}

TEST_F(VaskImsMediaServerNetTest, SourceProtocolInfoFollowsTheDatabaseWhileItFits)
{
    ASSERT_NO_FATAL_FAILURE(parts.Build(true));
    EXPECT_EQ("http-get:*:audio/mpeg:*,http-get:*:image/jpeg:*",
              parts.Cms("GetProtocolInfo", {}).out["Source"]);
    parts.db.SetProtocolInfos({"http-get:*:video/mp4:*"});
    // The new list is fetched on this callback, and the next request already shows it.
    parts.db.FirePInfoChanged();
    EXPECT_EQ("http-get:*:video/mp4:*", parts.Cms("GetProtocolInfo", {}).out["Source"]);
    parts.Stop();

    // 40 entries of 250 characters: longer than 8,191 characters.
    std::vector<std::string> many(40, "http-get:*:audio/x-long:" + std::string(226, 'x'));
    parts.db.SetProtocolInfos(many);
    ASSERT_NO_FATAL_FAILURE(parts.Build(true));
    EXPECT_EQ("", parts.Cms("GetProtocolInfo", {}).out["Source"]);
    parts.db.FirePInfoChanged();
    EXPECT_EQ("", parts.Cms("GetProtocolInfo", {}).out["Source"]);
    // Every handle obtained was released, the cut-off ones included.
    EXPECT_EQ(parts.db.Obtained(PirlScriptedMsDb::PINFO_HANDLE),
              parts.db.Released(PirlScriptedMsDb::PINFO_HANDLE));
}

// Database threads fire both callbacks while the device is rebuilt again and again: a callback
// never reaches a deleted service.
TEST_F(VaskImsMediaServerNetTest, RebuildsWhileTheDatabaseFiresItsCallbacks)
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> firers;
    for (int t = 0; t < 2; ++t) {
        // t is captured by value because the loop goes on changing it. Everything else is captured
        // by reference, so the threads have to be joined before stop and parts go away.
        firers.emplace_back([&, t] {
            unsigned id = 100;
            while (!stop.load()) {
                if (t == 0) {
                    parts.db.FireSystemUpdateId(++id);
                } else {
                    parts.db.FirePInfoChanged();
                }
                // Leaves the callback lists free now and then, so that a rebuild can register.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }
    for (int i = 0; i < 8; ++i) {
        // Builds 0 and 4 are started and the other six only constructed, so the callbacks meet
        // both kinds of device.
        ASSERT_NO_FATAL_FAILURE(parts.Build(i % 4 == 0));
        parts.Stop();
    }
    stop = true;
    for (std::thread& t : firers) {
        t.join();
    }
    // Read after the joins, when no callback can be running any more.
    EXPECT_EQ(0, parts.factory.Alive());
}

} // namespace
