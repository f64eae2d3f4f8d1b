// A device launcher on veth interfaces in the private namespace: the interface monitor's
// events rebuild the hosted device on the real stack, description changes restart it, and
// failed starts are reported.
#include "UpnpDevLauncher.h"

#include <gtest/gtest.h>
#include <string.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "../http/UpnpServerTestSupport.h"
#include "DeviceTestSupport.h"
#include "PirlTestWait.h"
#include "PirlVethPeer.h"
#include "VaskNwIfEventImpl.h"
#include "VaskNwIfMonitorImpl.h"
#include "VaskStatus.h"

namespace
{

const char kDescUrl[] = "/probe/desc.xml";

// Builds a device on the enabled interfaces from the launcher's description. The device
// references its texts, so it gets a copy that lives exactly as long as it does.
class ProbeLauncher : public UpnpDevLauncher
{
  public:
    explicit ProbeLauncher(UpnpDD& description) : UpnpDevLauncher(description) {}
    ~ProbeLauncher() override
    {
        VaskMutexGuard guard(m_mutex);
        tearDown();
    }

    std::atomic<int> created{0};
    std::atomic<int> deleted{0};
    std::atomic<bool> hasDevice{false};

  protected:
    int createDevice() override
    {
        UpnpAddress* list = nullptr;
        unsigned int count = 0;
        int rc = getIpAddressList(&list, &count);
        if (rc != 0) {
            return rc;
        }
        m_text = m_description.GetText() != nullptr ? m_description.GetText() : "";
        m_device = new UpnpDevice(list, count, nullptr, m_description.GetURL(), m_text.c_str(), nullptr);
        freeIpAddressList(list, count);
        created++;
        hasDevice = true;
        return 0;
    }
    void deleteDevice() override
    {
        delete m_device;
        m_device = nullptr;
        deleted++;
        hasDevice = false;
    }

  private:
    std::string m_text;
};

// Counts the monitor's events per interface name.
class CountingListener : public VaskNwIfListener
{
  public:
    int NwIfChanged(VaskNwIfEvent& event) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (event.GetNwIfName() != nullptr && m_name == event.GetNwIfName()) {
            m_count++;
        }
        return 0;
    }
    void Watch(const std::string& name) { m_name = name; }
    int Count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count;
    }

  private:
    std::mutex m_mutex;
    std::string m_name;
    int m_count = 0;
};

int GetStatus(const std::string& address, unsigned short port, std::string* body = nullptr)
{
    std::string response = upnptest::RawExchange(
        port, "GET /probe/desc.xml HTTP/1.1\r\nHost: " + address + "\r\nConnection: close\r\n\r\n",
        address.c_str(), 10000, address.c_str());
    if (body != nullptr) {
        *body = upnptest::BodyOf(response);
    }
    return upnptest::StatusOf(response);
}

TEST(UpnpDevLauncherNetTest, MonitorEventsRebuildTheDevice)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    PirlVethPeer mine(3), other(4);
    ASSERT_TRUE(mine.Up()) << mine.Error();
    ASSERT_TRUE(other.Up()) << other.Error();
    ASSERT_EQ(0, PirlVethPeer::Sh("ip addr flush dev " + mine.LocalIf()));
    ASSERT_EQ(0, PirlVethPeer::Sh("ip addr flush dev " + other.LocalIf()));
    const unsigned short port = 47301;

    const std::string description = devtest::Description();
    UpnpDD dd(nullptr, kDescUrl, description.c_str());
    ProbeLauncher launcher(dd);
    ASSERT_EQ(0, launcher.AddNwIf(mine.LocalIf().c_str()));
    ASSERT_EQ(0, launcher.AddNwIf(mine.LocalIf().c_str())); // present already: accepted
    ASSERT_EQ(0, launcher.SetPort(mine.LocalIf().c_str(), port));

    VaskNwIfMonitorImpl monitor(50);
    CountingListener otherEvents;
    otherEvents.Watch(other.LocalIf());
    ASSERT_EQ(0, monitor.AddNwIfListener(&launcher));
    ASSERT_EQ(0, monitor.AddNwIfListener(&otherEvents));
    ASSERT_EQ(0, monitor.AddNwIf(mine.LocalIf().c_str()));
    ASSERT_EQ(0, monitor.AddNwIf(other.LocalIf().c_str()));
    ASSERT_EQ(0, monitor.Init());

    // Up on an unregistered interface: nothing is built.
    ASSERT_EQ(0, PirlVethPeer::Sh("ip addr add " + other.LocalAddr() + "/24 dev " + other.LocalIf()));
    ASSERT_TRUE(PirlWaitUntil([&] { return otherEvents.Count() >= 1; }, 10000));
    EXPECT_EQ(0, launcher.created.load());

    // Up on the registered one: the device is built, started and serves its description.
    ASSERT_EQ(0, PirlVethPeer::Sh("ip addr add " + mine.LocalAddr() + "/24 dev " + mine.LocalIf()));
    ASSERT_TRUE(PirlWaitUntil([&] { return launcher.created.load() == 1; }, 10000));
    // Built before it is started, on the monitor's thread.
    EXPECT_TRUE(PirlWaitUntil([&] { return GetStatus(mine.LocalAddr(), port) == 200; }, 10000, 50));

    // Down on the only enabled interface: torn down, none built.
    ASSERT_EQ(0, PirlVethPeer::Sh("ip link set " + mine.LocalIf() + " down"));
    ASSERT_TRUE(PirlWaitUntil([&] { return launcher.deleted.load() == 1; }, 10000));
    EXPECT_FALSE(launcher.hasDevice.load());
    EXPECT_EQ(1, launcher.created.load());
    monitor.Stop();
    monitor.RemoveNwIfListener(&launcher);
}

TEST(UpnpDevLauncherNetTest, EventTypesAsATable)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    PirlVethPeer mine(5);
    ASSERT_TRUE(mine.Up()) << mine.Error();
    const std::string name = mine.LocalIf();
    const std::string description = devtest::Description();
    UpnpDD dd(nullptr, kDescUrl, description.c_str());
    ProbeLauncher launcher(dd);
    ASSERT_EQ(0, launcher.AddNwIf(name.c_str()));
    ASSERT_EQ(0, launcher.SetPort(name.c_str(), 47302));

    VaskNwIfInfo usable{};
    strcpy(usable.ipAddress, mine.LocalAddr().c_str());
    usable.isUp = usable.isActive = true;
    VaskNwIfInfo gone{};
    struct Case {
        const char* what;
        int type;
        const char* name;
        const VaskNwIfInfo* info;
        int createdAfter;
        bool deviceAfter;
    };
    const Case cases[] = {
        {"up, unregistered", VASK_NWIF_EVENT_UP, "pirlnone9", &usable, 0, false},
        {"up without an address", VASK_NWIF_EVENT_UP, name.c_str(), &gone, 0, false},
        {"up", VASK_NWIF_EVENT_UP, name.c_str(), &usable, 1, true},
        {"address changed", VASK_NWIF_EVENT_ADDRESS_CHANGED, name.c_str(), &usable, 2, true},
        {"up, older code", 1, name.c_str(), &usable, 3, true},
        {"unknown type", 99, name.c_str(), &usable, 3, true},
        {"down", VASK_NWIF_EVENT_DOWN, name.c_str(), &gone, 3, false},
        {"down, older code", 2, name.c_str(), &gone, 3, false},
        // Rebuilt, but on no enabled interface: a device that cannot start.
        {"address changed while disabled", VASK_NWIF_EVENT_ADDRESS_CHANGED, name.c_str(), &usable, 4, true},
    };
    for (const Case& c : cases) {
        VaskNwIfEventImpl event(c.type, c.name, *c.info);
        EXPECT_EQ(0, launcher.NwIfChanged(event)) << c.what;
        EXPECT_EQ(c.createdAfter, launcher.created.load()) << c.what;
        EXPECT_EQ(c.deviceAfter, launcher.hasDevice.load()) << c.what;
    }
    EXPECT_EQ(0, launcher.Enable(name.c_str()));
    EXPECT_EQ(5, launcher.created.load());
    EXPECT_EQ(200, GetStatus(mine.LocalAddr(), 47302));

    EXPECT_EQ(VASK_ERR_ABSENT, launcher.RemoveNwIf("pirlnone9"));
    EXPECT_EQ(0, launcher.RemoveNwIf(name.c_str())); // disabled, torn down, removed
    EXPECT_FALSE(launcher.hasDevice.load());
    EXPECT_EQ(VASK_ERR_ABSENT, launcher.RemoveNwIf(name.c_str()));
    EXPECT_EQ(VASK_ERR_ABSENT, launcher.SetPort(name.c_str(), 1));
}

TEST(UpnpDevLauncherNetTest, DescriptionChangesAndFailedStarts)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    PirlVethPeer mine(6);
    ASSERT_TRUE(mine.Up()) << mine.Error();
    const std::string name = mine.LocalIf();
    const unsigned short port = 47303;
    const std::string description = devtest::Description();
    UpnpDD dd(nullptr, kDescUrl, description.c_str());
    ProbeLauncher launcher(dd);
    ASSERT_EQ(0, launcher.AddNwIf(name.c_str()));
    ASSERT_EQ(0, launcher.SetPort(name.c_str(), port));
    ASSERT_EQ(0, launcher.Enable(name.c_str()));
    ASSERT_EQ(1, launcher.created.load());

    // A change that fails returns its error and restarts nothing.
    UpnpDDUdnChange badUdn("uuid:<bad>");
    EXPECT_EQ(VASK_ERR_FAILURE, launcher.ChangeDD(badUdn));
    EXPECT_EQ(1, launcher.created.load());
    EXPECT_EQ(description, dd.GetText());

    // A good one rebuilds the device, which serves the new text.
    UpnpDDFriendlyNameChange newName("Kitchen & hall");
    EXPECT_EQ(0, launcher.ChangeDD(newName));
    EXPECT_EQ(2, launcher.created.load());
    std::string body;
    EXPECT_EQ(200, GetStatus(mine.LocalAddr(), port, &body));
    EXPECT_NE(std::string::npos, body.find("<friendlyName>Kitchen &amp; hall</friendlyName>")) << body;

    // A device that cannot start: restart and enableAll report the start's error.
    ASSERT_EQ(0, launcher.SetPort(name.c_str(), 0));
    EXPECT_NE(0, launcher.Restart(nullptr));
    EXPECT_EQ(3, launcher.created.load());
    EXPECT_EQ(0, launcher.DisableAll());
    EXPECT_FALSE(launcher.hasDevice.load());
    EXPECT_NE(0, launcher.EnableAll());
    EXPECT_EQ(4, launcher.created.load());
    // Everything enabled and a device present: enableAll builds nothing more.
    EXPECT_EQ(0, launcher.EnableAll());
    EXPECT_EQ(4, launcher.created.load());

    ASSERT_EQ(0, launcher.SetPort(name.c_str(), port));
    EXPECT_EQ(0, launcher.Restart(nullptr));
    EXPECT_EQ(200, GetStatus(mine.LocalAddr(), port));
    EXPECT_EQ(VASK_ERR_ABSENT, launcher.Disable("pirlnone9"));
    EXPECT_EQ(0, launcher.Disable(name.c_str()));
    EXPECT_FALSE(launcher.hasDevice.load());
}

} // namespace
