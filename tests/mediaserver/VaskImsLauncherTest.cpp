// The media server's launcher: every cell of its table against the next state and the calls it
// makes, the failures of a start, the lists it copies, and the real dispatch thread with the
// priority of its own outcome events.
#include <gtest/gtest.h>

#include <stdio.h>

#include <memory>
#include <string.h>
#include <string>
#include <vector>

#include "PirlAllocFail.h"
#include "PirlLauncherDoubles.h"
#include "PirlRecordingDeviceSpec.h"
#include "PirlTestWait.h"
#include "VaskImsEventDispatcher.h"
#include "VaskImsEventQueue.h"
#include "VaskStatus.h"
#include "vaskImsEvFriendlyName.h"
#include "vaskImsEvNwIfList.h"
#include "vaskImsSpec.h"

namespace
{

typedef std::vector<std::string> Log;
// Upper bound in milliseconds for the waits of the thread tests, so that a step that never happens
// ends in a failed assertion instead of a hang.
const int kWaitMs = 5000;

VaskNwIfInfo Info(const char* ip, const char* mac)
{
    VaskNwIfInfo info;
    // Zeroed first, so that the bytes behind each string and the fields not filled below hold a
    // known value.
    memset(&info, 0, sizeof info);
    snprintf(info.ipAddress, sizeof info.ipAddress, "%s", ip);
    snprintf(info.macAddress, sizeof info.macAddress, "%s", mac);
    snprintf(info.netmask, sizeof info.netmask, "%s", "255.255.255.0");
    return info;
}

vaskImsEvNwIfList* NwList(const char* ip)
{
    vaskImsEvNwIfList* list = new (std::nothrow) vaskImsEvNwIfList;
    VaskNwIfInfo info = Info(ip, "02:00:00:00:00:01");
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and do not
    // compile in a function that returns a pointer.
    EXPECT_EQ(VASK_OK, list->SetNwIfInfo(1, &info));
    return list;
}

// A payload fitting the event: an address list for EV_NW_UPDATE, a name for EV_SET_FN.
VaskFsmEventPayload* PayloadFor(uint32_t id, const char* ip, const char* name)
{
    if (id == EV_NW_UPDATE) {
        return NwList(ip);
    }
    if (id == EV_SET_FN) {
        return new (std::nothrow) vaskImsEvFriendlyName(name);
    }
    return nullptr;
}

// The launcher over the real queue and dispatcher, with the doubles; events are dispatched on
// the test's thread and the launcher's own events are taken from the queue by the test.
class LauncherParts
{
  public:
    // Members are initialised in the order they are declared, so log exists before the two doubles
    // that take it, and queue before dispatcher. The launcher is made last, once the recording
    // spec is installed and notifications are being logged.
    LauncherParts()
        : description(log), ss(log), queue(10, false), dispatcher(&queue, 1 << 20, 127),
          ims(&dispatcher, nullptr)
    {
        vaskImsSpec::GetInstance(&spec);
        PirlLogNotifications(ims, log);
        launcher.reset(new PirlTestLauncher(&dispatcher, &description, &ss, log));
    }
    // Resets the launcher while the doubles it may still call are alive. Drain then finds launcher
    // null and deletes leftover events without asking for their names.
    ~LauncherParts()
    {
        launcher.reset();
        Drain(false);
        vaskImsSpec::DeleteInstance();
    }

    // Runs the event through the launcher synchronously, so state and log can be checked as soon
    // as Send returns. The payload is handed over to the event; the test never deletes it.
    void Send(uint32_t id, VaskFsmEventPayload* payload)
    {
        VaskFsmEvent event(id, payload, VASK_IMS_PRIORITY_REQUEST);
        launcher->Dispatch(event);
    }
    void Send(uint32_t id) { Send(id, PayloadFor(id, "10.0.0.2", "Name")); }
    // Dispatches the launcher's queued events, or logs them as "q <name>".
    void Drain(bool dispatch)
    {
        // Runs until Dequeue returns null, so an event the launcher queues while another is being
        // dispatched is taken by the same loop. Whoever dequeues an event has to delete it.
        while (VaskFsmEvent* event = queue.Dequeue()) {
            if (dispatch) {
                launcher->Dispatch(*event);
            } else if (launcher) {
                log.Add(std::string("q ") + launcher->GetEventName(static_cast<int>(event->m_id)));
            }
            delete event;
        }
    }
    // Brings the launcher from state 0 into state.
    void Reach(uint32_t state)
    {
        // Indexed by state number. From 0 to 6 the number is a bit set: 1 for a network update, 2
        // for a name, 4 for a start request, so {EV_START, EV_SET_FN} gives 4 + 2 = 6. States 7, 8
        // and 9 share one path and differ in the start's result and in whether its outcome is
        // dispatched.
        static const std::vector<uint32_t> paths[] = {
            {},
            {EV_NW_UPDATE},
            {EV_SET_FN},
            {EV_SET_FN, EV_NW_UPDATE},
            {EV_START},
            {EV_START, EV_NW_UPDATE},
            {EV_START, EV_SET_FN},
            {EV_SET_FN, EV_NW_UPDATE, EV_START},
            {EV_SET_FN, EV_NW_UPDATE, EV_START},
            {EV_SET_FN, EV_NW_UPDATE, EV_START},
        };
        // Makes the start on the path fail, so that the launcher queues EV_FAILURE and the Drain
        // below takes it from 7 to 9.
        if (state == ST_ERROR) {
            launcher->m_deviceStartResult = VASK_ERR_BIND;
        }
        for (uint32_t id : paths[state]) {
            Send(id);
        }
        // For ST_STARTING the outcome is taken off the queue but not dispatched, which leaves the
        // launcher in state 7 with nothing pending.
        Drain(state == ST_STARTED || state == ST_ERROR);
        // Back to a working device, so that a start retried from ST_ERROR succeeds, as its row of
        // the table expects.
        launcher->m_deviceStartResult = 0;
        ASSERT_EQ(state, launcher->GetCurrentState());
        log.Take();
    }

    PirlRecordingDeviceSpec spec;
    PirlCallLog log;
    PirlLoggingDescription description;
    PirlRecordingSsLauncher ss;
    VaskImsEventQueue queue;
    VaskImsEventDispatcher dispatcher;
    VaskImsInterface ims;
    std::unique_ptr<PirlTestLauncher> launcher;
};

class VaskImsLauncherTest : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_EQ(VASK_OK, parts.dispatcher.Init()); }
    LauncherParts parts;
};

// Streaming comes up before the device. The outcome is a queued event, not a direct state change,
// and shows as the last entry because Drain(false) logs it.
const Log kStart = {"ss.start", "dev.new", "dev.start", "started", "q EV_SUCCESS"};
const Log kStop = {"dev.finish", "dev.delete", "ss.stop", "stopped"};

Log Join(std::initializer_list<Log> parts)
{
    Log out;
    for (const Log& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

struct Cell {
    uint32_t state;
    uint32_t event;
    uint32_t next;
    Log calls;
};

std::vector<Cell> Cells()
{
    const Log none;
    const Log fn = {"fn Name"};
    // A new name in ST_STARTED replaces the device only: there is no ss.stop or ss.start here, so
    // streaming keeps running across the rename.
    const Log restartFn = {"dev.finish", "dev.delete", "stopped", "fn Name",
                           "dev.new",    "dev.start",  "started", "q EV_SUCCESS"};
    // Rows of the table: next state per event, -1 for an ignored event, and the calls.
    struct Row {
        int next[7];
        Log calls[7];
    };
    // Columns are the event numbers 0 to 6, from EV_NW_DOWN to EV_FAILURE. Example: row 5 has a
    // start request and a network, so event 2, EV_SET_FN, supplies the last missing piece and
    // leads to 7 with fn followed by kStart. Row 7 stays at 7 without calls for everything but the
    // two outcomes.
    const Row rows[10] = {
        {{-1, 1, 2, 4, -1, -1, -1}, {none, none, fn, none, none, none, none}},
        {{0, 1, 3, 5, -1, -1, -1}, {none, none, fn, none, none, none, none}},
        {{-1, 3, 2, 6, -1, -1, -1}, {none, none, fn, none, none, none, none}},
        {{2, 3, 3, 7, -1, -1, -1}, {none, none, fn, kStart, none, none, none}},
        {{-1, 5, 6, -1, 0, -1, -1}, {none, none, fn, none, none, none, none}},
        {{4, 5, 7, -1, 1, -1, -1}, {none, none, Join({fn, kStart}), none, none, none, none}},
        {{-1, 7, 6, -1, 2, -1, -1}, {none, kStart, fn, none, none, none, none}},
        {{7, 7, 7, 7, 7, 8, 9}, {none, none, none, none, none, none, none}},
        {{6, 7, 7, -1, 3, -1, -1}, {kStop, Join({kStop, kStart}), restartFn, none, kStop, none, none}},
        {{6, 7, 7, 7, 3, -1, -1}, {none, kStart, Join({fn, kStart}), kStart, none, none, none}},
    };
    std::vector<Cell> cells;
    for (uint32_t s = 0; s < 10; ++s) {
        for (uint32_t e = 0; e < 7; ++e) {
            int next = rows[s].next[e];
            // An ignored event must leave the state as it was, so -1 becomes the row's own number.
            cells.push_back({s, e, next < 0 ? s : static_cast<uint32_t>(next), rows[s].calls[e]});
        }
        // Event numbers past the table are dropped in every state.
        cells.push_back({s, 7, s, none});
        cells.push_back({s, 200, s, none});
    }
    return cells;
}

TEST(VaskImsLauncherTableTest, EveryCellGivesItsNextStateAndCalls)
{
    for (const Cell& c : Cells()) {
        LauncherParts parts;
        ASSERT_EQ(VASK_OK, parts.dispatcher.Init());
        parts.Reach(c.state);
        parts.Send(c.event);
        parts.Drain(false);
        EXPECT_EQ(c.next, parts.launcher->GetCurrentState()) << "state " << c.state << " event " << c.event;
        EXPECT_EQ(c.calls, parts.log.Take()) << "state " << c.state << " event " << c.event;
        const bool running = c.next == ST_STARTED ||
                             (c.next == ST_STARTING && c.event != EV_SUCCESS && !(c.state == ST_STARTING));
        // States 7 and 8 are skipped because Reach has already built a device there, so the next
        // state alone does not tell whether one exists. From the others it does: state 5 with
        // EV_SET_FN goes to 7 and needs a device, state 9 with EV_NW_DOWN goes to 6 and must have
        // none.
        if (c.state != ST_STARTING && c.state != ST_STARTED) {
            EXPECT_EQ(running, parts.launcher->GetMediaServer() != nullptr)
                << "state " << c.state << " event " << c.event;
        }
    }
}

TEST(VaskImsLauncherTableTest, NamesOfStatesAndEvents)
{
    LauncherParts parts;
    EXPECT_STREQ("ST_SR0_FN0_NW0", parts.launcher->GetStateName(0));
    EXPECT_STREQ("ST_SR1_FN1_NW0", parts.launcher->GetStateName(6));
    EXPECT_STREQ("ST_ERROR", parts.launcher->GetStateName(9));
    EXPECT_STREQ("Unknown State", parts.launcher->GetStateName(10));
    EXPECT_STREQ("Unknown State", parts.launcher->GetStateName(-1));
    EXPECT_STREQ("EV_NW_DOWN", parts.launcher->GetEventName(0));
    EXPECT_STREQ("EV_FAILURE", parts.launcher->GetEventName(6));
    EXPECT_STREQ("Unknown Event", parts.launcher->GetEventName(7));
}

// A start that fails at one step: what it called, the code it reported, and that nothing is
// left running when ST_ERROR is reached.
TEST(VaskImsLauncherCaseTest, FailedStartsLeaveNothingRunning)
{
    struct Case {
        const char* name;
        std::function<void(LauncherParts&)> setUp;
        bool sendList; // EV_NW_UPDATE with an address list, else without payload
        Log calls;
    };
    // Only what came up is taken down again: a device whose start failed is finished and deleted,
    // one without services is deleted without dev.finish, and a failed streaming start gets no
    // ss.stop.
    const Case cases[] = {
        {"device start fails",
         [](LauncherParts& p) { p.launcher->m_deviceStartResult = VASK_ERR_BIND; },
         true,
         {"ss.start", "dev.new", "dev.start", "dev.finish", "dev.delete", "error 2105", "ss.stop",
          "q EV_FAILURE"}},
        {"device without services",
         [](LauncherParts& p) { p.launcher->m_deviceInitialised = false; },
         true,
         {"ss.start", "dev.new", "dev.delete", "error 2002", "ss.stop", "q EV_FAILURE"}},
        {"no OS name",
         [](LauncherParts& p) { p.spec.m_osName = nullptr; },
         true,
         {"ss.start", "dev.new", "dev.delete", "error 2000", "ss.stop", "q EV_FAILURE"}},
        {"streaming start fails",
         [](LauncherParts& p) { p.ss.m_startResult = VASK_ERR_BIND; },
         true,
         {"ss.start", "error 2105", "q EV_FAILURE"}},
        {"no list ever received", [](LauncherParts&) {}, false, {"error 2000", "q EV_FAILURE"}},
    };
    for (const Case& c : cases) {
        LauncherParts p;
        ASSERT_EQ(VASK_OK, p.dispatcher.Init());
        c.setUp(p);
        p.Send(EV_SET_FN);
        // Even a null payload moves the launcher on to state 3, so the missing list shows only
        // when EV_START needs it.
        p.Send(EV_NW_UPDATE, c.sendList ? NwList("10.0.0.2") : nullptr);
        p.log.Take();
        p.Send(EV_START);
        p.Drain(false);
        EXPECT_EQ(c.calls, p.log.Take()) << c.name;
        // Drain(false) logged and deleted the queued EV_FAILURE, so the test sends one itself to
        // complete the move from ST_STARTING to ST_ERROR.
        p.Send(EV_FAILURE);
        EXPECT_EQ(static_cast<uint32_t>(ST_ERROR), p.launcher->GetCurrentState()) << c.name;
        EXPECT_EQ(nullptr, p.launcher->GetMediaServer()) << c.name;
    }
}

TEST_F(VaskImsLauncherTest, AnEventWithoutListKeepsThePreviousOne)
{
    parts.Send(EV_NW_UPDATE, NwList("10.0.0.7"));
    parts.Send(EV_NW_UPDATE, nullptr);
    parts.Send(EV_SET_FN);
    parts.Send(EV_START);
    // Entry 0 of the log is the name, so ss.start is at index 1. Streaming uses port 50002 and the
    // device 50001, both on the address of the first list.
    EXPECT_EQ(Log({"ss.start", "10.0.0.7:50002"}), Log({parts.log.Copy().at(1), parts.ss.Started().at(0)}));
    EXPECT_EQ(Log({"10.0.0.7:50001"}), parts.launcher->DeviceAddresses());
    // The MAC address 02:00:00:00:00:01 without its colons.
    EXPECT_EQ(Log({"020000000001"}), parts.description.Udns());
}

TEST_F(VaskImsLauncherTest, FifteenCharacterAddressIsKeptWhole)
{
    // 15 characters is the longest dotted IPv4 address and needs 16 bytes with its terminator, so
    // a copy one byte short would lose the last digit.
    parts.Send(EV_NW_UPDATE, NwList("192.168.100.200"));
    parts.Send(EV_SET_FN);
    parts.Send(EV_START);
    parts.Drain(true);
    EXPECT_EQ(static_cast<uint32_t>(ST_STARTED), parts.launcher->GetCurrentState());
    EXPECT_EQ(Log({"192.168.100.200:50002"}), parts.ss.Started());
    EXPECT_EQ(Log({"192.168.100.200:50001"}), parts.launcher->DeviceAddresses());
}

// Each allocation of the copy of a received list failing in turn: the list is dropped with a
// memory error, and a start without a list fails cleanly.
TEST(VaskImsLauncherCaseTest, IncompleteListCopyIsDropped)
{
    for (int n = 0; n < 4; ++n) {
        LauncherParts p;
        ASSERT_EQ(VASK_OK, p.dispatcher.Init());
        VaskFsmEventPayload* list = NwList("10.0.0.2");
        // Armed only around Send, so that neither building the list before it nor the checks after
        // it run into the failure.
        g_failAfter = n;
        p.Send(EV_NW_UPDATE, list);
        g_failAfter = -1;
        EXPECT_EQ(Log({"error 2002"}), p.log.Take()) << "allocation " << n;
        // The update still counts for the state although its list was dropped, so the name and the
        // start request do lead to a start, which then finds no list.
        p.Send(EV_SET_FN);
        p.log.Take();
        p.Send(EV_START);
        p.Drain(false);
        EXPECT_EQ(Log({"error 2000", "q EV_FAILURE"}), p.log.Take()) << "allocation " << n;
    }
}

TEST_F(VaskImsLauncherTest, WithoutStreamingLauncherTheDeviceStillStarts)
{
    // A second launcher on the same doubles. The outcome event it queues is not drained here, so
    // no "q" entry is expected; the destructor of parts deletes it.
    PirlTestLauncher launcher(&parts.dispatcher, &parts.description, nullptr, parts.log);
    EXPECT_EQ(VASK_OK, launcher.Init());
    VaskFsmEvent nw(EV_NW_UPDATE, NwList("10.0.0.2"), VASK_IMS_PRIORITY_REQUEST);
    VaskFsmEvent fn(EV_SET_FN, new vaskImsEvFriendlyName("Name"), VASK_IMS_PRIORITY_REQUEST);
    VaskFsmEvent start(EV_START, nullptr, VASK_IMS_PRIORITY_REQUEST);
    launcher.Dispatch(nw);
    launcher.Dispatch(fn);
    launcher.Dispatch(start);
    EXPECT_EQ(Log({"fn Name", "dev.new", "dev.start", "started"}), parts.log.Take());
    EXPECT_NE(nullptr, launcher.GetMediaServer());
}

TEST_F(VaskImsLauncherTest, InitRunsStreamingThenDescription)
{
    EXPECT_EQ(VASK_OK, parts.launcher->Init());
    EXPECT_EQ(Log({"ss.init"}), parts.log.Take());
    EXPECT_EQ(1, parts.description.InitCalls());

    // The missing product name is found before streaming is initialised, so the log has the error
    // but no ss.init.
    parts.spec.m_productName = nullptr;
    EXPECT_EQ(VASK_ERR_FAILURE, parts.launcher->Init());
    EXPECT_EQ(Log({"error 2000"}), parts.log.Take());
    parts.spec.m_productName = "P";
    parts.ss.m_initResult = VASK_ERR_BIND;
    EXPECT_EQ(VASK_ERR_BIND, parts.launcher->Init());
    EXPECT_EQ(Log({"ss.init", "error 2105"}), parts.log.Take());
    // Still 1, because neither failing Init got as far as the description.
    EXPECT_EQ(1, parts.description.InitCalls());

    // A null streaming launcher is accepted, as the test above shows, so the missing description
    // alone makes this Init fail.
    PirlTestLauncher noDescription(&parts.dispatcher, nullptr, nullptr, parts.log);
    EXPECT_EQ(VASK_ERR_FAILURE, noDescription.Init());
}

TEST_F(VaskImsLauncherTest, DestructorStopsWhatRuns)
{
    parts.Reach(ST_STARTED);
    parts.launcher.reset();
    // The destructor reports "stopped" before it stops streaming, while kStop has these two the
    // other way round.
    EXPECT_EQ(Log({"dev.finish", "dev.delete", "stopped", "ss.stop"}), parts.log.Take());
}

TEST_F(VaskImsLauncherTest, StoppingDispatcherRefusesTheOutcome)
{
    parts.Send(EV_NW_UPDATE);
    parts.Send(EV_SET_FN);
    parts.dispatcher.StopDispatch();
    parts.log.Take();
    parts.Send(EV_START);
    // The outcome cannot be queued, which is reported as error 2000, yet the start itself worked
    // and is still announced. Without the outcome event the launcher stays in ST_STARTING.
    EXPECT_EQ(Log({"ss.start", "dev.new", "dev.start", "error 2000", "started"}), parts.log.Take());
    EXPECT_EQ(static_cast<uint32_t>(ST_STARTING), parts.launcher->GetCurrentState());
}

// The launcher on the real dispatch thread, driven through the control interface.
class VaskImsLauncherThreadTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Registered before dispatching starts, so the launcher sees the first event. The single
        // ss.init below shows that this sequence runs its Init once.
        ASSERT_EQ(VASK_OK, parts.dispatcher.AddFsm(parts.launcher.get()));
        ASSERT_EQ(VASK_OK, parts.dispatcher.Init());
        ASSERT_EQ(VASK_OK, parts.dispatcher.StartDispatch());
        EXPECT_EQ(Log({"ss.init"}), parts.log.Take());
    }
    void TearDown() override
    {
        parts.dispatcher.StopDispatch();
        parts.dispatcher.RemoveFsm(parts.launcher.get());
    }
    void SendList(const char* ip)
    {
        VaskFsmEvent* event = new VaskFsmEvent(EV_NW_UPDATE, NwList(ip), VASK_IMS_PRIORITY_REQUEST);
        ASSERT_EQ(VASK_OK, parts.dispatcher.Enqueue(*event));
    }
    // Waits until the launcher has recorded n states, or returns false after kWaitMs. The count is
    // never reset, so a later phase of a test adds its steps to those before.
    bool WaitStates(size_t n)
    {
        return PirlWaitUntil([&] { return parts.launcher->States().size() >= n; }, kWaitMs);
    }
    LauncherParts parts;
};

TEST_F(VaskImsLauncherThreadTest, RequestNameAndNetworkStartOnce)
{
    ASSERT_EQ(VASK_OK, parts.ims.Start());
    ASSERT_EQ(VASK_OK, parts.ims.SetFriendlyName("Name"));
    SendList("10.0.0.2");
    ASSERT_TRUE(WaitStates(4));
    EXPECT_EQ(std::vector<uint32_t>({4, 6, 7, 8}), parts.launcher->States());
    EXPECT_EQ(1u, parts.log.Count("started"));
}

TEST_F(VaskImsLauncherThreadTest, OutcomeOvertakesAStopQueuedDuringTheStart)
{
    PirlLatch entered;
    PirlLatch release;
    // Holds the dispatch thread inside the streaming start, so that the stop is queued before the
    // outcome is. The wait has a limit, so a failed assertion in the test cannot block that thread
    // for good.
    parts.ss.m_onStart = [&] {
        entered.Open();
        release.Wait(kWaitMs);
    };
    ASSERT_EQ(VASK_OK, parts.ims.Start());
    ASSERT_EQ(VASK_OK, parts.ims.SetFriendlyName("Name"));
    SendList("10.0.0.2");
    ASSERT_TRUE(entered.Wait(kWaitMs));
    ASSERT_EQ(VASK_OK, parts.ims.Stop());
    release.Open();
    ASSERT_TRUE(WaitStates(5));
    // The stop was queued first, but EV_SUCCESS has the higher priority, so 8 comes before 3. The
    // other way round the stop would meet state 7, where the table gives it no calls, and the
    // server would keep running.
    EXPECT_EQ(std::vector<uint32_t>({4, 6, 7, 8, 3}), parts.launcher->States());
    Log log = parts.log.Copy();
    EXPECT_EQ(Log({"fn Name", "ss.start", "dev.new", "dev.start", "started", "dev.finish", "dev.delete",
                   "ss.stop", "stopped"}),
              log);
}

TEST_F(VaskImsLauncherThreadTest, NewNameRebuildsOnlyTheDeviceAndNetworkLossStopsBoth)
{
    ASSERT_EQ(VASK_OK, parts.ims.SetFriendlyName("Name"));
    SendList("10.0.0.2");
    ASSERT_EQ(VASK_OK, parts.ims.Start());
    ASSERT_TRUE(WaitStates(4));
    parts.log.Take();

    ASSERT_EQ(VASK_OK, parts.ims.SetFriendlyName("Other"));
    // The first four states were 2, 3, 7 and 8; the rename passes through 7 and 8 again, which
    // makes six.
    ASSERT_TRUE(WaitStates(6));
    EXPECT_EQ(Log({"dev.finish", "dev.delete", "stopped", "fn Other", "dev.new", "dev.start", "started"}),
              parts.log.Take());

    VaskFsmEvent* down = new VaskFsmEvent(EV_NW_DOWN, nullptr, VASK_IMS_PRIORITY_REQUEST);
    ASSERT_EQ(VASK_OK, parts.dispatcher.Enqueue(*down));
    ASSERT_TRUE(WaitStates(7));
    EXPECT_EQ(static_cast<uint32_t>(ST_SR1_FN1_NW0), parts.launcher->States().back());
    EXPECT_EQ(kStop, parts.log.Take());
    EXPECT_EQ(nullptr, parts.launcher->GetMediaServer());

    SendList("10.0.0.3");
    ASSERT_TRUE(WaitStates(9));
    EXPECT_EQ(static_cast<uint32_t>(ST_STARTED), parts.launcher->States().back());
    EXPECT_EQ(Log({"10.0.0.3:50002"}), parts.ss.Started());
    EXPECT_EQ(Log({"10.0.0.3:50001"}), parts.launcher->DeviceAddresses());
}

} // namespace
