// State-variable table on the real shared timer: limits, immediate and moderated events,
// initial values, the moderation timeline on the replaceable tick clock, and teardown.
#include "UpnpStateVariable.h"

#include <gtest/gtest.h>
#include <string.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PirlFakeClock.h"
#include "PirlTestWait.h"
#include "UpnpDeviceShared.h"
#include "UpnpService.h"
#include "UpnpStatus.h"

namespace
{

// A service outside any device stack (so never ready) that records what it is asked to send.
class RecordingService : public UpnpService
{
  public:
    RecordingService() : UpnpService("urn:test:service:Rec:1", "/rec/control", "/rec/event", nullptr, nullptr)
    {
    }

    int NotifyVariable(const char* name, const char* value) const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sent.push_back(std::string(name) + "=" + value);
        return 0;
    }

    std::vector<std::string> Sent() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sent;
    }
    size_t Count() const { return Sent().size(); }

  private:
    mutable std::mutex m_mutex;
    mutable std::vector<std::string> m_sent;
};

void noop(void*, PplTime const&) {}

class StateVariableTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(nullptr, g_ptimer);
        m_factory.reset(new VaskThreadFactoryImpl(-1, -1));
        m_timer.reset(new VaskTimerImpl(*m_factory, 10, false));
        ASSERT_EQ(0, m_timer->Start());
        g_ptimer = m_timer.get();
        m_table.reset(new UpnpStateVariable(&m_service));
    }

    void TearDown() override
    {
        m_timer->Stop();
        m_table.reset();
        g_ptimer = nullptr;
        m_timer.reset();
    }

    // The timer's worker sleeps until the due time it computed; a Schedule makes it read the
    // (fake) clock again at once.
    void Poke() { m_timer->Schedule(noop, nullptr, 1000000, nullptr, -1); }

    bool WaitSent(size_t n, int timeoutMs = 10000)
    {
        return PirlWaitUntil([&] { return m_service.Count() >= n; }, timeoutMs);
    }

    std::string Value(int i)
    {
        std::unique_ptr<char[]> v(m_table->GetValue(i));
        return v ? v.get() : "(null)";
    }

    RecordingService m_service;
    std::unique_ptr<VaskThreadFactoryImpl> m_factory;
    std::unique_ptr<VaskTimerImpl> m_timer;
    std::unique_ptr<UpnpStateVariable> m_table;
};

TEST_F(StateVariableTest, AddChecksEveryLimit)
{
    const std::string name63(63, 'n'), name64(64, 'n');
    const std::string value8191(8191, 'v'), value8192(8192, 'v');
    const std::string init127(127, 'i'), init128(128, 'i');
    struct Case {
        const char* what;
        const char* name;
        const char* value;
        const char* init;
        int rc;
    };
    const Case cases[] = {
        {"longest name", name63.c_str(), "v", nullptr, 0},
        {"name of 64", name64.c_str(), "v", nullptr, UPNP_ERR_TRUNCATED},
        {"null value", "A", nullptr, nullptr, UPNP_ERR_DEV_INVALID_ARGS},
        {"longest value", "B", value8191.c_str(), "", 0},
        {"value of 8192", "C", value8192.c_str(), "", UPNP_ERR_TRUNCATED},
        {"longest initial value", "D", "v", init127.c_str(), 0},
        {"initial value of 128", "E", "v", init128.c_str(), UPNP_ERR_TRUNCATED},
    };
    int added = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(c.rc, m_table->AddStateVariable(c.name, c.value, true, 0, c.init, false)) << c.what;
        added += c.rc == 0 ? 1 : 0;
    }
    ASSERT_EQ(added, m_table->GetCount());
    while (m_table->GetCount() < UpnpStateVariable::MAX_VARIABLES) {
        ASSERT_EQ(0, m_table->AddStateVariable("X", "", false, 0, nullptr, false));
    }
    EXPECT_EQ(29, m_table->GetMaxVariables());
    EXPECT_EQ(UPNP_ERR_DEV_VARIABLES_FULL, m_table->AddStateVariable("Y", "", false, 0, nullptr, false));
    EXPECT_EQ(29, m_table->GetCount());

    std::unique_ptr<char[]> name(m_table->GetName(0));
    EXPECT_STREQ(name63.c_str(), name.get());
    EXPECT_EQ(value8191, Value(1));
    std::unique_ptr<char[]> init(m_table->getInitValue(2));
    EXPECT_STREQ(init127.c_str(), init.get());
}

TEST_F(StateVariableTest, AccessorsOutOfRangeAndStoring)
{
    ASSERT_EQ(0, m_table->AddStateVariable("A", "1", true, 500, "", false));
    for (int i : {-1, 1, 1000}) {
        EXPECT_EQ(nullptr, m_table->GetName(i)) << i;
        EXPECT_EQ(nullptr, m_table->GetValue(i)) << i;
        EXPECT_FALSE(m_table->IsEvented(i)) << i;
        EXPECT_EQ(0, m_table->GetMaxEventRate(i)) << i;
        EXPECT_EQ(VASK_ERR_NO_MEMORY, m_table->InitValue(i, "x")) << i;
        EXPECT_EQ(VASK_ERR_NO_MEMORY, m_table->SetValue(i, "x")) << i;
    }
    EXPECT_TRUE(m_table->IsEvented(0));
    EXPECT_EQ(500, m_table->GetMaxEventRate(0));
    EXPECT_EQ(UPNP_ERR_DEV_INVALID_ARGS, m_table->InitValue(0, nullptr));
    EXPECT_EQ(UPNP_ERR_TRUNCATED, m_table->InitValue(0, std::string(8192, 'x').c_str()));
    EXPECT_EQ(UPNP_ERR_TRUNCATED, m_table->SetValue(0, std::string(8192, 'x').c_str()));
    EXPECT_EQ("1", Value(0));
    EXPECT_EQ(0, m_table->InitValue(0, "2")); // stored without an event
    EXPECT_EQ("2", Value(0));
    EXPECT_EQ(0u, m_service.Count());
}

TEST_F(StateVariableTest, ImmediateEventsOnlyForChangedEventedVariables)
{
    ASSERT_EQ(0, m_table->AddStateVariable("Evented", "a", true, 0, nullptr, false));
    ASSERT_EQ(0, m_table->AddStateVariable("Silent", "a", false, 0, nullptr, false));
    EXPECT_EQ(0, m_table->SetValue(0, "a")); // unchanged
    EXPECT_EQ(0, m_table->SetValue(1, "b"));
    EXPECT_EQ(0, m_table->SetValue(0, "b"));
    EXPECT_EQ(0, m_table->SetValue(0, "c"));
    EXPECT_EQ(0, m_table->SetValue(1, "c"));
    EXPECT_EQ((std::vector<std::string>{"Evented=b", "Evented=c"}), m_service.Sent());
    EXPECT_EQ("c", Value(1));
    EXPECT_EQ(0, m_table->GetPendingEvents());
}

TEST_F(StateVariableTest, ModerationTimelineAtRate1800)
{
    PirlFakeClock clock(PirlFakeClock::kTickClock);
    ASSERT_EQ(0, m_table->AddStateVariable("V", "0", true, 1800, nullptr, false));

    ASSERT_EQ(0, m_table->SetValue(0, "a")); // t = 0: sent at once, a task for 2000
    EXPECT_EQ((std::vector<std::string>{"V=a"}), m_service.Sent());
    EXPECT_EQ(1, m_table->GetPendingEvents());

    clock.AdvanceMs(500);
    ASSERT_EQ(0, m_table->SetValue(0, "b")); // marked, a task for 4000
    EXPECT_EQ(2, m_table->GetPendingEvents());
    clock.AdvanceMs(200);
    ASSERT_EQ(0, m_table->SetValue(0, "c")); // still marked: nothing scheduled
    EXPECT_EQ(2, m_table->GetPendingEvents());
    EXPECT_EQ(1u, m_service.Count());

    clock.AdvanceMs(1299); // 1999
    Poke();
    PplThreadSleep(200);
    EXPECT_EQ(1u, m_service.Count());
    clock.AdvanceMs(1); // 2000
    Poke();
    ASSERT_TRUE(WaitSent(2));
    EXPECT_EQ("V=c", m_service.Sent()[1]);
    // The sender counts its task done just after the send.
    EXPECT_TRUE(PirlWaitUntil([&] { return m_table->GetPendingEvents() == 1; }, 10000));

    clock.AdvanceMs(2000); // 4000
    Poke();
    ASSERT_TRUE(WaitSent(3));
    EXPECT_EQ("V=c", m_service.Sent()[2]);
    EXPECT_TRUE(PirlWaitUntil([&] { return m_table->GetPendingEvents() == 0; }, 10000));

    // Quiet again: the next change goes out at once.
    ASSERT_EQ(0, m_table->SetValue(0, "d"));
    EXPECT_EQ(4u, m_service.Count());
}

TEST_F(StateVariableTest, ASteadyStreamOfChangesStaysAtItsRate)
{
    // Rate 300 ms (a send every 500 ms), a change every 20 ms for 3 s: after the first send
    // each window sends once, never twice in a row at its edge.
    ASSERT_EQ(0, m_table->AddStateVariable("V", "0", true, 300, nullptr, false));
    const int64_t start = PirlNowMs();
    std::vector<int64_t> times;
    size_t seen = 0;
    for (int i = 1; PirlNowMs() - start < 3000; i++) {
        ASSERT_EQ(0, m_table->SetValue(0, std::to_string(i).c_str()));
        PplThreadSleep(20);
        for (size_t n = m_service.Count(); seen < n; seen++) {
            times.push_back(PirlNowMs() - start);
        }
    }
    ASSERT_GE(times.size(), 4u);
    EXPECT_LE(times.size(), 8u);
    for (size_t i = 1; i < times.size(); i++) {
        EXPECT_GE(times[i] - times[i - 1], 400) << "send " << i;
    }
}

TEST_F(StateVariableTest, InitialValueIsNeverSentAndReturnsAfterEachEvent)
{
    ASSERT_EQ(0, m_table->AddStateVariable("LastChange", "X", true, 50, "X", false));
    ASSERT_EQ(0, m_table->SetValue(0, "X"));
    EXPECT_EQ(0u, m_service.Count());
    for (const char* v : {"one", "two"}) {
        ASSERT_EQ(0, m_table->SetValue(0, v));
        EXPECT_EQ("X", Value(0)) << v; // sent at once, then back to the initial value
        ASSERT_TRUE(PirlWaitUntil([&] { return m_table->GetPendingEvents() == 0; }, 10000));
    }
    // The tasks found the initial value and sent nothing more.
    EXPECT_EQ((std::vector<std::string>{"LastChange=one", "LastChange=two"}), m_service.Sent());

    // Two changes inside one period: the second rides on the task.
    ASSERT_EQ(0, m_table->SetValue(0, "three"));
    ASSERT_EQ(0, m_table->SetValue(0, "four"));
    ASSERT_TRUE(WaitSent(4));
    EXPECT_EQ("LastChange=four", m_service.Sent()[3]);
    ASSERT_TRUE(PirlWaitUntil([&] { return m_table->GetPendingEvents() == 0; }, 10000));
    EXPECT_EQ("X", Value(0));
    EXPECT_EQ(4u, m_service.Count());
}

TEST_F(StateVariableTest, EmptyValueWithoutInitialValueKeepsEventing)
{
    ASSERT_EQ(0, m_table->AddStateVariable("SystemUpdateID", "a", true, 50, nullptr, false));
    ASSERT_EQ(0, m_table->SetValue(0, "")); // equals the (empty) initial value: nothing sent
    ASSERT_TRUE(PirlWaitUntil([&] { return m_table->GetPendingEvents() == 0; }, 10000));
    EXPECT_EQ(0u, m_service.Count());
    ASSERT_EQ(0, m_table->SetValue(0, "b"));
    EXPECT_EQ((std::vector<std::string>{"SystemUpdateID=b"}), m_service.Sent());
}

TEST_F(StateVariableTest, ChangeAfterClockStepBackStillEvents)
{
    PirlFakeClock clock(PirlFakeClock::kTickClock);
    ASSERT_EQ(0, m_table->AddStateVariable("V", "0", true, 1800, nullptr, false));
    ASSERT_EQ(0, m_table->SetValue(0, "a")); // sent; a task at +2000
    clock.AdvanceMs(100);
    clock.AdvanceMs(-60000);
    // The latest scheduled time now lies far ahead: scheduled with the plain delay, after
    // the timer refused once for the step back.
    ASSERT_EQ(0, m_table->SetValue(0, "b"));
    EXPECT_EQ(2, m_table->GetPendingEvents());
    clock.AdvanceMs(2000);
    Poke();
    ASSERT_TRUE(WaitSent(2));
    EXPECT_EQ("V=b", m_service.Sent()[1]);
    // The mark is clear: a later change is moderated again, not lost.
    clock.AdvanceMs(100);
    ASSERT_EQ(0, m_table->SetValue(0, "c"));
    clock.AdvanceMs(70000);
    Poke();
    ASSERT_TRUE(WaitSent(3));
    EXPECT_EQ("V=c", m_service.Sent()[2]);
}

TEST_F(StateVariableTest, StoppedTimerSendsAtOnce)
{
    ASSERT_EQ(0, m_table->AddStateVariable("V", "0", true, 100000, nullptr, false));
    ASSERT_EQ(0, m_table->SetValue(0, "a")); // at once, and a task far ahead
    m_timer->Stop();                         // cancels it
    EXPECT_EQ(0, m_table->GetPendingEvents());
    ASSERT_EQ(0, m_table->SetValue(0, "b")); // the timer refuses: sent at once
    ASSERT_EQ(0, m_table->SetValue(0, "c"));
    EXPECT_EQ((std::vector<std::string>{"V=a", "V=b", "V=c"}), m_service.Sent());
}

TEST_F(StateVariableTest, ChangeCancelledByTheTimerStopDoesNotSilenceTheVariable)
{
    ASSERT_EQ(0, m_table->AddStateVariable("V", "0", true, 100000, nullptr, false));
    ASSERT_EQ(0, m_table->SetValue(0, "a")); // sent at once; a task far ahead
    ASSERT_EQ(0, m_table->SetValue(0, "b")); // marked, rides on a second task
    ASSERT_EQ(1u, m_service.Count());
    m_timer->Stop(); // both tasks cancelled: "b" is lost with them
    EXPECT_EQ(0, m_table->GetPendingEvents());
    ASSERT_EQ(0, m_timer->Start()); // the device stack was rebuilt
    ASSERT_EQ(0, m_table->SetValue(0, "c"));
    EXPECT_EQ((std::vector<std::string>{"V=a", "V=c"}), m_service.Sent());
}

TEST_F(StateVariableTest, DestroyingWithTwoQueuedTasksReturns)
{
    struct Case {
        const char* what;
        bool stopTimer; // else the tasks run
    };
    const Case cases[] = {{"tasks run", false}, {"timer stopped", true}};
    for (const Case& c : cases) {
        std::unique_ptr<UpnpStateVariable> table(new UpnpStateVariable(&m_service));
        ASSERT_EQ(0, table->AddStateVariable("A", "0", true, c.stopTimer ? 600000 : 100, nullptr, false));
        ASSERT_EQ(0, table->AddStateVariable("B", "0", true, c.stopTimer ? 600000 : 100, nullptr, false));
        ASSERT_EQ(0, table->SetValue(0, "1"));
        ASSERT_EQ(0, table->SetValue(1, "1"));
        ASSERT_EQ(2, table->GetPendingEvents()) << c.what;
        std::thread stopper;
        if (c.stopTimer) {
            stopper = std::thread([this] {
                PplThreadSleep(100);
                m_timer->Stop();
            });
        }
        PirlRunWithin(30000, c.what, [&] { table.reset(); });
        if (stopper.joinable()) {
            stopper.join();
        }
    }
}

TEST_F(StateVariableTest, SetValueRacingTheTimerStopFinishes)
{
    ASSERT_EQ(0, m_table->AddStateVariable("A", "0", true, 1, nullptr, false));
    ASSERT_EQ(0, m_table->AddStateVariable("B", "0", true, 3, nullptr, false));
    std::atomic<bool> stopped{false};
    PirlRunWithin(60000, "SetValue against Stop", [&] {
        std::thread setter([&] {
            char text[16];
            for (int n = 0; n < 20000 || !stopped.load(); n++) {
                snprintf(text, sizeof text, "%d", n);
                m_table->SetValue(n % 2, text);
            }
        });
        PplThreadSleep(50);
        m_timer->Stop();
        stopped = true;
        setter.join();
    });
    EXPECT_EQ(0, m_table->GetPendingEvents());
}

} // namespace
