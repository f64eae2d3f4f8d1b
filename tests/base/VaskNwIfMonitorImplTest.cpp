// Tests of the interface monitor over fake interfaces (the platform's interface-query
// handlers), of its listener registry, and of the device multiple observer.
#include "VaskNwIfMonitorImpl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "PirlTestWait.h"
#include "PplNetIf.h"
#include "VaskDeviceMultipleObserver.h"
#include "VaskNwIfEventImpl.h"
#include "VaskStatus.h"
#include "VaskThreadFactory.h"

namespace
{

// Fake interfaces behind the three query handlers. An empty address fails the IP query; an
// empty MAC or netmask fails that query.
struct FakeIf {
    std::string ip, mac, netmask;
};

// Guards both maps: the monitor's thread reads them through the handlers while the test changes
// them. They are globals because the handlers are plain functions and carry no object of their
// own.
std::mutex gFakeMutex;
std::map<std::string, FakeIf> gFakes;
std::map<std::string, int> gIpQueries;

// On an empty text the caller's buffer is left as it was, so a cleared field after a failed query
// is the work of the code under test, not of this fake. Otherwise snprintf cuts the text to the
// buffer and terminates it.
PplStatus answer(const std::string& text, char* out, unsigned int size)
{
    if (text.empty()) {
        return PPL_STATUS_FAILURE;
    }
    snprintf(out, size, "%s", text.c_str());
    return PPL_STATUS_OK;
}

PplStatus fakeIp(const char* name, char* out, unsigned int size)
{
    std::lock_guard<std::mutex> lock(gFakeMutex);
    // Counted before the look-up, so a query that fails counts too. WaitForPoll() depends on this
    // to see polls of an interface that is down or unknown.
    ++gIpQueries[name];
    auto it = gFakes.find(name);
    return it == gFakes.end() ? PPL_STATUS_FAILURE : answer(it->second.ip, out, size);
}

PplStatus fakeMac(const char* name, char* out, unsigned int size)
{
    std::lock_guard<std::mutex> lock(gFakeMutex);
    auto it = gFakes.find(name);
    return it == gFakes.end() ? PPL_STATUS_FAILURE : answer(it->second.mac, out, size);
}

PplStatus fakeNetmask(const char* name, char* out, unsigned int size)
{
    std::lock_guard<std::mutex> lock(gFakeMutex);
    auto it = gFakes.find(name);
    return it == gFakes.end() ? PPL_STATUS_FAILURE : answer(it->second.netmask, out, size);
}

// Installs the handlers for its lifetime. Declare it before the monitor: locals are destroyed in
// reverse order, so the monitor's thread is then gone before the handlers are reset.
class FakeInterfaces
{
  public:
    FakeInterfaces()
    {
        // The maps outlive a test, so states and counts left by an earlier one are cleared before
        // the handlers go in.
        std::lock_guard<std::mutex> lock(gFakeMutex);
        gFakes.clear();
        gIpQueries.clear();
        PplSetLocalIpAddressHandler(&fakeIp);
        PplSetLocalMacAddressHandler(&fakeMac);
        PplSetLocalNetmaskHandler(&fakeNetmask);
    }
    ~FakeInterfaces()
    {
        PplSetLocalIpAddressHandler(nullptr);
        PplSetLocalMacAddressHandler(nullptr);
        PplSetLocalNetmaskHandler(nullptr);
    }
    void Set(const std::string& name, const FakeIf& state)
    {
        std::lock_guard<std::mutex> lock(gFakeMutex);
        gFakes[name] = state;
    }
    int Queries(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(gFakeMutex);
        // A name that was not queried yields 0, since the map creates the entry on first access.
        return gIpQueries[name];
    }
    // Waits until the monitor has completed at least one whole poll after this call.
    bool WaitForPoll(const std::string& name)
    {
        int start = Queries(name);
        // One more query would not be enough: it is counted inside the handler, while the poll has
        // still to act on the answer. With start at 7 the wait ends at 9. Where several interfaces
        // are watched, pass the one polled last, so that the others have been handled as well.
        return PirlWaitUntil([&] { return Queries(name) >= start + 2; }, 10000);
    }
};

struct Seen {
    std::string name;
    int type;
    std::string ip, mac, netmask;
    bool isUp, isActive;
};

class RecordingListener : public VaskNwIfListener
{
  public:
    int NwIfChanged(VaskNwIfEvent& event) override
    {
        VaskNwIfInfo info;
        // Filled with a visible letter so that a text GetNwIfInfo() forgets to write shows up as
        // x's instead of passing for an empty one.
        memset(&info, 'x', sizeof info);
        EXPECT_EQ(VASK_OK, event.GetNwIfInfo(info));
        std::lock_guard<std::mutex> lock(mutex);
        // An event may carry no name, as the one RegistrationHook sends does; building a
        // std::string from null would be undefined.
        const char* name = event.GetNwIfName();
        seen.push_back({name != nullptr ? name : "(null)", event.type, info.ipAddress, info.macAddress,
                        info.netmask, info.isUp, info.isActive});
        return 0;
    }
    // Hands over the events and leaves the list empty, so a later call sees just what arrived in
    // between.
    std::vector<Seen> Take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<Seen> out;
        out.swap(seen);
        return out;
    }

    std::mutex mutex;
    std::vector<Seen> seen;
};

TEST(VaskNwIfMonitorImplTest, EventsForUpDownAndAddressChanges)
{
    FakeInterfaces fakes;
    VaskNwIfMonitorImpl monitor(20);
    RecordingListener listener;
    // Registered before Init() starts the polling, so the first event cannot be missed.
    ASSERT_EQ(VASK_OK, monitor.AddNwIfListener(&listener));
    ASSERT_EQ(VASK_OK, monitor.AddNwIf("fake0"));
    ASSERT_EQ(VASK_OK, monitor.Init());

    struct Step {
        const char* what;
        FakeIf state;
        bool event;
        Seen expected;
    };
    const Step steps[] = {
        {"no address yet", {"", "02:00:00:00:00:aa", "255.255.255.0"}, false, {}},
        {"comes up",
         {"10.1.2.3", "02:00:00:00:00:aa", "255.255.255.0"},
         true,
         {"fake0", 3, "10.1.2.3", "02:00:00:00:00:aa", "255.255.255.0", true, true}},
        {"same address", {"10.1.2.3", "02:00:00:00:00:aa", "255.255.255.0"}, false, {}},
        {"address changes",
         {"10.1.2.4", "02:00:00:00:00:aa", "255.255.0.0"},
         true,
         {"fake0", 0, "10.1.2.4", "", "", true, true}},
        {"goes down", {"", "02:00:00:00:00:aa", "255.255.0.0"}, true, {"fake0", 4, "", "", "", false, false}},
        {"stays down", {"", "", ""}, false, {}},
        {"up again without MAC or netmask",
         {"10.1.2.5", "", ""},
         true,
         {"fake0", 3, "10.1.2.5", "", "", true, true}},
        // The platform refuses an answer of 0.0.0.0 from a handler.
        {"handler answers 0.0.0.0",
         {"0.0.0.0", "02:00:00:00:00:aa", "255.0.0.0"},
         true,
         {"fake0", 4, "", "", "", false, false}},
        {"back with the old address",
         {"10.1.2.5", "02:00:00:00:00:bb", "255.0.0.0"},
         true,
         {"fake0", 3, "10.1.2.5", "02:00:00:00:00:bb", "255.0.0.0", true, true}},
        {"longest texts",
         {"255.255.255.254", "02:00:00:00:00:bb", "255.255.255.252"},
         true,
         {"fake0", 0, "255.255.255.254", "", "", true, true}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        fakes.Set("fake0", s.state);
        ASSERT_TRUE(fakes.WaitForPoll("fake0"));
        std::vector<Seen> seen = listener.Take();
        if (!s.event) {
            // The message is built only when the check fails, so seen[0] is not read from an empty
            // list.
            EXPECT_TRUE(seen.empty()) << seen.size() << " events, first type " << seen[0].type;
            continue;
        }
        // Exactly one: the wait spans more than one query, so an event repeated on the next poll
        // would be likely to show here. It also protects the reads of seen[0] below.
        ASSERT_EQ(1u, seen.size());
        const Seen& e = s.expected;
        EXPECT_EQ(e.name, seen[0].name);
        EXPECT_EQ(e.type, seen[0].type);
        EXPECT_EQ(e.ip, seen[0].ip);
        EXPECT_EQ(e.mac, seen[0].mac);
        EXPECT_EQ(e.netmask, seen[0].netmask);
        EXPECT_EQ(e.isUp, seen[0].isUp);
        EXPECT_EQ(e.isActive, seen[0].isActive);
    }
}

TEST(VaskNwIfMonitorImplTest, InterfacesArePolledInOrderAndRemovedSilently)
{
    FakeInterfaces fakes;
    VaskNwIfMonitorImpl monitor(20);
    RecordingListener first, second;
    ASSERT_EQ(VASK_OK, monitor.AddNwIfListener(&first));
    ASSERT_EQ(VASK_OK, monitor.AddNwIfListener(&second));
    // The names are registered B before A, so an order by name would be told apart from the order
    // of registration.
    fakes.Set("fakeB", {"10.0.0.2", "02:00:00:00:00:02", "255.0.0.0"});
    fakes.Set("fakeA", {"10.0.0.1", "02:00:00:00:00:01", "255.0.0.0"});
    ASSERT_EQ(VASK_OK, monitor.AddNwIf("fakeB"));
    ASSERT_EQ(VASK_OK, monitor.AddNwIf("fakeA"));
    ASSERT_EQ(VASK_OK, monitor.AddNwIf("")); // no name: never polled
    ASSERT_EQ(VASK_OK, monitor.Init());
    // fakeA was registered last and is polled last, so waiting for it covers fakeB too.
    ASSERT_TRUE(fakes.WaitForPoll("fakeA"));
    for (RecordingListener* l : {&first, &second}) {
        std::vector<Seen> seen = l->Take();
        ASSERT_EQ(2u, seen.size());
        EXPECT_EQ("fakeB", seen[0].name);
        EXPECT_EQ("fakeA", seen[1].name);
    }
    EXPECT_EQ(0, fakes.Queries(""));

    // Removing an interface sends nothing, even when it was up; removing it twice fails.
    EXPECT_EQ(VASK_OK, monitor.RemoveNwIf("fakeB"));
    EXPECT_EQ(VASK_ERR_FAILURE, monitor.RemoveNwIf("fakeB"));
    // fakeB was up when it was removed; were it still polled, losing its address now would produce
    // a down event.
    fakes.Set("fakeB", {"", "", ""});
    ASSERT_TRUE(fakes.WaitForPoll("fakeA"));
    EXPECT_TRUE(first.Take().empty());
    EXPECT_EQ(VASK_OK, monitor.RemoveNwIfListener(&second));
    // A changed address must give one event to the listener that remains and none to the one just
    // removed.
    fakes.Set("fakeA", {"10.0.0.9", "", ""});
    ASSERT_TRUE(fakes.WaitForPoll("fakeA"));
    EXPECT_EQ(1u, first.Take().size());
    EXPECT_TRUE(second.Take().empty());
}

TEST(VaskNwIfMonitorImplTest, DuplicatesAndUnknowns)
{
    // Init() is not called: both registries work without the polling thread, so no fake interfaces
    // are needed.
    VaskNwIfMonitorImpl monitor;
    EXPECT_EQ(VASK_OK, monitor.AddNwIf("fake0"));
    EXPECT_EQ(VASK_ERR_FAILURE, monitor.AddNwIf("fake0"));
    EXPECT_EQ(VASK_OK, monitor.AddNwIf("fake1"));
    EXPECT_EQ(VASK_ERR_FAILURE, monitor.RemoveNwIf("nothere"));
    EXPECT_EQ(VASK_OK, monitor.RemoveNwIf("fake0"));
    EXPECT_EQ(VASK_OK, monitor.AddNwIf("fake0")); // may come back

    RecordingListener listener;
    EXPECT_EQ(VASK_ERR_FAILURE, monitor.AddNwIfListener(nullptr));
    EXPECT_EQ(VASK_ERR_FAILURE, monitor.RemoveNwIfListener(&listener));
    // The refused removal just above leaves no trace, so the first registration succeeds. A second
    // one is refused rather than counted, which is why a single removal is enough and the next one
    // fails.
    EXPECT_EQ(VASK_OK, monitor.AddNwIfListener(&listener));
    EXPECT_EQ(VASK_ERR_FAILURE, monitor.AddNwIfListener(&listener));
    EXPECT_EQ(VASK_OK, monitor.RemoveNwIfListener(&listener));
    EXPECT_EQ(VASK_ERR_FAILURE, monitor.RemoveNwIfListener(&listener));
    EXPECT_EQ(VASK_ERR_FAILURE, monitor.RemoveNwIfListener(nullptr));
}

// The hook sees each registration change, under the monitor's mutex.
class HookedMonitor : public VaskNwIfMonitor
{
  public:
    int Init() override { return 0; }
    int GetNwIfInfo(char const*, VaskNwIfInfo&) override { return 0; }
    // Records the change and, for an addition, sends an up event straight to the new listener.
    // That event does not pass through NotifyEvent(), so listeners registered earlier do not see
    // it.
    void NwIfListUpdated(VaskNwIfListEvent event, VaskNwIfListener& listener) override
    {
        calls.push_back({event, &listener});
        // A derived monitor may report to the new listener right here.
        if (event == VASK_NWIF_LISTENER_ADDED) {
            VaskNwIfInfo info = {"10.0.0.1", "", "", true, true};
            VaskNwIfEventImpl up(VASK_NWIF_EVENT_UP, "fake0", info);
            listener.NwIfChanged(up);
        }
    }
    std::vector<std::pair<VaskNwIfListEvent, VaskNwIfListener*>> calls;
};

TEST(VaskNwIfMonitorTest, RegistrationHook)
{
    HookedMonitor monitor;
    RecordingListener a, b;
    ASSERT_EQ(VASK_OK, monitor.AddNwIfListener(&a));
    ASSERT_EQ(VASK_OK, monitor.AddNwIfListener(&b));
    EXPECT_EQ(VASK_ERR_FAILURE, monitor.AddNwIfListener(&a));
    ASSERT_EQ(VASK_OK, monitor.RemoveNwIfListener(&a));
    // Four calls were made but three are recorded: the refused duplicate does not reach the hook.
    ASSERT_EQ(3u, monitor.calls.size());
    EXPECT_EQ(VASK_NWIF_LISTENER_ADDED, monitor.calls[0].first);
    EXPECT_EQ(&a, monitor.calls[0].second);
    EXPECT_EQ(VASK_NWIF_LISTENER_ADDED, monitor.calls[1].first);
    EXPECT_EQ(VASK_NWIF_LISTENER_REMOVED, monitor.calls[2].first);
    EXPECT_EQ(&a, monitor.calls[2].second);
    EXPECT_EQ(1u, a.Take().size());

    // NotifyEvent reaches the listeners still registered, in order.
    VaskNwIfInfo info = {"", "", "", false, false};
    // The event accepts a null name and hands it back as null, which the listener records as
    // "(null)".
    VaskNwIfEventImpl down(VASK_NWIF_EVENT_DOWN, nullptr, info);
    monitor.NotifyEvent(down);
    EXPECT_TRUE(a.Take().empty());
    std::vector<Seen> seen = b.Take();
    // The first is the up event the hook sent when b was added; the second is the down event from
    // NotifyEvent().
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(4, seen[1].type);
    EXPECT_EQ("(null)", seen[1].name);
}

TEST(VaskNwIfEventImplTest, CopiesAreCutAndTerminated)
{
    VaskNwIfInfo full;
    memset(&full, 'a', sizeof full); // no terminators at all
    // Set after the fill, which left bytes in both flags that are neither true nor false.
    full.isUp = true;
    full.isActive = false;
    VaskNwIfEventImpl event(VASK_NWIF_EVENT_UP, "pirl0a", full);
    VaskNwIfInfo out;
    ASSERT_EQ(VASK_OK, event.GetNwIfInfo(out));
    EXPECT_EQ(std::string(15, 'a'), out.ipAddress);
    EXPECT_EQ(std::string(17, 'a'), out.macAddress);
    EXPECT_EQ(std::string(15, 'a'), out.netmask);
    EXPECT_TRUE(out.isUp);
    EXPECT_FALSE(out.isActive);
    EXPECT_STREQ("pirl0a", event.GetNwIfName());
    EXPECT_EQ(3, event.type);
}

TEST(VaskNwIfMonitorImplTest, GetNwIfInfoStopsAtTheFirstFailure)
{
    FakeInterfaces fakes;
    VaskNwIfMonitorImpl monitor;
    struct Case {
        FakeIf state;
        int expected;
        const char *ip, *mac, *netmask;
    };
    // The queries go address, MAC, netmask. What was answered before a failure stays, the field
    // that failed becomes empty, and the later ones are not touched: without a MAC the address is
    // filled, the MAC is "" and the netmask is still "old".
    const Case cases[] = {
        {{"10.0.0.1", "02:00:00:00:00:01", "255.0.0.0"},
         VASK_OK,
         "10.0.0.1",
         "02:00:00:00:00:01",
         "255.0.0.0"},
        {{"", "02:00:00:00:00:01", "255.0.0.0"}, VASK_ERR_FAILURE, "", "old", "old"},
        {{"10.0.0.1", "", "255.0.0.0"}, VASK_ERR_FAILURE, "10.0.0.1", "", "old"},
        {{"10.0.0.1", "02:00:00:00:00:01", ""}, VASK_ERR_FAILURE, "10.0.0.1", "02:00:00:00:00:01", ""},
    };
    for (const Case& c : cases) {
        fakes.Set("fake0", c.state);
        // The "old" texts reveal which fields were written. The flags differ from each other, so
        // setting both to the same value would be noticed.
        VaskNwIfInfo info = {"old", "old", "old", true, false};
        EXPECT_EQ(c.expected, monitor.GetNwIfInfo("fake0", info));
        EXPECT_STREQ(c.ip, info.ipAddress);
        EXPECT_STREQ(c.mac, info.macAddress);
        EXPECT_STREQ(c.netmask, info.netmask);
        EXPECT_TRUE(info.isUp); // flags untouched
        EXPECT_FALSE(info.isActive);
    }
}

// Passes requests on to a real factory and counts them, refused ones included. With refuse set it
// returns null, which stands for a thread that could not be made.
class CountingFactory : public VaskThreadFactory
{
  public:
    VaskThread* CreateThread(VaskThreadRunnable* runnable) override
    {
        ++created;
        return refuse ? nullptr : inner.CreateThread(runnable);
    }
    VaskThreadFactoryImpl inner{-1, -1};
    std::atomic<int> created{0};
    bool refuse = false;
};

TEST(VaskNwIfMonitorImplTest, InitMakesOneThreadOnly)
{
    FakeInterfaces fakes;
    CountingFactory factory;
    VaskNwIfMonitorImpl monitor(20, &factory);
    ASSERT_EQ(VASK_OK, monitor.AddNwIf("fake0"));
    ASSERT_EQ(VASK_OK, monitor.Init());
    // A second Init() is refused before the factory is asked, so the count stays at 1. The same
    // holds after Stop(): a stopped monitor cannot be started again.
    EXPECT_EQ(VASK_ERR_STATE, monitor.Init());
    EXPECT_EQ(1, factory.created.load());
    ASSERT_TRUE(fakes.WaitForPoll("fake0")); // the first thread still polls
    monitor.Stop();
    EXPECT_EQ(VASK_ERR_STATE, monitor.Init());
    EXPECT_EQ(1, factory.created.load());

    CountingFactory refusing;
    refusing.refuse = true;
    VaskNwIfMonitorImpl orphan(20, &refusing);
    // A refused thread is reported as lack of memory and does not mark the monitor as started;
    // otherwise the retry below would return VASK_ERR_STATE.
    EXPECT_EQ(VASK_ERR_NO_MEMORY, orphan.Init());
    refusing.refuse = false;
    EXPECT_EQ(VASK_OK, orphan.Init()); // nothing was kept from the failed try
}

TEST(VaskNwIfMonitorImplTest, StopEndsALongIntervalWithinOneStep)
{
    FakeInterfaces fakes;
    // On the heap so that its destruction can be run, bounded and timed at a chosen point instead
    // of at the end of the scope.
    VaskNwIfMonitorImpl* monitor = new VaskNwIfMonitorImpl(60000);
    ASSERT_EQ(VASK_OK, monitor->AddNwIf("fake0"));
    ASSERT_EQ(VASK_OK, monitor->Init());
    // The first poll comes at once, not after the first 60-second interval, or this 10-second wait
    // would fail. The count must still be 1 at the end: stopping does not cause another poll.
    ASSERT_TRUE(PirlWaitUntil([&] { return fakes.Queries("fake0") == 1; }, 10000));
    // Read before Stop() so that the measured time covers both the request and the join in the
    // destructor.
    int64_t start = PirlNowMs();
    monitor->Stop();
    PirlRunWithin(10000, "monitor destructor", [&] { delete monitor; }); // joins the loop
    EXPECT_LT(PirlNowMs() - start, 3000); // one 500 ms step, with a wide margin
    EXPECT_EQ(1, fakes.Queries("fake0"));
}

TEST(VaskNwIfMonitorImplTest, WaitAbort)
{
    VaskNwIfMonitorImpl monitor;
    int64_t start = PirlNowMs();
    EXPECT_EQ(VASK_ERR_TIMEOUT, monitor.WaitAbort(60, 25));
    // Two steps of 25 would end at 50 and fail this, so the remaining 10 must be waited as well;
    // the 5 ms below 60 allow for timer rounding.
    EXPECT_GE(PirlNowMs() - start, 55);
    EXPECT_EQ(VASK_ERR_TIMEOUT, monitor.WaitAbort(0, 500));
    // A step of 0 must still come to an end instead of looping without progress.
    EXPECT_EQ(VASK_ERR_TIMEOUT, monitor.WaitAbort(10, 0));
    monitor.Stop();
    EXPECT_EQ(VASK_OK, monitor.WaitAbort(60000, 10));
    // Even with no time to wait the stop is noticed first; before Stop() a zero wait gave a
    // time-out.
    EXPECT_EQ(VASK_OK, monitor.WaitAbort(0, 0));
}

// The observers share one vector, so their ids record the order of the calls across all of them.
// lastKind starts at -1 and shows that the info itself was passed on.
struct CountingObserver : VaskDeviceObserver {
    explicit CountingObserver(std::vector<int>* order, int id) : order(order), id(id) {}
    void Notify(__VaskAccessInfo const* info) override
    {
        order->push_back(id);
        lastKind = info->kind;
    }
    std::vector<int>* order;
    int id;
    int lastKind = -1;
};

TEST(VaskDeviceMultipleObserverTest, ForwardsToEveryObserverInOrder)
{
    std::vector<int> order;
    CountingObserver a(&order, 1), b(&order, 2), c(&order, 3);
    VaskDeviceMultipleObserver multi;
    __VaskAccessInfo info = {VASK_ACCESS_KIND_CONTROL, 1, nullptr, nullptr, nullptr, "198.18.0.2"};
    multi.Notify(&info); // nobody yet
    EXPECT_TRUE(order.empty());

    // Added out of id order, so the expected 2, 1, 3 can come only from the order of registration.
    // Had the duplicate below been accepted, there would be a fourth entry.
    EXPECT_EQ(VASK_OK, multi.AddObserver(&b));
    EXPECT_EQ(VASK_OK, multi.AddObserver(&a));
    EXPECT_EQ(VASK_OK, multi.AddObserver(&c));
    EXPECT_EQ(VASK_ERR_FAILURE, multi.AddObserver(&a));
    EXPECT_EQ(VASK_ERR_FAILURE, multi.AddObserver(nullptr));
    multi.Notify(&info);
    EXPECT_EQ((std::vector<int>{2, 1, 3}), order);
    EXPECT_EQ(VASK_ACCESS_KIND_CONTROL, a.lastKind);

    EXPECT_EQ(VASK_OK, multi.RemoveObserver(&a));
    EXPECT_EQ(VASK_ERR_FAILURE, multi.RemoveObserver(&a));
    EXPECT_EQ(VASK_ERR_FAILURE, multi.RemoveObserver(nullptr));
    order.clear();
    // The multiplexer is itself an observer, so it can be notified through the base pointer
    // wherever a single observer is expected; the two that remain keep their order.
    VaskDeviceObserver* asObserver = &multi;
    asObserver->Notify(&info);
    EXPECT_EQ((std::vector<int>{2, 3}), order);
}

} // namespace
