// The typed AV device layer over parsed descriptions: services sorted by base type and
// version, the violation bits of media servers and renderers, and the factories.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../controlpoint/remote/RemoteTestSupport.h"
#include "UpnpAvStatus.h"
#include "UpnpCpAvDevice.h"
#include "UpnpCpMediaRenderer.h"
#include "UpnpCpMediaServer.h"
#include "UpnpMRCP.h"
#include "UpnpMSCP.h"
#include "upnpCpMRFactory.h"
#include "upnpCpMSFactory.h"

using namespace remotetest;

namespace
{

// Writes device descriptions from plain lists of service types, parses them and lets the factories
// build typed devices from the result. Expectations are positions in the type list, so each typed
// getter can be compared by pointer with GetService() at that position. The remaining tests cover
// devices made without a description, the default hooks, and the factories that the control points
// create.
const char kLocation[] = "http://127.0.0.1:4000/d.xml";
const char kMS[] = "urn:schemas-upnp-org:device:MediaServer:1";
const char kMR[] = "urn:schemas-upnp-org:device:MediaRenderer:1";
// Ends at the colon so that each case appends its own version; kCms already carries one.
const std::string kCds = "urn:schemas-upnp-org:service:ContentDirectory:";
const std::string kCms = "urn:schemas-upnp-org:service:ConnectionManager:1";

// The services appear in the order of types, and the running number keeps their URLs apart: the
// second gets /scpd1.xml, /ctl1 and /evt1. The typed indexes in the cases rely on this order.
std::string DescriptionWith(const char* deviceType, const std::vector<std::string>& types)
{
    std::string services;
    int n = 0;
    for (const std::string& t : types) {
        const std::string i = std::to_string(n++);
        services += Service("/scpd" + i + ".xml", "/ctl" + i, "/evt" + i, t);
    }
    return Description(Device("uuid:av", std::string(kExt) + "<serviceList>" + services + "</serviceList>",
                              true, deviceType));
}

TEST(UpnpCpAvDevice, ServicesSortedAndViolationsByDescription)
{
    struct Case {
        const char* name;
        bool server; // the MediaServer factory, else the MediaRenderer one
        std::vector<std::string> types;
        // The whole value is compared, so an unexpected extra bit fails too. A renderer lacking
        // two services gives 1280, which is 1024 + 256, two bits at once.
        long mask;
        // index of the service each getter returns, -1 for null: CDS, CMS, AVT, RCS, XSRS, Fesca
        std::vector<int> typed;
        int plain; // a service that must stay a plain UpnpCpService, -1 none
    };
    // Base type and version both count. CDS:0 is no usable ContentDirectory, so the server reports
    // 512 as if it had none. Of two ContentDirectory services the higher version wins: CDS:2 at
    // index 2, not CDS:1 at index 0. AVTransportX merely begins like AVTransport and must not
    // match, yet a renderer without an AVTransport has no violation.
    const Case cases[] = {
        {"server with CDS:1 and CMS:1", true, {kCds + "1", kCms}, 0, {0, 1, -1, -1, -1, -1}, -1},
        {"server without CDS", true, {kCms}, 512, {-1, 0, -1, -1, -1, -1}, -1},
        {"server with CDS:0", true, {kCds + "0", kCms}, 512, {-1, 1, -1, -1, -1, -1}, 0},
        {"server with two CDS", true, {kCds + "1", kCms, kCds + "2"}, 0, {2, 1, -1, -1, -1, -1}, -1},
        {"renderer without CMS and RCS",
         false,
         {"urn:schemas-upnp-org:service:AVTransport:1"},
         1280,
         {-1, -1, 0, -1, -1, -1},
         -1},
        {"renderer with AVTransportX",
         false,
         {"urn:schemas-upnp-org:service:AVTransportX:1", "urn:schemas-upnp-org:service:RenderingControl:2",
          kCms, "urn:schemas-xsrs-org:service:X_ScheduledRecording:1",
          "urn:schemas-tavo-com:service:Fesca:1"},
         0,
         {-1, 2, -1, 1, 3, 4},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParsedDescription parsed(kLocation, DescriptionWith(c.server ? kMS : kMR, c.types), "uuid:av");
        ASSERT_EQ(0, parsed.Status());
        upnpCpMSFactory ms(nullptr);
        upnpCpMRFactory mr(nullptr);
        // The two factories are unrelated types to the conditional operator; casting one to the
        // base class lets the other convert to it.
        UpnpCpDeviceFactory& factory = c.server ? static_cast<UpnpCpDeviceFactory&>(ms) : mr;
        std::unique_ptr<UpnpCpGenericDevice> generic(factory.CreateDevice(parsed.Info(), 0));
        ASSERT_TRUE(generic);
        UpnpCpAvDevice* device = dynamic_cast<UpnpCpAvDevice*>(generic.get());
        ASSERT_NE(nullptr, device);
        if (c.server) {
            EXPECT_NE(nullptr, dynamic_cast<UpnpCpMediaServer*>(device));
        } else {
            EXPECT_NE(nullptr, dynamic_cast<UpnpCpMediaRenderer*>(device));
        }
        EXPECT_EQ(c.mask, device->GetViolationCode());
        // A service that no typed getter returns is still listed, so the count equals the number
        // of types given.
        ASSERT_EQ(static_cast<int>(c.types.size()), device->GetNumOfServices());
        // Must keep the order of Case::typed, as the loop pairs the two by position.
        const UpnpCpService* got[] = {device->GetCDS(), device->GetCMS(),  device->GetAVT(),
                                      device->GetRCS(), device->GetXSRS(), device->GetXFesca()};
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(c.typed[k] < 0 ? nullptr : device->GetService(c.typed[k]), got[k]) << "getter " << k;
        }
        EXPECT_EQ(nullptr, device->GetXSRS2());
        if (c.plain >= 0) {
            // The service that failed the type or version match is still reachable by index, but
            // not as an object of either typed class.
            UpnpCpService* plain = device->GetService(c.plain);
            EXPECT_EQ(nullptr, dynamic_cast<UpnpCpContentDirectory*>(plain));
            EXPECT_EQ(nullptr, dynamic_cast<UpnpCpAVTransport*>(plain));
        }
    }
}

TEST(UpnpCpAvDevice, ContentDirectoryHooksAndEmptyDevices)
{
    ParsedDescription parsed(kLocation, DescriptionWith(kMS, {kCds + "1", kCms}), "uuid:av");
    ASSERT_EQ(0, parsed.Status());
    upnpCpMSFactory factory(nullptr);
    std::unique_ptr<UpnpCpGenericDevice> generic(factory.CreateDevice(parsed.Info(), 0));
    UpnpCpAvDevice* device = dynamic_cast<UpnpCpAvDevice*>(generic.get());
    ASSERT_NE(nullptr, device);
    UpnpCpContentDirectory* cds = device->GetCDS();
    ASSERT_NE(nullptr, cds);
    // The hooks yield null by default, and registering a null builder is refused with an error
    // code.
    EXPECT_EQ(nullptr, cds->createInitialResultFactory());
    EXPECT_EQ(nullptr, cds->createInitialObjectBuilder());
    EXPECT_EQ(UPNP_AV_ERR_INVALID, cds->RegisterObjectBuilder(nullptr));
    EXPECT_EQ(nullptr, device->createXSrs2(nullptr, nullptr));

    // A device made without a description already has its final class but no services, so GetCDS()
    // must answer null.
    std::unique_ptr<UpnpCpGenericDevice> empty(factory.createEmptyDevice());
    ASSERT_NE(nullptr, dynamic_cast<UpnpCpMediaServer*>(empty.get()));
    EXPECT_EQ(nullptr, dynamic_cast<UpnpCpMediaServer*>(empty.get())->GetCDS());
    upnpCpMRFactory renderers(nullptr);
    std::unique_ptr<UpnpCpGenericDevice> renderer(renderers.createEmptyDevice());
    EXPECT_NE(nullptr, dynamic_cast<UpnpCpMediaRenderer*>(renderer.get()));
}

TEST(UpnpCpAvDevice, ControlPointsMakeTheirFactories)
{
    UpnpMSCP ms(false);
    UpnpMRCP mr(false, 2);
    // The caller owns the returned factory. Both factories are declared after the control points
    // passed to them and are therefore destroyed first.
    std::unique_ptr<UpnpCpDeviceFactory> msFactory(ms.createDeviceFactory(&ms));
    std::unique_ptr<UpnpCpDeviceFactory> mrFactory(mr.createDeviceFactory(&mr));
    EXPECT_NE(nullptr, dynamic_cast<upnpCpMSFactory*>(msFactory.get()));
    EXPECT_NE(nullptr, dynamic_cast<upnpCpMRFactory*>(mrFactory.get()));
    // Not started: the search is refused before anything is sent.
    EXPECT_EQ(UPNP_ERR_NOT_INITIALISED, ms.RefreshDeviceList(1, nullptr));
}

} // namespace
