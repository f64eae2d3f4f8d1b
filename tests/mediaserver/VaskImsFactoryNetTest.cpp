// The media-server factory: every creator failing in turn with everything made deleted once,
// the database's Create and Destroy, a second Initialize after a failed one, callbacks
// registered before Initialize, a server without streaming, and deletion of a running server.
// The server runs on a veth interface inside the private namespace.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PirlLauncherDoubles.h"
#include "PirlRecordingDeviceSpec.h"
#include "PirlScriptedMsDb.h"
#include "PirlTestMediator.h"
#include "PirlTestServiceFactory.h"
#include "PirlTestWait.h"
#include "PirlVethPeer.h"
#include "VaskImsEventDispatcher.h"
#include "VaskImsEventQueue.h"
#include "VaskImsFactory.h"
#include "VaskImsMediatorFacade.h"
#include "VaskStatus.h"

namespace
{

// Builds the media server through a factory whose creators can be told to fail, then checks what
// is left after a failure or runs the server for real. Initialize calls the creators, and the
// counters they share show how many objects were made and are still alive, while the scripted
// database counts Create and Destroy. The running tests send name, interface and start requests
// and read the outcome from the call log, which is filled on other threads and so has to be waited
// for.
const int kWaitMs = 10000;

// The values index m_counters and are compared with m_fail, so CREATORS must stay last: it is the
// array size, 8.
enum Creator { DESCRIPTION, SPEC, SERVICES, SS, QUEUE, DISPATCHER, MONITOR, MEDIATOR, CREATORS };

const char* const kDescriptionText =
    "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
    "<specVersion><major>1</major><minor>0</minor></specVersion><device>"
    "<deviceType>urn:schemas-upnp-org:device:MediaServer:1</deviceType><friendlyName>ms</friendlyName>"
    "<manufacturer>pirl</manufacturer><modelName>test</modelName>"
    "<UDN>uuid:00000000-0000-0000-0000-020000000001</UDN></device></root>";

class TestDescription : public PirlRecordingDeviceDescription
{
  public:
    TestDescription() { m_document = kDescriptionText; }
    // No directory of files is served.
    const char* GetDocumentRoot() override { return "/nonexistent-pirl-root"; }
};

class TestFactory : public VaskImsFactory
{
  public:
    TestFactory(MsDBManager* db, PirlCallLog& log) : VaskImsFactory(db, nullptr), m_log(log) {}
    // The teardown has to run here, while m_counters still exists. The derived members are
    // destroyed before the base destructor starts, and the counted objects still report their
    // deletion to those counters.
    ~TestFactory() override { freeInstance(); }

    VaskImsDeviceDescription* CreateDeviceDescription() override
    {
        return make<TestDescription>(DESCRIPTION);
    }
    VaskImsDeviceSpec* CreateDeviceSpec() override
    {
        PirlRecordingDeviceSpec* spec = make<PirlRecordingDeviceSpec>(SPEC);
        // The name is copied over at creation, so m_osName must be set before Initialize. The
        // guard covers the turn in which this creator is the failing one.
        if (spec != nullptr) {
            spec->m_osName = m_osName;
        }
        return spec;
    }
    VaskFsmEventQueue* CreateEventQueue() override
    {
        // The queue is made once and kept in the base class's member, so a repeated call returns
        // the same one. When the creator is set to fail, the member stays null.
        if (m_pEventQueue == nullptr) {
            m_pEventQueue = make<VaskImsEventQueue>(QUEUE, 10, false);
        }
        return m_pEventQueue;
    }
    VaskFsmEventDispatcher* CreateEventDispatcher(VaskFsmEventQueue* queue) override
    {
        return make<VaskImsEventDispatcher>(DISPATCHER, queue, 1 << 20, 127);
    }
    VaskImsSSLauncher* CreateSsLauncher() override
    {
        // Null is a valid answer here and means a server without streaming, not a failure.
        return m_withStreaming ? make<PirlRecordingSsLauncher>(SS, m_log) : nullptr;
    }
    // Watches the interfaces the application offers; SetNwIf picks among them.
    VaskImsNwIfMonitor* CreateNwIfMonitor() override
    {
        VaskImsNwIfMonitor* monitor = make<VaskImsNwIfMonitor>(MONITOR, 100u);
        if (monitor != nullptr && !m_nwIfs.empty()) {
            monitor->AddNwIf(m_nwIfs.c_str());
        }
        return monitor;
    }
    VaskImsServiceFactory* CreateServiceFactory() override { return make<PirlTestServiceFactory>(SERVICES); }
    VaskImsMediatorFactory* CreateMediatorFactory(MsDBManager*) override
    {
        return m_withMediator ? make<PirlTestMediatorFactory>(MEDIATOR, &m_action) : nullptr;
    }

    // Zero means that whatever make built has been deleted again.
    int Alive() const
    {
        int n = 0;
        for (const PirlFactoryCounters& c : m_counters) {
            n += c.alive;
        }
        return n;
    }

    // The default -1 matches no creator, so nothing fails.
    int m_fail = -1; // the creator that returns null
    bool m_withStreaming = true;
    bool m_withMediator = true;
    const char* m_osName = "Linux";
    std::string m_nwIfs;
    PirlFactoryCounters m_counters[CREATORS];
    PirlTestMediatorAction m_action;

  private:
    // Returns null before anything is constructed, so a failing creator leaves its counter
    // untouched. Otherwise the object is wrapped in PirlCounted, which is handed the counter of
    // its own creator.
    template <typename T, typename... Args> PirlCounted<T>* make(int which, Args&&... args)
    {
        return m_fail == which ? nullptr
                               : new (std::nothrow)
                                     PirlCounted<T>(m_counters[which], std::forward<Args>(args)...);
    }
    PirlCallLog& m_log;
};

class VaskImsFactoryNetTest : public ::testing::Test
{
  protected:
    void SetUp() override { PIRL_REQUIRE_PRIVATE_NETNS(); }
    PirlScriptedMsDb db;
    PirlCallLog log;
};

TEST_F(VaskImsFactoryNetTest, EachFailingCreatorTearsEverythingDown)
{
    // SS is left out because a null launcher is allowed, and MEDIATOR because its failure has a
    // test of its own.
    const int creators[] = {DESCRIPTION, SPEC, SERVICES, QUEUE, DISPATCHER, MONITOR};
    for (int which : creators) {
        // A fresh database for each turn lets the Destroy count start from zero.
        PirlScriptedMsDb database;
        {
            TestFactory factory(&database, log);
            factory.m_fail = which;
            EXPECT_EQ(VASK_ERR_FAILURE, factory.Initialize()) << which;
            // Checked while the factory still exists, so it is the failed Initialize itself that
            // must have cleaned up, not the destructor.
            EXPECT_EQ(0, factory.Alive()) << which;
            EXPECT_EQ(nullptr, VaskImsInterface::GetExistingInstance()) << which;
            EXPECT_EQ(nullptr, vaskImsSpec::GetInstance(nullptr)) << which;
            EXPECT_EQ(1, database.Calls("Destroy")) << which;
        }
        // Still one after the factory's destructor, which therefore must not destroy the database
        // a second time.
        EXPECT_EQ(1, database.Calls("Destroy")) << which;
    }
}

TEST_F(VaskImsFactoryNetTest, FailedCreateMakesNothingAndDestroysNothing)
{
    // Makes Create return 1, which Initialize treats as a failure before it reaches a creator.
    db.InjectResult("Create", 1);
    {
        TestFactory factory(&db, log);
        EXPECT_EQ(VASK_ERR_FAILURE, factory.Initialize());
        for (const PirlFactoryCounters& c : factory.m_counters) {
            EXPECT_EQ(0, c.made.load());
        }
    }
    // A database that was not created must not be destroyed, neither by Initialize nor by the
    // destructor.
    EXPECT_EQ(0, db.Calls("Destroy"));
}

TEST_F(VaskImsFactoryNetTest, MediatorFailureFinalisesAndTearsDown)
{
    // A mediator without a client cannot initialise.
    class Failing : public TestFactory
    {
      public:
        using TestFactory::TestFactory;
        VaskImsMediatorFactory* CreateMediatorFactory(MsDBManager*) override
        {
            // Built without make, so this object is not in the counters and Alive does not speak
            // for it.
            PirlTestMediatorFactory* f = new PirlTestMediatorFactory(&m_action);
            f->m_noClient = true;
            return f;
        }
    } failing(&db, log);
    EXPECT_NE(VASK_OK, failing.Initialize());
    EXPECT_EQ(0, failing.Alive());
    EXPECT_EQ(nullptr, VaskImsMediatorFacade::GetInstance());
}

// The whole core on the veth: request, name and interface make the server run.
class RunningFactoryTest : public VaskImsFactoryNetTest
{
  protected:
    void SetUp() override
    {
        VaskImsFactoryNetTest::SetUp();
        ASSERT_TRUE(veth.Up()) << veth.Error();
    }
    // Needs an initialised factory and notifications already logged, or the wait for "started"
    // would time out. A failed ASSERT returns from this helper alone, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    void Run(TestFactory& factory)
    {
        ASSERT_EQ(VASK_OK, factory.GetInterface()->SetFriendlyName("Name"));
        ASSERT_EQ(VASK_OK, factory.GetInterface()->SetNwIf(veth.LocalIf().c_str()));
        ASSERT_EQ(VASK_OK, factory.GetInterface()->Start());
        ASSERT_TRUE(PirlWaitUntil([&] { return log.Count("started") >= 1; }, kWaitMs)) << Dump();
    }
    // Works on a copy of the log, since the server may still be adding entries, and gives the
    // events seen so far when the wait fails.
    std::string Dump()
    {
        std::string s;
        for (const std::string& e : log.Copy()) {
            s += e + "; ";
        }
        return s;
    }
    PirlVethPeer veth{5};
};

TEST_F(RunningFactoryTest, CallbacksRegisteredBeforeInitializeFireAndDeletionStopsTheServer)
{
    // Registered on the callback-only singleton that Initialize's interface takes over.
    PirlLogNotifications(*VaskImsInterface::GetInstance(), log);
    // Static because the callback is a plain function pointer, and a lambda that converts to one
    // cannot capture a local.
    static bool s_specAtStop = false;
    // Records whether the specification still exists when the stop is reported: the server must be
    // stopped before the specification is deleted.
    VaskImsInterface::GetInstance()->AddStopCallback(
        [](void*) { s_specAtStop = vaskImsSpec::GetInstance(nullptr) != nullptr; }, nullptr);
    std::unique_ptr<TestFactory> factory(new TestFactory(&db, log));
    // Set before Initialize, because the monitor reads the list when it is created.
    factory->m_nwIfs = veth.LocalIf();
    ASSERT_EQ(VASK_OK, factory->Initialize());
    ASSERT_NO_FATAL_FAILURE(Run(*factory));
    EXPECT_EQ(1u, log.Count("ss.start"));
    EXPECT_NE(nullptr, factory->GetLauncher()->GetMediaServer());

    // Deletes the factory with the server running and no Stop request sent, so the entries checked
    // below come from the teardown alone.
    factory.reset();
    EXPECT_EQ(1u, log.Count("stopped"));
    EXPECT_EQ(1u, log.Count("ss.stop"));
    EXPECT_TRUE(s_specAtStop);
    EXPECT_EQ(nullptr, VaskImsInterface::GetExistingInstance());
    EXPECT_EQ(1, db.Calls("Destroy"));
}

TEST_F(RunningFactoryTest, ServerRunsWithoutStreaming)
{
    TestFactory factory(&db, log);
    factory.m_withStreaming = false;
    factory.m_nwIfs = veth.LocalIf();
    ASSERT_EQ(VASK_OK, factory.Initialize());
    // Registered before Run, which waits for the "started" entry these callbacks write.
    PirlLogNotifications(*factory.GetInterface(), log);
    ASSERT_NO_FATAL_FAILURE(Run(factory));
    EXPECT_EQ(0u, log.Count("ss.start"));
    EXPECT_NE(nullptr, factory.GetLauncher()->GetMediaServer());
}

TEST_F(RunningFactoryTest, SecondInitializeAfterAFailedLauncherInitStarts)
{
    TestFactory factory(&db, log);
    // A null system name makes the first Initialize fail although every creator succeeded.
    factory.m_osName = nullptr;
    EXPECT_EQ(VASK_ERR_FAILURE, factory.Initialize());
    EXPECT_EQ(nullptr, VaskImsInterface::GetExistingInstance());
    EXPECT_EQ(0, factory.Alive());
    factory.m_osName = "Linux";
    factory.m_nwIfs = veth.LocalIf();
    ASSERT_EQ(VASK_OK, factory.Initialize());
    PirlLogNotifications(*factory.GetInterface(), log);
    ASSERT_NO_FATAL_FAILURE(Run(factory));
    // Create ran once per Initialize. Destroy ran once, for the failed attempt; the second server
    // is still up and is torn down when the factory leaves scope.
    EXPECT_EQ(2, db.Calls("Create"));
    EXPECT_EQ(1, db.Calls("Destroy"));
}

} // namespace
