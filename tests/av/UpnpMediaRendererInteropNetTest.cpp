// Interoperability: the test renderer on one end of a veth pair, and GUPnP (an independent
// UPnP implementation from Debian's packages) in the far namespace finding it by SSDP,
// subscribing to both services, reading their LastChange documents and setting the volume.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "PirlTestRenderer.h"
#include "PirlVethPeer.h"

using namespace pirltest;

namespace
{

// These numbers are the exit codes of the probe script and must stay in step with it. The text is
// used only in the failure message; a code not listed, such as one from the shell, falls to the
// default.
const char* StepOf(int rc)
{
    switch (rc) {
    case 0:
        return "none";
    case 10:
        return "discovery by SSDP";
    case 30:
        return "SetVolume and GetVolume";
    case 40:
        return "GUPnP bindings (scripts/install-deps.sh installs them)";
    case 50:
        return "LastChange events read as Event documents";
    default:
        return "the probe did not run";
    }
}

// The URLs are paths from the root, which the far side resolves against the address it fetched the
// description from.
const char kDescription[] =
    "<?xml version=\"1.0\"?>\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\"><specVersion><major>1</major>"
    "<minor>0</minor></specVersion><device><deviceType>urn:schemas-upnp-org:device:MediaRenderer:1</"
    "deviceType>"
    "<friendlyName>Test "
    "renderer</friendlyName><manufacturer>pirl</manufacturer><modelName>renderer</modelName>"
    "<UDN>uuid:2f0c1d7e-5a61-4c3b-9e0f-7a1b2c3d4e60</UDN><serviceList><service><serviceType>"
    "urn:schemas-upnp-org:service:AVTransport:1</serviceType><serviceId>urn:upnp-org:serviceId:AVTransport"
    "</serviceId><SCPDURL>/avt.xml</SCPDURL><controlURL>/upnp/control/AVTransport</controlURL><eventSubURL>"
    "/upnp/event/AVTransport</eventSubURL></service><service><serviceType>"
    "urn:schemas-upnp-org:service:RenderingControl:1</serviceType><serviceId>"
    "urn:upnp-org:serviceId:RenderingControl</serviceId><SCPDURL>/rcs.xml</SCPDURL><controlURL>"
    "/upnp/control/RenderingControl</controlURL><eventSubURL>/upnp/event/RenderingControl</eventSubURL>"
    "</service></serviceList></device></root>\n";

TEST(UpnpMediaRendererInteropNetTest, GupnpSubscribesReadsLastChangeAndSetsTheVolume)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    PirlVethPeer peer(8);
    ASSERT_TRUE(peer.Up()) << peer.Error();
    // The renderer binds to the address of the pair, so the pair must be up first and outlive the
    // renderer.
    std::unique_ptr<TestRenderer> renderer(
        new TestRenderer(peer.LocalAddr().c_str(), "49160", "/desc.xml", kDescription, false));
    ASSERT_TRUE(renderer->BaseAvt()->IsReady());
    // The tasks must exist before avtTasks[0] and rcsTasks[0] are used below.
    renderer->AddTasks(2);
    // The text has markup, entities and plain quotes, so a level of escaping lost or added inside
    // LastChange would change it.
    const std::string metadata =
        "<DIDL-Lite><item><dc:title>Tom &amp; Jerry &lt;3 \"x\"</dc:title></item></DIDL-Lite>";
    // The value is set before the device starts, so it is in place when the probe subscribes.
    ASSERT_EQ(
        0, renderer->avtTasks[0]->InitStateVariable(UpnpAvtTask::CURRENT_TRACK_META_DATA, metadata.c_str()));
    ASSERT_EQ(0, renderer->StartDevice());

    // The metadata goes by file: the peer's shell would take its markup for redirections.
    char path[] = "/tmp/pirl-renderer-probe-XXXXXX";
    // mkstemp writes the real name into path, so path must be a writable array, and the command is
    // built after this call.
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(static_cast<ssize_t>(metadata.size()), write(fd, metadata.data(), metadata.size()));
    close(fd);
    const std::string command = std::string("/usr/bin/python3 ") + PIRL_TEST_FIXTURES_DIR +
                                "/gupnp_renderer_probe.py --interface " + peer.PeerIf() +
                                " --metadata-file " + path + " --timeout 30";
    const int rc = peer.PeerSh(command);
    unlink(path);
    // This is EXPECT, not ASSERT, so the renderer is still shut down in order after a failed
    // probe.
    EXPECT_EQ(0, rc) << "failed step: " << StepOf(rc);
    std::unique_ptr<char[]> volume(renderer->rcsTasks[0]->GetStateVariable(UpnpRcsTask::VOLUME));
    // The probe should leave the volume at 37. After a failed probe the value is compared with
    // itself, so one fault is not reported twice.
    EXPECT_STREQ(rc == 0 ? "37" : volume.get(), volume.get());
    renderer.reset();
}

} // namespace
