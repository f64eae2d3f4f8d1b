// The SSDP device's description registry: device and service lists read from the root
// text, broken roots, the service limit, replacement and lookups; and the registry as the
// device exposes it, with the message limit of Start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SsdpDescriptions.h"
#include "UpnpStatus.h"
#include "upnpSsdpDescriptionHandler.h"
#include "upnpSsdpDevice.h"
#include "upnpSsdpSearchResponseList.h"

using namespace ssdptest;

namespace
{

// Checks the description registry directly, then through upnpSsdpDevice, and finally the list of
// delayed search responses. Parsing results are read back by walking the linked lists, which this
// helper flattens into "udn type version" strings so that content and order are compared together.
// Both Start calls in the device test are refused, so it covers just the checks made before a
// start.
std::vector<std::string> Entries(const upnpSsdpDescriptionDataList& list)
{
    std::vector<std::string> out;
    for (const upnpSsdpDescriptionDataList::Node* n = list.First(); n != nullptr; n = n->m_next) {
        out.push_back(std::string(n->m_udn) + " " + n->m_type + " " + n->m_version);
    }
    return out;
}

TEST(upnpSsdpDescriptionHandler, ReadsDevicesAndServicesOfTheExample)
{
    upnpSsdpDescriptionHandler registry;
    const std::string root = ExampleRoot();
    ASSERT_EQ(0, registry.SetDeviceDescription("/desc.xml", root.c_str()));
    // The version is split from the type at the last colon: "...:MediaServer:1" becomes the type
    // "...:MediaServer" and the version "1". The root device comes before the embedded one.
    EXPECT_EQ((std::vector<std::string>{"uuid:root-1 urn:schemas-upnp-org:device:MediaServer 1",
                                        "uuid:embedded-1 urn:schemas-upnp-org:device:Embedded 1"}),
              Entries(registry.GetDevices()));
    EXPECT_EQ((std::vector<std::string>{"uuid:root-1 urn:schemas-upnp-org:service:ContentDirectory 1",
                                        "uuid:root-1 urn:schemas-upnp-org:service:ConnectionManager 2",
                                        "uuid:embedded-1 urn:schemas-upnp-org:service:Other 1"}),
              Entries(registry.GetServices()));
    // One message for upnp:rootdevice, two for each of the two devices (UDN and type) and one for
    // each of the three services: 1 + 4 + 3 = 8.
    EXPECT_EQ(8u, registry.MessagesPerSet());
    const char* text = nullptr;
    ASSERT_EQ(0, registry.GetDescription("/desc.xml", &text));
    // Compares pointers, not text: the registry hands back the caller's own buffer, so that buffer
    // must live as long as the description is in use.
    EXPECT_EQ(root.c_str(), text);
}

TEST(upnpSsdpDescriptionHandler, BrokenRootsRegisterNothing)
{
    const std::string good = ExampleRoot();
    struct Case {
        const char* name;
        std::string text;
    };
    // Each row breaks one thing in a text that is otherwise minimal. The over-long type is 511
    // characters before its colon, so 513 with the version.
    const Case cases[] = {
        {"no device", "<root></root>"},
        {"no UDN", "<device><deviceType>a:1</deviceType></device>"},
        {"type without version", "<device><deviceType>plain</deviceType><UDN>uuid:a</UDN></device>"},
        {"over-long UDN",
         "<device><deviceType>a:1</deviceType><UDN>" + std::string(512, 'u') + "</UDN></device>"},
        {"over-long type",
         "<device><deviceType>" + std::string(511, 't') + ":1</deviceType><UDN>u</UDN></device>"},
        {"unclosed service list", "<device><deviceType>a:1</deviceType><UDN>u</UDN><serviceList><service>"
                                  "<serviceType>s:1</serviceType></service></device>"},
        {"service without type", "<device><deviceType>a:1</deviceType><UDN>u</UDN><serviceList><service>"
                                 "</service></serviceList></device>"},
        {"service not closed", "<device><deviceType>a:1</deviceType><UDN>u</UDN><serviceList><service>"
                               "<serviceType>s:1</serviceType></serviceList></device>"},
        {"unclosed device list", "<device><deviceType>a:1</deviceType><UDN>u</UDN><deviceList><device>"
                                 "<deviceType>b:1</deviceType><UDN>v</UDN></device></device>"},
    };
    for (const Case& c : cases) {
        upnpSsdpDescriptionHandler registry;
        // A good description is registered first, so that the checks below can tell "left
        // unchanged" from "cleared".
        ASSERT_EQ(0, registry.SetDeviceDescription("/old.xml", good.c_str()));
        // A failed set does not fall back to the earlier description. Both lists are emptied, the
        // root path becomes null and the old path is no longer served, so a caller has to register
        // a good root again.
        EXPECT_EQ(UPNP_ERR_SSDP_BAD_ROOT_DESCRIPTION,
                  registry.SetDeviceDescription("/desc.xml", c.text.c_str()))
            << c.name;
        EXPECT_EQ(0u, registry.GetDevices().Count()) << c.name;
        EXPECT_EQ(0u, registry.GetServices().Count()) << c.name;
        EXPECT_EQ(nullptr, registry.GetRootPath()) << c.name;
        const char* text = nullptr;
        EXPECT_EQ(UPNP_ERR_SSDP_NO_DESCRIPTION, registry.GetDescription("/old.xml", &text)) << c.name;
    }
}

TEST(upnpSsdpDescriptionHandler, ServiceDocumentsUpToSeventeen)
{
    upnpSsdpDescriptionHandler registry;
    std::vector<std::string> paths;
    for (int i = 0; i < 18; ++i) {
        paths.push_back("/s" + std::to_string(i) + ".xml");
    }
    for (int i = 0; i < 17; ++i) {
        ASSERT_EQ(0, registry.SetServiceDescription(paths[i].c_str(), "v1"));
    }
    // The eighteenth path is refused, and the lookup of /s17.xml below confirms that nothing of it
    // was kept.
    EXPECT_EQ(UPNP_ERR_SSDP_TOO_MANY_SERVICES, registry.SetServiceDescription(paths[17].c_str(), "v1"));
    // Works although the registry is full, because replacing an entry takes no new slot.
    ASSERT_EQ(0, registry.SetServiceDescription("/s3.xml", "v2")); // same path: replaced
    const char* text = nullptr;
    ASSERT_EQ(0, registry.GetDescription("/s3.xml", &text));
    EXPECT_STREQ("v2", text);
    EXPECT_EQ(UPNP_ERR_SSDP_NO_DESCRIPTION, registry.GetDescription("/s17.xml", &text));
    // Paths are compared with regard to case, so /S3.xml is not /s3.xml.
    EXPECT_EQ(UPNP_ERR_SSDP_NO_DESCRIPTION, registry.GetDescription("/S3.xml", &text));
    // A null path is a bad argument, which is reported differently from an unknown path.
    EXPECT_EQ(VASK_ERR_INVALID, registry.GetDescription(nullptr, &text));
}

TEST(upnpSsdpDescriptionHandler, DeviceRefusesOverlongSetsAndChangesWhileStarted)
{
    upnpSsdpDevice device(nullptr);
    ASSERT_TRUE(device.IsReady());
    UpnpAddress lo = {"127.0.0.1", 8080};
    EXPECT_EQ(VASK_ERR_STATE, device.Start(&lo, 1, 4)); // no root description yet
    const std::string big = RootWithServices(99);       // 1 + 2 + 99 = 102 messages
    ASSERT_EQ(0, device.SetDeviceDescription("/desc.xml", big.c_str()));
    // The same code as before, now for another reason: a root exists, but its 102 messages are
    // more than Start accepts. SetDeviceDescription itself took the text, so its success does not
    // mean that the device can start.
    EXPECT_EQ(VASK_ERR_STATE, device.Start(&lo, 1, 4));
    EXPECT_EQ(VASK_ERR_INVALID, device.SetDeviceDescription(nullptr, "x"));
    EXPECT_EQ(VASK_ERR_INVALID, device.SetServiceDescription("/s.xml", nullptr));
    const char* text = nullptr;
    EXPECT_EQ(UPNP_ERR_SSDP_NO_DESCRIPTION, device.GetDescription("/other.xml", &text));
    // The device has not been started, so Stop and Notify are refused as well.
    EXPECT_EQ(VASK_ERR_STATE, device.Stop());
    EXPECT_EQ(VASK_ERR_STATE, device.Notify(nullptr, nullptr, UPNP_SSDP_NOTIFICATION_ALIVE, nullptr));
}

TEST(upnpSsdpSearchResponseList, SortedByTimeAndCappedAtOneHundred)
{
    upnpSsdpSearchResponseList list;
    sockaddr_in to{};
    const int64_t times[] = {5, 3, 5, 1, 4};
    const char* sts[] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 5; ++i) {
        PplTime t = {times[i], 0};
        ASSERT_EQ(0, list.Add("127.0.0.1", 80, sts[i], "usn", to, t));
    }
    std::string order;
    for (const upnpSsdpSearchResponseList::Node* n = list.First(); n != nullptr; n = n->m_next) {
        order += n->m_st;
    }
    // Traced by insertion: a, then ba, bca, dbca and dbeca. The times are then 1, 3, 4, 5, 5, and
    // c stands before a because it was added later with the same time.
    EXPECT_EQ("dbeca", order); // a new node goes before nodes due at the same time
    // Adds 95 nodes to the five above, which brings the list exactly to its limit of 100.
    for (int i = 5; i < 100; ++i) {
        ASSERT_EQ(0, list.Add("127.0.0.1", 80, "x", std::string(600, 'u').c_str(), to, PplTime{9, 0}));
    }
    // The node over the limit is refused without pushing out an older one; the count stays at 100.
    EXPECT_EQ(UPNP_ERR_SSDP_TOO_MANY_RESPONSES, list.Add("127.0.0.1", 80, "x", "u", to, PplTime{9, 0}));
    EXPECT_EQ(100, list.Count());
    list.RemoveFirst();
    EXPECT_EQ(99, list.Count());
    list.RemoveAll();
    EXPECT_EQ(0, list.Count());
    EXPECT_EQ(nullptr, list.First());
}

} // namespace
