// The application subscription against a scripted GENA peer on loopback: granted timeouts
// and the renewal delay, renewal with the SID, failures told to the listener, a cancelled
// exchange that stays final, and a device that goes while its subscribe is in flight.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "CclDeviceList.h"
#include "CclGenaBlockingQueue.h"
#include "CclGenaSubscription.h"
#include "CclGenaSubscriptionManager.h"
#include "CclGenaTestSupport.h"
#include "CclGenaThreadPoolExecutor.h"
#include "PirlScriptedPeer.h"
#include "PirlTestWait.h"
#include "UpnpAddress.h"
#include "UpnpGenaControlPoint.h"
#include "UpnpGenericCP.h"
#include "VaskStatus.h"
#include "VaskThreadFactory.h"
#include "VaskTimerImpl.h"

namespace
{

using Peer = PirlScriptedPeer;

class CclGenaSubscriptionNetTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(0, m_cp.Initialize(16));
        const UpnpAddress addresses[] = {{"127.0.0.1", 50031}};
        ASSERT_EQ(0, m_cp.Start(addresses, 1, nullptr));
    }
    void TearDown() override { m_cp.Finalize(); }

    std::unique_ptr<CclGenaSubscription> make(const Peer& peer)
    {
        std::unique_ptr<CclGenaSubscription> sub(new CclGenaSubscription("uuid:dev-1", &m_cp));
        EXPECT_EQ(0, sub->SetEventSubURL(peer.Url("/evt").c_str()));
        EXPECT_EQ(0, sub->SetCallbackPath("/GENA/CALLBACK/PATH"));
        EXPECT_EQ(0, sub->SetTimeout(300));
        sub->SetGenaEventListener(&m_listener);
        return sub;
    }

    UpnpGenaControlPoint m_cp;
    RecordingGenaListener m_listener;
};

TEST(CclGenaSubscriptionTest, ResubTimeoutIsClampedAndComputedWide)
{
    struct Case {
        int granted, minimum, margin, expected;
    } const cases[] = {
        {1800, 10, 1, 1799},
        {300, 10, 1, 299},
        {5, 10, 1, 9},
        {-1, 10, 1, 9},
        {2147483647, 10, 1, 86400},
        {10, 10, 10, 1},
        {10, 10, 50, 1},
        {1, 1, -2147483647 - 1, 86400},
        {2, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.granted) + "/" + std::to_string(c.minimum) + "/" +
                     std::to_string(c.margin));
        EXPECT_EQ(c.expected, CclGenaSubscription::ComputeResubTimeout(c.granted, c.minimum, c.margin));
    }
}

// One subscribe per granted answer: the result, the state, what the listener hears and the
// delay to the next renewal.
TEST_F(CclGenaSubscriptionNetTest, GrantedTimeoutDecidesTheRenewalDelay)
{
    struct Case {
        const char* name;
        std::string reply;
        int result, state, code, resub;
    } const cases[] = {
        {"1800", GenaGrant("uuid:s-1", "Second-1800"), 0, 1, 0, 1799},
        {"5", GenaGrant("uuid:s-2", "Second-5"), 0, 1, 0, 9},
        {"infinite", GenaGrant("uuid:s-3", "Second-infinite"), 0, 1, 0, 9},
        {"huge", GenaGrant("uuid:s-4", "Second-2147483647"), 0, 1, 0, 86400},
        {"zero", GenaGrant("uuid:s-5", "Second-0"), VASK_ERR_FAILURE, 0, 1, -1},
        {"no SERVER", GenaGrant("uuid:s-6", "Second-300", false), VASK_ERR_FAILURE, 0, 1, -1},
        {"404", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", VASK_ERR_FAILURE, 0, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingGenaListener listener;
        Peer peer({GenaAnswer(c.reply)});
        std::unique_ptr<CclGenaSubscription> sub = make(peer);
        sub->SetGenaEventListener(&listener);
        bool requeue = true;
        EXPECT_EQ(c.result, sub->Execute(&requeue));
        EXPECT_FALSE(requeue);
        EXPECT_EQ(c.state, sub->GetState());
        EXPECT_EQ(std::vector<int>{c.code}, listener.Codes());
        if (c.resub >= 0) {
            EXPECT_EQ(c.resub, sub->GetResubTimeout());
            EXPECT_EQ(sub.get(), m_cp.GetSubscription(sub->GetSID()));
        } else {
            EXPECT_EQ(nullptr, m_cp.GetSubscription("uuid:s-5"));
        }
        ASSERT_TRUE(peer.WaitDone());
        std::string head = peer.Received()[0].head;
        EXPECT_EQ("SUBSCRIBE /evt HTTP/1.1", PirlStartLine(head));
        EXPECT_NE(std::string::npos, head.find("TIMEOUT: Second-300\r\n"));
        EXPECT_NE(std::string::npos, head.find("CALLBACK: <http://127.0.0.1:50031/GENA/CALLBACK/PATH>"));
    }
}

// A renewal carries the SID and no CALLBACK; a failed renewal tells code 2 and passes on the
// listener's wish for a fresh subscribe, which then goes out without SID.
TEST_F(CclGenaSubscriptionNetTest, RenewalUsesSidAndFailureAsksForFreshSubscribe)
{
    Peer peer({GenaAnswer(GenaGrant("uuid:r-1", "Second-1800")),
               GenaAnswer(GenaGrant("uuid:r-1", "Second-600")),
               GenaAnswer("HTTP/1.1 412 Precondition Failed\r\nContent-Length: 0\r\n\r\n"),
               GenaAnswer(GenaGrant("uuid:r-2", "Second-300"))});
    std::unique_ptr<CclGenaSubscription> sub = make(peer);
    bool requeue = false;
    ASSERT_EQ(0, sub->Execute(&requeue));
    ASSERT_EQ(0, sub->Execute(&requeue));
    EXPECT_EQ(599, sub->GetResubTimeout());
    EXPECT_NE(0, sub->Execute(&requeue));
    EXPECT_TRUE(requeue);
    EXPECT_EQ(0, sub->GetState());
    EXPECT_EQ(nullptr, m_cp.GetSubscription("uuid:r-1"));
    ASSERT_EQ(0, sub->Execute(&requeue));
    EXPECT_EQ(1, sub->GetState());
    EXPECT_STREQ("uuid:r-2", sub->GetSID());
    EXPECT_EQ((std::vector<int>{0, 2, 0}), m_listener.Codes());

    ASSERT_TRUE(peer.WaitDone());
    auto seen = peer.Received();
    ASSERT_EQ(4u, seen.size());
    for (int i : {1, 2}) {
        EXPECT_NE(std::string::npos, seen[i].head.find("SID: uuid:r-1\r\n"));
        EXPECT_EQ(std::string::npos, seen[i].head.find("CALLBACK"));
    }
    EXPECT_EQ(std::string::npos, seen[3].head.find("SID:"));
    EXPECT_NE(std::string::npos, seen[3].head.find("CALLBACK"));
}

// A cancelled exchange leaves state 2 for good: neither a device-back nor a later Execute
// changes it, and the listener hears nothing more.
TEST_F(CclGenaSubscriptionNetTest, CancelledExchangeIsFinal)
{
    PirlLatch seen;
    Peer peer({{Peer::ReadHead(), Peer::Call([&] { seen.Open(); }), Peer::HoldUntilClosed(20000)}});
    std::unique_ptr<CclGenaSubscription> sub = make(peer);
    int result = -1;
    std::thread t([&] { result = sub->Execute(nullptr); });
    ASSERT_TRUE(seen.Wait(10000));
    sub->Cancel();
    t.join();
    EXPECT_EQ(VASK_ERR_CANCELLED, result);
    EXPECT_EQ(2, sub->GetState());
    EXPECT_FALSE(sub->DeviceStateChanged(CclGenaSubscription::DEVICE_BACK));
    EXPECT_FALSE(sub->DeviceStateChanged(CclGenaSubscription::DEVICE_GONE));
    sub->SetState(0);
    EXPECT_EQ(2, sub->GetState());
    EXPECT_EQ(VASK_ERR_FAILURE, sub->Execute(nullptr));
    EXPECT_TRUE(m_listener.Codes().empty());
}

// The device goes while the subscribe is in flight: the grant does not revive the
// subscription, which leaves the GENA table again.
TEST_F(CclGenaSubscriptionNetTest, DeviceGoneDuringSubscribeKeepsGone)
{
    PirlLatch seen, proceed;
    Peer peer({{Peer::ReadHead(), Peer::Call([&] {
                    seen.Open();
                    proceed.Wait(10000);
                }),
                Peer::Send(GenaGrant("uuid:g-1", "Second-300"))}});
    std::unique_ptr<CclGenaSubscription> sub = make(peer);
    int result = -1;
    std::thread t([&] { result = sub->Execute(nullptr); });
    ASSERT_TRUE(seen.Wait(10000));
    EXPECT_FALSE(sub->DeviceStateChanged(CclGenaSubscription::DEVICE_GONE));
    proceed.Open();
    t.join();
    EXPECT_EQ(3, sub->GetState());
    EXPECT_EQ(nullptr, m_cp.GetSubscription("uuid:g-1"));
    EXPECT_EQ(std::vector<int>{3}, m_listener.Codes());
    EXPECT_TRUE(sub->DeviceStateChanged(CclGenaSubscription::DEVICE_BACK));
    EXPECT_EQ(0, sub->GetState());
    EXPECT_EQ((std::vector<int>{3, 4}), m_listener.Codes());
    (void)result;
}

// A new event URL waits for the next exchange.
TEST_F(CclGenaSubscriptionNetTest, NextEventUrlAppliesAtNextExecute)
{
    Peer peer({GenaAnswer(GenaGrant("uuid:u-1", "Second-300"))});
    std::unique_ptr<CclGenaSubscription> sub = make(peer);
    sub->SetEventSubURL("http://127.0.0.1:1/old");
    ASSERT_EQ(0, sub->SetNextEventSubURL(peer.Url("/new").c_str()));
    EXPECT_STREQ("http://127.0.0.1:1/old", sub->GetEventSubURL());
    EXPECT_EQ(peer.Url("/new"), sub->GetCurrentEventSubURL().CStr());
    ASSERT_EQ(0, sub->Execute(nullptr));
    EXPECT_EQ(peer.Url("/new"), sub->GetEventSubURL());
    ASSERT_TRUE(peer.WaitDone());
    EXPECT_EQ("SUBSCRIBE /new HTTP/1.1", PirlStartLine(peer.Received()[0].head));
}

// A subscription that its owner deletes after the generic control point (the order an
// application that ends on its own may take): removed by the manager, or only detached by
// the generic control point's stop, it is out of the GENA control point's table and never
// reaches the freed GENA control point (the sanitizer build checks the last step).
TEST(CclGenaSubscriptionEnd, DeletedAfterItsControlPoint)
{
    struct Case {
        const char* name;
        bool throughManager;
    } const cases[] = {{"removed by the manager", true}, {"detached by the stop", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<UpnpGenericCP> generic(new UpnpGenericCP(true));
        UpnpGenaControlPoint* gena = generic->GetGenaControlPoint();
        ASSERT_NE(nullptr, gena);
        const UpnpAddress addresses[] = {{"127.0.0.1", 50033}};
        ASSERT_EQ(0, gena->Start(addresses, 1, nullptr));
        Peer peer({GenaAnswer(GenaGrant("uuid:end-1", "Second-300"))});
        std::unique_ptr<CclGenaSubscription> sub(new CclGenaSubscription("uuid:dev-1", gena));
        ASSERT_EQ(0, sub->SetEventSubURL(peer.Url("/evt").c_str()));
        ASSERT_EQ(0, sub->SetCallbackPath("/GENA/CALLBACK/PATH"));
        ASSERT_EQ(0, sub->AttachGenericCP(*generic));
        EXPECT_NE(0, sub->AttachGenericCP(*generic)) << "attached once";
        if (c.throughManager) {
            VaskThreadFactoryImpl threads(-1, -1);
            VaskTimerImpl timer(threads, 8, false);
            ASSERT_EQ(0, timer.Start());
            CclGenaBlockingQueue queue(8, 2);
            CclGenaThreadPoolExecutor executor(queue, threads);
            ASSERT_EQ(0, executor.Start(2, 2, 0));
            CclDeviceList list(8);
            {
                CclGenaSubscriptionManager manager(list, timer, executor, 10);
                ASSERT_EQ(0, manager.AddGenaSubscription(sub.get()));
                ASSERT_TRUE(PirlWaitUntil([&] { return sub->GetState() == 1; }, 20000));
                EXPECT_EQ(sub.get(), gena->GetSubscription("uuid:end-1"));
                manager.RemoveGenaSubscription(sub.get());
                EXPECT_EQ(nullptr, gena->GetSubscription("uuid:end-1"));
            }
            executor.Stop();
            timer.Stop();
        } else {
            bool requeue = false;
            ASSERT_EQ(0, sub->Execute(&requeue));
            EXPECT_EQ(sub.get(), gena->GetSubscription("uuid:end-1"));
        }
        generic->Stop(); // never started: only the detaching is done
        EXPECT_EQ(nullptr, gena->GetSubscription("uuid:end-1"));
        generic.reset();
        bool requeue = false;
        EXPECT_NE(0, sub->Execute(&requeue)) << "a detached subscription sends nothing";
        sub.reset();
        ASSERT_TRUE(peer.WaitDone());
        EXPECT_EQ(1u, peer.Received().size());
    }
}

} // namespace
