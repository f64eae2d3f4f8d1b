// The alive command with real executors and a real generic control point in the private
// namespace: pool records point at descriptions and SCPDs served on loopback, and the test
// client fetches through the control point as the application's does. Access decisions,
// SCPD failures, the hand-over of the tree, and the application's teardown order.
#include "CclAliveCommand.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../remote/RemoteNetSupport.h"
#include "../remote/RemoteTestSupport.h"
#include "CclBlockingQueue.h"
#include "CclDevice.h"
#include "CclNacEntryImpl.h"
#include "CclNacImpl.h"
#include "CclTestClient.h"
#include "CclThreadPoolExecutor.h"
#include "PirlRoutePeer.h"
#include "PirlTestWait.h"
#include "UpnpCpGenericDevice.h"
#include "UpnpCpService.h"
#include "UpnpGenericCP.h"
#include "UpnpScpd.h"
#include "VaskThreadFactory.h"

using ccltest::Client;
using ccltest::Rejections;
using namespace remotetest;

namespace
{

class ListedRecord : public CclDevice
{
  public:
    explicit ListedRecord(const char* udn) : CclDevice(udn, nullptr, nullptr) {}
    void UpdateDeviceProfile() override { ++profileCalls; }
    int profileCalls = 0;
};

std::string OneService(const std::string& udn, const std::string& scpd = "/scpd.xml")
{
    return Description(Device(udn, "<serviceList>" + Service(scpd) + "</serviceList>"));
}

class AliveNet : public DaemonFixture
{
  protected:
    void SetUp() override
    {
        DaemonFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        m_cp.reset(new UpnpGenericCP(true));
        ASSERT_TRUE(m_cp->IsMemoryAllocated());
        ASSERT_EQ(0, m_cp->SetEventPort(40500));
        ASSERT_EQ(0, m_cp->Start());
        m_advertisement.reset(new CclThreadPoolExecutor(m_advertisementQueue, m_factory, &m_rejections));
        ASSERT_EQ(0, m_advertisement->Start(1, 1, 0));
        m_client.reset(new Client(&m_nac, m_cp.get()));
        m_peer.Set("/scpd.xml", PirlRoutePeer::Ok(Scpd()));
    }
    void TearDown() override
    {
        // The application's order: the client first, with the executors still running,
        // then the executors and queues, then the control point.
        if (m_client) {
            PirlRunWithin(30000, "client teardown", [this] { m_client.reset(); });
        }
        m_advertisement.reset();
        m_cp.reset();
        DaemonFixture::TearDown();
    }
    // Runs one alive to its disposal.
    void RunAlive(const std::string& udn)
    {
        m_advertisement->Execute(m_client->NewAlive(udn.c_str()));
        ASSERT_TRUE(PirlWaitUntil([this] { return m_client->Pending() == 0; }, 20000));
    }

    PirlRoutePeer m_peer;
    CclNacImpl m_nac{128, 128, 64};
    VaskThreadFactoryImpl m_factory{-1, -1};
    CclBlockingQueue m_advertisementQueue{128, 1};
    Rejections m_rejections;
    std::unique_ptr<UpnpGenericCP> m_cp;
    std::unique_ptr<CclThreadPoolExecutor> m_advertisement;
    std::unique_ptr<Client> m_client;
};

TEST_F(AliveNet, AccessStateDecidesTheFetch)
{
    struct Case {
        const char* name;
        int state; // 0: no entry
        bool fetches;
    };
    const Case cases[] = {
        {"no entry", 0, true},
        {"allowed", VASK_NAC_STATE_ALLOWED, true},
        {"denied", VASK_NAC_STATE_DENIED, false},
        {"pending", VASK_NAC_STATE_PENDING, false},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string udn = "uuid:access-" + std::to_string(number);
        const std::string path = "/d" + std::to_string(number++) + ".xml";
        m_peer.Set(path, PirlRoutePeer::Ok(OneService(udn)));
        AddRecord(udn, m_peer.Url(path));
        if (c.state != 0) {
            CclNacEntryImpl* entry = new CclNacEntryImpl();
            entry->SetUDN(udn.c_str());
            ASSERT_EQ(0, m_nac.AddEntry(VaskString(udn.c_str()), entry, static_cast<VaskNacState>(c.state)));
        }
        const int fetchesBefore = m_client->Fetches();
        const int scpdBefore = m_peer.Requests("/scpd.xml");
        const size_t reportsBefore = m_client->Reports().size();

        RunAlive(udn);
        std::vector<Client::Report> reports = m_client->Reports();
        ASSERT_EQ(reportsBefore + 1, reports.size());
        EXPECT_EQ(udn, reports.back().key);
        EXPECT_EQ(0, reports.back().error);
        EXPECT_EQ(c.fetches, reports.back().hasTree);
        EXPECT_EQ(c.fetches ? 1 : 0, m_client->Fetches() - fetchesBefore);
        EXPECT_EQ(c.fetches ? 1 : 0, m_peer.Requests(path));
        EXPECT_EQ(c.fetches ? 1 : 0, m_peer.Requests("/scpd.xml") - scpdBefore);
    }
}

TEST_F(AliveNet, ScpdOutcomes)
{
    struct Case {
        const char* name;
        std::string scpdPath; // as the description names it
        std::string reply;    // served there
        bool fails;
    };
    const Case cases[] = {
        {"served", "/ok.xml", PirlRoutePeer::Ok(Scpd()), false},
        {"not found", "/missing.xml", PirlRoutePeer::Status(404, "Not Found"), true},
        {"malformed", "/bad.xml", PirlRoutePeer::Ok("<scpd><actionList>"), true},
        // A URL on another host is refused: the service has no SCPD object and is skipped.
        {"refused URL", "http://198.18.0.7/s.xml", "", false},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string udn = "uuid:scpd-" + std::to_string(number);
        const std::string path = "/s" + std::to_string(number++) + ".xml";
        m_peer.Set(path, PirlRoutePeer::Ok(OneService(udn, c.scpdPath)));
        if (!c.reply.empty()) {
            m_peer.Set(c.scpdPath, c.reply);
        }
        AddRecord(udn, m_peer.Url(path));
        // The tree at report time, and what its SCPD object kept of the failed cache.
        UpnpCpGenericDevice* reported = nullptr;
        int scpdStatus = -1;
        m_client->OnAlive([&](CclAliveCommand& command, int) {
            reported = command.GetRemoteDevice();
            UpnpScpd* scpd = reported != nullptr && reported->GetService(0) != nullptr
                                 ? reported->GetService(0)->GetScpd()
                                 : nullptr;
            if (scpd != nullptr && scpd->GetState() == UpnpScpd::STATE_FETCH_FAILED) {
                scpdStatus = scpd->Status();
            }
        });

        RunAlive(udn);
        std::vector<Client::Report> reports = m_client->Reports();
        ASSERT_FALSE(reports.empty());
        const Client::Report& report = reports.back();
        EXPECT_EQ(udn, report.key);
        EXPECT_TRUE(report.hasTree);
        EXPECT_NE(nullptr, reported);
        if (c.fails) {
            EXPECT_NE(0, report.error);
            EXPECT_EQ(scpdStatus, report.error) << "the cache's own code is reported";
            EXPECT_EQ(1, m_peer.Requests(c.scpdPath));
        } else {
            EXPECT_EQ(0, report.error);
        }
        // Whatever the outcome, the command was disposed with the tree it held (LSan).
        EXPECT_EQ(0, m_client->Pending());
        m_client->OnAlive(nullptr);
    }
}

TEST_F(AliveNet, GetResultHandsTheTreeOver)
{
    m_peer.Set("/d.xml", PirlRoutePeer::Ok(OneService("uuid:r")));
    AddRecord("uuid:r", m_peer.Url("/d.xml"));
    CclNacEntryImpl* entry = new CclNacEntryImpl();
    entry->SetUDN("uuid:denied");
    ASSERT_EQ(0, m_nac.AddEntry(VaskString("uuid:denied"), entry, VASK_NAC_STATE_DENIED));

    ListedRecord record("uuid:r");
    ListedRecord untouched("uuid:denied");
    struct Seen {
        UpnpCpGenericDevice* fetched = nullptr;
        UpnpCpGenericDevice* keptByCommand = nullptr;
    };
    std::vector<Seen> seen;
    // Runs in the report, on the worker, as the control point takes its results.
    m_client->OnAlive([&](CclAliveCommand& command, int error) {
        EXPECT_EQ(0, error);
        Seen s;
        s.fetched = command.GetRemoteDevice();
        CclDevice& target = command.GetKey() == "uuid:r" ? static_cast<CclDevice&>(record) : untouched;
        command.GetResult(target);
        s.keptByCommand = command.GetRemoteDevice();
        seen.push_back(s);
    });

    // Without a tree: the record stays as it was.
    RunAlive("uuid:denied");
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(nullptr, seen[0].fetched);
    EXPECT_EQ(nullptr, untouched.GetRemoteDevice());
    EXPECT_EQ(nullptr, untouched.GetFriendlyName());
    EXPECT_EQ(0, untouched.profileCalls);

    // The first tree moves into the record, whose old (none) goes to the command.
    RunAlive("uuid:r");
    ASSERT_EQ(2u, seen.size());
    ASSERT_NE(nullptr, seen[1].fetched);
    EXPECT_EQ(seen[1].fetched, record.GetRemoteDevice());
    EXPECT_EQ(nullptr, seen[1].keptByCommand);
    EXPECT_STREQ("Name uuid:r", record.GetFriendlyName());
    EXPECT_STREQ("", record.GetMacAddress()) << "a device on 127.0.0.1 has no MAC";
    EXPECT_EQ(1, record.profileCalls);

    // The next alive swaps: the record takes the fresh tree, the command the old one, which
    // is deleted with the command.
    UpnpCpGenericDevice* first = record.GetRemoteDevice();
    RunAlive("uuid:r");
    ASSERT_EQ(3u, seen.size());
    EXPECT_EQ(seen[2].fetched, record.GetRemoteDevice());
    EXPECT_NE(first, seen[2].fetched);
    EXPECT_EQ(first, seen[2].keptByCommand);
    EXPECT_EQ(2, record.profileCalls);
    EXPECT_EQ(m_peer.Url("/d.xml"), std::string(record.GetRemoteDevice()->m_location));
    m_client->OnAlive(nullptr);
}

TEST_F(AliveNet, TeardownWithFetchesQueuedLeavesNothingBehind)
{
    for (int i = 0; i < 6; ++i) {
        const std::string udn = "uuid:t-" + std::to_string(i);
        const std::string path = "/t" + std::to_string(i) + ".xml";
        m_peer.Set(path, PirlRoutePeer::Ok(OneService(udn)));
        AddRecord(udn, m_peer.Url(path));
        m_advertisement->Execute(m_client->NewAlive(udn.c_str()));
        m_advertisement->Execute(m_client->NewByebye(udn.c_str()));
    }
    // TearDown deletes the client at once, while commands are still queued or running.
}

} // namespace
