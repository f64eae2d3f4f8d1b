// Fetching an SCPD from a scripted device on loopback: the cache states with a fetch that
// works, fails or is cut, the X-AV values sent along, and Cancel during and around a
// fetch (real threads).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "PirlScriptedPeer.h"
#include "PirlTestWait.h"
#include "UpnpScpd.h"
#include "UpnpStatus.h"

namespace
{

using Peer = PirlScriptedPeer;

// Drives UpnpScpd against a scripted HTTP peer, with small builders for the document and for one
// peer script. The scripts of a Peer answer its connections in order, so the number of actions in
// a served document tells which answer the client now holds. GetActionCount starts the fetch when
// none was tried yet, while FindAction and GetState only look at what is there. The threaded tests
// place Cancel inside a fetch or let it race one, and check that it stays in force until Uncancel.
std::string Scpd(int actions)
{
    std::string doc = "<?xml version=\"1.0\"?><scpd xmlns=\"urn:schemas-upnp-org:service-1-0\">"
                      "<specVersion><major>1</major><minor>0</minor></specVersion><actionList>";
    for (int i = 0; i < actions; ++i) {
        doc += "<action><name>Act" + std::to_string(i) +
               "</name><argumentList><argument><name>InstanceID</name><direction>in</direction>"
               "<relatedStateVariable>A_ARG_TYPE_InstanceID</relatedStateVariable></argument>"
               "</argumentList></action>";
    }
    return doc +
           "</actionList><serviceStateTable><stateVariable sendEvents=\"no\"><name>A_ARG_TYPE_InstanceID"
           "</name><dataType>ui4</dataType></stateVariable></serviceStateTable></scpd>";
}

Peer::Script Serve(const std::string& status, const std::string& body)
{
    return {Peer::ReadHead(),
            Peer::Send("HTTP/1.1 " + status + "\r\nContent-Type: text/xml\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n\r\n" + body)};
}

bool HasLine(const std::string& head, const std::string& line)
{
    for (const std::string& l : PirlHeadLines(head)) {
        if (l == line) {
            return true;
        }
    }
    return false;
}

} // namespace

TEST(UpnpScpdNet, FetchOnceAndKeep)
{
    // One script means one connection: a second request would find no answer, and the count of
    // received requests below would no longer be 1.
    Peer peer({Serve("200 OK", Scpd(3))});
    UpnpScpd scpd(peer.Url("/cds.xml").c_str());
    ASSERT_TRUE(scpd.IsMemoryAllocated());
    // Both values must be set before the first getter that fetches, since the request head is
    // built from them.
    ASSERT_EQ(0, scpd.SetXAvPhysicalUnitInfo("pa=\"phone\""));
    ASSERT_EQ(0, scpd.SetXAvClientInfo("av=5.0"));
    EXPECT_EQ(UpnpScpd::STATE_NOT_FETCHED, scpd.GetState());
    EXPECT_EQ(nullptr, scpd.FindAction("Act1")); // not fetched yet
    EXPECT_EQ(3u, scpd.GetActionCount());
    EXPECT_EQ(UpnpScpd::STATE_FETCHED, scpd.GetState());
    EXPECT_STREQ("Act1", scpd.FindAction("Act1")->GetName());
    EXPECT_EQ(1u, scpd.GetStateVariableCount());
    EXPECT_EQ(0, scpd.Cache(false)); // cached: no second request
    ASSERT_TRUE(peer.WaitDone());
    std::vector<Peer::Seen> seen = peer.Received();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ("GET /cds.xml HTTP/1.1", PirlStartLine(seen[0].head));
    EXPECT_TRUE(HasLine(seen[0].head, "X-AV-Physical-Unit-Info: pa=\"phone\"")) << seen[0].head;
    EXPECT_TRUE(HasLine(seen[0].head, "X-AV-Client-Info: av=5.0")) << seen[0].head;
}

TEST(UpnpScpdNet, AFailureIsRememberedUntilClearOrForce)
{
    // The counts 0, 2 and 1 identify the answers: the 404 leaves no actions, the fetch after Clear
    // gives 2 and the forced one gives 1.
    Peer peer({Serve("404 Not Found", "<html/>"), Serve("200 OK", Scpd(2)), Serve("200 OK", Scpd(1))});
    UpnpScpd scpd(peer.Url("/scpd.xml").c_str());
    EXPECT_EQ(0u, scpd.GetActionCount());
    EXPECT_EQ(404, scpd.Status());
    EXPECT_EQ(UpnpScpd::STATE_FETCH_FAILED, scpd.GetState());
    EXPECT_EQ(UPNP_ERR_INVALID, scpd.Cache(false));
    EXPECT_EQ(nullptr, scpd.GetAction(0));
    EXPECT_EQ(1, peer.Accepted()); // no new attempt
    scpd.Clear();
    EXPECT_EQ(UpnpScpd::STATE_NOT_FETCHED, scpd.GetState());
    EXPECT_EQ(2u, scpd.GetActionCount());
    EXPECT_EQ(0, scpd.Cache(true)); // fetched again whatever the state
    EXPECT_EQ(1u, scpd.GetActionCount());
    EXPECT_TRUE(peer.WaitDone());
}

TEST(UpnpScpdNet, ADocumentAboveTheLimitIsCutAndFails)
{
    // An action takes about 200 bytes here, so 400 of them come to roughly 80000.
    const std::string big = Scpd(400); // well over 51200 bytes
    ASSERT_GT(big.size(), 51200u);
    Peer peer({Serve("200 OK", big)});
    UpnpScpd scpd(peer.Url("/big.xml").c_str());
    const int result = scpd.Cache(false);
    // The status was 200, so the failure comes from the XML reader, which meets the end of the
    // data with elements still open.
    EXPECT_GE(result, VASK_ERR_XML_FIRST);
    EXPECT_LE(result, VASK_ERR_XML_LAST);
    EXPECT_EQ(UpnpScpd::STATE_FETCH_FAILED, scpd.GetState());
    EXPECT_EQ(0u, scpd.GetActionCount());
    EXPECT_EQ(nullptr, scpd.FindAction("Act0"));
}

TEST(UpnpScpdNet, CancelStopsAFetchAndEveryLaterOneUntilUncancel)
{
    PirlLatch arrived;
    // The first connection takes the request and then sends nothing, so the fetch cannot end by
    // itself while the peer holds it. The second is for the fetch after Uncancel.
    Peer peer({{Peer::ReadHead(), Peer::Call([&] { arrived.Open(); }), Peer::HoldUntilClosed(20000)},
               Serve("200 OK", Scpd(1))});
    UpnpScpd scpd(peer.Url("/stall.xml").c_str());
    std::atomic<int> result{-1};
    std::thread fetcher([&] { result = scpd.Cache(false); });
    // Waiting for the request head ensures that Cancel meets a fetch already blocked on the
    // network, not one still to start.
    ASSERT_TRUE(arrived.Wait(20000));
    const int64_t start = PirlNowMs();
    scpd.Cancel();
    fetcher.join();
    EXPECT_LT(PirlNowMs() - start, 4000) << "the fetch ended through the cancel, not its deadline";
    EXPECT_EQ(VASK_ERR_CANCELLED, result.load());
    EXPECT_EQ(VASK_ERR_CANCELLED, scpd.Status());
    EXPECT_EQ(VASK_ERR_CANCELLED, scpd.Cache(true)); // still cancelled: no request
    EXPECT_EQ(1, peer.Accepted());
    scpd.Uncancel();
    EXPECT_EQ(0, scpd.Cache(true));
    EXPECT_EQ(1u, scpd.GetActionCount());
}

TEST(UpnpScpdNet, CancelRacingTheEndOfAFetch)
{
    const int kRounds = 30;
    // One script per round. A cancel that comes before the connection may leave a script unused,
    // so the test does not wait for the peer to finish.
    std::vector<Peer::Script> scripts(kRounds, Serve("200 OK", Scpd(2)));
    Peer peer(scripts);
    for (int round = 0; round < kRounds; ++round) {
        // A new object each round, so no state or cached document carries over.
        UpnpScpd scpd(peer.Url("/race.xml").c_str());
        std::atomic<bool> go{false};
        std::thread canceller([&] {
            while (!go) {
                std::this_thread::yield();
            }
            // Every third round cancels at once; the others pass a wait of 0 to 4, for example 4
            // in round 4 and 0 in round 5.
            if (round % 3 != 0) {
                PirlWaitUntil([] { return false; }, round % 5, 1); // spreads the cancel over the fetch
            }
            scpd.Cancel();
        });
        go = true;
        const int result = scpd.Cache(true);
        canceller.join();
        // 0 means the fetch finished before the cancel took hold. The socket errors are accepted
        // because the cancel can also show up as a broken connection.
        EXPECT_TRUE(result == 0 || result == VASK_ERR_CANCELLED || result == VASK_ERR_PEER_CLOSED ||
                    result == VASK_ERR_RECEIVE || result == VASK_ERR_SEND)
            << result;
        // After the join the cancel has surely been made, so the outcome is fixed again, even if
        // the fetch itself succeeded.
        EXPECT_EQ(VASK_ERR_CANCELLED, scpd.Cache(true));
        scpd.Uncancel();
    }
}
