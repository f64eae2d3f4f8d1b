// The application control point under discovery load, with the real stack in a private
// namespace and many simulated root devices in this process: a whole network answering one
// search at once, a device whose description never comes, and a pool filled by forged
// announcements. The control point runs four advertisement workers, as the application does.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../remote/RemoteNetSupport.h"
#include "CclCpTestSupport.h"
#include "PirlSimulatedDevices.h"
#include "PirlTestWait.h"
#include "PplThread.h"

using ccltest::CpStack;
using pirlsim::SimulatedDevices;

namespace
{

class CclControlPointLoadNet : public remotetest::DaemonFixture
{
  protected:
    void TearDown() override
    {
        m_stack.reset();
        if (m_devices) {
            m_devices->Stop();
        }
        DaemonFixture::TearDown();
    }
    // The devices answer from now on; the generic control point's start then sends the one
    // search (MX 1) that they answer.
    void start(int count, int room = 128, unsigned int mode = ccltest::TestControlPoint::MODE_RENDERERS)
    {
        m_devices.reset(new SimulatedDevices(count));
        configure(*m_devices);
        ASSERT_TRUE(m_devices->Start());
        m_stack.reset(new CpStack(mode, 40200, room));
        ASSERT_TRUE(m_stack->StartExecutors(4));
        m_startedMs = PirlNowMs();
        ASSERT_EQ(0, m_stack->StartGeneric());
    }
    virtual void configure(SimulatedDevices&) {}
    int active(int from, int to)
    {
        int n = 0;
        for (int i = from; i < to; ++i) {
            n += m_stack->State(m_devices->Udn(i)) == CCL_DEVICE_STATE_ACTIVE;
        }
        return n;
    }

    std::unique_ptr<SimulatedDevices> m_devices;
    std::unique_ptr<CpStack> m_stack;
    int64_t m_startedMs = 0;
};

// 128 devices answer each of the three datagrams of one search for every target at the same
// instant, three answers each (1152 answers within 200 ms): every one of them is listed.
TEST_F(CclControlPointLoadNet, AWholeNetworkAnsweringOneSearchAtOnceIsListed)
{
    start(128, 128, ccltest::TestControlPoint::MODE_ALL);
    EXPECT_TRUE(PirlWaitUntil([&] { return active(0, 128) == 128; }, 20000))
        << active(0, 128) << " of 128 listed";
    EXPECT_GE(m_devices->Searches(), 1);
}

class DeadDescription : public CclControlPointLoadNet
{
  protected:
    void configure(SimulatedDevices& devices) override
    {
        devices.SetDead(0);
        devices.SetAnswerSpreadMs(250);
    }
};

// Device 0 takes its description request and never answers (the GET gives up after 5 s).
// The answers are spread over 250 ms, so its answer to the second datagram of the search
// comes while its first fetch hangs and others still wait: the 15 others are listed soon
// after the search all the same.
TEST_F(DeadDescription, DoesNotHoldTheOthersBehindItsFetch)
{
    start(16);
    ASSERT_TRUE(PirlWaitUntil([&] { return active(1, 16) == 15; }, 20000)) << active(1, 16) << " of 15";
    const int64_t took = PirlNowMs() - m_startedMs;
    EXPECT_LT(took, 2500) << "listed " << took << " ms after the start";
    EXPECT_GE(m_devices->DescriptionRequests(0), 1);
    EXPECT_NE(CCL_DEVICE_STATE_ACTIVE, m_stack->State(m_devices->Udn(0)));
}

class ForgedAnnouncements : public CclControlPointLoadNet
{
  protected:
    void configure(SimulatedDevices& devices) override { devices.SetAnswering(false); }
};

// 128 forged devices from one host fill the discovery pool and are fetched, then say byebye;
// a device announced after them is still listed. (The table and the list get room for 256,
// so that only the pool's limit of 128 is at stake.)
TEST_F(ForgedAnnouncements, ByebyesOfAFullPoolLeaveRoomForANewDevice)
{
    start(129, 256);
    for (int i = 0; i < 128; ++i) {
        ASSERT_TRUE(m_devices->SendToGroup(m_devices->Alive(i)));
        if (i % 16 == 15) {
            PplThreadSleep(20); // the listener's socket keeps its default buffer
        }
    }
    ASSERT_TRUE(PirlWaitUntil([&] { return active(0, 128) == 128; }, 30000)) << active(0, 128) << " of 128";
    for (int i = 0; i < 128; ++i) {
        ASSERT_TRUE(m_devices->SendToGroup(m_devices->Byebye(i)));
        if (i % 16 == 15) {
            PplThreadSleep(20);
        }
    }
    ASSERT_TRUE(PirlWaitUntil([&] { return active(0, 128) == 0; }, 20000))
        << active(0, 128) << " still active";
    ASSERT_TRUE(m_devices->SendToGroup(m_devices->Alive(128)));
    EXPECT_TRUE(PirlWaitUntil([&] { return active(128, 129) == 1; }, 20000));
}

} // namespace
