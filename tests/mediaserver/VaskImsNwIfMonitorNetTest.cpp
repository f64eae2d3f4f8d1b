// The real monitor and listener on a veth interface inside the private namespace, feeding the
// real dispatcher: address added, changed and removed, link down and up.
#include <gtest/gtest.h>

#include "PirlRecordingFsm.h"
#include "PirlVethPeer.h"
#include "VaskImsEventDispatcher.h"
#include "VaskImsEventQueue.h"
#include "VaskImsNwIfListener.h"
#include "VaskImsNwIfMonitor.h"
#include "VaskStatus.h"

namespace
{

// Changes one end of a veth pair with shell ip commands and checks the event that each change
// brings. The listener is attached to the monitor and passes what it learns to the dispatcher, and
// the state machine registered there records the events. The test thread waits on that record for
// at most kWaitMs per step before it runs the next command, so events and steps pair up one to
// one.
const int kWaitMs = 5000;

} // namespace

TEST(VaskImsNwIfMonitorNetTest, AddressAndLinkChangesReachTheLauncher)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    PirlVethPeer veth(3);
    ASSERT_TRUE(veth.Up()) << veth.Error();
    const std::string dev = veth.LocalIf();
    // Starts from no address, so that the one added in the first step is the single entry expected
    // in e.ips.
    ASSERT_EQ(0, PirlVethPeer::Sh("ip addr flush dev " + dev));

    VaskImsEventQueue queue(10, false);
    VaskImsEventDispatcher dispatcher(&queue, 1048576, 127);
    PirlRecordingFsm fsm;
    ASSERT_EQ(VASK_OK, dispatcher.AddFsm(&fsm));
    ASSERT_EQ(VASK_OK, dispatcher.Init());
    ASSERT_EQ(VASK_OK, dispatcher.StartDispatch());
    {
        // The inner scope destroys the listener, then the monitor, before StopDispatch, so the
        // listener is gone before the dispatcher it points to stops.
        VaskImsNwIfMonitor monitor(30);
        VaskImsNwIfListener listener(&dispatcher, &monitor);
        ASSERT_EQ(VASK_OK, monitor.AddNwIf((dev + ",lo").c_str()));
        ASSERT_EQ(VASK_OK, listener.Init(dev.c_str()));
        ASSERT_EQ(VASK_OK, monitor.Init());

        struct Step {
            const char* what;
            std::string command;
            uint32_t id;
            const char* ip;
        };
        const Step steps[] = {
            {"address added", "ip addr add 198.18.3.1/24 dev " + dev, EV_NW_UPDATE, "198.18.3.1"},
            // The new address is added before the old one goes, so no pass sees none.
            {"address changed",
             "ip addr add 198.19.3.5/24 dev " + dev + " && ip addr del 198.18.3.1/24 dev " + dev,
             EV_NW_UPDATE, "198.19.3.5"},
            {"address removed", "ip addr flush dev " + dev, EV_NW_DOWN, nullptr},
            {"address back", "ip addr add 198.18.3.1/24 dev " + dev, EV_NW_UPDATE, "198.18.3.1"},
            {"link down", "ip link set " + dev + " down", EV_NW_DOWN, nullptr},
            {"link up", "ip link set " + dev + " up", EV_NW_UPDATE, "198.18.3.1"},
        };
        size_t seen = 0;
        for (const Step& s : steps) {
            ASSERT_EQ(0, PirlVethPeer::Sh(s.command)) << s.what;
            // Events accumulate over the steps: step n waits for a total of n and reads index n -
            // 1.
            ASSERT_TRUE(fsm.WaitForEvents(seen + 1, kWaitMs)) << s.what;
            PirlRecordedEvent e = fsm.Events()[seen++];
            EXPECT_EQ(s.id, e.id) << s.what;
            if (s.ip != nullptr) {
                ASSERT_EQ(1u, e.ips.size()) << s.what;
                EXPECT_EQ(s.ip, e.ips[0]) << s.what;
                EXPECT_EQ("020000000301", e.udn) << s.what << ": the veth MAC without colons";
                EXPECT_TRUE(e.valid);
            }
        }
        PplThreadSleep(100); // no further event follows
        EXPECT_EQ(seen, fsm.Events().size());
    }
    dispatcher.StopDispatch();
}
