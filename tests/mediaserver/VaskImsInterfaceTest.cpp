// The control singleton and the specification proxy: requests become events on the real
// dispatcher, callbacks are de-duplicated and run on the dispatch thread, and the singleton
// survives the order in which the application and the factory reach it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "PirlRecordingDeviceSpec.h"
#include "PirlRecordingFsm.h"
#include "PirlTestWait.h"
#include "VaskImsEventDispatcher.h"
#include "VaskImsEventQueue.h"
#include "VaskImsInterface.h"
#include "VaskImsNwIfListener.h"
#include "VaskImsNwIfMonitor.h"
#include "VaskStatus.h"
#include "vaskImsSpec.h"

namespace
{

// Sends requests through the control singleton to a real dispatcher, whose thread hands them to a
// recording machine. That machine's hook calls the static Notify methods, which run the registered
// callbacks on the same thread, and the callbacks note their calls in a Calls object the test
// polls. The singleton is shared by the whole process, so a test has to leave none behind for the
// next. The last test needs no dispatcher and checks the specification proxy, a second singleton
// with its own lifetime.
const int kWaitMs = 5000;

// Written on the dispatch thread and read by the test. The counters are atomic so they can be
// polled; the thread id needs the lock.
struct Calls {
    std::atomic<int> count{0};
    std::atomic<int> lastCode{0};
    std::mutex lock;
    std::thread::id thread;
};

// The count goes up last, so a test that has seen the new count also finds the thread and code of
// that call.
void Record(void* userData, int code)
{
    Calls* calls = static_cast<Calls*>(userData);
    {
        std::lock_guard<std::mutex> lock(calls->lock);
        calls->thread = std::this_thread::get_id();
    }
    calls->lastCode = code;
    ++calls->count;
}
void OnStartA(void* userData)
{
    Record(userData, 0);
}
// Does the same as OnStartA but is a separate function, because the callback lists tell entries
// apart by function and not by user data.
void OnStartB(void* userData)
{
    Record(userData, 0);
}
void OnStop(void* userData)
{
    Record(userData, 0);
}
void OnError(void* userData, int code)
{
    Record(userData, code);
}

// The real dispatcher with a machine that answers like the launcher: EV_START notifies
// started, EV_STOP stopped, and EV_FAILURE an error, all through the singleton.
class ImsInterfaceTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Fails at once if an earlier test left its singleton behind, which would otherwise
        // receive this test's callbacks.
        ASSERT_EQ(nullptr, VaskImsInterface::GetExistingInstance());
        m_fsm.SetOnDispatch([](const VaskFsmEvent& e) {
            if (e.m_id == EV_START) {
                VaskImsInterface::NotifyInstanceStarted();
            } else if (e.m_id == EV_STOP) {
                VaskImsInterface::NotifyInstanceStopped();
            } else if (e.m_id == EV_FAILURE) {
                // The code is passed on unchanged, so the error callback can be checked for the
                // same 7004.
                VaskImsInterface::NotifyInstanceError(7004);
            }
        });
        ASSERT_EQ(VASK_OK, m_dispatcher.AddFsm(&m_fsm));
        ASSERT_EQ(VASK_OK, m_dispatcher.Init());
        ASSERT_EQ(VASK_OK, m_dispatcher.StartDispatch());
    }
    void TearDown() override
    {
        // The dispatcher stops first, so no hook can still be calling into the interface when it
        // is deleted.
        m_dispatcher.StopDispatch();
        // An interface on a test's stack is already gone here, and deleting null does nothing.
        // This catches one made with new, as when an assertion ends the test early.
        delete VaskImsInterface::GetExistingInstance();
    }

    // Declared before the dispatcher that points to it, so it is built earlier and destroyed
    // later.
    VaskImsEventQueue m_queue{10, false};
    VaskImsEventDispatcher m_dispatcher{&m_queue, 1048576, 127};
    PirlRecordingFsm m_fsm;
};

} // namespace

TEST_F(ImsInterfaceTest, RequestsQueueEventsAndCallbacksRunOnTheDispatchThread)
{
    // The constructor itself installs the object as the singleton, even on the stack.
    VaskImsInterface ims(&m_dispatcher, nullptr);
    EXPECT_EQ(&ims, VaskImsInterface::GetExistingInstance());
    EXPECT_EQ(&ims, VaskImsInterface::GetInstance());
    Calls started, stopped, errors;
    ASSERT_EQ(VASK_OK, ims.AddStartCallback(OnStartA, &started));
    ASSERT_EQ(VASK_OK, ims.AddStopCallback(OnStop, &stopped));
    ASSERT_EQ(VASK_OK, ims.AddErrorCallback(OnError, &errors));

    ASSERT_EQ(VASK_OK, ims.SetFriendlyName("Living room"));
    ASSERT_EQ(VASK_OK, ims.Start());
    ASSERT_EQ(VASK_OK, ims.Stop());
    // Queued directly, since this event stands for an outcome and is not a request of the
    // interface.
    VaskFsmEvent* failure = new VaskFsmEvent(EV_FAILURE, nullptr, VASK_IMS_PRIORITY_OUTCOME);
    ASSERT_EQ(VASK_OK, m_dispatcher.Enqueue(*failure));
    // Four events: the name, start, stop and the failure.
    ASSERT_TRUE(m_fsm.WaitForEvents(4, kWaitMs));

    std::vector<PirlRecordedEvent> events = m_fsm.Events();
    // The outcome event (priority 0) may overtake requests still waiting, so compare as sets.
    std::vector<uint32_t> ids;
    for (const PirlRecordedEvent& e : events) {
        ids.push_back(e.id);
        if (e.id == EV_SET_FN) {
            EXPECT_TRUE(e.hasName);
            EXPECT_EQ("Living room", e.friendlyName);
        }
        // The failure was queued with the outcome priority, so it is exempt from the check for the
        // request priority.
        if (e.id != EV_FAILURE) {
            EXPECT_EQ(static_cast<uint32_t>(VASK_IMS_PRIORITY_REQUEST), e.priority);
        }
    }
    // Sorting removes the effect of overtaking; the expected list has the ids in ascending order.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ((std::vector<uint32_t>{EV_SET_FN, EV_START, EV_STOP, EV_FAILURE}), ids);
    // Each hook runs after its event was recorded.
    EXPECT_TRUE(
        PirlWaitUntil([&] { return errors.count.load() + started.count + stopped.count == 3; }, kWaitMs));
    EXPECT_EQ(1, started.count.load());
    EXPECT_EQ(1, stopped.count.load());
    EXPECT_EQ(1, errors.count.load());
    EXPECT_EQ(7004, errors.lastCode.load());
    for (Calls* c : {&started, &stopped, &errors}) {
        // The thread id is not atomic, so it is read under the lock that Record takes.
        std::lock_guard<std::mutex> lock(c->lock);
        // One dispatch thread serves the machine, so the thread of the first event stands for the
        // others.
        EXPECT_EQ(events[0].thread, c->thread);
        EXPECT_NE(std::this_thread::get_id(), c->thread);
    }
}

TEST_F(ImsInterfaceTest, CallbackListsRefuseDuplicatesAndUnknownFunctions)
{
    VaskImsInterface ims(&m_dispatcher, nullptr);
    Calls a, b;
    // The operation is a plain function pointer, so the lambdas get the interface and both Calls
    // objects as arguments instead of capturing them.
    struct Case {
        const char* what;
        int rc;
        int (*op)(VaskImsInterface&, Calls&, Calls&);
    };
    // The rows share one interface and run in order, so each depends on those above it: B can be
    // removed once because it was added, and the second removal fails. At the end the start list
    // holds just OnStartA with the first object; the refused second registration did not replace
    // its user data.
    const Case cases[] = {
        {"first start callback", VASK_OK,
         [](VaskImsInterface& i, Calls& x, Calls&) { return i.AddStartCallback(OnStartA, &x); }},
        {"same function again", VASK_ERR_FAILURE,
         [](VaskImsInterface& i, Calls&, Calls& y) { return i.AddStartCallback(OnStartA, &y); }},
        {"another function", VASK_OK,
         [](VaskImsInterface& i, Calls&, Calls& y) { return i.AddStartCallback(OnStartB, &y); }},
        {"same function in the stop list", VASK_OK,
         [](VaskImsInterface& i, Calls& x, Calls&) { return i.AddStopCallback(OnStartA, &x); }},
        {"error callback", VASK_OK,
         [](VaskImsInterface& i, Calls& x, Calls&) { return i.AddErrorCallback(OnError, &x); }},
        {"error callback again", VASK_ERR_FAILURE,
         [](VaskImsInterface& i, Calls& x, Calls&) { return i.AddErrorCallback(OnError, &x); }},
        {"remove unregistered stop", VASK_ERR_FAILURE,
         [](VaskImsInterface& i, Calls&, Calls&) { return i.RemoveStopCallback(OnStop); }},
        {"remove unregistered error", VASK_ERR_FAILURE,
         [](VaskImsInterface& i, Calls&, Calls&) { return i.RemoveErrorCallback(nullptr); }},
        {"remove B", VASK_OK,
         [](VaskImsInterface& i, Calls&, Calls&) { return i.RemoveStartCallback(OnStartB); }},
        {"remove B again", VASK_ERR_FAILURE,
         [](VaskImsInterface& i, Calls&, Calls&) { return i.RemoveStartCallback(OnStartB); }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.rc, c.op(ims, a, b)) << c.what;
    }
    // A is called once per start, with the user data of its first registration.
    ASSERT_EQ(VASK_OK, ims.Start());
    // Two starts must give exactly two calls. A count of 4 would mean the duplicate had been
    // stored after all.
    ASSERT_EQ(VASK_OK, ims.Start());
    ASSERT_TRUE(PirlWaitUntil([&] { return a.count.load() == 2; }, kWaitMs));
    // Waiting for a count of 2 cannot show a surplus call, so this pause gives one time to arrive.
    PplThreadSleep(20);
    EXPECT_EQ(2, a.count.load());
    // Object b was tied to the refused duplicate and to OnStartB, which was removed before the
    // starts.
    EXPECT_EQ(0, b.count.load());
}

TEST_F(ImsInterfaceTest, CallbackOnlySingletonIsReplacedByTheFactorysInterface)
{
    // With no instance present, GetInstance makes one that can hold callbacks but has no
    // dispatcher.
    VaskImsInterface* early = VaskImsInterface::GetInstance();
    ASSERT_NE(nullptr, early);
    EXPECT_EQ(early, VaskImsInterface::GetInstance());
    // This code tells a missing dispatcher apart from a stopped one, which gives VASK_ERR_FAILURE.
    EXPECT_EQ(VASK_ERR_NO_MEMORY, early->Start()); // no dispatcher yet
    EXPECT_EQ(VASK_ERR_NO_MEMORY, early->SetFriendlyName("x"));
    EXPECT_EQ(VASK_ERR_NO_MEMORY, early->SetNwIf("eth0"));
    Calls started;
    ASSERT_EQ(VASK_OK, early->AddStartCallback(OnStartA, &started));

    // The factory's last step: the new interface takes the place and the callbacks, and the
    // callback-only one is gone.
    VaskImsInterface* ims = new VaskImsInterface(&m_dispatcher, nullptr);
    EXPECT_EQ(ims, VaskImsInterface::GetExistingInstance());
    EXPECT_EQ(ims, VaskImsInterface::GetInstance());
    // The refusal as a duplicate proves that the earlier registration moved to the new interface.
    EXPECT_EQ(VASK_ERR_FAILURE, ims->AddStartCallback(OnStartA, &started)) << "taken over";
    ASSERT_EQ(VASK_OK, ims->Start());
    ASSERT_TRUE(m_fsm.WaitForEvents(1, kWaitMs));
    EXPECT_TRUE(PirlWaitUntil([&] { return started.count.load() == 1; }, kWaitMs));

    // A second interface built later does not take the place, and deleting it leaves it.
    VaskImsInterface* other = new VaskImsInterface(&m_dispatcher, nullptr);
    // The place is taken over from a callback-only instance, not from one that has a dispatcher.
    EXPECT_EQ(ims, VaskImsInterface::GetExistingInstance());
    // The destructor must clear the place only for the instance that holds it, or this delete
    // would unseat ims.
    delete other;
    EXPECT_EQ(ims, VaskImsInterface::GetExistingInstance());
    delete ims;
    EXPECT_EQ(nullptr, VaskImsInterface::GetExistingInstance());

    // Notifications without an instance create none.
    VaskImsInterface::NotifyInstanceError(2000);
    VaskImsInterface::NotifyInstanceStarted();
    EXPECT_EQ(nullptr, VaskImsInterface::GetExistingInstance());
}

TEST_F(ImsInterfaceTest, StartAfterTheDispatcherStopsIsRefused)
{
    VaskImsInterface ims(&m_dispatcher, nullptr);
    m_dispatcher.StopDispatch();
    // The interface is still there and still has its dispatcher, but the stopped dispatcher
    // refuses the event and its code comes back.
    EXPECT_EQ(VASK_ERR_FAILURE, ims.Start());
    EXPECT_EQ(VASK_ERR_FAILURE, ims.Stop());
    EXPECT_EQ(VASK_ERR_FAILURE, ims.SetFriendlyName("refused")); // the payload is freed too
    ims.SetEventDispatcher(nullptr);                             // keeps the dispatcher
    // Had null replaced the dispatcher, the result would be VASK_ERR_NO_MEMORY as for the
    // callback-only instance.
    EXPECT_EQ(VASK_ERR_FAILURE, ims.Start());
}

TEST_F(ImsInterfaceTest, SetNwIfRunsTheListenersInitOnTheCaller)
{
    // Monitor, listener and interface are declared in the order in which they point to one
    // another, so they are destroyed in reverse and no pointer outlives its target.
    VaskImsNwIfMonitor monitor;
    VaskImsNwIfListener listener(&m_dispatcher, &monitor);
    VaskImsInterface ims(&m_dispatcher, &listener);
    // An empty list is accepted but registers nothing with the monitor.
    EXPECT_EQ(VASK_OK, ims.SetNwIf(""));
    EXPECT_FALSE(listener.IsRegistered());
    // The list is split at the comma, giving two names. The result is checked without a wait,
    // because the listener has finished its part when SetNwIf returns.
    EXPECT_EQ(VASK_OK, ims.SetNwIf("pirl9x,pirl9y"));
    EXPECT_TRUE(listener.IsRegistered());
    EXPECT_EQ(2, listener.GetNameCount());
}

TEST(vaskImsSpecTest, ProxyForwardsAndBaseServerInfo)
{
    // Without an instance, a null specification creates none.
    EXPECT_EQ(nullptr, vaskImsSpec::GetInstance(nullptr));
    PirlRecordingDeviceSpec spec;
    vaskImsSpec* proxy = vaskImsSpec::GetInstance(&spec);
    ASSERT_NE(nullptr, proxy);
    EXPECT_EQ(proxy, vaskImsSpec::GetInstance(nullptr));
    PirlRecordingDeviceSpec other;
    // Once the proxy exists the argument is ignored, so it keeps forwarding to the first
    // specification.
    EXPECT_EQ(proxy, vaskImsSpec::GetInstance(&other)) << "one instance";

    EXPECT_STREQ("Linux", proxy->GetOsName());
    EXPECT_STREQ("6.1", proxy->GetOsVersion());
    EXPECT_EQ(50001, proxy->GetCorePortNumber());
    EXPECT_EQ(50002, proxy->GetStreamingPortNumber());
    EXPECT_EQ(50u, proxy->GetMaxNumOfCdsResult());
    EXPECT_FALSE(proxy->IsDtcp1LocallySupported());
    EXPECT_STREQ("", proxy->GetContentsRoot());
    EXPECT_EQ(1, spec.Calls(0));
    EXPECT_EQ(1, spec.Calls(6));

    // Pairs the product name and version of the specification with the expected mn and mv fields.
    struct Case {
        const char* product;
        const char* version;
        const char* mn;
        const char* mv;
    };
    // A null name or version must come out as an empty string, not as a null pointer: null and
    // "2.5" give "" and "2.5".
    const Case cases[] = {
        {"TestServer", "1.0", "TestServer", "1.0"},
        {"TestServer", nullptr, "TestServer", ""},
        {nullptr, "2.5", "", "2.5"},
    };
    for (const Case& c : cases) {
        // The specification changes after the proxy was made, so the proxy has to read the values
        // again on each call.
        spec.m_productName = c.product;
        spec.m_productVersion = c.version;
        PometDeviceInformation* info = proxy->GetX_AV_Server_Info();
        ASSERT_NE(nullptr, info);
        // The remaining fields do not depend on the case and must stay the same in the three
        // rounds.
        EXPECT_STREQ("5.0", info->av);
        EXPECT_STREQ("", info->hn);
        EXPECT_STREQ("Tavo Corporation", info->cn);
        EXPECT_STREQ(c.mn, info->mn);
        EXPECT_STREQ(c.mv, info->mv);
        EXPECT_STREQ("", info->pa);
        EXPECT_STREQ("", info->pl);
    }

    // The proxy refers to a specification on this test's stack, so it is deleted before that goes
    // out of scope.
    vaskImsSpec::DeleteInstance();
    EXPECT_EQ(nullptr, vaskImsSpec::GetInstance(nullptr));
    vaskImsSpec::DeleteInstance(); // nothing to delete
}
