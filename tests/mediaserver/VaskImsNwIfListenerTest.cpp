// The media server's interface monitor and listener over scripted interface addresses: the
// events each sequence of address changes gives the launcher, batching of one pass, the
// choice of names and of the UDN source, and the monitor's thread. The real dispatcher
// delivers to a recording machine.
#include <gtest/gtest.h>

#include <string.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "PirlRecordingFsm.h"
#include "PirlTestWait.h"
#include "PplNetIf.h"
#include "VaskImsEventDispatcher.h"
#include "VaskImsEventQueue.h"
#include "VaskImsNwIfListener.h"
#include "VaskImsNwIfMonitor.h"
#include "VaskNwIfEventImpl.h"
#include "VaskStatus.h"

namespace
{

// An upper bound for a failing run only; the waits return as soon as their condition holds.
const int kWaitMs = 5000;
// Must differ from the ids the listener sends, as Drain recognises its own event by it.
const uint32_t kMarker = 100;

// An empty field means the platform has no answer for it; see Answer.
struct Addr {
    std::string ip, mac, netmask;
};

// The addresses the platform reports, as the tests script them.
std::mutex g_lock;
// Guarded by g_lock, because in the last test the monitor's own thread reads the map while the
// test changes it.
std::map<std::string, Addr> g_addrs;

PplStatus Answer(const char* name, char* out, unsigned int size, std::string Addr::*field, PplStatus missing)
{
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_addrs.find(name);
    if (it == g_addrs.end() || (it->second.*field).empty()) {
        out[0] = '\0';
        return missing;
    }
    // A value too long for the buffer is cut but still terminated, and the status stays OK.
    snprintf(out, size, "%s", (it->second.*field).c_str());
    return PPL_STATUS_OK;
}
PplStatus IpOf(const char* n, char* o, unsigned int s)
{
    return Answer(n, o, s, &Addr::ip, PPL_STATUS_FAILURE);
}
PplStatus MacOf(const char* n, char* o, unsigned int s)
{
    return Answer(n, o, s, &Addr::mac, PPL_STATUS_NOT_SUPPORTED);
}
PplStatus MaskOf(const char* n, char* o, unsigned int s)
{
    return Answer(n, o, s, &Addr::netmask, PPL_STATUS_FAILURE);
}

// Replaces all three fields at once; a change of IP alone has to repeat the old MAC and netmask.
void SetAddr(const std::string& name, const Addr& addr)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_addrs[name] = addr;
}
void Unset(const std::string& name)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_addrs.erase(name);
}

// A monitor whose passes the test runs itself, on its own thread.
class SteppedMonitor : public VaskImsNwIfMonitor
{
  public:
    using VaskImsNwIfMonitor::RunPass;
};

// The MACs differ in their last digits so that the UDN tells which interface it came from: A gives
// "aabbccddee01".
const Addr A{"10.0.0.1", "aa:bb:cc:dd:ee:01", "255.255.255.0"};
const Addr B{"10.0.1.1", "aa:bb:cc:dd:ee:02", "255.255.0.0"};
const Addr C{"10.0.2.1", "aa:bb:cc:dd:ee:03", "255.0.0.0"};
// Has no MAC, so it cannot supply a UDN; the sequences expect an empty one while it alone is up.
const Addr LO{"127.0.0.1", "", "255.0.0.0"};

// One dispatched event as a test wants it. ips is compared for each event, udn for EV_NW_UPDATE
// alone; other events must carry no payload.
struct Expect {
    uint32_t id;
    std::vector<std::string> ips;
    const char* udn;
};

// Connects scripted addresses to recorded events. A monitor pass reads the addresses through the
// three handlers and reports changes to the listener, which queues events for the dispatcher, and
// the dispatcher hands them to m_fsm. Delivery is asynchronous, so tests read the result through
// Drain or a timed wait. The handlers and g_addrs are global, so SetUp clears the map and TearDown
// takes the handlers out.
class NwIfTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        {
            std::lock_guard<std::mutex> lock(g_lock);
            g_addrs.clear();
        }
        PplSetLocalIpAddressHandler(IpOf);
        PplSetLocalMacAddressHandler(MacOf);
        PplSetLocalNetmaskHandler(MaskOf);
        // The recording machine is added before dispatching starts, so no event can be delivered
        // without it.
        ASSERT_EQ(VASK_OK, m_dispatcher.AddFsm(&m_fsm));
        ASSERT_EQ(VASK_OK, m_dispatcher.Init());
        ASSERT_EQ(VASK_OK, m_dispatcher.StartDispatch());
    }
    void TearDown() override
    {
        // Must come before the members are destroyed: m_fsm is declared after the dispatcher and
        // therefore goes first.
        m_dispatcher.StopDispatch();
        PplSetLocalIpAddressHandler(nullptr);
        PplSetLocalMacAddressHandler(nullptr);
        PplSetLocalNetmaskHandler(nullptr);
    }

    // The events dispatched since the last call: a marker queued behind them (same priority,
    // so after them) tells when all have arrived.
    std::vector<PirlRecordedEvent> Drain()
    {
        VaskFsmEvent* marker = new VaskFsmEvent(kMarker, nullptr, VASK_IMS_PRIORITY_REQUEST);
        EXPECT_EQ(VASK_OK, m_dispatcher.Enqueue(*marker));
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(PirlWaitUntil(
            [&] {
                std::vector<PirlRecordedEvent> e = m_fsm.Events();
                return !e.empty() && e.back().id == kMarker;
            },
            kWaitMs));
        std::vector<PirlRecordedEvent> events = m_fsm.Events();
        // Emptied so that the next call sees only later events; the marker is then dropped from
        // the copy and never counts as a result.
        m_fsm.Clear();
        events.pop_back();
        return events;
    }

    void ExpectEvents(const std::vector<Expect>& want, const std::string& what)
    {
        std::vector<PirlRecordedEvent> got = Drain();
        // Fatal, because the loop indexes got by the size of want. It leaves this helper only, and
        // the calling test carries on.
        ASSERT_EQ(want.size(), got.size()) << what;
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(want[i].id, got[i].id) << what << " event " << i;
            EXPECT_EQ(static_cast<uint32_t>(VASK_IMS_PRIORITY_REQUEST), got[i].priority) << what;
            EXPECT_EQ(want[i].ips, got[i].ips) << what << " event " << i;
            // The payload is only meaningful for an update, so its validity and UDN are checked in
            // this branch alone.
            if (want[i].id == EV_NW_UPDATE) {
                EXPECT_TRUE(got[i].valid) << what;
                EXPECT_EQ(want[i].udn, got[i].udn) << what << " event " << i;
            } else {
                EXPECT_FALSE(got[i].hasPayload) << what;
            }
        }
    }

    // Declared ahead of the dispatcher, which keeps its address, and so destroyed after it.
    VaskImsEventQueue m_queue{10, false};
    VaskImsEventDispatcher m_dispatcher{&m_queue, 1048576, 127};
    PirlRecordingFsm m_fsm;
};

// What changes before one pass, and what that pass must send. Additions are applied before
// removals, so a name in both lists ends up without an address.
struct Step {
    std::vector<std::pair<std::string, Addr>> up; // set before the pass
    std::vector<std::string> gone;                // addresses removed before the pass
    std::vector<Expect> events;
};

// monitored goes to the monitor's AddNwIf and chosen to the listener's Init, so the two lists can
// differ.
struct SequenceCase {
    const char* name;
    const char* monitored;
    const char* chosen;
    std::vector<Step> steps;
};

} // namespace

TEST_F(NwIfTest, SequencesGiveTheirEvents)
{
    const Expect downEvent{EV_NW_DOWN, {}, ""};
    // Each step reads: addresses set, names removed, events wanted; three empty braces are a pass
    // that must stay silent. Interfaces coming up in one pass share one update at its end, while a
    // loss is reported at once. So when a goes and b comes in the same pass, the down event
    // precedes the update with 10.0.1.1. That update keeps the UDN aabbccddee01, taken from a,
    // although a is no longer up.
    const SequenceCase cases[] = {
        {"one chosen interface comes up",
         "a",
         "a",
         {{{{"a", A}}, {}, {{EV_NW_UPDATE, {"10.0.0.1"}, "aabbccddee01"}}}, {{}, {}, {}}}},
        {"two come up in one pass",
         "a,b",
         "a,b",
         {{{{"a", A}, {"b", B}}, {}, {{EV_NW_UPDATE, {"10.0.0.1", "10.0.1.1"}, "aabbccddee01"}}}}},
        {"three watched, two chosen, all up in one pass",
         "a,b,c",
         "a,c",
         {{{{"a", A}, {"b", B}, {"c", C}}, {}, {{EV_NW_UPDATE, {"10.0.0.1", "10.0.2.1"}, "aabbccddee01"}}},
          {{}, {"b"}, {}},
          {{{"b", B}}, {}, {}}}},
        {"the only interface loses its address",
         "a",
         "a",
         {{{{"a", A}}, {}, {{EV_NW_UPDATE, {"10.0.0.1"}, "aabbccddee01"}}}, {{}, {"a"}, {downEvent}}}},
        {"one of two goes down",
         "a,b",
         "a,b",
         {{{{"a", A}, {"b", B}}, {}, {{EV_NW_UPDATE, {"10.0.0.1", "10.0.1.1"}, "aabbccddee01"}}},
          {{}, {"a"}, {{EV_NW_UPDATE, {"10.0.1.1"}, "aabbccddee01"}}},
          {{}, {"b"}, {downEvent}}}},
        {"an address changes",
         "a",
         "a",
         {{{{"a", A}}, {}, {{EV_NW_UPDATE, {"10.0.0.1"}, "aabbccddee01"}}},
          {{{"a", {"10.0.0.9", A.mac, A.netmask}}}, {}, {{EV_NW_UPDATE, {"10.0.0.9"}, "aabbccddee01"}}}}},
        {"only loopback is up", "lo", "lo", {{{{"lo", LO}}, {}, {{EV_NW_UPDATE, {"127.0.0.1"}, ""}}}}},
        {"loopback first, the UDN comes from the first real interface",
         "lo,a",
         "lo,a",
         {{{{"lo", LO}}, {}, {{EV_NW_UPDATE, {"127.0.0.1"}, ""}}},
          {{{"a", A}}, {}, {{EV_NW_UPDATE, {"127.0.0.1", "10.0.0.1"}, "aabbccddee01"}}}}},
        {"the UDN source stays after its interface went down",
         "a,b",
         "a,b",
         {{{{"a", A}}, {}, {{EV_NW_UPDATE, {"10.0.0.1"}, "aabbccddee01"}}},
          {{{"b", B}}, {"a"}, {downEvent, {EV_NW_UPDATE, {"10.0.1.1"}, "aabbccddee01"}}}}},
        {"a name that is not monitored never comes up",
         "a",
         "a,x",
         {{{{"a", A}, {"x", B}}, {}, {{EV_NW_UPDATE, {"10.0.0.1"}, "aabbccddee01"}}}}},
    };
    for (const SequenceCase& c : cases) {
        // Made anew for each case, so neither the UDN source nor the up state carries over. The
        // listener is declared second and so destroyed first, while the monitor it is registered
        // with still exists.
        SteppedMonitor monitor;
        VaskImsNwIfListener listener(&m_dispatcher, &monitor);
        ASSERT_EQ(VASK_OK, monitor.AddNwIf(c.monitored)) << c.name;
        ASSERT_EQ(VASK_OK, listener.Init(c.chosen)) << c.name;
        int n = 0;
        for (const Step& s : c.steps) {
            for (const auto& u : s.up) {
                SetAddr(u.first, u.second);
            }
            for (const std::string& g : s.gone) {
                Unset(g);
            }
            // The pass runs on this thread and has ended on return; only the dispatching remains
            // to be waited for.
            monitor.RunPass();
            ExpectEvents(s.events, std::string(c.name) + ", step " + std::to_string(n++));
            if (listener.GetNameCount() >= 2) {
                // Interfaces may well be up here. The number belongs to the batch being reported,
                // and one left above zero would mean that the batch never ended.
                EXPECT_EQ(0, monitor.GetNumOfNwIfsUp()) << c.name; // every batch closed
            }
        }
        // The next case must start with no addresses. The lock is declared last and so released
        // before the listener and monitor are destroyed.
        std::lock_guard<std::mutex> lock(g_lock);
        g_addrs.clear();
    }
}

TEST_F(NwIfTest, ChosenNamesAndMonitoredNames)
{
    struct InitCase {
        const char* names;
        std::vector<std::string> chosen;
        bool registered;
    };
    // A repeated name keeps its first place, and empty elements are skipped. eth1 and eth10 are
    // different names although one begins with the other. If nothing is left, Init still returns
    // VASK_OK but the listener is not registered.
    const InitCase inits[] = {
        {"a,a", {"a"}, true},
        {"", {}, false},
        {"a,,b", {"a", "b"}, true},
        {"eth10,eth1", {"eth10", "eth1"}, true},
        {",", {}, false},
        {nullptr, {}, false},
        {"eth1,eth10,eth1", {"eth1", "eth10"}, true},
    };
    for (const InitCase& c : inits) {
        SteppedMonitor monitor;
        VaskImsNwIfListener listener(&m_dispatcher, &monitor);
        const char* what = c.names != nullptr ? c.names : "(null)";
        ASSERT_EQ(VASK_OK, listener.Init(c.names)) << what;
        EXPECT_EQ(c.registered, listener.IsRegistered()) << what;
        std::vector<std::string> chosen;
        for (int i = 0; i < listener.GetNameCount(); ++i) {
            chosen.push_back(listener.GetName(i));
        }
        EXPECT_EQ(c.chosen, chosen) << what;
        // A listener registered already is refused by the monitor, so registration is real.
        EXPECT_EQ(c.registered ? VASK_ERR_FAILURE : VASK_OK, monitor.AddNwIfListener(&listener)) << what;
        // For an unregistered listener the check above has just registered it, so that is undone
        // here.
        if (!c.registered) {
            monitor.RemoveNwIfListener(&listener);
        }
    }

    struct AddCase {
        const char* names;
        int rc;
    };
    // The rows share one monitor, so their order matters. "a,,b" adds two names, after which "a"
    // and "b,a" bring nothing new and fail, while "a,c" succeeds because c is new. The last row
    // holds two backslashes in memory, which stand for one at the end of the name before the
    // comma.
    const AddCase adds[] = {
        {"", VASK_ERR_FAILURE}, {",", VASK_ERR_FAILURE}, {nullptr, VASK_ERR_FAILURE},
        {"a,,b", VASK_OK},      {"a", VASK_ERR_FAILURE}, {"b,a", VASK_ERR_FAILURE},
        {"a,c", VASK_OK},       {"d\\\\,e", VASK_OK}, // an escaped backslash inside a name
    };
    SteppedMonitor monitor;
    for (const AddCase& c : adds) {
        EXPECT_EQ(c.rc, monitor.AddNwIf(c.names)) << (c.names != nullptr ? c.names : "(null)");
    }
    EXPECT_EQ(VASK_ERR_FAILURE, monitor.AddNwIf("z\\")) << "an escape at the end does not parse";
    EXPECT_EQ(VASK_ERR_FAILURE, monitor.RemoveNwIf("zz"));
    // c came in with the partly known list "a,c", so this also proves that its new name was kept.
    // The second removal finds it gone.
    EXPECT_EQ(VASK_OK, monitor.RemoveNwIf("c"));
    EXPECT_EQ(VASK_ERR_FAILURE, monitor.RemoveNwIf("c"));
}

TEST_F(NwIfTest, InitWhileUpSendsDownThenUpdateAtNextPass)
{
    SteppedMonitor monitor;
    VaskImsNwIfListener listener(&m_dispatcher, &monitor);
    ASSERT_EQ(VASK_OK, monitor.AddNwIf("a,b"));
    ASSERT_EQ(VASK_OK, listener.Init("a"));
    SetAddr("a", A);
    // b is monitored and up but not chosen yet, so the first update must leave it out. Its address
    // does not change again, which is why the next choice needs a report of its own.
    SetAddr("b", B);
    monitor.RunPass();
    ExpectEvents({{EV_NW_UPDATE, {"10.0.0.1"}, "aabbccddee01"}}, "first choice");

    // Choosing again while a is up: down at once, and the interfaces already up are reported
    // at the end of the next pass although no address changed.
    ASSERT_EQ(VASK_OK, listener.Init("b,a"));
    // Checked before any pass runs, so the down event can only come from Init.
    ExpectEvents({{EV_NW_DOWN, {}, ""}}, "new choice");
    monitor.RunPass();
    // Records in the order of the chosen names; the UDN from the first interface seen coming up.
    ExpectEvents({{EV_NW_UPDATE, {"10.0.1.1", "10.0.0.1"}, "aabbccddee01"}}, "next pass");
    EXPECT_EQ(0, monitor.GetNumOfNwIfsUp());
    // The repeated report is owed once; a further pass without changes must send nothing.
    monitor.RunPass();
    ExpectEvents({}, "quiet pass");

    // Choosing nothing: down, and no further report reaches the listener.
    ASSERT_EQ(VASK_OK, listener.Init(""));
    ExpectEvents({{EV_NW_DOWN, {}, ""}}, "empty choice");
    // Taking the address away would give a registered listener a down report, so the silence shows
    // it is no longer registered.
    Unset("a");
    monitor.RunPass();
    ExpectEvents({}, "unregistered");
}

TEST_F(NwIfTest, RemovingAnUpInterfaceReportsItDownFirst)
{
    SteppedMonitor monitor;
    VaskImsNwIfListener listener(&m_dispatcher, &monitor);
    ASSERT_EQ(VASK_OK, monitor.AddNwIf("a,b"));
    ASSERT_EQ(VASK_OK, listener.Init("a,b"));
    SetAddr("a", A);
    SetAddr("b", B);
    monitor.RunPass();
    ExpectEvents({{EV_NW_UPDATE, {"10.0.0.1", "10.0.1.1"}, "aabbccddee01"}}, "both up");
    // The address of b stays set and no pass runs, so the report must come from RemoveNwIf itself.
    // With a still up it becomes an update holding the remaining address, not a down event.
    ASSERT_EQ(VASK_OK, monitor.RemoveNwIf("b"));
    ExpectEvents({{EV_NW_UPDATE, {"10.0.0.1"}, "aabbccddee01"}}, "b removed");
    ASSERT_EQ(VASK_OK, monitor.RemoveNwIf("a"));
    ExpectEvents({{EV_NW_DOWN, {}, ""}}, "a removed");
    // Both addresses are still there, but with no name monitored the pass has nothing to look at.
    monitor.RunPass();
    ExpectEvents({}, "nothing monitored");

    // An up report pending for a new listener goes with its interface.
    ASSERT_EQ(VASK_OK, monitor.AddNwIf("a"));
    monitor.RunPass();
    ExpectEvents({{EV_NW_UPDATE, {"10.0.0.1"}, "aabbccddee01"}}, "a monitored again");
    ASSERT_EQ(VASK_OK, listener.Init("a"));
    ExpectEvents({{EV_NW_DOWN, {}, ""}}, "chosen again");
    // Falls between the new choice and the pass that would report a as up. The listener was
    // already told down by Init, so neither a second down nor an update may follow.
    ASSERT_EQ(VASK_OK, monitor.RemoveNwIf("a"));
    monitor.RunPass();
    ExpectEvents({}, "pending report removed");
}

TEST_F(NwIfTest, ReportTypesOneAndTwoMeanUpAndDown)
{
    // Needed only to construct and register the listener; no pass runs, and the reports are handed
    // to NwIfChanged directly.
    SteppedMonitor monitor;
    VaskImsNwIfListener listener(&m_dispatcher, &monitor);
    ASSERT_EQ(VASK_OK, listener.Init("a"));
    VaskNwIfInfo info;
    // Clears the fields not filled in below, so that the whole structure has defined contents.
    memset(&info, 0, sizeof info);
    snprintf(info.ipAddress, sizeof info.ipAddress, "%s", "192.168.3.4");
    snprintf(info.macAddress, sizeof info.macAddress, "%s", "02:00:00:00:00:09");
    info.isUp = info.isActive = true;
    struct Case {
        int32_t type;
        const char* name;
        std::vector<Expect> events;
    };
    // The rows run in order on one listener, and each starts from the state the last one left.
    // Type 1 brings a up, 2 takes it down, and 3 brings it up again since it was down. The same
    // info, with isUp true, is passed each time, so the type decides and not the flag.
    const Case cases[] = {
        {1, "a", {{EV_NW_UPDATE, {"192.168.3.4"}, "020000000009"}}},
        {1, "a", {}}, // already up
        {3, "b", {}}, // not chosen
        {7, "a", {}}, // unknown type
        {2, "a", {{EV_NW_DOWN, {}, ""}}},
        {4, "a", {}}, // already down
        {3, "a", {{EV_NW_UPDATE, {"192.168.3.4"}, "020000000009"}}},
        {0, "a", {}}, // the same address
    };
    for (const Case& c : cases) {
        VaskNwIfEventImpl event(c.type, c.name, info);
        listener.NwIfChanged(event);
        ExpectEvents(c.events, "type " + std::to_string(c.type) + " " + c.name);
    }
}

TEST_F(NwIfTest, MonitorThreadReportsAndEndsPromptly)
{
    SetAddr("a", A);
    {
        // A short interval instead of the default keeps the waits below short.
        VaskImsNwIfMonitor monitor(20);
        VaskImsNwIfListener listener(&m_dispatcher, &monitor);
        ASSERT_EQ(VASK_OK, monitor.AddNwIf("a"));
        ASSERT_EQ(VASK_OK, listener.Init("a"));
        // Comes after the address, the name and the listener are set, so the first pass of the
        // thread already has an interface to report.
        ASSERT_EQ(VASK_OK, monitor.Init());
        EXPECT_EQ(VASK_ERR_STATE, monitor.Init());
        ASSERT_TRUE(m_fsm.WaitForEvents(1, kWaitMs));
        // Removed only once the update has arrived. Earlier, the address could vanish before a
        // pass had seen it, and no event would follow.
        Unset("a");
        // Waits for two in total, as the first event has not been cleared.
        ASSERT_TRUE(m_fsm.WaitForEvents(2, kWaitMs));
        std::vector<PirlRecordedEvent> events = m_fsm.Events();
        EXPECT_EQ(static_cast<uint32_t>(EV_NW_UPDATE), events[0].id);
        EXPECT_EQ(static_cast<uint32_t>(EV_NW_DOWN), events[1].id);
        m_fsm.Clear();

        // The listener goes first (it unregisters), then the monitor with its thread.
    }
    std::unique_ptr<VaskImsNwIfMonitor> monitor(new VaskImsNwIfMonitor); // the application's 1000 ms
    ASSERT_EQ(VASK_OK, monitor->Init());
    // Gives the new thread time to finish its first pass and start waiting, so the reset below has
    // to end a wait.
    PplThreadSleep(50);
    int64_t start = PirlNowMs();
    monitor.reset();
    int64_t took = PirlNowMs() - start;
    // 900 lies below the 1000 ms interval, so a thread that slept out a full interval would fail,
    // and it leaves 400 ms beyond one check of the flag for a slow machine.
    EXPECT_LT(took, 900) << "the thread checks its stop flag at least every 500 ms";
}
