// The whole media-server core on a veth pair with the test application: SSDP and the
// description seen from the peer, Browse and streaming of real files, uploads through
// CreateObject and POST and the ageing of one never posted, a new friendly name while a stream
// runs, the address going and coming back, Stop, and an independent control point browsing.
#include <gtest/gtest.h>

#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../module/upnpda/ssdp/SsdpTestSupport.h"
#include "OrvekStreamingTestSupport.h"
#include "PirlFakeClock.h"
#include "PirlLauncherDoubles.h"
#include "PirlTestFile.h"
#include "PirlTestMediaServerApp.h"
#include "PirlTestWait.h"
#include "PirlVethPeer.h"
#include "PplThread.h"
#include "UpnpSimulSoapClient.h"
#include "VaskStatus.h"

namespace
{

// Upper limit for the polling waits. They end as soon as their condition holds, so a large value
// costs time only when a test fails.
const int kWaitMs = 10000;
// The core port serves the description and the SOAP control requests, the streaming port the media
// files and uploads.
const uint16_t kCorePort = 52300;
const uint16_t kStreamingPort = 52301;
const char kCdsControl[] = "/upnp/control/ContentDirectory";
const char kCdsType[] = "urn:schemas-upnp-org:service:ContentDirectory:1";

// A vector keeps the arguments in the order in which the caller lists them, which a map would not.
typedef std::vector<std::pair<std::string, std::string>> Pairs;

// The parameter is unsigned char because tolower is undefined for negative values, which a plain
// char can hold.
std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(tolower(c)); });
    return s;
}

// The value of a header field of an SSDP message or HTTP head ("" when absent).
std::string FieldOf(const std::string& message, const std::string& name)
{
    // The search runs on a lower-case copy, but the value is cut from the original, so its case
    // survives. Both have the same length, so positions carry over. The leading line break keeps
    // the name from matching inside another field or the start line.
    std::string lower = Lower(message);
    size_t at = lower.find("\r\n" + Lower(name) + ":");
    if (at == std::string::npos) {
        return "";
    }
    // Skips the line break (2), the name and the colon (1): for "NT" that is 5 characters.
    at += name.size() + 3;
    size_t end = message.find("\r\n", at);
    // When no line break follows, end is npos and substr stops at the end of the message.
    // SlowStream relies on this, since it passes a head cut before its blank line.
    std::string value = message.substr(at, end - at);
    value.erase(0, value.find_first_not_of(' '));
    return value;
}

struct Url {
    std::string host, path;
    unsigned short port = 0;
};

Url ParseUrl(const std::string& text)
{
    Url u;
    const std::string scheme = "http://";
    if (text.compare(0, scheme.size(), scheme) != 0) {
        return u;
    }
    size_t hostEnd = text.find_first_of(":/", scheme.size());
    u.host = text.substr(scheme.size(), hostEnd - scheme.size());
    size_t pathAt = text.find('/', scheme.size());
    if (hostEnd != std::string::npos && text[hostEnd] == ':') {
        u.port = static_cast<unsigned short>(atoi(text.c_str() + hostEnd + 1));
    }
    u.path = pathAt != std::string::npos ? text.substr(pathAt) : "/";
    return u;
}

// With ok given, a failed exchange is reported to the caller and does not fail the test. The
// fetcher of the rename test needs this, as requests may be refused during a rebuild.
nurbtest::Reply HttpGet(const Url& url, bool* ok = nullptr)
{
    nurbtest::RawClient client;
    nurbtest::Reply reply;
    bool done = client.Connect(url.port, url.host.c_str()) &&
                client.Send("GET " + url.path + " HTTP/1.1\r\nHost: " + url.host + "\r\n\r\n") &&
                client.ReadReply(&reply, 5000);
    if (ok != nullptr) {
        *ok = done;
    } else {
        EXPECT_TRUE(done) << url.host << ":" << url.port << url.path;
    }
    return reply;
}

// Runs fn on a thread inside the peer's namespace (sockets it opens are the peer's).
void InPeer(const PirlVethPeer& peer, const std::function<void()>& fn)
{
    // A network namespace belongs to a thread, so a short-lived thread enters it and the test's
    // own thread stays where it is. The join makes it sound for fn to capture the caller's locals
    // by reference.
    std::thread t([&] {
        if (peer.EnterPeer()) {
            fn();
        } else {
            ADD_FAILURE() << "cannot enter the peer's namespace";
        }
    });
    t.join();
}

// The -1 stands until SendRequest has returned. The errorCode is the UPnP error of a refused
// action, such as 701.
struct Answer {
    int rc = -1;
    int errorCode = 0;
    std::map<std::string, std::string> out;
};

class VaskImsCoreNetTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        PIRL_REQUIRE_PRIVATE_NETNS();
        ASSERT_TRUE(veth.Up()) << veth.Error();
        // mkdtemp writes the final name into its argument, so this must be a writable array.
        // m_root is set after it succeeds, and TearDown deletes nothing while m_root is empty.
        char tmpl[] = "/tmp/pirl-core-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        m_root = tmpl;
        // The order matters: /dlna must exist before /dlna/upload can be made in it.
        for (const char* dir : {"/media", "/dlna", "/dlna/upload"}) {
            ASSERT_EQ(0, mkdir((m_root + dir).c_str(), 0700));
        }
        m_song = MakeFile("/media/song.mp3", 70001);
        db.SetCapabilities("dc:title", "dc:title,upnp:class");
        db.SetProtocolInfos({"http-get:*:audio/mpeg:*", "http-get:*:video/mpeg:*"});
        db.AddObject({"c1", "0", "Music", "object.container.storageFolder", "1"});
        db.AddObject({"t1", "0", "Song", "object.item.audioItem.musicTrack", "1"});
        db.AddResource("t1", {"/media/song.mp3", "http-get:*:audio/mpeg:*"});

        // The peer listens to the group on its end of the pair.
        InPeer(veth, [&] { m_ssdpSocket.reset(new ssdptest::UdpSocket); });
        // A socket stays in the namespace where it was created, so the test's own thread can go on
        // using it after the peer thread has ended.
        ASSERT_TRUE(m_ssdpSocket->JoinGroup(veth.PeerAddr()));
        // The recorder listens before any test starts the server, so the first alive cannot be
        // missed.
        m_ssdp.reset(new ssdptest::Recorder(*m_ssdpSocket));

        app.reset(new PirlTestMediaServerApp(&db, std::string(PIRL_TEST_FIXTURES_DIR) + "/mediaserver-root",
                                             m_root, veth.LocalIf(), kCorePort, kStreamingPort));
        ASSERT_EQ(VASK_OK, app->Initialize());
        // Registered before Start, so the log counts include the first "started".
        PirlLogNotifications(*app->GetInterface(), log);
        ASSERT_EQ(VASK_OK, soap.Initialize(2));
        // Reached only when the SOAP client is up. TearDown also runs after a failed SetUp and
        // must not finalize a client that was not initialised.
        m_soapUp = true;
    }
    void TearDown() override
    {
        if (m_soapUp) {
            soap.Finalize();
        }
        // The server goes while the recorder still listens, and the recorder goes before the
        // socket it was built on.
        app.reset();
        m_ssdp.reset();
        m_ssdpSocket.reset();
        if (!m_root.empty()) {
            EXPECT_EQ(0, system(("rm -rf '" + m_root + "'").c_str()));
        }
    }

    // Adding i / 251 breaks the 256-byte period of the product: byte 0 is 0, but byte 256 is 1. A
    // block that is shifted or sent twice therefore shows up in a comparison. The temporary stream
    // closes at the end of its statement, so the file is complete on return.
    std::string MakeFile(const std::string& path, size_t n)
    {
        std::string data(n, '\0');
        for (size_t i = 0; i < n; ++i) {
            data[i] = char((i * 7919 + i / 251) & 0xff);
        }
        std::ofstream(m_root + path, std::ios::binary) << data;
        return data;
    }
    // The expected device identity comes from the interface's hardware address without its colons.
    // It does not depend on the friendly name, so the tests can expect it to outlive a rename.
    std::string Udn() const
    {
        std::string mac = veth.LocalMac();
        mac.erase(std::remove(mac.begin(), mac.end(), ':'), mac.end());
        return Lower("uuid:00000000-0000-1000-8000-" + mac);
    }
    // The server started with that name; its first alive seen by the peer.
    void StartAs(const char* name)
    {
        // Interface and name are set before Start. An ASSERT leaves only this function, so callers
        // wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_EQ(VASK_OK, app->GetInterface()->SetNwIf(veth.LocalIf().c_str()));
        ASSERT_EQ(VASK_OK, app->GetInterface()->SetFriendlyName(name));
        ASSERT_EQ(VASK_OK, app->GetInterface()->Start());
        // Waits for both sides: the notification tells that the server runs, the alive that the
        // peer can see it.
        ASSERT_TRUE(PirlWaitUntil([&] { return log.Count("started") >= 1; }, kWaitMs)) << Dump();
        ASSERT_TRUE(m_ssdp->WaitFor("ssdp:alive", 1, kWaitMs));
    }
    std::string Dump()
    {
        std::string s;
        for (const std::string& e : log.Copy()) {
            s += e + "; ";
        }
        return s;
    }
    // Alive or byebye datagrams of the root device (by USN), in arrival order.
    std::vector<ssdptest::Datagram> RootNotices(const char* nts)
    {
        // A device announces itself under several notification types. Keeping only the root device
        // gives one kind of message, whose USN and LOCATION can be compared.
        std::vector<ssdptest::Datagram> out;
        for (const ssdptest::Datagram& d : m_ssdp->Matching(nts)) {
            if (Lower(FieldOf(d.text, "NT")) == "upnp:rootdevice") {
                out.push_back(d);
            }
        }
        return out;
    }
    // Reads m_location, which the test must have set. A status other than 200 gives an empty text,
    // and a failed exchange fails the test unless ok is given.
    std::string Description(bool* ok = nullptr)
    {
        std::string body;
        InPeer(veth, [&] {
            nurbtest::Reply r = HttpGet(ParseUrl(m_location), ok);
            body = r.status == 200 ? r.body : "";
        });
        return body;
    }
    // Must run before the recorder is cleared; with no root alive recorded it gives an empty text.
    std::string LocationOfFirstAlive()
    {
        std::vector<ssdptest::Datagram> alive = RootNotices("ssdp:alive");
        return alive.empty() ? "" : FieldOf(alive.front().text, "LOCATION");
    }

    Answer Cds(const char* action, const Pairs& in)
    {
        // The argument structs borrow the characters of the strings in "in", which must live until
        // SendRequest returns.
        std::vector<UpnpArgument> args;
        for (const auto& p : in) {
            args.push_back({const_cast<char*>(p.first.c_str()), const_cast<char*>(p.second.c_str())});
        }
        Answer a;
        UpnpArgument* out = nullptr;
        int outCount = 0;
        const char* description = nullptr;
        a.rc = soap.SendRequest(1, veth.LocalAddr().c_str(), kCorePort, kCdsControl, kCdsType, action,
                                args.empty() ? nullptr : &args[0], static_cast<int>(args.size()), &out,
                                &outCount, &a.errorCode, &description);
        // Names and values are copied into the map first, because FreeRequest below releases the
        // array they point into.
        for (int i = 0; i < outCount && out != nullptr; i++) {
            a.out[out[i].name] = out[i].value;
        }
        soap.FreeRequest(1, out, outCount, description);
        return a;
    }
    // A requested count of 0 asks for all children, and the filter "*" for all properties.
    Answer Browse(const char* id, const char* flag)
    {
        return Cds("Browse", {{"ObjectID", id},
                              {"BrowseFlag", flag},
                              {"Filter", "*"},
                              {"StartingIndex", "0"},
                              {"RequestedCount", "0"},
                              {"SortCriteria", ""}});
    }
    // The empty id and the any-container parent leave both choices to the server. The declared
    // size of 9 is the length of "uploaded!", which the upload test posts.
    Answer CreateObject(const char* title)
    {
        std::string item = std::string(UpnpCdsResult::HEADER) +
                           "<item id=\"\" parentID=\"DLNA.ORG_AnyContainer\" restricted=\"0\"><dc:title>" +
                           title +
                           "</dc:title><upnp:class>object.item.audioItem.musicTrack</upnp:class>"
                           "<res protocolInfo=\"http-get:*:audio/mpeg:*\" size=\"9\"></res></item>" +
                           UpnpCdsResult::FOOTER;
        // The SOAP client sends argument values as they are: the document goes escaped.
        std::vector<char> escaped(item.size() * 6 + 1);
        // The longest XML escape, such as "&quot;", takes six characters, so six per input
        // character and one for the terminator are enough.
        UpnpDaUtilEscapeXML(escaped.data(), item.c_str(), escaped.size());
        return Cds("CreateObject", {{"ContainerID", "DLNA.ORG_AnyContainer"}, {"Elements", escaped.data()}});
    }

    PirlVethPeer veth{35};
    PirlScriptedMsDb db;
    PirlCallLog log;
    std::unique_ptr<PirlTestMediaServerApp> app;
    UpnpSimulSoapClient soap;
    std::string m_root, m_song, m_location;
    std::unique_ptr<ssdptest::UdpSocket> m_ssdpSocket;
    std::unique_ptr<ssdptest::Recorder> m_ssdp;

  private:
    bool m_soapUp = false;
};

TEST_F(VaskImsCoreNetTest, StartAnnouncesDescribesBrowsesAndStreams)
{
    // The name holds characters that are special in XML, so the description check below can tell
    // whether they were escaped.
    ASSERT_NO_FATAL_FAILURE(StartAs("Living room & <den>"));
    std::vector<ssdptest::Datagram> alive = RootNotices("ssdp:alive");
    ASSERT_FALSE(alive.empty());
    EXPECT_EQ(veth.LocalAddr(), ssdptest::IpOf(alive[0].from));
    // A find result of 0 means that the USN begins with the device's identity; more text may
    // follow it.
    EXPECT_EQ(0u, Lower(FieldOf(alive[0].text, "USN")).find(Udn())) << alive[0].text;
    m_location = FieldOf(alive[0].text, "LOCATION");
    Url location = ParseUrl(m_location);
    EXPECT_EQ(veth.LocalAddr(), location.host);
    EXPECT_EQ(kCorePort, location.port);

    const std::string description = Description();
    EXPECT_NE(std::string::npos,
              description.find("<friendlyName>Living room &amp; &lt;den&gt;</friendlyName>"))
        << description;
    EXPECT_NE(std::string::npos, Lower(description).find("<udn>" + Udn() + "</udn>")) << description;

    Answer children = Browse("0", "BrowseDirectChildren");
    ASSERT_EQ(0, children.rc) << children.errorCode;
    EXPECT_EQ("2", children.out["NumberReturned"]);
    EXPECT_EQ("2", children.out["TotalMatches"]);
    UpnpCdsResult result(children.out["Result"].c_str());
    ASSERT_EQ(2, result.GetCount()) << children.out["Result"];
    EXPECT_STREQ("Music", result.GetObject(0)->GetPropertyValue("dc:title", 0));
    // The objects come in the order they were added, so index 0 is the folder and index 1 the
    // song.
    const char* res = result.GetObject(1)->GetPropertyValue("res", 0);
    ASSERT_NE(nullptr, res) << children.out["Result"];
    // The database holds a bare path. The answer must turn it into a full URL on the streaming
    // port, which the peer can then fetch.
    Url url = ParseUrl(res);
    EXPECT_EQ(veth.LocalAddr(), url.host);
    EXPECT_EQ(kStreamingPort, url.port);
    nurbtest::Reply song;
    InPeer(veth, [&] { song = HttpGet(url); });
    EXPECT_EQ(200, song.status);
    // Comparing inside EXPECT_TRUE keeps 70001 bytes of binary data out of a failure message,
    // which shows the size instead.
    EXPECT_TRUE(song.body == m_song) << song.body.size() << " bytes";
}

TEST_F(VaskImsCoreNetTest, UploadCompletesAndAnUnpostedObjectAgesOut)
{
    ASSERT_NO_FATAL_FAILURE(StartAs("Uploads"));
    Answer created = CreateObject("New song");
    ASSERT_EQ(0, created.rc) << created.errorCode;
    const std::string id = created.out["ObjectID"];
    ASSERT_FALSE(id.empty());
    UpnpCdsResult answer(created.out["Result"].c_str());
    ASSERT_EQ(1, answer.GetCount()) << created.out["Result"];
    // The created object carries an import address, the place where the content is to be posted.
    const char* importUri = answer.GetObject(0)->GetPropertyAttributeValue("res", "importUri", 0);
    ASSERT_NE(nullptr, importUri) << created.out["Result"];
    Url import = ParseUrl(importUri);
    EXPECT_EQ(kStreamingPort, import.port);

    const std::string body = "uploaded!";
    nurbtest::Reply reply;
    InPeer(veth, [&] {
        nurbtest::RawClient client;
        ASSERT_TRUE(client.Connect(import.port, import.host.c_str()));
        ASSERT_TRUE(client.Send("POST " + import.path + " HTTP/1.1\r\nHost: h\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body));
        // An ASSERT in here leaves only the lambda, so the status is checked again outside.
        ASSERT_TRUE(client.ReadReply(&reply));
    });
    EXPECT_EQ(200, reply.status);
    // The path of the import address is also the file's path below the served root.
    EXPECT_EQ(body, PirlReadFile(m_root + import.path));

    Answer done = Browse(id.c_str(), "BrowseMetadata");
    ASSERT_EQ(0, done.rc) << done.errorCode;
    UpnpCdsResult complete(done.out["Result"].c_str());
    ASSERT_EQ(1, complete.GetCount());
    // Completion shows in the metadata: the import address is gone, and the resource has a value
    // from which the posted bytes can be read back.
    EXPECT_EQ(nullptr, complete.GetObject(0)->GetPropertyAttributeValue("res", "importUri", 0))
        << done.out["Result"];
    const char* res = complete.GetObject(0)->GetPropertyValue("res", 0);
    ASSERT_NE(nullptr, res) << done.out["Result"];
    EXPECT_EQ(body, HttpGet(ParseUrl(res)).body);

    // Registered at a frozen tick time, never posted, and aged out once 35 s have passed.
    vaskImsMediatorUploadList* uploads = app->GetMediator()->GetUploadList();
    // Created before the second object, so that its registration time and the later checks use the
    // same clock. The clock moves only through AdvanceMs.
    PirlFakeClock clock(PirlFakeClock::kTickClock);
    Answer pending = CreateObject("Never sent");
    ASSERT_EQ(0, pending.rc) << pending.errorCode;
    EXPECT_EQ(0, Browse(pending.out["ObjectID"].c_str(), "BrowseMetadata").rc);
    // The object is now 34 s old, one second short of the limit. The real sleep that follows gives
    // the ageing thread a chance to remove it too early.
    clock.AdvanceMs(34000);
    PplThreadSleep(1500); // at least one ageing pass
    // Two uploads are still known: the finished one and the pending one.
    EXPECT_EQ(2u, db.Uploads().size());
    // The age becomes 34 + 2 = 36 s, past the limit, so the next pass may drop the object.
    clock.AdvanceMs(2000);
    EXPECT_TRUE(PirlWaitUntil([&] { return db.Uploads().size() == 1u; }, kWaitMs));
    {
        // The inner block releases the guard before the next Browse is sent.
        vaskImsUploadListGuard guard(uploads); // the ageing thread works under it
        EXPECT_EQ(0u, uploads->GetCount());
    }
    Answer gone = Browse(pending.out["ObjectID"].c_str(), "BrowseMetadata");
    EXPECT_NE(0, gone.rc);
    // 701 is the ContentDirectory error for an object that does not exist. The finished upload
    // must survive the same pass, as the last line checks.
    EXPECT_EQ(701, gone.errorCode);
    EXPECT_EQ(0, Browse(id.c_str(), "BrowseMetadata").rc);
}

// A stream read slowly from the peer across the rebuild; its bytes arrive whole.
class SlowStream
{
  public:
    SlowStream(const PirlVethPeer& peer, const Url& url) : m_peer(peer), m_url(url) {}
    // A failed ASSERT can leave the test before Finish. Destroying a thread that is still joinable
    // would end the whole process, so the stream is released and joined here.
    ~SlowStream()
    {
        if (m_thread.joinable()) {
            m_release = true;
            m_thread.join();
        }
    }
    void Start()
    {
        m_thread = std::thread([this] {
            // On this and the other early returns m_started stays false, so the test's wait for it
            // runs out.
            if (!m_peer.EnterPeer()) {
                return;
            }
            nurbtest::RawClient client;
            if (!client.Connect(m_url.port, m_url.host.c_str()) ||
                !client.Send("GET " + m_url.path + " HTTP/1.1\r\nHost: h\r\n\r\n")) {
                return;
            }
            // The first piece, then nothing until released, so the server's send waits.
            std::string head = readSome(client.Fd(), 16384);
            // Reads on until the blank line that ends the head has arrived. An empty piece means a
            // timeout, an error or a closed connection, and ends the loop.
            for (std::string more = head; !more.empty() && head.find("\r\n\r\n") == std::string::npos;) {
                more = readSome(client.Fd(), 16384);
                head += more;
            }
            m_started = !head.empty();
            while (!m_release) {
                PplThreadSleep(10);
            }
            size_t bodyAt = head.find("\r\n\r\n");
            if (bodyAt == std::string::npos) {
                return;
            }
            // A missing Content-Length gives 0, and then only the bytes that came with the head
            // are kept.
            const size_t length =
                static_cast<size_t>(atol(FieldOf(head.substr(0, bodyAt), "Content-Length").c_str()));
            // The first reads may already hold part of the body, so what follows the
            // four-character blank line is kept.
            m_body = head.substr(bodyAt + 4);
            while (m_body.size() < length) {
                std::string more = readSome(client.Fd(), 65536);
                if (more.empty()) {
                    break;
                }
                m_body += more;
            }
            // Also reached when the stream stopped short; comparing the body with the whole file
            // then shows the loss.
            m_finished = true;
        });
    }
    void Release() { m_release = true; }
    // The join comes before m_body is read, because that string has no lock and the thread writes
    // it. Afterwards the thread is no longer joinable, so the destructor does nothing.
    std::string Finish()
    {
        m_release = true;
        m_thread.join();
        return m_finished ? m_body : "(unfinished)";
    }
    std::atomic<bool> m_started{false};

  private:
    static std::string readSome(int fd, size_t max)
    {
        // Waits at most 10 s for data. A timeout, an error and a closed connection all give an
        // empty text, which callers take as the end.
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10000) != 1) {
            return "";
        }
        std::string buffer(max, '\0');
        ssize_t n = recv(fd, &buffer[0], max, 0);
        return n > 0 ? buffer.substr(0, size_t(n)) : "";
    }

    // Held by reference, so the peer must outlive the stream. In the test it is a fixture member
    // and does.
    const PirlVethPeer& m_peer;
    Url m_url;
    std::thread m_thread;
    std::atomic<bool> m_release{false};
    std::atomic<bool> m_finished{false};
    std::string m_body;
};

TEST_F(VaskImsCoreNetTest, NewFriendlyNameRebuildsOnlyTheDeviceWhileAStreamRuns)
{
    // The file has 16777216 bytes, far more than the 16384 the stream reads at first, so most of
    // it is still to be sent when the name changes.
    const std::string movie = MakeFile("/media/length-movie.mpg", 16 << 20);
    db.AddObject({"m1", "0", "Movie", "object.item.videoItem.movie", "1"});
    db.AddResource("m1", {"/media/length-movie.mpg", "http-get:*:video/mpeg:*"});
    ASSERT_NO_FATAL_FAILURE(StartAs("Before"));
    // Taken before the recorder is cleared. The same address is used after the rebuild too, so the
    // new device must answer there.
    m_location = LocationOfFirstAlive();
    const std::string usn = FieldOf(RootNotices("ssdp:alive").front().text, "USN");

    SlowStream stream(veth, {veth.LocalAddr(), "/media/length-movie.mpg", kStreamingPort});
    stream.Start();
    ASSERT_TRUE(PirlWaitUntil([&] { return stream.m_started.load(); }, kWaitMs));

    // Every description fetched across the rebuild is a whole document, old or new.
    std::atomic<bool> stop{false};
    std::atomic<int> whole{0}, renamed{0}, broken{0};
    std::thread fetcher([&] {
        if (!veth.EnterPeer()) {
            return;
        }
        // A failed exchange is skipped, but an answer that did arrive must have status 200, the
        // closing root tag and one of the two names. A document cut before its end counts as
        // broken.
        while (!stop) {
            bool ok = false;
            nurbtest::Reply r = HttpGet(ParseUrl(m_location), &ok);
            if (!ok) {
                continue; // refused or cut while no device listens
            }
            const std::string& d = r.body;
            bool complete = r.status == 200 && d.find("</root>") != std::string::npos &&
                            (d.find("<friendlyName>Before</friendlyName>") != std::string::npos ||
                             d.find("<friendlyName>After</friendlyName>") != std::string::npos);
            (complete ? whole : broken)++;
            if (complete && d.find("After") != std::string::npos) {
                renamed++;
            }
        }
    });
    // Three whole documents before the rename make sure that the fetcher is really running when
    // the rebuild starts.
    ASSERT_TRUE(PirlWaitUntil([&] { return whole.load() >= 3; }, kWaitMs));

    m_ssdp->Clear();
    ASSERT_EQ(VASK_OK, app->GetInterface()->SetFriendlyName("After"));
    // The count includes the "started" of StartAs, so the rebuilt device brings it to 2.
    ASSERT_TRUE(PirlWaitUntil([&] { return log.Count("started") >= 2; }, kWaitMs)) << Dump();
    // The new device's first alive follows the old one's byebye (a repeat of the old alive may
    // come before).
    ssdptest::Datagram next;
    // Alives and byebyes are recorded in one stream, so their arrival times are compared. The
    // first alive not older than the first byebye is kept in next for the USN check.
    auto aliveAfterByebye = [&] {
        std::vector<ssdptest::Datagram> byebye = RootNotices("ssdp:byebye");
        for (const ssdptest::Datagram& d : RootNotices("ssdp:alive")) {
            if (!byebye.empty() && d.atMs >= byebye.front().atMs) {
                next = d;
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(PirlWaitUntil(aliveAfterByebye, kWaitMs));
    // Three documents with the new name show that the fetcher also ran past the rebuild.
    ASSERT_TRUE(PirlWaitUntil([&] { return renamed.load() >= 3; }, kWaitMs));
    stop = true;
    fetcher.join();
    EXPECT_EQ(0, broken.load());

    // The old device's byebye and the new one's alive carry the same USN: to control points it is
    // one device under a new name.
    EXPECT_EQ(usn, FieldOf(RootNotices("ssdp:byebye").front().text, "USN"));
    EXPECT_EQ(usn, FieldOf(next.text, "USN"));
    EXPECT_NE(std::string::npos, Description().find("<friendlyName>After</friendlyName>"));
    EXPECT_EQ(1u, log.Count("stopped"));

    EXPECT_TRUE(stream.Finish() == movie);
    // One start and no stop show that the streaming server ran on through the rebuild, which is
    // why the stream could finish.
    EXPECT_EQ(1, app->GetSsLauncher()->m_starts.load());
    EXPECT_EQ(0, app->GetSsLauncher()->m_stops.load());
}

TEST_F(VaskImsCoreNetTest, AddressGoesAndComesBackThenStopSaysByebye)
{
    ASSERT_NO_FATAL_FAILURE(StartAs("Moving"));
    m_location = LocationOfFirstAlive();
    const std::string usn = FieldOf(RootNotices("ssdp:alive").front().text, "USN");
    // One text serves both the removal and the return, so the interface gets exactly the same
    // address back.
    const std::string address = veth.LocalAddr() + "/24 dev " + veth.LocalIf();

    ASSERT_EQ(0, PirlVethPeer::Sh("ip addr del " + address));
    ASSERT_TRUE(PirlWaitUntil([&] { return log.Count("stopped") >= 1; }, kWaitMs)) << Dump();

    // Cleared while the server is down, so the alive awaited below must come from the restart.
    m_ssdp->Clear();
    ASSERT_EQ(0, PirlVethPeer::Sh("ip addr add " + address));
    ASSERT_TRUE(PirlWaitUntil([&] { return log.Count("started") >= 2; }, kWaitMs)) << Dump();
    ASSERT_TRUE(PirlWaitUntil([&] { return !RootNotices("ssdp:alive").empty(); }, kWaitMs));
    EXPECT_EQ(usn, FieldOf(RootNotices("ssdp:alive").front().text, "USN"));
    // Description still uses the location from before the loss, so this also checks that the
    // server is back at the same address and port.
    EXPECT_NE(std::string::npos, Lower(Description()).find("<udn>" + Udn() + "</udn>"));

    m_ssdp->Clear();
    ASSERT_EQ(VASK_OK, app->GetInterface()->Stop());
    // The lost address gave the first "stopped", and Stop gives the second.
    ASSERT_TRUE(PirlWaitUntil([&] { return log.Count("stopped") >= 2; }, kWaitMs)) << Dump();
    ASSERT_TRUE(PirlWaitUntil([&] { return !RootNotices("ssdp:byebye").empty(); }, kWaitMs));
    EXPECT_EQ(usn, FieldOf(RootNotices("ssdp:byebye").front().text, "USN"));
    // After Stop the launcher must hold no media server.
    EXPECT_EQ(nullptr, app->GetLauncher()->GetMediaServer());
}

// Rebuilds in a loop while a client browses and the database fires its change callbacks from
// threads of its own; every rebuild comes back, and the last name is the one served.
TEST_F(VaskImsCoreNetTest, RenamesInALoopWhileClientsAndDatabaseThreadsRun)
{
    ASSERT_NO_FATAL_FAILURE(StartAs("Round 0"));
    m_location = LocationOfFirstAlive();
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::thread browser([&] {
        // The thread has a client of its own, apart from the fixture's. If it cannot start,
        // answered stays 0 and the waits below fail.
        UpnpSimulSoapClient client;
        if (client.Initialize(1) != VASK_OK) {
            return;
        }
        UpnpArgument in[] = {{const_cast<char*>("ObjectID"), const_cast<char*>("0")},
                             {const_cast<char*>("BrowseFlag"), const_cast<char*>("BrowseDirectChildren")},
                             {const_cast<char*>("Filter"), const_cast<char*>("*")},
                             {const_cast<char*>("StartingIndex"), const_cast<char*>("0")},
                             {const_cast<char*>("RequestedCount"), const_cast<char*>("0")},
                             {const_cast<char*>("SortCriteria"), const_cast<char*>("")}};
        while (!stop) {
            UpnpArgument* out = nullptr;
            int outCount = 0, errorCode = 0;
            const char* description = nullptr;
            // Requests that fail while the device is being rebuilt are not counted and do not fail
            // the test; the memory is released either way.
            if (client.SendRequest(1, veth.LocalAddr().c_str(), kCorePort, kCdsControl, kCdsType, "Browse",
                                   in, 6, &out, &outCount, &errorCode, &description) == 0) {
                answered++;
            }
            client.FreeRequest(1, out, outCount, description);
        }
        client.Finalize();
    });
    std::thread updates([&] {
        // The callbacks come every 2 ms or so, without regard to the rebuilds, so they can arrive
        // while a device is being taken down or set up.
        for (unsigned int id = 1; !stop; ++id) {
            db.FireSystemUpdateId(id);
            db.FirePInfoChanged();
            PplThreadSleep(2);
        }
    });
    const int rounds = 5;
    for (int i = 1; i <= rounds; ++i) {
        // Read before the rename, so the later wait asks for at least one Browse answered since
        // then.
        const int before = answered.load();
        ASSERT_EQ(VASK_OK, app->GetInterface()->SetFriendlyName(("Round " + std::to_string(i)).c_str()));
        // StartAs gave the first "started", so round i is complete when i + 1 of them are logged:
        // 2 after the first round, 6 after the fifth.
        ASSERT_TRUE(PirlWaitUntil([&] { return log.Count("started") >= size_t(i + 1); }, kWaitMs)) << Dump();
        EXPECT_TRUE(PirlWaitUntil([&] { return answered.load() > before; }, kWaitMs)) << i;
    }
    stop = true;
    browser.join();
    updates.join();
    // One stop for each rename and none besides: the server is still running at this point.
    EXPECT_EQ(size_t(rounds), log.Count("stopped"));
    EXPECT_EQ(0u, log.Count("error 2004"));
    EXPECT_NE(std::string::npos, Description().find("<friendlyName>Round 5</friendlyName>"));
}

TEST_F(VaskImsCoreNetTest, GupnpControlPointBrowsesTheRunningServer)
{
    ASSERT_NO_FATAL_FAILURE(StartAs("Shelf"));
    // The script runs in the peer's namespace and is told the interface, identity, name and titles
    // to look for. Its exit status is the verdict, and 0 means success.
    const std::string command = std::string("/usr/bin/python3 ") + PIRL_TEST_FIXTURES_DIR +
                                "/gupnp_ms_browse.py --interface " + veth.PeerIf() + " --udn " + Udn() +
                                " --friendly-name Shelf --titles Music,Song --timeout 30";
    EXPECT_EQ(0, veth.PeerSh(command));
}

} // namespace
