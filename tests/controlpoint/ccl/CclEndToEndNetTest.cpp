// The whole control-point side against our own hosted device on a second host (the far end
// of a veth pair): discovery into the device list, an action under the device-list mutex,
// a subscription through the builder and the manager with its initial and later events,
// dropped and made again when the device restarts and when our interface goes down and up.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "../../../demo/PirlDemoControlPoint.h"
#include "../../../demo/PirlDemoSwitch.h"
#include "CclCpTestSupport.h"
#include "CclGenaBlockingQueue.h"
#include "CclGenaSubscriptionBuilder.h"
#include "CclGenaSubscriptionManager.h"
#include "CclGenaTestSupport.h"
#include "CclGenaThreadPoolExecutor.h"
#include "PirlPeerChild.h"
#include "PirlTestWait.h"
#include "PirlVethPeer.h"
#include "PplLog.h"
#include "UpnpArgumentsConverter.h"
#include "UpnpCpGenericAction.h"
#include "UpnpCpGenericDevice.h"
#include "UpnpCpService.h"
#include "UpnpGenaControlPoint.h"
#include "UpnpGenericCPDaemon.h"
#include "VaskTimerImpl.h"

using namespace ccltest;

namespace
{

const char kSwitchPower[] = "urn:schemas-upnp-org:service:SwitchPower";

class GetStatus : public UpnpCpGenericAction
{
  public:
    explicit GetStatus(UpnpCpService* service) : UpnpCpGenericAction("GetStatus", service) {}
    std::string status;

  protected:
    int storeOutArgs() override
    {
        UpnpArgumentsConverter converter(m_action);
        char* value = nullptr;
        int rc = converter.GetValue("ResultStatus", &value);
        status = value != nullptr ? value : "";
        delete[] value;
        return UpnpCpService::convertActionOutArgError(rc);
    }
};

// The hosted switch in the peer's namespace, driven by lines on a pipe ("on", "off",
// "restart" (byebye, then alive with the same UDN), "quit").
class RemoteSwitch
{
  public:
    explicit RemoteSwitch(PirlVethPeer& peer)
    {
        const std::string address = peer.PeerAddr();
        m_child.Start(peer, [address](int commands, int answers) {
            pirldemo::DemoSwitch device;
            if (device.Start(address.c_str(), 49152, nullptr) != 0) {
                return 1;
            }
            std::string udn = device.Udn() + "\n";
            (void)!write(answers, udn.data(), udn.size());
            char line[16];
            for (int rounds = 0; rounds < 1200; ++rounds) { // at most two minutes
                pollfd p{commands, POLLIN, 0};
                if (poll(&p, 1, 100) != 1) {
                    continue;
                }
                ssize_t n = read(commands, line, sizeof line - 1);
                if (n <= 0) {
                    break;
                }
                line[n] = '\0';
                if (strncmp(line, "quit", 4) == 0) {
                    break;
                }
                if (strncmp(line, "restart", 7) == 0) {
                    const std::string udn = device.Udn();
                    device.Stop();
                    if (device.Start(address.c_str(), 49152, nullptr, udn.c_str()) != 0) {
                        return 1;
                    }
                    continue;
                }
                device.Service()->GetStateVariable()->SetValue(pirldemo::SwitchService::STATUS,
                                                               strncmp(line, "on", 2) == 0 ? "1" : "0");
            }
            device.Stop();
            return 0;
        });
    }
    // The device's UDN once it runs; empty on time-out.
    std::string Udn() { return m_child.Answer(); }
    void Send(const char* command) { m_child.Send(command); }

  private:
    PirlPeerChild m_child;
};

bool hasEvent(RecordingGenaListener& listener, const std::string& text)
{
    for (const std::string& e : listener.Events()) {
        if (e.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(CclEndToEndNetTest, DiscoverCallSubscribeAndFollowTheDevice)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    PirlVethPeer peer(5);
    ASSERT_TRUE(peer.Up()) << peer.Error();
    RemoteSwitch device(peer); // forked before any thread of ours starts
    const std::string udn = device.Udn();
    ASSERT_FALSE(udn.empty());

    UpnpGenericCPDaemon daemon;
    ASSERT_EQ(0, daemon.Start(nullptr));
    ASSERT_EQ(0, UpnpGenericCP::AddNwIf(peer.LocalIf().c_str(), nullptr));
    ASSERT_EQ(0, UpnpGenericCP::Enable(peer.LocalIf().c_str(), nullptr));
    {
        CpStack stack(TestControlPoint::MODE_ALL, 40400);
        ASSERT_TRUE(stack.StartExecutors());
        ASSERT_EQ(0, stack.StartGeneric());
        ASSERT_TRUE(PirlWaitUntil(
            [&] { return stack.State(udn) == CCL_DEVICE_STATE_ACTIVE && stack.HasTree(udn); }, 30000));

        // A starting device sends its byebyes and alives a little after it starts: a search
        // answer can make it active before them, so the record may briefly be deactivated
        // (no tree) again. What needs the tree waits for it.

        // An action under the device-list mutex, as the application calls them.
        ASSERT_TRUE(PirlWaitUntil(
            [&] {
                VaskMutexGuard guard(stack.m_cp->GetDeviceListMutex());
                CclDevice* record = stack.m_list.GetDevice(udn.c_str());
                UpnpCpGenericDevice* tree = record != nullptr ? record->GetRemoteDevice() : nullptr;
                UpnpCpService* service = tree != nullptr ? tree->GetService(kSwitchPower, 1) : nullptr;
                if (service == nullptr) {
                    return false;
                }
                EXPECT_STREQ("pirl demo switch", record->GetFriendlyName());
                GetStatus action(service);
                EXPECT_EQ(0, action.Execute());
                EXPECT_EQ("0", action.status);
                return true;
            },
            30000));

        VaskThreadFactoryImpl threads(-1, -1);
        VaskTimerImpl timer(threads, 8, false);
        ASSERT_EQ(0, timer.Start());
        CclGenaBlockingQueue queue(8, 2);
        CclGenaThreadPoolExecutor executor(queue, threads);
        ASSERT_EQ(0, executor.Start(2, 2, 0));
        RecordingGenaListener listener;
        {
            CclGenaSubscriptionManager manager(*stack.m_cp, timer, executor, 10);
            CclGenaSubscriptionBuilder builder(udn.c_str(), kSwitchPower, 1, "/GENA/CALLBACK/PATH");
            std::unique_ptr<CclGenaSubscription> sub;
            ASSERT_TRUE(PirlWaitUntil(
                [&] {
                    sub.reset(builder.CreateGenaSubscription(*stack.m_cp));
                    return sub != nullptr;
                },
                30000));
            sub->SetGenaEventListener(&listener);
            ASSERT_EQ(0, manager.AddGenaSubscription(sub.get()));
            EXPECT_TRUE(PirlWaitUntil([&] { return hasEvent(listener, " SEQ 0 Status=0"); }, 30000));
            device.Send("on");
            EXPECT_TRUE(PirlWaitUntil([&] { return hasEvent(listener, " SEQ 1 Status=1"); }, 30000));

            // The device goes and returns: the subscription is dropped (state 3, renewal
            // gone), made again when the record is active, and events flow afterwards.
            size_t seen = listener.Events().size();
            auto eventSince = [&](const char* text) {
                return PirlWaitUntil(
                    [&] {
                        std::vector<std::string> events = listener.Events();
                        for (size_t i = seen; i < events.size(); ++i) {
                            if (events[i].find(text) != std::string::npos) {
                                return true;
                            }
                        }
                        return false;
                    },
                    30000);
            };
            auto restored = [&](const char* initial) {
                EXPECT_TRUE(PirlWaitUntil([&] { return stack.State(udn) == CCL_DEVICE_STATE_ACTIVE; }, 30000))
                    << "record state " << stack.State(udn);
                // The manager schedules the renewal once the exchange that set state 1 returns.
                EXPECT_TRUE(PirlWaitUntil(
                    [&] { return sub->GetState() == 1 && sub->GetTimerTask() != nullptr; }, 30000))
                    << "state " << sub->GetState();
                EXPECT_TRUE(eventSince(initial)) << "a fresh subscription starts with " << initial;
                seen = listener.Events().size();
            };

            // Byebye, then alive with the same UDN: the device restarts with its switch off.
            device.Send("restart");
            ASSERT_TRUE(PirlWaitUntil([&] { return sub->GetState() == 3; }, 30000));
            EXPECT_EQ(nullptr, sub->GetTimerTask());
            restored(" SEQ 0 Status=0");
            device.Send("on");
            EXPECT_TRUE(eventSince(" SEQ 1 Status=1"));

            // Our interface goes down (the subscription is kept) and comes back: every record
            // goes to 2 first, which drops it, and the search that follows finds the device.
            ASSERT_EQ(0, UpnpGenericCP::Disable(peer.LocalIf().c_str(), nullptr));
            ASSERT_TRUE(
                PirlWaitUntil([&] { return stack.State(udn) == CCL_DEVICE_STATE_DEACTIVATED; }, 20000));
            EXPECT_EQ(1, sub->GetState()) << "network down keeps the subscription";
            seen = listener.Events().size();
            ASSERT_EQ(0, UpnpGenericCP::Enable(peer.LocalIf().c_str(), nullptr));
            ASSERT_TRUE(PirlWaitUntil([&] { return sub->GetState() == 3; }, 30000));
            EXPECT_EQ(nullptr, sub->GetTimerTask());
            restored(" SEQ 0 Status=1");
            device.Send("off");
            EXPECT_TRUE(eventSince(" SEQ 1 Status=0"));
            // Subscribed (0), then each time gone (3), back (4) and subscribed again. A starting
            // device sends byebye and alive twice, so a start or restart can pass through gone
            // twice, and a byebye during the first exchange comes before its 0.
            std::vector<int> codes = listener.Codes();
            if (!codes.empty() && codes[0] == 0) {
                codes.erase(codes.begin());
            }
            EXPECT_GE(codes.size(), 6u);
            EXPECT_EQ(0u, codes.size() % 3);
            for (size_t i = 0; i < codes.size(); ++i) {
                EXPECT_EQ(i % 3 == 0 ? 3 : i % 3 == 1 ? 4 : 0, codes[i]) << "code " << i;
            }
            // The application's stop: subscriptions out, then the rest in order.
            manager.RemoveGenaSubscription(sub.get());
        }
        executor.Stop();
        timer.Stop();
        stack.Stop();
    }
    PirlRunWithin(20000, "daemon stop", [&] { daemon.Stop(); });
}

// The demo's control point on its own: it lists the switch, calls it, subscribes, and then
// ends by itself, subscriptions first (the sanitizer build watches its teardown).
TEST(CclEndToEndNetTest, DemoControlPointSubscribesAndEndsOnItsOwn)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    PirlVethPeer peer(6);
    ASSERT_TRUE(peer.Up()) << peer.Error();
    RemoteSwitch device(peer);
    const std::string udn = device.Udn();
    ASSERT_FALSE(udn.empty());
    testing::internal::CaptureStdout();
    const int rc = pirldemo::RunControlPoint(4, {peer.LocalIf()});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(0, rc);
    EXPECT_NE(std::string::npos, out.find("device " + udn)) << out;
    EXPECT_NE(std::string::npos, out.find("event from " + udn)) << out;
}

} // namespace
