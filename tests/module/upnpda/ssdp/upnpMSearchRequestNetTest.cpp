// The repeated-search job on loop-back multicast: a full run with its answers, Stop before
// and during Run, the first of two entries on one address, and the refusals of MX 0, a null
// target and an empty list.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "SsdpTestSupport.h"
#include "UpnpStatus.h"
#include "upnpMSearchRequest.h"

using namespace ssdptest;

namespace
{

// Runs the search job against a small simulated device on loop-back. Each M-SEARCH reaches the
// group socket, whose recorder thread stores it and answers from a second socket; the job hands
// answers and its final result to callbacks that fill an Outcome. The tests compare Run's return
// value, that Outcome and the recorded datagrams.
const char kLo[] = "127.0.0.1";

// Atomic because the job may run on a worker thread while the test polls. The -1 in done means
// that no result has arrived yet.
struct Outcome {
    std::atomic<int> done{-1};
    std::atomic<int> calls{0};
    std::atomic<int> answers{0};
};

void OnDone(int result, void* user)
{
    Outcome* o = static_cast<Outcome*>(user);
    // Stored before the call count goes up, so a test that sees calls reach 1 reads the final
    // result.
    o->done = result;
    ++o->calls;
}

int OnAnswer(UpnpCpSsdpInfo*, void* user)
{
    ++static_cast<Outcome*>(user)->answers;
    return 0;
}

class MSearchRequestNet : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Has to come first, since the next step changes the interface and the routes of the
        // current network namespace.
        PIRL_REQUIRE_PRIVATE_NETNS();
        ASSERT_TRUE(EnableLoopbackMulticast());
        ASSERT_TRUE(m_group.JoinGroup(kLo));
        ASSERT_TRUE(m_device.Bind(kLo, 0));
        // Started last: its thread uses m_device as soon as a search arrives, so that socket must
        // already be bound.
        m_wire.reset(new Recorder(m_group, [this](const Datagram& d) {
            if (d.text.compare(0, 8, "M-SEARCH") == 0) {
                m_device.SendTo("HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=60\r\nEXT:\r\nLOCATION: "
                                "http://127.0.0.1:80/d.xml\r\nSERVER: X/1 UPnP/1.0 Y/1\r\nST: ssdp:all\r\n"
                                "USN: uuid:x\r\n\r\n",
                                d.from);
            }
        }));
    }
    // Joins the recorder thread while both sockets still exist.
    void TearDown() override { m_wire.reset(); }

    UdpSocket m_group;
    UdpSocket m_device;
    std::unique_ptr<Recorder> m_wire;
};

TEST_F(MSearchRequestNet, RunsOneSearchOnTheFirstEntryOfEachAddress)
{
    upnpSsdpControlPointEx cp("ssdp:all", 1, 4, nullptr);
    // Same address, different ports: only the entry with port 40010 may be used. The job sends
    // three requests and each gets one answer, hence the two counts of 3.
    UpnpAddress list[] = {{kLo, 40010}, {kLo, 40011}};
    Outcome outcome;
    upnpMSearchRequest job(cp, list, 2, OnAnswer, OnDone, &outcome);
    EXPECT_EQ(0, job.Run());
    EXPECT_EQ(0, outcome.done.load());
    EXPECT_EQ(1, outcome.calls.load());
    EXPECT_EQ(3, outcome.answers.load());
    std::vector<Datagram> sent = m_wire->Matching("M-SEARCH");
    ASSERT_EQ(3u, sent.size());
    for (const Datagram& d : sent) {
        EXPECT_EQ(40010, ntohs(d.from.sin_port));
    }
    EXPECT_FALSE(cp.IsStarted());
}

TEST_F(MSearchRequestNet, StopBeforeRunSendsNothing)
{
    upnpSsdpControlPointEx cp("ssdp:all", 1, 4, nullptr);
    UpnpAddress lo = {kLo, -1};
    Outcome outcome;
    upnpMSearchRequest job(cp, &lo, 1, OnAnswer, OnDone, &outcome);
    // The stop has to be remembered until Run, which then reports the cancellation through the
    // callback too.
    job.Stop();
    EXPECT_EQ(VASK_ERR_CANCELLED, job.Run());
    EXPECT_EQ(VASK_ERR_CANCELLED, outcome.done.load());
    // Longer than the recorder's 50 ms receive timeout, so a stray request would be on record by
    // now.
    PplThreadSleep(200);
    EXPECT_TRUE(m_wire->Matching("M-SEARCH").empty());
}

TEST_F(MSearchRequestNet, StopDuringTheSearchCancelsIt)
{
    // With an MX of 30, finishing within the 5 second wait below points to Stop and not to a
    // search that ran out.
    upnpSsdpControlPointEx cp("ssdp:all", 30, 4, nullptr);
    UpnpAddress lo = {kLo, -1};
    Outcome outcome;
    upnpMSearchRequest job(cp, &lo, 1, OnAnswer, OnDone, &outcome);
    std::thread worker([&] { job.Run(); });
    ASSERT_TRUE(m_wire->WaitFor("M-SEARCH", 3, 5000));
    job.Stop();
    ASSERT_TRUE(PirlWaitUntil([&] { return outcome.calls.load() == 1; }, 5000));
    worker.join();
    EXPECT_EQ(VASK_ERR_CANCELLED, outcome.done.load());
}

TEST_F(MSearchRequestNet, RefusalsReachTheCompletionCallback)
{
    struct Case {
        const char* name;
        const char* target;
        int mx;
        int count;
        int result;
    };
    const Case cases[] = {
        {"MX 0", "ssdp:all", 0, 1, VASK_ERR_INVALID},
        {"null target", nullptr, 1, 1, VASK_ERR_NO_MEMORY},
        {"empty list", "ssdp:all", 1, 0, VASK_ERR_INVALID},
    };
    // The count includes the directory entries and the descriptor used for counting, but equally
    // on both sides, so equal numbers mean a refused Run left nothing open.
    const int before = OpenDescriptors();
    for (const Case& c : cases) {
        upnpSsdpControlPointEx cp(c.target, c.mx, 4, nullptr);
        UpnpAddress lo = {kLo, -1};
        Outcome outcome;
        upnpMSearchRequest job(cp, &lo, c.count, OnAnswer, OnDone, &outcome);
        EXPECT_EQ(c.result, job.Run()) << c.name;
        EXPECT_EQ(c.result, outcome.done.load()) << c.name;
        EXPECT_FALSE(cp.IsStarted()) << c.name;
        EXPECT_EQ(before, OpenDescriptors()) << c.name;
    }
    PplThreadSleep(100);
    EXPECT_TRUE(m_wire->Matching("M-SEARCH").empty());
}

} // namespace
