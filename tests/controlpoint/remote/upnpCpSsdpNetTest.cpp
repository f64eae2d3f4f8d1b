// The discovery view on a started daemon: claiming new records by type and turning them
// into devices, the claimed path's refusal, freeing gone records of a tree, the back
// status, the X-AV values of search responses, and response headers kept by an action's
// filter.
#include <gtest/gtest.h>

#include <string.h>
#include <strings.h>

#include <memory>
#include <string>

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
#include "upnpCpSsdp.h"

using namespace remotetest;

namespace
{

const char kRenderer[] = "urn:schemas-upnp-org:device:MediaRenderer:1";
const char kServer[] = "urn:schemas-upnp-org:device:MediaServer:1";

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
        m_factory.reset();
        m_cp.reset();
        DaemonFixture::TearDown();
    }
    upnpCpDiscovery::deviceStatus StatusOf(const std::string& udn)
    {
        upnpCpDiscovery record;
        return Record(udn, &record) ? record.GetStatus() : upnpCpDiscovery::FREE;
    }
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
    EXPECT_EQ(0, m_peer.Requests("/s.xml"));

    // The embedded devices are new records now; a type that none has claims nothing.
    char udn[69];
    EXPECT_EQ(VASK_ERR_FAILURE,
              view.getNewDeviceUDN("urn:schemas-upnp-org:device:Printer", 1, udn, sizeof udn));
    EXPECT_EQ(0, view.getNewDeviceUDN(nullptr, 1, udn, 10));
    EXPECT_EQ(9u, strlen(udn)) << "cut to the buffer";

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
    EXPECT_EQ(3, view.GetCount());
    SetStatus("uuid:t-e1", upnpCpDiscovery::GONE);
    view.FreeAllDiscoveries(root->GetChild(1));
    EXPECT_EQ(upnpCpDiscovery::FREE, StatusOf("uuid:t-e1"));
    EXPECT_EQ(upnpCpDiscovery::KNOWN, StatusOf("uuid:t"));
    SetStatus("uuid:t-e2", upnpCpDiscovery::BACK);
    EXPECT_TRUE(view.IsUpdated("uuid:t-e2"));
    EXPECT_TRUE(view.IsAvailable("uuid:t-e2"));
    EXPECT_FALSE(view.IsUpdated("uuid:t"));
}

TEST_F(ViewNet, XAvValuesOfTheSearchResponseRecord)
{
    // Two response records; the device's is not the first.
    {
        VaskMutexGuard guard(UpnpCpSsdpInfo::s_mutex);
        for (const char* udn : {"uuid:xav-e1", "uuid:xav", "uuid:unrelated"}) {
            auto* record = new UpnpDevResponseInfo();
            record->m_udn = Copy(udn);
            record->m_physicalUnitInfo = Copy((std::string("pa=") + udn).c_str());
            record->m_serverInfo = Copy((std::string("av=") + udn).c_str());
            record->m_next = UpnpCpSsdpInfo::s_DevRespInfo;
            UpnpCpSsdpInfo::s_DevRespInfo = record;
        }
    }
    m_peer.Set("/d.xml", PirlRoutePeer::Ok(ThreeDevices("uuid:xav")));
    AddRecord("uuid:xav", m_peer.Url("/d.xml"));
    int error = 0;
    std::unique_ptr<UpnpCpGenericDevice> root(m_cp->GetDevice("uuid:xav", &error));
    {
        VaskMutexGuard guard(UpnpCpSsdpInfo::s_mutex);
        while (UpnpCpSsdpInfo::s_DevRespInfo != nullptr) {
            UpnpDevResponseInfo* next = UpnpCpSsdpInfo::s_DevRespInfo->m_next;
            delete UpnpCpSsdpInfo::s_DevRespInfo;
            UpnpCpSsdpInfo::s_DevRespInfo = next;
        }
    }
    ASSERT_NE(nullptr, root);
    EXPECT_STREQ("pa=uuid:xav", root->m_xAvPhysicalUnitInfo);
    EXPECT_STREQ("av=uuid:xav", root->m_xAvServerInfo);
    EXPECT_STREQ("av=uuid:xav-e1", root->GetChild(0)->m_xAvServerInfo);
    EXPECT_EQ(nullptr, root->GetChild(1)->m_xAvServerInfo);
}

class GetVolume : public UpnpCpGenericAction
{
  public:
    explicit GetVolume(UpnpCpService* service) : UpnpCpGenericAction("GetVolume", service)
    {
        if (m_error == 0) {
            UpnpArgumentsConverter converter(m_action);
            m_error = converter.SetValue("Channel", "Master");
        }
    }

  protected:
    int storeOutArgs() override { return 0; }
};

class KeepX : public VaskNameFilter
{
  public:
    bool Match(const char* name) override { return strncasecmp(name, "X-", 2) == 0; }
};

TEST_F(ViewNet, ResponseHeadersKeptByTheFilter)
{
    m_peer.Set("/scpd.xml", PirlRoutePeer::Ok(Scpd()));
    std::string reply = VolumeResponse("<CurrentVolume>3</CurrentVolume>");
    reply.insert(reply.find("\r\n") + 2, "X-Extra: kept\r\nY-Other: dropped\r\n");
    m_peer.Set("/ctl", reply);
    UpnpCpService service(m_cp.get(),
                          new UpnpCpServiceInfo(m_peer.Url("/d.xml").c_str(), kServiceType, "id",
                                                m_peer.Url("/evt").c_str(), m_peer.Url("/ctl").c_str(),
                                                m_peer.Url("/scpd.xml").c_str()));
    GetVolume action(&service);
    KeepX filter;
    ASSERT_EQ(0, action.SetResponseHeaderFilter(&filter));
    ASSERT_EQ(0, action.Execute());
    EXPECT_STREQ("kept", action.GetResponseHeader("X-Extra"));
    EXPECT_EQ(nullptr, action.GetResponseHeader("Y-Other"));
    EXPECT_EQ(nullptr, action.GetResponseHeader(nullptr));
    EXPECT_EQ(nullptr, action.GetChallenge());
}

} // namespace
