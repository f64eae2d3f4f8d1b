// Interoperability: the fixture MediaServer serving a small tree on one end of a veth pair, and
// GUPnP with GUPnP-AV (independent UPnP implementations from Debian's packages) in the far
// namespace calling the ContentDirectory and ConnectionManager actions, reading every Result
// with its own DIDL-Lite parser and subscribing to SystemUpdateID.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AvServiceTestSupport.h"
#include "DidlFixture.h"
#include "PirlVethPeer.h"
#include "UpnpCdsResult.h"

using namespace avsvc;

namespace
{

// Turns the probe's exit code into words for the failure message. The numbers have to agree with
// those the probe script exits with; a code that is not in the table gets the text at the end.
const char* StepOf(int rc)
{
    struct Step {
        int rc;
        const char* name;
    };
    static const Step steps[] = {
        {0, "none"},
        {10, "discovery by SSDP"},
        {20, "description and both SCPDs"},
        {31, "GetSearchCapabilities, GetSortCapabilities, GetSystemUpdateID"},
        {32, "Browse metadata"},
        {33, "Browse direct children"},
        {34, "Browse with Filter dc:creator and \"\""},
        {35, "Browse paging"},
        {36, "Search"},
        {37, "GetProtocolInfo and GetCurrentConnectionIDs"},
        {38, "GetCurrentConnectionInfo 0, and 1 giving 706"},
        {40, "GUPnP bindings (scripts/install-deps.sh installs them)"},
        {50, "SystemUpdateID events"},
    };
    for (const Step& s : steps) {
        if (s.rc == rc) {
            return s.name;
        }
    }
    return "the probe did not run";
}

// The probe holds the same tree; titles carry quotes, apostrophes, markup, non-ASCII letters and emoji.
struct Node {
    const char* id;
    const char* parent;
    const char* title;
    const char* upnpClass;
    const char* creator; // null for containers
    const char* protocolInfo;
};
// Kept apart from the children because only a metadata request returns it. A parent of -1 is how
// ContentDirectory marks the root of the tree.
const Node kRoot = {"0", "-1", "Root", "object.container.storageFolder", nullptr, nullptr};
// The tree is one level deep and c1 is an empty folder. The title of t2 is split in the middle of
// a word because a hexadecimal escape takes in every hex digit that follows, and the letter c
// after the split would become part of it.
const Node kChildren[] = {
    {"c1", "0", "Folder <b> & \"c\"", "object.container.storageFolder", nullptr, nullptr},
    {"t1", "0", "Rock \"Roll\" & <Live> 'again'", "object.item.audioItem.musicTrack", "Anne & \"B\"",
     "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3"},
    {"t2", "0",
     "Caf\xc3\xa9 \xc3\x9cn\xc3\xaf"
     "code \xf0\x9f\x8e\xb5 \xe6\x97\xa5\xe6\x9c\xac",
     "object.item.videoItem.movie", "Zo\xc3\xab", "http-get:*:video/mp4:*"},
};

UpnpCdsObject* MakeObject(const Node& n)
{
    // A null creator marks a container here, the same test that Serve uses to tell items from
    // folders. Containers get neither a creator nor a resource.
    if (n.creator == nullptr) {
        return didltest::makeObject({{"id", n.id}, {"parentID", n.parent}, {"restricted", "1"}},
                                    {{"dc:title", n.title, {}}, {"upnp:class", n.upnpClass, {}}});
    }
    const std::string url = std::string("http://10.0.0.1/") + n.id;
    return didltest::makeObject({{"id", n.id}, {"parentID", n.parent}, {"restricted", "1"}},
                                {{"dc:title", n.title, {}},
                                 {"dc:creator", n.creator, {}},
                                 {"upnp:class", n.upnpClass, {}},
                                 {"res", url.c_str(), {{"protocolInfo", n.protocolInfo}}}});
}

// Browse and Search over the tree; Search knows the two criteria the probe sends.
int Serve(const Query& q, UpnpCdsResult** result, uint32_t* numberReturned, uint32_t* totalMatches,
          uint32_t* updateId)
{
    // Points at the constant nodes above, so nothing here has to be freed; the objects for the
    // answer are created only for the page that is returned.
    std::vector<const Node*> matches;
    if (q.flag == UPNP_CDS_BROWSE_METADATA) {
        if (q.id == kRoot.id) {
            matches.push_back(&kRoot);
        }
        for (const Node& n : kChildren) {
            if (q.id == n.id) {
                matches.push_back(&n);
            }
        }
    } else if (q.id == kRoot.id) {
        for (const Node& n : kChildren) {
            const bool item = n.creator != nullptr;
            // Criteria are compared as whole strings, so any other wording finds nothing. The
            // first gives t1 and t2, the second only t1. Children of anything but the root give an
            // empty, successful answer.
            if (q.flag == UPNP_CDS_BROWSE_DIRECT_CHILDREN ||
                (q.criteria == "upnp:class derivedfrom \"object.item\"" && item) ||
                (q.criteria == "dc:title contains \"Rock\"" && std::string(n.title).find("Rock") == 0)) {
                matches.push_back(&n);
            }
        }
    }
    // Only a metadata request for an unknown id is an error, 701 for no such object. A search
    // without hits is a valid answer with zero matches.
    if (q.flag == UPNP_CDS_BROWSE_METADATA && matches.empty()) {
        return 701;
    }
    // Cuts the page out of all matches. A start past the end is pulled back to the end and gives
    // an empty page, and a count of 0 means everything. With three children, start 1 and count 1
    // give end 2: one object returned, three in total.
    const size_t start = std::min<size_t>(q.startingIndex, matches.size());
    size_t end = matches.size();
    if (q.requestedCount != 0 && start + q.requestedCount < end) {
        end = start + q.requestedCount;
    }
    *result = new UpnpCdsResult(static_cast<int>(end - start));
    for (size_t i = start; i < end; i++) {
        (*result)->AddObject(MakeObject(*matches[i]));
    }
    *numberReturned = static_cast<uint32_t>(end - start);
    *totalMatches = static_cast<uint32_t>(matches.size());
    *updateId = 7;
    return 0;
}

// The server runs in this process and the probe in the far namespace. The probe does the checking,
// and its exit code is the verdict that the test compares with 0.
TEST(UpnpMediaServerInteropNetTest, GupnpBrowsesSearchesAndSubscribes)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    PirlVethPeer peer(10);
    ASSERT_TRUE(peer.Up()) << peer.Error();
    // The server receives pointers into this string and root. Both are declared before it and
    // outlive it.
    const std::string description = MediaServerDescription();
    const std::string root = std::string(PIRL_TEST_FIXTURES_DIR) + "/mediaserver-root";
    std::unique_ptr<TestMediaServer> server(
        new TestMediaServer(peer.LocalAddr().c_str(), "49210", description.c_str(), root.c_str()));
    ASSERT_TRUE(server->Cds()->IsReady());
    UpnpStateVariable* cds = server->Cds()->GetStateVariable();
    // The values are set and the maker installed before StartDevice, so the probe's first request
    // already meets the finished state.
    ASSERT_EQ(0, cds->InitValue(UpnpContentDirectory::SEARCH_CAPABILITIES, "upnp:class,dc:title"));
    ASSERT_EQ(0, cds->InitValue(UpnpContentDirectory::SORT_CAPABILITIES, "dc:title"));
    ASSERT_EQ(0,
              server->Cms()->GetStateVariable()->InitValue(UpnpConnectionManager::SOURCE_PROTOCOL_INFO,
                                                           "http-get:*:audio/mpeg:*,http-get:*:video/mp4:*"));
    server->Cds()->SetMaker(Serve, true);
    ASSERT_EQ(0, server->StartDevice());

    // Once the probe has searched (its last call before subscribing), SystemUpdateID keeps
    // changing, so a change reaches it after its initial event whatever the timing.
    std::atomic<bool> done{false};
    std::thread bumper([&] {
        // The pause is the loop's step, so done is looked at about every 300 ms and the join below
        // waits for little more than one pause. The id rises with each value set, so each one is a
        // real change.
        for (int id = 1; !done; std::this_thread::sleep_for(std::chrono::milliseconds(300))) {
            // Holds the changes back until the latest query carries search criteria. The earlier
            // steps of the probe therefore see a SystemUpdateID that stands still.
            if (!server->Cds()->Last().criteria.empty()) {
                cds->SetValue(UpnpContentDirectory::SYSTEM_UPDATE_ID, std::to_string(id++).c_str());
            }
        }
    });
    const std::string command = std::string("/usr/bin/python3 ") + PIRL_TEST_FIXTURES_DIR +
                                "/gupnp_cds_probe.py --interface " + peer.PeerIf() + " --timeout 30";
    // Blocks until the probe has ended, while the bumper thread keeps producing changes for its
    // last step.
    const int rc = peer.PeerSh(command);
    // The order matters: the thread uses both server and cds, so it has to be told to stop and
    // joined before the server is destroyed.
    done = true;
    bumper.join();
    EXPECT_EQ(0, rc) << "failed step: " << StepOf(rc);
    server.reset();
}

} // namespace
