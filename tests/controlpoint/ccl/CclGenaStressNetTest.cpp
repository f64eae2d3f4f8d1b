// Stress with real threads: subscriptions removed and added again in a loop while renewals
// fire every second and device-list events come and go. Run also under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../remote/RemoteTestSupport.h"
#include "CclDevice.h"
#include "CclDeviceList.h"
#include "CclGenaBlockingQueue.h"
#include "CclGenaSubscriptionBuilder.h"
#include "CclGenaSubscriptionManager.h"
#include "CclGenaTestSupport.h"
#include "CclGenaThreadPoolExecutor.h"
#include "PirlRoutePeer.h"
#include "PirlTestWait.h"
#include "UpnpCpDeviceFactory.h"
#include "UpnpGenaControlPoint.h"
#include "VaskThreadFactory.h"
#include "VaskTimerImpl.h"

using namespace remotetest;

namespace
{

// Runs two threads against one subscription manager for three seconds: one adds and removes
// subscriptions, the other makes device records inactive and active again. The peer grants one
// second at a time, so renewals from the timer and executor run in between. Both threads work on
// the same device list, which is changed only under listMutex. The test passes when both threads
// end in time and the peer has seen more than three event requests.
const char kType[] = "urn:schemas-upnp-org:service:RenderingControl";

// Builds an active record with a device tree from description text. The caller owns the result
// until AddDevice puts it in the list.
CclDevice* makeRecord(const PirlRoutePeer& peer, const std::string& udn)
{
    std::string location = peer.Url("/desc.xml");
    ParsedDescription parsed(location,
                             Description(Device(udn, "<serviceList>" + Service() + "</serviceList>")), udn);
    UpnpCpDeviceFactory factory(nullptr);
    CclDevice* d = new CclDevice(udn.c_str(), "Name", nullptr);
    d->SetDeviceState(CCL_DEVICE_STATE_ACTIVE);
    d->SetRemoteDevice(factory.CreateDevice(parsed.Info(), 0));
    return d;
}

TEST(CclGenaStressNetTest, RemoveAndAddWhileRenewalsAndDeviceEventsRun)
{
    PirlRoutePeer peer;
    // With the zero margin set below, a grant of 1 s makes a renewal due after 1 - 0 = 1 s. Every
    // subscription gets the same SID from this one answer.
    peer.Set("/evt", GenaGrant("uuid:stress", "Second-1"));
    VaskThreadFactoryImpl threads(-1, -1);
    VaskTimerImpl timer(threads, 8, false);
    ASSERT_EQ(0, timer.Start());
    CclGenaBlockingQueue queue(8, 2);
    CclGenaThreadPoolExecutor executor(queue, threads);
    ASSERT_EQ(0, executor.Start(2, 2, 0));
    UpnpGenaControlPoint gena;
    ASSERT_EQ(0, gena.Initialize(64));
    const UpnpAddress addresses[] = {{"127.0.0.1", 50041}};
    ASSERT_EQ(0, gena.Start(addresses, 1, nullptr));
    VaskMutex listMutex;
    CclDeviceList list(8);
    const std::vector<std::string> udns = {"uuid:s-0", "uuid:s-1", "uuid:s-2"};
    {
        VaskMutexGuard guard(listMutex);
        for (const std::string& udn : udns) {
            ASSERT_TRUE(list.AddDevice(makeRecord(peer, udn)));
        }
    }
    RecordingGenaListener listener;
    {
        // The inner scope ends the manager while the timer, executor and list it was given still
        // exist.
        CclGenaSubscriptionManager manager(list, timer, executor, 4);
        std::atomic<bool> stop{false};
        auto makeSub = [&](const std::string& udn) {
            CclGenaSubscriptionBuilder builder(udn.c_str(), kType, 1, "/GENA/CALLBACK/PATH");
            CclGenaSubscription* sub = builder.CreateGenaSubscription(list, listMutex, &gena);
            if (sub != nullptr) {
                sub->SetMinimumTimeout(1);
                sub->SetTimeoutMargin(0);
                sub->SetGenaEventListener(&listener);
            }
            return sub;
        };
        std::thread churn([&] {
            std::vector<std::unique_ptr<CclGenaSubscription>> subs;
            for (int round = 0; !stop.load(); ++round) {
                std::unique_ptr<CclGenaSubscription> sub(makeSub(udns[round % udns.size()]));
                // A round is skipped when nothing could be built or the add is refused; the
                // unique_ptr then frees the subscription, which the manager never listed.
                if (sub && manager.AddGenaSubscription(sub.get()) == 0) {
                    subs.push_back(std::move(sub));
                }
                // Four subscriptions stay alive: the fifth push makes the size 5 and the oldest
                // leaves. It is removed from the manager before the erase frees it, because the
                // manager works with the raw pointer.
                if (subs.size() > 4) {
                    manager.RemoveGenaSubscription(subs.front().get());
                    subs.erase(subs.begin());
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            // What is left must leave the manager before the vector frees it at the end of the
            // thread.
            for (auto& sub : subs) {
                manager.RemoveGenaSubscription(sub.get());
            }
        });
        std::thread events([&] {
            for (int round = 0; !stop.load(); ++round) {
                const std::string& udn = udns[round % udns.size()];
                {
                    VaskMutexGuard guard(listMutex);
                    // Three devices and two actions repeat after six rounds: s-0 off, s-1 on, s-2
                    // off, s-0 on, s-1 off, s-2 on. So each device gets both changes.
                    if (round % 2 == 0) {
                        list.SetDeviceState(udn.c_str(), CCL_DEVICE_STATE_INACTIVE);
                    } else {
                        // UpdateDevice leaves the passed record with the caller, so it is freed
                        // here each round.
                        std::unique_ptr<CclDevice> fresh(makeRecord(peer, udn));
                        list.UpdateDevice(fresh.get());
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(15));
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        stop = true;
        // The time limit turns a deadlock between the threads into a failure instead of an endless
        // join.
        PirlRunWithin(60000, "churn thread", [&] { churn.join(); });
        PirlRunWithin(60000, "event thread", [&] { events.join(); });
        EXPECT_GT(peer.Requests("/evt"), 3);
    }
    executor.Stop();
    timer.Stop();
    VaskMutexGuard guard(listMutex);
    // The list does not free its records. Each one is taken out first, since the removal still
    // reads the UDN from it, and then deleted.
    while (list.Size() > 0) {
        CclDevice* d = list.GetDeviceAt(0);
        list.RemoveDevice(d->GetUDN());
        delete d;
    }
}

} // namespace
