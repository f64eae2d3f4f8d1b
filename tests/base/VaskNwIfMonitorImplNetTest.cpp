// The interface monitor on a real interface: the veth fixture's local end is given an
// address, moved to another one and taken down, and the monitor reports each change
// through the kernel's interface queries.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PirlTestWait.h"
#include "PirlVethPeer.h"
#include "VaskNwIfMonitorImpl.h"
#include "VaskStatus.h"

namespace
{

struct Seen {
    int type;
    std::string name, ip, mac, netmask;
    bool isUp;
};

class RecordingListener : public VaskNwIfListener
{
  public:
    int NwIfChanged(VaskNwIfEvent& event) override
    {
        VaskNwIfInfo info;
        event.GetNwIfInfo(info);
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.push_back(
            {event.type, event.GetNwIfName(), info.ipAddress, info.macAddress, info.netmask, info.isUp});
        return 0;
    }
    // Waits for the next event; type -1 after the time-out.
    Seen Next(int timeoutMs)
    {
        Seen out = {-1, "", "", "", "", false};
        PirlWaitUntil(
            [&] {
                std::lock_guard<std::mutex> lock(mutex_);
                if (seen_.empty()) {
                    return false;
                }
                out = seen_.front();
                seen_.erase(seen_.begin());
                return true;
            },
            timeoutMs);
        return out;
    }
    size_t Pending()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_.size();
    }

  private:
    std::mutex mutex_;
    std::vector<Seen> seen_;
};

TEST(VaskNwIfMonitorImplNetTest, RealInterfaceComesUpMovesAndGoesDown)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    PirlVethPeer peer;
    ASSERT_TRUE(peer.Up()) << peer.Error();
    const std::string dev = peer.LocalIf();
    // Start without an address, so the first event is the one the address brings.
    ASSERT_EQ(0, PirlVethPeer::Sh("ip addr flush dev " + dev));

    VaskNwIfMonitorImpl monitor(50);
    RecordingListener listener;
    ASSERT_EQ(VASK_OK, monitor.AddNwIfListener(&listener));
    ASSERT_EQ(VASK_OK, monitor.AddNwIf(dev.c_str()));
    ASSERT_EQ(VASK_OK, monitor.AddNwIf("pirlnone0")); // never exists: never reported
    ASSERT_EQ(VASK_OK, monitor.Init());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(0u, listener.Pending());

    ASSERT_EQ(0, PirlVethPeer::Sh("ip addr add " + peer.LocalAddr() + "/24 dev " + dev));
    Seen up = listener.Next(10000);
    EXPECT_EQ(VASK_NWIF_EVENT_UP, up.type);
    EXPECT_EQ(dev, up.name);
    EXPECT_EQ(peer.LocalAddr(), up.ip);
    EXPECT_EQ(peer.LocalMac(), up.mac);
    EXPECT_EQ(peer.Netmask(), up.netmask);
    EXPECT_TRUE(up.isUp);

    // Another subnet's address first, then the old one goes: the interface keeps an address
    // throughout, so only the change is reported.
    ASSERT_EQ(0, PirlVethPeer::Sh("ip addr add 198.19.7.1/24 dev " + dev));
    ASSERT_EQ(0, PirlVethPeer::Sh("ip addr del " + peer.LocalAddr() + "/24 dev " + dev));
    Seen moved = listener.Next(10000);
    EXPECT_EQ(VASK_NWIF_EVENT_ADDRESS_CHANGED, moved.type);
    EXPECT_EQ("198.19.7.1", moved.ip);
    EXPECT_EQ("", moved.mac);
    EXPECT_EQ("", moved.netmask);
    EXPECT_TRUE(moved.isUp);

    ASSERT_EQ(0, PirlVethPeer::Sh("ip link set " + dev + " down"));
    Seen down = listener.Next(10000);
    EXPECT_EQ(VASK_NWIF_EVENT_DOWN, down.type);
    EXPECT_EQ(dev, down.name);
    EXPECT_EQ("", down.ip);
    EXPECT_EQ("", down.mac);
    EXPECT_EQ("", down.netmask);
    EXPECT_FALSE(down.isUp);

    ASSERT_EQ(0, PirlVethPeer::Sh("ip link set " + dev + " up"));
    Seen back = listener.Next(10000);
    EXPECT_EQ(VASK_NWIF_EVENT_UP, back.type);
    EXPECT_EQ("198.19.7.1", back.ip);

    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(0u, listener.Pending());
    monitor.Stop();
}

} // namespace
