// The fixture MediaServer program on the far end of a veth pair: started by exec in the
// peer's namespace, it answers our SOAP client and exits cleanly on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "PirlTestWait.h"
#include "PirlVethPeer.h"
#include "UpnpCdsResult.h"
#include "UpnpContentDirectory.h"
#include "UpnpSimulSoapClient.h"

namespace
{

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
    UpnpArgument args[] = {{objectId, zero}, {flag, meta},  {filter, star},
                           {start, zero},    {count, zero}, {sort, empty}};
    std::string result;
    int rc = -1;
    // The program needs a moment to start its servers.
    PirlWaitUntil(
        [&] {
            UpnpArgument* out = nullptr;
            int outCount = 0;
            int errorCode = 0;
            const char* description = nullptr;
            rc = soap.SendRequest(1, address.c_str(), 49200, UpnpContentDirectory::m_CONTROL_URL,
                                  UpnpContentDirectory::m_SERVICE_TYPE, "Browse", args, 6, &out, &outCount,
                                  &errorCode, &description);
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
    EXPECT_EQ(0, rc);
    EXPECT_EQ(std::string(UpnpCdsResult::HEADER) + UpnpCdsResult::FOOTER, result);
    kill(host, SIGTERM);
    EXPECT_EQ(0, PirlVethPeer::Wait(host, 10000));
}

} // namespace
