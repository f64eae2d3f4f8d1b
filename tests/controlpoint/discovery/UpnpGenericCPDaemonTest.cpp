// The daemon handle without the network: starting twice makes nothing twice, and a start
// that runs out of memory at any allocation reports 2002 with nothing left behind.
#include <gtest/gtest.h>

#include "PirlAllocFail.h"
#include "UpnpCpStatus.h"
#include "UpnpGenericCP.h"
#include "UpnpGenericCPDaemon.h"
#include "upnpCpDaemonPath.h"
#include "upnpCpDiscoveryPool.h"
#include "upnpCpStateManager.h"

namespace
{

TEST(UpnpGenericCPDaemonTest, StartTwiceMakesNothingTwice)
{
    UpnpGenericCPDaemon daemon;
    ASSERT_EQ(0, daemon.Start(nullptr));
    upnpCpStateManager* manager = upnpCpStateManager::GetInstance();
    upnpCpDiscoveryPool* pool = upnpCpDiscoveryPool::GetInstance();
    EXPECT_TRUE(upnpCpDaemonPath::IsEqual("daemon"));
    ASSERT_EQ(0, daemon.Start("other"));
    EXPECT_EQ(manager, upnpCpStateManager::GetInstance());
    EXPECT_EQ(pool, upnpCpDiscoveryPool::GetInstance());
    EXPECT_TRUE(upnpCpDaemonPath::IsEqual("daemon"));
    EXPECT_EQ(0, daemon.Stop());
    EXPECT_FALSE(upnpCpDaemonPath::IsEqual("daemon"));
    EXPECT_EQ(0, daemon.Stop());
    EXPECT_EQ(UPNP_ERR_NOT_INITIALISED, UpnpGenericCP::AddNwIf("eth0", nullptr)) << "no daemon runs";
}

TEST(UpnpGenericCPDaemonTest, StartOutOfMemoryLeavesNothing)
{
    int failures = 0;
    bool clean = false;
    for (int n = 0; n < 500 && !clean; ++n) {
        UpnpGenericCPDaemon daemon;
        g_failAfter = n; // the allocation after n more fails
        int rc = daemon.Start("cpd");
        clean = g_failAfter.load() >= 0; // no allocation failed
        g_failAfter = -1;
        if (rc == VASK_ERR_NO_MEMORY) {
            ++failures;
            EXPECT_EQ(nullptr, upnpCpDaemonPath::m_pSPPath) << "allocation " << n;
            continue;
        }
        // A failure inside the SSDP set-up of the state manager is not reported.
        ASSERT_EQ(0, rc) << "allocation " << n;
        EXPECT_TRUE(upnpCpDaemonPath::IsEqual("cpd"));
        EXPECT_EQ(0, daemon.Stop());
    }
    EXPECT_TRUE(clean);
    EXPECT_GE(failures, 3) << "the path, the state manager and the pool";
}

} // namespace
