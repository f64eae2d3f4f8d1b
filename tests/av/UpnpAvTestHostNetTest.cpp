// The test host program on the far end of a veth pair: started by exec in the peer's
// namespace, the fixture MediaServer answers our SOAP client and exits cleanly on SIGTERM;
// a scripted device serves its description and SCPDs as the options say and sends the GENA
// events the test asks for.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "PirlRoutePeer.h"
#include "PirlTestHostProcess.h"
#include "PirlTestWait.h"
#include "PirlVethPeer.h"
#include "UpnpCdsResult.h"
#include "UpnpContentDirectory.h"
#include "UpnpSimulSoapClient.h"

namespace
{

// Runs the test host program in the peer's network namespace and talks to it from this process
// over the veth link. The first test forks and signals the program itself. The other two leave
// that to PirlTestHostProcess and speak raw HTTP through Exchange, which opens one connection per
// request. In each test the link must be up before its address is read, the program must be
// running before a request can succeed, and a clean stop must give exit status 0. The event test
// also listens on its own end of the link, because there the program connects back to us.
TEST(UpnpAvTestHostNetTest, ServesBrowseAndStopsOnSigterm)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    PirlVethPeer peer(9);
    ASSERT_TRUE(peer.Up()) << peer.Error();
    const std::string address = peer.PeerAddr();
    // Forked before this process starts any thread, and replaced by the program at once.
    const std::string command = std::string("exec ") +
#ifdef PIRL_TEST_EMULATOR
                                PIRL_TEST_EMULATOR + " " +
#endif
                                PIRL_AV_TEST_HOST + " --ip " + address + " --port 49200";
    // The child first becomes sh, and the "exec" at the head of the command then makes sh become
    // the program. The pid stays the same throughout, so the later SIGTERM reaches the program and
    // not a shell waiting for it. The 127 is returned only if execl itself fails.
    pid_t host = peer.StartInPeer([&] {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        return 127;
    });
    ASSERT_GT(host, 0);

    UpnpSimulSoapClient soap;
    ASSERT_EQ(0, soap.Initialize(1));
    char objectId[] = "ObjectID", zero[] = "0", flag[] = "BrowseFlag", meta[] = "BrowseMetadata",
         filter[] = "Filter", star[] = "*", start[] = "StartingIndex", count[] = "RequestedCount",
         sort[] = "SortCriteria", empty[] = "";
    // These are the six input arguments of Browse in the order the service defines, and the 6
    // passed to SendRequest must match them. They ask for the metadata of object "0", the root
    // container.
    UpnpArgument args[] = {{objectId, zero}, {flag, meta},  {filter, star},
                           {start, zero},    {count, zero}, {sort, empty}};
    std::string result;
    int rc = -1;
    // The program needs a moment to start its servers.
    PirlWaitUntil(
        [&] {
            // Reset on each attempt, so that after a failed request FreeRequest is not handed
            // pointers that an earlier attempt already released.
            UpnpArgument* out = nullptr;
            int outCount = 0;
            int errorCode = 0;
            const char* description = nullptr;
            rc = soap.SendRequest(1, address.c_str(), 49200, UpnpContentDirectory::m_CONTROL_URL,
                                  UpnpContentDirectory::m_SERVICE_TYPE, "Browse", args, 6, &out, &outCount,
                                  &errorCode, &description);
            // The rc test in the loop condition keeps the output of a failed call from being read.
            // The value is copied into result here because FreeRequest runs before the lambda
            // returns.
            for (int i = 0; rc == 0 && i < outCount; i++) {
                if (strcmp(out[i].name, "Result") == 0) {
                    result = out[i].value;
                }
            }
            soap.FreeRequest(1, out, outCount, description);
            return rc == 0;
        },
        10000, 100);
    soap.Finalize();
    // rc still holds the outcome of the last attempt, so a wait that ran out shows up here as the
    // client's own error code.
    EXPECT_EQ(0, rc);
    // Header directly followed by footer means a result document with no object in it.
    EXPECT_EQ(std::string(UpnpCdsResult::HEADER) + UpnpCdsResult::FOOTER, result);
    // The checks above are EXPECTs and do not leave the test, so the program is told to stop even
    // when the answer was wrong.
    kill(host, SIGTERM);
    EXPECT_EQ(0, PirlVethPeer::Wait(host, 10000));
}

// One HTTP exchange on a connection of its own: the whole answer, "" when none came.
std::string Exchange(const std::string& address, int port, const std::string& request)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return "";
    }
    // The limit of five seconds applies to each recv, not to the whole answer. When it runs out,
    // recv returns -1 and the text received so far is returned.
    timeval timeout{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &to.sin_addr);
    std::string answer;
    // MSG_NOSIGNAL turns a connection closed by the other side into an error return; without it
    // SIGPIPE would end the test process. A short send counts as a failure and leaves the answer
    // empty.
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buf[4096];
        ssize_t n;
        // The end of the answer is the peer closing the connection, as no Content-Length is read.
        // Requests therefore carry "Connection: close"; on a connection kept open the loop would
        // end only at the receive timeout.
        while ((n = recv(fd, buf, sizeof buf, 0)) > 0) {
            answer.append(buf, static_cast<size_t>(n));
        }
    }
    close(fd);
    return answer;
}

// The returned text starts with the status line and still has its headers, which is why callers
// compare find("HTTP/1.1 ...") with 0.
std::string Get(const std::string& address, const std::string& path)
{
    return Exchange(address, 49200,
                    "GET " + path + " HTTP/1.1\r\nHOST: " + address + ":49200\r\nConnection: close\r\n\r\n");
}

// With an emulator defined, the adjacent literals join into its command and a space. Without one
// the parentheses are empty and give an empty string, leaving the bare program.
std::string HostProgram()
{
    return std::string(
#ifdef PIRL_TEST_EMULATOR
               PIRL_TEST_EMULATOR " "
#endif
               ) +
           PIRL_AV_TEST_HOST;
}

TEST(UpnpAvTestHostNetTest, ScriptedDeviceServesItsOptions)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    PirlVethPeer peer(9);
    ASSERT_TRUE(peer.Up()) << peer.Error();
    const std::string address = peer.PeerAddr();
    PirlTestHostProcess host;
    ASSERT_TRUE(host.Start(peer, HostProgram(),
                           {"--ip", address, "--port", "49200", "--device", "server", "--cds-version", "3",
                            "--friendly-name", "<b>&\xf0\x9f\x98\x80", "--udn", "1234", "--scpd-404",
                            "ContentDirectory", "--scpd-malformed", "cms"}));
    const std::string description = Get(address, "/desc.xml");
    // Markup characters in the name must arrive as entities, while the four-byte UTF-8 character
    // passes through unchanged.
    EXPECT_NE(std::string::npos,
              description.find("<friendlyName>&lt;b&gt;&amp;\xf0\x9f\x98\x80</friendlyName>"))
        << description;
    EXPECT_NE(std::string::npos, description.find("<UDN>uuid:1234</UDN>"));
    EXPECT_NE(std::string::npos, description.find("urn:schemas-upnp-org:device:MediaServer:1"));
    EXPECT_NE(std::string::npos, description.find("urn:schemas-upnp-org:service:ContentDirectory:3"));
    // Index 0 is the service named by --scpd-404 and index 1 the one named by --scpd-malformed.
    // The malformed one is still answered with 200, so a client meets the damage only in the body.
    EXPECT_EQ(0u, Get(address, "/scpd/0.xml").find("HTTP/1.1 404"));
    const std::string broken = Get(address, "/scpd/1.xml");
    EXPECT_EQ(0u, broken.find("HTTP/1.1 200"));
    EXPECT_NE(std::string::npos, broken.find("</actionList>"));
    EXPECT_EQ(std::string::npos, broken.find("GetProtocolInfo"));
    EXPECT_EQ(0, host.Stop());

    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    // The third case gives --udn without --device, so an option known to the scripted device is
    // refused outside it.
    const Case refused[] = {
        {"unknown argument", {"--ip", address, "--port", "49200", "--bogus"}},
        {"unknown device", {"--ip", address, "--port", "49200", "--device", "toaster"}},
        {"option of the scripted device alone", {"--ip", address, "--port", "49200", "--udn", "x"}},
        {"value missing", {"--ip", address, "--port"}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        PirlTestHostProcess bad;
        // The earlier host was stopped first, so port 49200 is not held by it. Start has to fail,
        // and status 2 shows that the program ended over its arguments.
        EXPECT_FALSE(bad.Start(peer, HostProgram(), c.args, 3000));
        EXPECT_EQ(2, bad.Stop());
    }
}

TEST(UpnpAvTestHostNetTest, ScriptedDeviceSendsInitialAndLaterEvents)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    PirlVethPeer peer(9);
    ASSERT_TRUE(peer.Up()) << peer.Error();
    const std::string address = peer.PeerAddr();
    PirlTestHostProcess host;
    ASSERT_TRUE(host.Start(peer, HostProgram(),
                           {"--ip", address, "--port", "49200", "--device", "renderer", "--control"}));
    // Values are percent-encoded, so %3CEvent%2F%3E stands for <Event/>. They are set before
    // SUBSCRIBE because the first event after a subscription carries them.
    ASSERT_TRUE(host.Send("initial avt LastChange=%3CEvent%2F%3E TransportState=STOPPED"));
    PirlRoutePeer callback(peer.LocalAddr().c_str());
    ASSERT_TRUE(callback.IsListening());
    callback.Set("/cb", {{PirlRoutePeer::Ok(""), 0}, {PirlRoutePeer::Ok(""), 0}, {PirlRoutePeer::Ok(""), 0}});
    const std::string answer = Exchange(
        address, 49200,
        "SUBSCRIBE /evt/0 HTTP/1.1\r\nHOST: " + address + ":49200\r\nCALLBACK: <" + callback.Url("/cb") +
            ">\r\nNT: upnp:event\r\nTIMEOUT: Second-300\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(0u, answer.find("HTTP/1.1 200")) << answer;
    EXPECT_NE(std::string::npos, answer.find("SID:")) << answer;
    // Waiting for the first event before asking for the second fixes the order, so bodies[0] and
    // heads[0] belong to the initial event.
    ASSERT_TRUE(PirlWaitUntil([&] { return callback.Requests("/cb") >= 1; }, 5000, 20)) << "no initial event";
    ASSERT_TRUE(host.Send("notify avt LastChange=%C3%A9%26"));
    ASSERT_TRUE(PirlWaitUntil([&] { return callback.Requests("/cb") >= 2; }, 5000, 20)) << "no later event";
    const std::vector<std::string> bodies = callback.Bodies();
    ASSERT_EQ(2u, bodies.size());
    EXPECT_NE(std::string::npos, bodies[0].find("<LastChange>&lt;Event/&gt;</LastChange>")) << bodies[0];
    EXPECT_NE(std::string::npos, bodies[0].find("<TransportState>STOPPED</TransportState>")) << bodies[0];
    // %C3%A9%26 decodes to a two-byte UTF-8 letter and an ampersand; only the ampersand is escaped
    // in the event.
    EXPECT_NE(std::string::npos, bodies[1].find("<LastChange>\xc3\xa9&amp;</LastChange>")) << bodies[1];
    const std::vector<std::string> heads = callback.Heads();
    ASSERT_EQ(2u, heads.size());
    // GENA numbers the events of a subscription from 0, the initial event being number 0.
    EXPECT_NE(std::string::npos, heads[0].find("SEQ: 0")) << heads[0];
    EXPECT_NE(std::string::npos, heads[1].find("SEQ: 1")) << heads[1];
    // A refused command must not bring the program down: the stop after it still expects status 0.
    EXPECT_FALSE(host.Send("notify 9 X=1")) << "no service 9";
    EXPECT_EQ(0, host.Stop());
}

} // namespace
