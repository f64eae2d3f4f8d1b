// The launcher driven by the real interface monitor while a veth interface gets an
// address, moves to another, goes down and comes back: the matching daemon calls with the
// launcher's daemon path; interfaces not in its list are left alone.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "../../module/upnpda/ssdp/SsdpTestSupport.h"
#include "PirlTestWait.h"
#include "PirlVethPeer.h"
#include "UpnpCpLauncher.h"
#include "UpnpCpStatus.h"
#include "UpnpGenericCPDaemon.h"
#include "VaskNwIfMonitorImpl.h"
#include "upnpCpAttachedCP.h"
#include "upnpCpStateManager.h"

namespace
{

class StateRecorder : public upnpCpAttachedCP
{
  public:
    int HandleNotifyStateChange(int state) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_states.push_back(state);
        return 0;
    }
    int HandleNotifyAdvertisement(UpnpCpSsdpInfo*, void*) override { return 0; }
    std::vector<int> States()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_states;
    }
    bool WaitFor(const std::vector<int>& states)
    {
        return PirlWaitUntil([&] { return States() == states; }, 15000, 10);
    }

  private:
    std::mutex m_mutex;
    std::vector<int> m_states;
};

// Keeps what every event led to: (interface, result).
class RecordingLauncher : public UpnpCpLauncher
{
  public:
    RecordingLauncher(const char* path, const char* const* names, int count)
        : UpnpCpLauncher(path, names, count)
    {
    }
    int NwIfChanged(VaskNwIfEvent& event) override
    {
        int rc = UpnpCpLauncher::NwIfChanged(event);
        std::lock_guard<std::mutex> guard(m_mutex);
        m_results.push_back({event.GetNwIfName() != nullptr ? event.GetNwIfName() : "", rc});
        return rc;
    }
    std::vector<std::pair<std::string, int>> Results()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_results;
    }

  private:
    std::mutex m_mutex;
    std::vector<std::pair<std::string, int>> m_results;
};

TEST(UpnpCpLauncherNetTest, InterfaceEventsBecomeDaemonCalls)
{
    if (!PirlInPrivateNetns()) {
        GTEST_SKIP() << "needs a private network namespace (run through ctest)";
    }
    ASSERT_TRUE(ssdptest::EnableLoopbackMulticast());
    PirlVethPeer peer(2);
    ASSERT_TRUE(peer.Up()) << peer.Error();
    const std::string dev = peer.LocalIf();
    ASSERT_EQ(0, PirlVethPeer::Sh("ip addr flush dev " + dev));

    StateRecorder cp;
    UpnpGenericCPDaemon daemon;
    ASSERT_EQ(0, daemon.Start("cpd"));
    upnpCpStateManager* manager = upnpCpStateManager::GetInstance();
    ASSERT_EQ(0, manager->Attach(&cp, nullptr));

    const char* mine[] = {dev.c_str()};
    const char* others[] = {"lo"};
    RecordingLauncher launcher("cpd", mine, 1);
    RecordingLauncher stranger("other", others, 1); // another daemon's launcher
    {
        VaskNwIfMonitorImpl monitor(50);
        ASSERT_EQ(0, monitor.AddNwIfListener(&launcher));
        ASSERT_EQ(0, monitor.AddNwIfListener(&stranger));
        ASSERT_EQ(0, monitor.AddNwIf("lo"));
        ASSERT_EQ(0, monitor.AddNwIf(dev.c_str()));
        ASSERT_EQ(0, monitor.Init());

        // lo is up from the start: ignored by the launcher that does not list it, refused
        // for the launcher of another daemon.
        ASSERT_TRUE(PirlWaitUntil([&] { return !stranger.Results().empty(); }, 15000));
        EXPECT_EQ("lo", stranger.Results()[0].first);
        EXPECT_EQ(UPNP_ERR_NOT_INITIALISED, stranger.Results()[0].second);
        EXPECT_EQ(0, manager->GetNwIfCount());

        ASSERT_EQ(0, PirlVethPeer::Sh("ip addr add " + peer.LocalAddr() + "/24 dev " + dev));
        ASSERT_TRUE(cp.WaitFor({1})) << "up: enabled";
        EXPECT_TRUE(manager->IsInitialized()); // set before state 1 goes out
        char* name = manager->GetNwIfName(0);
        ASSERT_NE(nullptr, name);
        EXPECT_EQ(dev, name);
        delete[] name;

        ASSERT_EQ(0, PirlVethPeer::Sh("ip addr add 198.19.7.1/24 dev " + dev));
        ASSERT_EQ(0, PirlVethPeer::Sh("ip addr del " + peer.LocalAddr() + "/24 dev " + dev));
        ASSERT_TRUE(cp.WaitFor({1, 2, 1})) << "address changed: disabled, then enabled";
        UpnpAddress* list = nullptr;
        unsigned n = 0;
        ASSERT_EQ(0, manager->GetAddresses(&list, &n, false));
        ASSERT_EQ(1u, n);
        EXPECT_STREQ("198.19.7.1", list[0].ipAddress) << "SSDP restarted on the new address";
        manager->FreeAddresses(list, n);

        ASSERT_EQ(0, PirlVethPeer::Sh("ip link set " + dev + " down"));
        ASSERT_TRUE(cp.WaitFor({1, 2, 1, 2})) << "down: disabled";
        // State 2 goes out before the SSDP control point is stopped.
        EXPECT_TRUE(PirlWaitUntil([&] { return !manager->IsInitialized(); }, 10000));

        ASSERT_EQ(0, PirlVethPeer::Sh("ip link set " + dev + " up"));
        ASSERT_TRUE(cp.WaitFor({1, 2, 1, 2, 1})) << "up again: enabled";
        monitor.Stop();
    }
    // Every call succeeded; lo's events were ignored (0) without reaching the daemon.
    for (const auto& result : launcher.Results()) {
        EXPECT_EQ(0, result.second) << result.first;
    }
    EXPECT_EQ(1, manager->GetNwIfCount()) << "lo was never added";
    EXPECT_EQ(0, manager->Detach(&cp, nullptr));
    daemon.Stop();
}

} // namespace
