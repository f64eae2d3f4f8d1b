// The discovery view on a started daemon: claiming new records by type and turning them
// into devices, the claimed path's refusal, freeing gone records of a tree, the back
// status, the X-AV values of search responses, and response headers kept by an action's
// filter.
#include <gtest/gtest.h>

#include <string.h>
#include <strings.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "PirlRoutePeer.h"
#include "RemoteNetSupport.h"
#include "RemoteTestSupport.h"
#include "UpnpArgumentsConverter.h"
#include "UpnpCpDeviceFactory.h"
#include "UpnpCpGenericAction.h"
#include "UpnpCpGenericDevice.h"
#include "UpnpCpService.h"
#include "UpnpCpSsdpInfo.h"
#include "UpnpCpStatus.h"
#include "UpnpGenericCP.h"
#include "upnpCpAttachedCP.h"
#include "upnpCpSsdp.h"
#include "upnpCpStateManager.h"

using namespace remotetest;

namespace
{

// Full device types with the version at the end. The view is asked with the type and the version
// as separate arguments.
const char kRenderer[] = "urn:schemas-upnp-org:device:MediaRenderer:1";
const char kServer[] = "urn:schemas-upnp-org:device:MediaServer:1";

// The response records hold plain char pointers, so each field gets its own heap copy, with one
// byte more than strlen for the terminator.
char* Copy(const char* text)
{
    char* copy = new char[strlen(text) + 1];
    strcpy(copy, text);
    return copy;
}

class ViewNet : public DaemonFixture
{
  protected:
    void SetUp() override
    {
        DaemonFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        m_cp.reset(new UpnpGenericCP(false));
        ASSERT_EQ(0, m_cp->Start());
        m_factory.reset(new UpnpCpDeviceFactory(m_cp.get()));
    }
    void TearDown() override
    {
        // The factory was built with the control point's plain pointer, so it is released first,
        // then the control point, then the daemon.
        m_factory.reset();
        m_cp.reset();
        DaemonFixture::TearDown();
    }
    upnpCpDiscovery::deviceStatus StatusOf(const std::string& udn)
    {
        upnpCpDiscovery record;
        return Record(udn, &record) ? record.GetStatus() : upnpCpDiscovery::FREE;
    }
    // Finds the slot and changes it under one lock, as the slot number could belong to another
    // record once the lock is released. A UDN without a record changes nothing.
    void SetStatus(const std::string& udn, upnpCpDiscovery::deviceStatus status)
    {
        int slot = 0;
        m_pool->Lock();
        if (m_pool->Find_NoLock(udn.c_str(), &slot, nullptr)) {
            m_pool->SetStatus_NoLock(slot, status);
        }
        m_pool->Unlock();
    }

    PirlRoutePeer m_peer;
    std::unique_ptr<UpnpGenericCP> m_cp;
    std::unique_ptr<UpnpCpDeviceFactory> m_factory;
};

TEST_F(ViewNet, NewRecordsAreClaimedByType)
{
    m_peer.Set("/r.xml", PirlRoutePeer::Ok(ThreeDevices("uuid:renderer")));
    m_peer.Set("/s.xml", PirlRoutePeer::Ok(ThreeDevices("uuid:server")));
    // The server is added first, so a claim that took the first new record instead of comparing
    // types would return the wrong device.
    AddRecord("uuid:server", m_peer.Url("/s.xml"), 1800, kServer);
    AddRecord("uuid:renderer", m_peer.Url("/r.xml"), 1800, kRenderer);
    upnpCpSsdp view("daemon");
    ASSERT_TRUE(view.IsInitialized());

    std::unique_ptr<UpnpCpGenericDevice> device(
        view.CreateNewDevice("urn:schemas-upnp-org:device:MediaRenderer", 1, m_factory.get()));
    ASSERT_NE(nullptr, device);
    EXPECT_STREQ("uuid:renderer", device->m_UDN);
    EXPECT_EQ(upnpCpDiscovery::KNOWN, StatusOf("uuid:renderer"));
    EXPECT_EQ(upnpCpDiscovery::NEW, StatusOf("uuid:server"));
    // The record that was passed over is not only still new, its description was not fetched
    // either.
    EXPECT_EQ(0, m_peer.Requests("/s.xml"));

    // The embedded devices are new records now; a type that none has claims nothing.
    char udn[69];
    EXPECT_EQ(VASK_ERR_FAILURE,
              view.getNewDeviceUDN("urn:schemas-upnp-org:device:Printer", 1, udn, sizeof udn));
    // A null type accepts whatever record is new. The call succeeds although the UDN does not fit:
    // a buffer of 10 takes nine characters and the terminator.
    EXPECT_EQ(0, view.getNewDeviceUDN(nullptr, 1, udn, 10));
    EXPECT_EQ(9u, strlen(udn)) << "cut to the buffer";

    // A name with no daemon behind it gives a view that can be called but has no data: a count of
    // 0, and UPNP_ERR_NOT_INITIALISED from the calls that report an error.
    upnpCpSsdp other("another");
    EXPECT_FALSE(other.IsInitialized());
    int error = 0;
    EXPECT_EQ(nullptr, other.CreateDevice("uuid:server", m_factory.get(), nullptr, 1, false, &error));
    EXPECT_EQ(UPNP_ERR_NOT_INITIALISED, error);
    EXPECT_EQ(0, other.GetCount());
    EXPECT_EQ(UPNP_ERR_NOT_INITIALISED, other.Refresh(-1, nullptr, nullptr, m_cp.get()));
}

TEST_F(ViewNet, AClaimedRecordThatIsNotChosenIsFreed)
{
    // The description names other devices: the claimed record is freed, the search ends.
    m_peer.Set("/x.xml", PirlRoutePeer::Ok(ThreeDevices("uuid:someone-else")));
    AddRecord("uuid:claimed", m_peer.Url("/x.xml"), 1800, kRenderer);
    upnpCpSsdp view("daemon");
    EXPECT_EQ(nullptr, view.CreateNewDevice(nullptr, 1, m_factory.get()));
    EXPECT_EQ(upnpCpDiscovery::FREE, StatusOf("uuid:claimed"));
    // Also shows that none of the three devices the description does name was registered. This
    // differs from GetDevice on the control point, where the announced record stays in such a
    // case.
    EXPECT_EQ(0, view.GetCount());
}

TEST_F(ViewNet, GoneRecordsOfATreeAreFreedAndBackIsUpdated)
{
    m_peer.Set("/d.xml", PirlRoutePeer::Ok(ThreeDevices("uuid:t")));
    AddRecord("uuid:t", m_peer.Url("/d.xml"));
    int error = 0;
    std::unique_ptr<UpnpCpGenericDevice> root(m_cp->GetDevice("uuid:t", &error));
    ASSERT_NE(nullptr, root);
    upnpCpSsdp view("daemon");
    // The announced root and its two embedded devices, which GetDevice registered.
    EXPECT_EQ(3, view.GetCount());
    SetStatus("uuid:t-e1", upnpCpDiscovery::GONE);
    // The call gets the second embedded device while the gone record belongs to the first. The
    // whole tree is searched, whichever of its devices is passed.
    view.FreeAllDiscoveries(root->GetChild(1));
    EXPECT_EQ(upnpCpDiscovery::FREE, StatusOf("uuid:t-e1"));
    // Only gone records are freed; the root is in the same tree and keeps its record.
    EXPECT_EQ(upnpCpDiscovery::KNOWN, StatusOf("uuid:t"));
    SetStatus("uuid:t-e2", upnpCpDiscovery::BACK);
    // BACK counts as both updated and available, whereas the known root below is not updated.
    EXPECT_TRUE(view.IsUpdated("uuid:t-e2"));
    EXPECT_TRUE(view.IsAvailable("uuid:t-e2"));
    EXPECT_FALSE(view.IsUpdated("uuid:t"));
}

TEST_F(ViewNet, XAvValuesOfTheSearchResponseRecord)
{
    // Two response records; the device's is not the first.
    {
        // Guards the static list. The block ends before GetDevice is called, so the test does not
        // hold the mutex while the device is built.
        VaskMutexGuard guard(UpnpCpSsdpInfo::s_mutex);
        for (const char* udn : {"uuid:xav-e1", "uuid:xav", "uuid:unrelated"}) {
            auto* record = new UpnpDevResponseInfo();
            record->m_udn = Copy(udn);
            record->m_physicalUnitInfo = Copy((std::string("pa=") + udn).c_str());
            record->m_serverInfo = Copy((std::string("av=") + udn).c_str());
            // Each record is put in front, so the list reads uuid:unrelated, uuid:xav,
            // uuid:xav-e1. Taking the head without comparing UDNs would give the wrong values.
            record->m_next = UpnpCpSsdpInfo::s_DevRespInfo;
            UpnpCpSsdpInfo::s_DevRespInfo = record;
        }
    }
    m_peer.Set("/d.xml", PirlRoutePeer::Ok(ThreeDevices("uuid:xav")));
    AddRecord("uuid:xav", m_peer.Url("/d.xml"));
    int error = 0;
    std::unique_ptr<UpnpCpGenericDevice> root(m_cp->GetDevice("uuid:xav", &error));
    {
        // The list is static and would carry over into other tests. It is emptied before the
        // assertions, as a failed ASSERT would leave the function and skip this.
        VaskMutexGuard guard(UpnpCpSsdpInfo::s_mutex);
        while (UpnpCpSsdpInfo::s_DevRespInfo != nullptr) {
            // Read before the delete, since the link is part of the record that goes away.
            UpnpDevResponseInfo* next = UpnpCpSsdpInfo::s_DevRespInfo->m_next;
            delete UpnpCpSsdpInfo::s_DevRespInfo;
            UpnpCpSsdpInfo::s_DevRespInfo = next;
        }
    }
    ASSERT_NE(nullptr, root);
    EXPECT_STREQ("pa=uuid:xav", root->m_xAvPhysicalUnitInfo);
    EXPECT_STREQ("av=uuid:xav", root->m_xAvServerInfo);
    EXPECT_STREQ("av=uuid:xav-e1", root->GetChild(0)->m_xAvServerInfo);
    // No response record names the second embedded device. It gets null and does not inherit the
    // values of the root.
    EXPECT_EQ(nullptr, root->GetChild(1)->m_xAvServerInfo);
}

class GetVolume : public UpnpCpGenericAction
{
  public:
    explicit GetVolume(UpnpCpService* service) : UpnpCpGenericAction("GetVolume", service)
    {
        // The input is set only if the base constructor succeeded. A failure of SetValue is kept
        // in m_error as well.
        if (m_error == 0) {
            UpnpArgumentsConverter converter(m_action);
            m_error = converter.SetValue("Channel", "Master");
        }
    }

  protected:
    // The output values are left alone, since the test is about the headers of the response.
    int storeOutArgs() override { return 0; }
};

class KeepX : public VaskNameFilter
{
  public:
    // Compares the first two characters without regard to case, so x-extra would be kept as well.
    bool Match(const char* name) override { return strncasecmp(name, "X-", 2) == 0; }
};

TEST_F(ViewNet, ResponseHeadersKeptByTheFilter)
{
    m_peer.Set("/scpd.xml", PirlRoutePeer::Ok(Scpd()));
    std::string reply = VolumeResponse("<CurrentVolume>3</CurrentVolume>");
    // Inserts behind the first line break, which puts both headers directly after the status line.
    // With a status line of 15 characters the break is at 15 and the text goes in at 17.
    reply.insert(reply.find("\r\n") + 2, "X-Extra: kept\r\nY-Other: dropped\r\n");
    m_peer.Set("/ctl", reply);
    // The service is put together by hand from absolute URLs, so no description has to be fetched
    // and only the SCPD and the control URL need replies.
    UpnpCpService service(m_cp.get(),
                          new UpnpCpServiceInfo(m_peer.Url("/d.xml").c_str(), kServiceType, "id",
                                                m_peer.Url("/evt").c_str(), m_peer.Url("/ctl").c_str(),
                                                m_peer.Url("/scpd.xml").c_str()));
    GetVolume action(&service);
    KeepX filter;
    // Set before Execute, because the filter decides which headers of the response are kept. A
    // header it drops, like Y-Other, cannot be asked for afterwards.
    ASSERT_EQ(0, action.SetResponseHeaderFilter(&filter));
    ASSERT_EQ(0, action.Execute());
    EXPECT_STREQ("kept", action.GetResponseHeader("X-Extra"));
    EXPECT_EQ(nullptr, action.GetResponseHeader("Y-Other"));
    EXPECT_EQ(nullptr, action.GetResponseHeader(nullptr));
    EXPECT_EQ(nullptr, action.GetChallenge());
}

// Runs a step of the test where the tree of a fetched description is built.
class HookedFactory : public UpnpCpDeviceFactory
{
  public:
    HookedFactory(UpnpGenericCP* cp, std::function<void()> hook) : UpnpCpDeviceFactory(cp), m_hook(hook) {}
    // The hook runs when the description is there as info but its device is not built yet. This
    // override hides the other overloads of the base, so the using declaration below makes them
    // visible again.
    UpnpCpGenericDevice* CreateDevice(upnpCpDeviceInfo* info, int index) const override
    {
        m_hook();
        return UpnpCpDeviceFactory::CreateDevice(info, index);
    }
    using UpnpCpDeviceFactory::CreateDevice;

  private:
    std::function<void()> m_hook;
};

// Opens the latch when SSDP goes down: the state manager's SSDP lock is held from then on
// until the stop has finished.
class DownWatcher : public upnpCpAttachedCP
{
  public:
    int HandleNotifyStateChange(int state) override
    {
        // Other states are ignored, so the latch cannot open before SSDP is really going down.
        if (state == STATE_DOWN) {
            m_down.Open();
        }
        return 0;
    }
    int HandleNotifyAdvertisement(UpnpCpSsdpInfo*, void*) override { return 0; }
    PirlLatch m_down;
};

TEST_F(ViewNet, DisablingInterfacesWhileATreeIsBuiltDoesNotDeadlock)
{
    // Building the services reads the X-AV values under the state manager's SSDP lock, and
    // stopping SSDP takes the pool lock under it: the build must not hold the pool lock.
    m_peer.Set("/d.xml", PirlRoutePeer::Ok(ThreeDevices("uuid:dl")));
    AddRecord("uuid:dl", m_peer.Url("/d.xml"));
    upnpCpStateManager* manager = m_cp->GetStateManager();
    ASSERT_NE(nullptr, manager);
    DownWatcher watcher;
    int count = 0;
    // Attached before the build starts, since the hook relies on this watcher to learn that the
    // stop has begun.
    ASSERT_EQ(0, manager->Attach(&watcher, &count));
    int disabled = -1;
    std::thread disabler;
    // Forces the critical overlap. The hook starts DisableAll and returns only when SSDP is going
    // down, so the build then waits for the SSDP lock. If it held the pool lock meanwhile, the
    // stop could not finish and neither thread would go on.
    HookedFactory factory(m_cp.get(), [&] {
        disabler = std::thread([&] { disabled = UpnpGenericCP::DisableAll(nullptr); });
        ASSERT_TRUE(watcher.m_down.Wait(10000));
    });
    std::unique_ptr<UpnpCpGenericDevice> device;
    int error = -1;
    PirlRunWithin(10000, "device build during DisableAll", [&] {
        upnpCpSsdp view("daemon");
        device.reset(view.CreateDevice("uuid:dl", &factory, nullptr, 1, false, &error));
        // Joined inside the timed step, so a DisableAll that hangs runs into the limit as well.
        // After the join, disabled can be read without a lock.
        disabler.join();
    });
    // The watcher is a local, so it is detached before the assertions, which can leave the
    // function early.
    manager->Detach(&watcher, &count);
    EXPECT_EQ(0, disabled);
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(0, error);
    EXPECT_STREQ("uuid:dl", device->m_UDN);
    ASSERT_GT(device->GetNumOfServices(), 0);
    // The build is not just free of the deadlock, it is complete: the service is usable although
    // SSDP was stopped in the middle.
    EXPECT_TRUE(device->GetService(0)->IsInitialized());
    EXPECT_EQ(upnpCpDiscovery::KNOWN, StatusOf("uuid:dl"));
}

TEST_F(ViewNet, AByebyeDuringTheBuildIsKept)
{
    // The record changes while the tree is built: it is not marked known over the change.
    struct Case {
        upnpCpDiscovery::deviceStatus before;
        upnpCpDiscovery::deviceStatus during;
    };
    // A known device says goodbye and becomes gone, and a new one disappears from the pool. A
    // build that marked the record known at its end without looking again would overwrite the
    // first change.
    const Case cases[] = {
        {upnpCpDiscovery::KNOWN, upnpCpDiscovery::GONE},
        {upnpCpDiscovery::NEW, upnpCpDiscovery::FREE},
    };
    m_peer.Set("/d.xml", PirlRoutePeer::Ok(ThreeDevices("uuid:bye")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        AddRecord("uuid:bye", m_peer.Url("/d.xml"));
        SetStatus("uuid:bye", c.before);
        // Plays the part of the byebye. Taking the pool lock here works only because the build
        // does not hold it at this point.
        HookedFactory factory(m_cp.get(), [&] {
            int slot = 0;
            m_pool->Lock();
            if (m_pool->Find_NoLock("uuid:bye", &slot, nullptr)) {
                if (c.during == upnpCpDiscovery::FREE) {
                    upnpCpDiscovery freed;
                    // Freeing means writing an empty record over the slot, which removes the UDN
                    // too. Changing only the status would leave the old record's data behind.
                    m_pool->Set_NoLock(slot, &freed);
                } else {
                    m_pool->SetStatus_NoLock(slot, c.during);
                }
            }
            m_pool->Unlock();
        });
        std::unique_ptr<UpnpCpGenericDevice> device;
        int error = -1;
        PirlRunWithin(15000, "device build", [&] {
            upnpCpSsdp view("daemon");
            device.reset(view.CreateDevice("uuid:bye", &factory, nullptr, 1, false, &error));
        });
        // The caller still gets the device in both cases; the change shows only in the pool.
        EXPECT_NE(nullptr, device);
        EXPECT_EQ(c.during, StatusOf("uuid:bye"));
        // Leaves the pool empty for the next case.
        m_pool->Lock();
        // The embedded devices were registered as well, so clearing the slot of uuid:bye alone
        // would not be enough.
        for (int i = 0; i < upnpCpDiscoveryPool::POOL_SIZE; ++i) {
            upnpCpDiscovery freed;
            m_pool->Set_NoLock(i, &freed);
        }
        m_pool->Unlock();
    }
}

} // namespace
