// Interoperability: the demo's hosted switch on one end of a veth pair, and GUPnP (an
// independent UPnP implementation from Debian's packages) in the far namespace finding it by
// SSDP, reading its description and SCPD, and calling GetStatus.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "../../../../demo/PirlDemoSwitch.h"
#include "DeviceTestSupport.h"
#include "PirlVethPeer.h"

namespace
{

std::mutex g_mutex;
std::vector<std::string> g_answered;

void Record(const char* line)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_answered.push_back(line);
}

const char* StepOf(int rc)
{
    switch (rc) {
    case 0:
        return "none";
    case 10:
        return "discovery by SSDP";
    case 20:
        return "description and SCPD";
    case 30:
        return "action call";
    case 40:
        return "GUPnP bindings (scripts/install-deps.sh installs them)";
    default:
        return "the probe did not run";
    }
}

TEST(UpnpDeviceInteropNetTest, GupnpFindsDescribesAndCallsTheSwitch)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    PirlVethPeer peer(7);
    ASSERT_TRUE(peer.Up()) << peer.Error();
    pirldemo::DemoSwitch device;
    ASSERT_EQ(0, device.Start(peer.LocalAddr().c_str(), 49152, Record));
    // Switched on first, so the answer is not the default value.
    ASSERT_EQ(0, device.Service()->GetStateVariable()->SetValue(pirldemo::SwitchService::STATUS, "1"));

    const std::string command = std::string("/usr/bin/python3 ") + PIRL_TEST_FIXTURES_DIR +
                                "/gupnp_probe.py --interface " + peer.PeerIf() + " --device-type " +
                                pirldemo::kDeviceType + " --service-type " + pirldemo::kServiceType +
                                " --action GetStatus --out ResultStatus --expect 1 --timeout 30";
    const int rc = peer.PeerSh(command);
    EXPECT_EQ(0, rc) << "failed step: " << StepOf(rc);
    std::lock_guard<std::mutex> lock(g_mutex);
    ASSERT_EQ(1u, g_answered.size());
    EXPECT_EQ(0u, g_answered[0].find("answered GetStatus: ResultStatus=1 to " + peer.PeerAddr()))
        << g_answered[0];
}

} // namespace
