// The discovery daemon on lo and one started generic control point, for the network tests
// of remote devices (inside their private namespace only).
#ifndef REMOTE_NET_SUPPORT_H
#define REMOTE_NET_SUPPORT_H

#include <gtest/gtest.h>

#include "../../module/upnpda/ssdp/SsdpTestSupport.h"
#include "PirlTestWait.h"
#include "PirlVethPeer.h"
#include "UpnpGenericCP.h"
#include "UpnpGenericCPDaemon.h"
#include "upnpCpDiscoveryPool.h"

namespace remotetest
{

// Starts a daemon on loopback and gives tests direct access to its discovery pool. Tests put a
// record in with AddRecord, without any SSDP traffic, and read it back with Record; both hold the
// pool lock around the call that expects it.
class DaemonFixture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!PirlInPrivateNetns()) {
            GTEST_SKIP() << "needs a private network namespace (run through ctest)";
        }
        ASSERT_TRUE(ssdptest::EnableLoopbackMulticast());
        ASSERT_EQ(0, m_daemon.Start(nullptr));
        ASSERT_EQ(0, UpnpGenericCP::AddNwIf("lo", nullptr));
        ASSERT_EQ(0, UpnpGenericCP::Enable("lo", nullptr));
        // Fetched after the daemon has started; the pointer is for use until TearDown stops it.
        m_pool = upnpCpDiscoveryPool::GetInstance();
        m_started = true;
    }
    void TearDown() override
    {
        // Stays false when SetUp was skipped or an assertion ended it early, and then Stop is not
        // called.
        if (m_started) {
            PirlRunWithin(20000, "daemon stop", [this] { m_daemon.Stop(); });
        }
    }

    // A pool record for udn at location (status new).
    void AddRecord(const std::string& udn, const std::string& location, int maxAge = 1800,
                   const char* type = "urn:schemas-upnp-org:device:MediaRenderer:1")
    {
        upnpCpDiscovery record;
        ASSERT_EQ(0, record.SetInfo(udn.c_str(), type, nullptr, location.c_str(), maxAge, nullptr));
        int slot = 0;
        m_pool->Lock();
        bool added = m_pool->Add_NoLock(&record, &slot);
        m_pool->Unlock();
        // A failed assertion only leaves this helper; the calling test carries on.
        ASSERT_TRUE(added);
    }
    // Returns false when the UDN is not in the pool.
    bool Record(const std::string& udn, upnpCpDiscovery* out)
    {
        m_pool->Lock();
        bool found = m_pool->Find_NoLock(udn.c_str(), nullptr, out);
        m_pool->Unlock();
        return found;
    }

    UpnpGenericCPDaemon m_daemon;
    upnpCpDiscoveryPool* m_pool = nullptr;
    bool m_started = false;
};

} // namespace remotetest

#endif
