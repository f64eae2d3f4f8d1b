// The hosted MediaServer services on the real device stack over loopback: our SOAP client
// and a raw HTTP client for exact bytes, our GENA control point as subscriber, answers cut to
// fit the SOAP response, the registry's refusals as the peer sees them, concurrent requests
// and a device destroyed under a client.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AvServiceTestSupport.h"
#include "DidlFixture.h"
#include "PirlTestWait.h"
#include "PirlVethPeer.h"
#include "UpnpAvStatus.h"
#include "UpnpGenaControlPoint.h"
#include "UpnpGenaRequest.h"
#include "UpnpGenaSubscription.h"
#include "UpnpSimulSoapClient.h"

using namespace avsvc;

namespace
{

const char kLo[] = "127.0.0.1";

// Gives each server and control point a port of its own, so a test does not have to bind one that
// an earlier test has just left. The counter has no lock and is used from the test's own thread.
unsigned short NextPort()
{
    static int port = 47300;
    return static_cast<unsigned short>(port++);
}

// What a peer learns from one action. rc is 0 for an answer and 500 for a SOAP fault, whose UPnP
// code is then in errorCode; a failed connection gives another rc. The initial -1 stands for no
// request made.
struct Answer {
    int rc = -1;
    std::map<std::string, std::string> out;
    int errorCode = 0;
};

// The whole HTTP response to one SOAP request, read until the server closes.
std::string RawSoap(unsigned short port, const char* path, const char* type, const char* action,
                    const std::string& argsXml)
{
    // Built before the header because CONTENT-LENGTH needs its size. argsXml is inserted as it is,
    // so the caller has to escape the values.
    const std::string body =
        std::string("<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/"
                    "soap/envelope/\" s:encodingStyle=\"http://schemas.xmlsoap.org/soap/"
                    "encoding/\"><s:Body><u:") +
        action + " xmlns:u=\"" + type + "\">" + argsXml + "</u:" + action + "></s:Body></s:Envelope>";
    const std::string request =
        std::string("POST ") + path + " HTTP/1.1\r\nHOST: 127.0.0.1:" + std::to_string(port) +
        "\r\nCONTENT-TYPE: text/xml; charset=\"utf-8\"\r\nCONTENT-LENGTH: " + std::to_string(body.size()) +
        "\r\nSOAPACTION: \"" + type + "#" + action + "\"\r\n\r\n" + body;
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return "";
    }
    // Bounds each recv, not the whole exchange, to 10 seconds. If the server keeps the connection
    // open, the read loop ends after that silence and the bytes received so far are returned.
    timeval tv{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    inet_pton(AF_INET, kLo, &addr.sin_addr);
    std::string response;
    // A partial send counts as a failure and leaves the response empty. MSG_NOSIGNAL turns a
    // connection closed by the server into an error return; without it SIGPIPE would end the whole
    // test process.
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buffer[65536];
        ssize_t n;
        // Zero means the server closed the connection, a negative value an error or the timeout;
        // both end the loop.
        while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) {
            response.append(buffer, static_cast<size_t>(n));
        }
    }
    close(fd);
    return response;
}

// Everything after the first blank line, or an empty string if the header never ended. The 4 skips
// the two line ends that form the separator.
std::string BodyOf(const std::string& response)
{
    size_t at = response.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : response.substr(at + 4);
}

// Starts a complete media server on a fresh loopback port for each test and offers a SOAP client
// to call it. Derived fixtures add services through BeforeStart and destroy them in AfterStop, so
// that these outlive the running device.
class AvServiceNet : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        PIRL_REQUIRE_PRIVATE_NETNS();
        m_port = NextPort();
        snprintf(m_portText, sizeof m_portText, "%u", m_port);
        m_description = MediaServerDescription();
        // The server gets a pointer into m_description. The string is a member declared before
        // m_server, so the text is still there while the server is being destroyed.
        m_server.reset(new TestMediaServer(kLo, m_portText, m_description.c_str()));
        ASSERT_TRUE(m_server->Cds()->IsReady());
        ASSERT_TRUE(m_server->Cms()->IsReady());
        ASSERT_TRUE(m_server->XSrs()->IsReady());
        // The server's own three services are registered by now. A service bound in the hook is
        // therefore the later one when it repeats a URL, and the server's ConnectionManager
        // already occupies one place in its registry.
        BeforeStart();
        ASSERT_EQ(0, m_server->StartDevice());
        ASSERT_EQ(0, m_soap.Initialize(4));
    }

    // Undoes SetUp from the client back to the services. Resetting m_server is harmless when a
    // test has already destroyed the device itself.
    void TearDown() override
    {
        m_soap.Finalize();
        m_server.reset();
        AfterStop(); // once the device's workers are gone
    }

    // Services of the test's own, bound before the device starts.
    virtual void BeforeStart() {}
    virtual void AfterStop() {}

    // Sends one action and returns copies of everything in the answer. The values are passed in
    // plain form and escaped here. Threads that call at the same time use different ids, as the
    // tests do with 1, 2 and 3.
    Answer Call(const char* path, const char* type, const char* action, const Pairs& in = {}, unsigned id = 1)
    {
        std::vector<std::string> escaped;
        for (const auto& p : in) {
            escaped.push_back(didltest::escapeOnce(p.second));
        }
        // Filled in a second loop on purpose: it takes pointers into escaped, and a vector that is
        // still growing moves its strings, which would leave the earlier pointers dangling.
        std::vector<UpnpArgument> args;
        for (size_t i = 0; i < in.size(); i++) {
            args.push_back({const_cast<char*>(in[i].first.c_str()), const_cast<char*>(escaped[i].c_str())});
        }
        Answer a;
        UpnpArgument* out = nullptr;
        int outCount = 0;
        const char* description = nullptr;
        a.rc = m_soap.SendRequest(id, kLo, m_port, path, type, action, args.empty() ? nullptr : &args[0],
                                  static_cast<int>(args.size()), &out, &outCount, &a.errorCode, &description);
        for (int i = 0; i < outCount && out != nullptr; i++) {
            a.out[out[i].name] = out[i].value;
        }
        // Called after a fault as well as after an answer, and only once the out-values have been
        // copied into the map.
        m_soap.FreeRequest(id, out, outCount, description);
        return a;
    }
    Answer Cds(const char* action, const Pairs& in = {}, unsigned id = 1)
    {
        return Call(UpnpContentDirectory::m_CONTROL_URL, UpnpContentDirectory::m_SERVICE_TYPE, action, in,
                    id);
    }

    unsigned short m_port = 0;
    char m_portText[8] = "";
    std::string m_description;
    std::unique_ptr<TestMediaServer> m_server;
    UpnpSimulSoapClient m_soap;
};

// RequestedCount is 0, which in ContentDirectory asks for all matches, so an answer with fewer
// objects has been cut by the size limit and not by the request.
Pairs BrowseArgs(const char* flag = "BrowseDirectChildren")
{
    return {{"ObjectID", "0"},      {"BrowseFlag", flag},    {"Filter", "*"},
            {"StartingIndex", "0"}, {"RequestedCount", "0"}, {"SortCriteria", ""}};
}

// A track with just a title, a class and one resource, so the title length governs the size of an
// answer. The makers give the object to AddObject and do not delete it.
UpnpCdsObject* Track(const std::string& id, const std::string& title)
{
    return didltest::makeObject(
        {{"id", id.c_str()}, {"parentID", "0"}, {"restricted", "1"}},
        {{"dc:title", title.c_str(), {}},
         {"upnp:class", "object.item.audioItem.musicTrack", {}},
         {"res", "http://10.0.0.1/a.mp3", {{"protocolInfo", "http-get:*:audio/mpeg:*"}}}});
}

// Sends the actions of all three services over the network and checks what the peer gets: the
// complete out-list of an answer, or HTTP status 500 with the UPnP code of a fault.
TEST_F(AvServiceNet, DefaultsOfTheThreeServices)
{
    const char* cds = UpnpContentDirectory::m_CONTROL_URL;
    const char* cdsType = UpnpContentDirectory::m_SERVICE_TYPE;
    const char* cms = UpnpConnectionManager::m_CONTROL_URL;
    const char* cmsType = UpnpConnectionManager::m_SERVICE_TYPE;
    const char* xsrs = UpnpXScheduledRecording::m_CONTROL_URL;
    const char* xsrsType = UpnpXScheduledRecording::m_SERVICE_TYPE;
    const std::string emptyDidl = std::string(UpnpCdsResult::HEADER) + UpnpCdsResult::FOOTER;
    const std::string emptyXsrs = std::string(UpnpXSrsResult::HEADER) + UpnpXSrsResult::FOOTER;
    // The title holds "&amp;" because Elements is itself an XML document. Call escapes the whole
    // text again for SOAP, so "&amp;amp;" travels, and the server has to remove exactly one layer
    // to get well-formed XML back.
    const std::string good = "<xsrs xmlns=\"urn:schemas-xsrs-org:metadata-1-0/x_srs/\"><item><title>A &amp; "
                             "B</title></item></xsrs>";
    struct Case {
        const char* what;
        const char* path;
        const char* type;
        const char* action;
        Pairs in;
        int errorCode; // 0: answered
        Pairs out;
    };
    // The rows without a handler get 401 from the device, whereas X_DeleteRecordSchedule has a
    // handler and its default answers 501. Codes chosen by a handler, such as 706 for an unknown
    // connection, must reach the peer unchanged.
    const Case cases[] = {
        {"browse",
         cds,
         cdsType,
         "Browse",
         BrowseArgs(),
         0,
         {{"Result", emptyDidl}, {"NumberReturned", "0"}, {"TotalMatches", "0"}, {"UpdateID", "0"}}},
        {"search",
         cds,
         cdsType,
         "Search",
         {{"ContainerID", "0"},
          {"SearchCriteria", "*"},
          {"Filter", "*"},
          {"StartingIndex", "0"},
          {"RequestedCount", "0"},
          {"SortCriteria", ""}},
         401,
         {}},
        {"destroy has no handler", cds, cdsType, "DestroyObject", {{"ObjectID", "1"}}, 401, {}},
        {"browse flag in lower case", cds, cdsType, "Browse", BrowseArgs("browsemetadata"), 402, {}},
        {"system update ID", cds, cdsType, "GetSystemUpdateID", {}, 0, {{"Id", "0"}}},
        {"connection 1", cms, cmsType, "GetCurrentConnectionInfo", {{"ConnectionID", "1"}}, 706, {}},
        {"connection 0",
         cms,
         cmsType,
         "GetCurrentConnectionInfo",
         {{"ConnectionID", "0"}},
         0,
         {{"RcsID", "-1"},
          {"AVTransportID", "-1"},
          {"ProtocolInfo", ""},
          {"PeerConnectionManager", ""},
          {"PeerConnectionID", "-1"},
          {"Direction", "Output"},
          {"Status", "Unknown"}}},
        {"prepare has no handler",
         cms,
         cmsType,
         "PrepareForConnection",
         {{"RemoteProtocolInfo", ""},
          {"PeerConnectionManager", ""},
          {"PeerConnectionID", "0"},
          {"Direction", "Output"}},
         401,
         {}},
        {"create schedule",
         xsrs,
         xsrsType,
         "X_CreateRecordSchedule",
         {{"Elements", good}},
         0,
         {{"RecordScheduleID", ""}, {"Result", emptyXsrs}, {"UpdateID", "0"}}},
        {"create schedule, bad Elements",
         xsrs,
         xsrsType,
         "X_CreateRecordSchedule",
         {{"Elements", "<xsrs><item>"}},
         402,
         {}},
        {"conflict list", xsrs, xsrsType, "X_GetConflictList", {{"Elements", good}}, 401, {}},
        {"delete schedule", xsrs, xsrsType, "X_DeleteRecordSchedule", {{"RecordScheduleID", "1"}}, 501, {}},
        {"schedule list has no handler", xsrs, xsrsType, "X_GetRecordScheduleList", {}, 401, {}},
    };
    for (const Case& c : cases) {
        Answer a = Call(c.path, c.type, c.action, c.in);
        // A row that should be answered stops the test on failure, since its out-values would mean
        // nothing. Fault rows carry on, so one run reports them all.
        if (c.errorCode == 0) {
            ASSERT_EQ(0, a.rc) << c.what << " " << a.errorCode;
            EXPECT_EQ(c.out.size(), a.out.size()) << c.what;
            for (const auto& e : c.out) {
                EXPECT_EQ(e.second, a.out[e.first]) << c.what << ": " << e.first;
            }
        } else {
            EXPECT_EQ(500, a.rc) << c.what;
            EXPECT_EQ(c.errorCode, a.errorCode) << c.what;
        }
    }
    // The exact fault text of a refusal.
    const std::string fault = BodyOf(RawSoap(m_port, cds, cdsType, "Search", ""));
    // Search was sent without arguments this time, so it fails the argument check with 402. With a
    // full argument list, as in the table, it gets as far as the default and its 401.
    EXPECT_NE(std::string::npos, fault.find("<errorCode>402</errorCode>")) << fault;
    // The description ends in a newline, which is part of the text the peer receives and is
    // compared as such.
    EXPECT_NE(std::string::npos, fault.find("<errorDescription>Action Search failed\n</errorDescription>"))
        << fault;
}

// A title holding markup travels in the Result with the document's markup escaped once and
// the title's characters twice; the client reads the original text back.
TEST_F(AvServiceNet, DidlResultIsEscapedOnceAsAWhole)
{
    // Covers the five characters XML escapes as well as UTF-8 sequences of two and four bytes,
    // which must pass through both layers untouched.
    const std::string title = "Rock <&> \"Roll\" 'live' \xc3\xa9\xf0\x9f\x8e\xb5";
    // By value: the workers' copies never reach into this frame.
    m_server->Cds()->SetMaker(
        [title](const Query&, UpnpCdsResult** result, uint32_t* nr, uint32_t* tm, uint32_t*) {
            *result = new UpnpCdsResult(1);
            (*result)->AddObject(Track("t1", title));
            *nr = 1;
            *tm = 1;
            return 0;
        });
    // These argument values contain no markup, so they can be put into the raw request without
    // escaping.
    std::string args;
    for (const auto& p : BrowseArgs("BrowseMetadata")) {
        args += "<" + p.first + ">" + p.second + "</" + p.first + ">";
    }
    const std::string body = BodyOf(RawSoap(m_port, UpnpContentDirectory::m_CONTROL_URL,
                                            UpnpContentDirectory::m_SERVICE_TYPE, "Browse", args));
    // For one character: the title's "<" is written "&lt;" in the document, and escaping the
    // document turns that into "&amp;lt;". The "<" of the dc:title tag is escaped once and appears
    // as "&lt;".
    EXPECT_NE(std::string::npos,
              body.find("&lt;dc:title&gt;Rock &amp;lt;&amp;amp;&amp;gt; &amp;quot;Roll&amp;quot; "
                        "&amp;apos;live&amp;apos; \xc3\xa9\xf0\x9f\x8e\xb5&lt;/dc:title&gt;"))
        << body;
    Answer a = Cds("Browse", BrowseArgs("BrowseMetadata"));
    ASSERT_EQ(0, a.rc);
    // The client has removed the SOAP layer, and parsing the document removes the second, so the
    // value compared below should be the original title.
    UpnpCdsResult read(a.out["Result"].c_str());
    ASSERT_EQ(0, read.Status());
    ASSERT_EQ(1, read.GetCount());
    const UpnpAvProperty* p = read.GetObject(0)->GetPropertyByName("dc:title", 0);
    ASSERT_NE(nullptr, p);
    EXPECT_STREQ(title.c_str(), p->GetValue());
}

TEST_F(AvServiceNet, BrowseAnswersFitTheSoapResponse)
{
    // Written by the test and read by the maker on a device worker, hence atomic. They change only
    // between requests, so the maker sees one value throughout an answer.
    std::atomic<int> objects{0};
    std::atomic<size_t> titleLength{0};
    m_server->Cds()->SetMaker(
        [&](const Query&, UpnpCdsResult** result, uint32_t* nr, uint32_t* tm, uint32_t* uid) {
            *result = new UpnpCdsResult(objects);
            for (int i = 0; i < objects; i++) {
                (*result)->AddObject(Track("t" + std::to_string(i), std::string(titleLength, '<')));
            }
            *nr = static_cast<uint32_t>(objects.load());
            *tm = 5000;
            *uid = 4;
            return 0;
        });
    std::string args;
    for (const auto& p : BrowseArgs()) {
        args += "<" + p.first + ">" + p.second + "</" + p.first + ">";
    }
    struct Case {
        const char* what;
        int objects;
        size_t titleLength;
        bool cut;
        int errorCode;
    };
    // Each "<" of a title takes 8 bytes on the wire, as "&amp;lt;". The first row needs about 8000
    // bytes for its titles; the second 720000, so at most 83 of its 300 objects can stay; the
    // third 400000 in a single object, which cannot be shortened and becomes a fault.
    const Case cases[] = {
        {"fits", 20, 50, false, 0},
        {"many objects past the limit", 300, 300, true, 0},
        {"one object past the limit", 1, 50000, false, 501},
    };
    for (const Case& c : cases) {
        objects = c.objects;
        titleLength = c.titleLength;
        const std::string raw = RawSoap(m_port, UpnpContentDirectory::m_CONTROL_URL,
                                        UpnpContentDirectory::m_SERVICE_TYPE, "Browse", args);
        ASSERT_FALSE(raw.empty()) << c.what;
        // Measures the body as sent, envelope included, and applies to the fault as well.
        EXPECT_LE(BodyOf(raw).size(), 200704u) << c.what;
        // The same request once more through the client, which yields the out-values by name; the
        // raw response served only to measure the size.
        Answer a = Cds("Browse", BrowseArgs());
        if (c.errorCode != 0) {
            EXPECT_EQ(500, a.rc) << c.what;
            EXPECT_EQ(c.errorCode, a.errorCode) << c.what;
            continue;
        }
        ASSERT_EQ(0, a.rc) << c.what;
        UpnpCdsResult read(a.out["Result"].c_str());
        // A cut in the middle of an object would leave broken XML, so a clean parse shows that
        // whole objects were removed.
        ASSERT_EQ(0, read.Status()) << c.what;
        // The maker reported all objects it made; the number the peer sees must be that of the
        // objects still in the document.
        EXPECT_EQ(std::to_string(read.GetCount()), a.out["NumberReturned"]) << c.what;
        EXPECT_EQ(c.cut, read.GetCount() < c.objects) << c.what;
        // Cutting down to an empty list would satisfy the checks above, so at least one object is
        // demanded.
        EXPECT_GT(read.GetCount(), 0) << c.what;
        EXPECT_EQ("5000", a.out["TotalMatches"]) << c.what;
        EXPECT_EQ("4", a.out["UpdateID"]) << c.what;
    }
}

// The registry's refusals as a peer sees them: a fifth ConnectionManager is not ready and
// an action on its path is a 501 fault, not a closed connection; a duplicate
// ContentDirectory leaves the first answering.
class AvServiceNetRefused : public AvServiceNet
{
  protected:
    // The server's ConnectionManager holds the first of four places, so /cm1 to /cm3 fill the rest
    // and /cm4 is the fifth. It is refused for lack of room, as its URLs are unique.
    void BeforeStart() override
    {
        for (int i = 1; i <= 4; i++) {
            std::string control = "/cm" + std::to_string(i) + "/control";
            std::string event = "/cm" + std::to_string(i) + "/event";
            m_more.emplace_back(new UpnpConnectionManager(control.c_str(), event.c_str()));
        }
        // Repeats only the control URL of the server's ContentDirectory, which is enough for a
        // refusal.
        m_duplicate.reset(new TestCds(UpnpContentDirectory::m_CONTROL_URL, "/cds2/event"));
    }
    // Called after the server is destroyed, so no worker can still be inside one of these
    // services.
    void AfterStop() override
    {
        m_more.clear();
        m_duplicate.reset();
    }
    // Index and path differ by one: m_more[2] answers at /cm3/control and m_more[3] is the refused
    // /cm4.
    std::vector<std::unique_ptr<UpnpConnectionManager>> m_more;
    std::unique_ptr<TestCds> m_duplicate;
};

TEST_F(AvServiceNetRefused, RefusedServicesAnswer501)
{
    EXPECT_TRUE(m_more[2]->IsReady());
    EXPECT_EQ(UPNP_ERR_TRUNCATED, m_more[3]->GetConstructionResult());
    EXPECT_FALSE(m_more[3]->IsReady());
    EXPECT_EQ(UPNP_ERR_INVALID, m_duplicate->GetConstructionResult());
    EXPECT_FALSE(m_duplicate->IsReady());

    Answer fifth = Call("/cm4/control", UpnpConnectionManager::m_SERVICE_TYPE, "GetCurrentConnectionIDs");
    EXPECT_EQ(500, fifth.rc);
    EXPECT_EQ(501, fifth.errorCode);
    // The last service that found a place. It must work normally, so a refusal does not disturb
    // its neighbours.
    Answer third = Call("/cm3/control", UpnpConnectionManager::m_SERVICE_TYPE, "GetCurrentConnectionIDs");
    EXPECT_EQ(0, third.rc);
    EXPECT_EQ("0", third.out["ConnectionIDs"]);
    EXPECT_EQ(0, Cds("GetSystemUpdateID").rc);
}

// Records the events of one subscription with their arrival times. Deliveries and the test run on
// different threads, so the list is touched only under the mutex.
struct Events : UpnpGenaEventObserver {
    struct Seen {
        int64_t atMs;
        std::vector<std::pair<std::string, std::string>> vars;
    };
    void Notify(const UpnpGenaEvent* event) override
    {
        // The time is taken before waiting for the lock, so a test that holds it does not make an
        // event look late. Names and values are copied, and nothing of the event is kept after the
        // return.
        Seen s{PirlNowMs(), {}};
        for (uint32_t i = 0; i < event->count; i++) {
            s.vars.push_back({event->variables[i].name, event->variables[i].value});
        }
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(s);
    }
    // Takes the mutex itself, which is not recursive. Code that already holds it has to use
    // events.size() instead.
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events.size();
    }
    std::mutex mutex;
    std::vector<Seen> events;
};

TEST_F(AvServiceNet, InitialEventsAndModeratedSystemUpdateID)
{
    UpnpGenaControlPoint cp;
    ASSERT_EQ(0, cp.Initialize(4));
    // The control point receives events on its own port, as the device occupies m_port.
    const UpnpAddress cpAddress{kLo, NextPort()};
    ASSERT_EQ(0, cp.Start(&cpAddress, 1, nullptr));
    // Declared before the subscriptions that point to them, so they are destroyed after them.
    Events cdsEvents;
    Events cmsEvents;
    UpnpGenaSubscription cdsSub(&cdsEvents);
    UpnpGenaSubscription cmsSub(&cmsEvents);
    const std::string base = "http://127.0.0.1:" + std::to_string(m_port);
    ASSERT_EQ(0, cdsSub.SetEventSubURL((base + UpnpContentDirectory::m_EVENT_SUB_URL).c_str()));
    // The two subscriptions share one control point and one port; separate callback paths tell
    // their events apart.
    ASSERT_EQ(0, cdsSub.SetCallbackPath("/cds"));
    ASSERT_EQ(0, cmsSub.SetEventSubURL((base + UpnpConnectionManager::m_EVENT_SUB_URL).c_str()));
    ASSERT_EQ(0, cmsSub.SetCallbackPath("/cms"));
    UpnpGenaRequest subscribeCds(UpnpGenaRequest::REQUEST_SUBSCRIBE);
    ASSERT_EQ(0, subscribeCds.Execute(&cp, &cdsSub));
    UpnpGenaRequest subscribeCms(UpnpGenaRequest::REQUEST_SUBSCRIBE);
    ASSERT_EQ(0, subscribeCms.Execute(&cp, &cmsSub));
    // The first event follows the subscription on its own, without a change of any variable, and
    // may arrive after Execute has returned.
    ASSERT_TRUE(PirlWaitUntil([&] { return cdsEvents.Count() >= 1 && cmsEvents.Count() >= 1; }, 10000));
    {
        // Locked in a block of its own so that the mutex is free again when the next events are
        // delivered. The first event must carry the complete list of evented variables in order.
        std::lock_guard<std::mutex> lock(cdsEvents.mutex);
        EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"SystemUpdateID", "0"}}),
                  cdsEvents.events[0].vars);
    }
    {
        std::lock_guard<std::mutex> lock(cmsEvents.mutex);
        EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{
                      {"SourceProtocolInfo", ""}, {"SinkProtocolInfo", ""}, {"CurrentConnectionIDs", "0"}}),
                  cmsEvents.events[0].vars);
    }
    // Three changes within a second: the first at once, the last at the end of the period.
    UpnpStateVariable* table = m_server->Cds()->GetStateVariable();
    // Taken before the first change, so the delays measured below include the whole delivery.
    const int64_t start = PirlNowMs();
    ASSERT_EQ(0, table->SetValue(UpnpContentDirectory::SYSTEM_UPDATE_ID, "1"));
    ASSERT_EQ(0, table->SetValue(UpnpContentDirectory::SYSTEM_UPDATE_ID, "2"));
    ASSERT_EQ(0, table->SetValue(UpnpContentDirectory::SYSTEM_UPDATE_ID, "3"));
    // Expects the initial event plus two more. The value "2" is replaced by "3" before the period
    // ends, so it must not be sent.
    ASSERT_TRUE(PirlWaitUntil([&] { return cdsEvents.Count() >= 3; }, 10000));
    usleep(500 * 1000); // nothing more follows
    {
        // Released before the subscriptions go: their removal waits for deliveries.
        std::lock_guard<std::mutex> lock(cdsEvents.mutex);
        EXPECT_EQ(3u, cdsEvents.events.size());
        // EXPECT_EQ does not stop the test, so the indexes are guarded against a list that is too
        // short.
        if (cdsEvents.events.size() >= 3) {
            EXPECT_EQ("1", cdsEvents.events[1].vars.at(0).second);
            EXPECT_LT(cdsEvents.events[1].atMs - start, 1000);
            EXPECT_EQ("3", cdsEvents.events[2].vars.at(0).second);
            // The second update has to be held back for at least 2000 ms. The upper bound of 4000
            // ms leaves room for a slow machine.
            EXPECT_GE(cdsEvents.events[2].atMs - start, 2000);
            EXPECT_LT(cdsEvents.events[2].atMs - start, 4000);
        }
    }
    // Both subscriptions leave the control point while their observers still exist, and only then
    // is it shut down.
    cp.RemoveSubscription(&cdsSub);
    cp.RemoveSubscription(&cmsSub);
    cp.Finalize();
}

// A Browse held inside DoBrowse does not hold up GetSystemUpdateID on another worker, and a
// second Browse waits for the first (the handler's lock).
TEST_F(AvServiceNet, HandlersRunInParallelButOneRequestEach)
{
    // Shared with the hook: the workers may touch it after this test's frame is gone.
    struct Gate {
        // entered tells the test that a Browse is inside the service, and release lets it go on.
        // inside counts the calls there at this moment, most the highest count seen.
        PirlLatch entered;
        PirlLatch release;
        std::atomic<int> inside{0};
        std::atomic<int> most{0};
    };
    auto gate = std::make_shared<Gate>();
    m_server->Cds()->SetOnBrowse([gate] {
        int now = ++gate->inside;
        int seen = gate->most.load();
        // Raises most to now without a lock. A failed exchange reloads seen, and the loop ends
        // once another thread has stored an equal or larger value. Two calls inside together would
        // leave 2 here.
        while (now > seen && !gate->most.compare_exchange_weak(seen, now)) {
        }
        gate->entered.Open();
        // Limited to 10 seconds so that a failing test ends and does not hang with a blocked
        // worker.
        gate->release.Wait(10000);
        --gate->inside;
    });
    std::thread first([&] { EXPECT_EQ(0, Cds("Browse", BrowseArgs(), 2).rc); });
    // The second request may start only when the first is known to be inside; otherwise either
    // could be the one holding the lock.
    EXPECT_TRUE(gate->entered.Wait(10000));
    std::thread second([&] { EXPECT_EQ(0, Cds("Browse", BrowseArgs(), 3).rc); });
    // Sent while the first Browse is still held, so an answer at all proves that the two actions
    // do not share a lock.
    Answer id = Cds("GetSystemUpdateID", {}, 1);
    EXPECT_EQ(0, id.rc);
    EXPECT_EQ("0", id.out["Id"]);
    EXPECT_EQ(1, m_server->Cds()->browses.load()); // the second waits at the lock
    // Has to come before the joins, as the first client cannot finish until its Browse is
    // released.
    gate->release.Open();
    first.join();
    second.join();
    EXPECT_EQ(2, m_server->Cds()->browses.load());
    EXPECT_EQ(1, gate->most.load());
}

// The device destroyed while a client keeps calling Browse: every request is answered or
// refused at the connection, and nothing runs inside a deleted service.
TEST_F(AvServiceNet, DestroyedWhileBrowsing)
{
    // Shared with the client thread, hence atomic. lastOther keeps the code of an unexpected
    // outcome for the failure message.
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::atomic<int> refused{0};
    std::atomic<int> other{0};
    std::atomic<int> lastOther{0};
    // Uses the SOAP client and the port but not m_server, so the test may destroy the device while
    // this loop runs.
    std::thread client([&] {
        while (!stop.load()) {
            Answer a = Cds("Browse", BrowseArgs(), 2);
            // While the stack stops, an action whose service is gone is a 501 fault.
            if (a.rc == 0 || (a.rc == 500 && a.errorCode == 501)) {
                answered++;
            } else if (a.rc >= 2100 && a.rc < 2200) {
                // Codes from 2100 to 2199 are taken as failures of the connection itself, the
                // expected outcome once the device no longer listens.
                refused++;
            } else {
                other++;
                lastOther = a.rc;
            }
        }
    });
    // Waits for a few answers so that the device is destroyed under running traffic and not before
    // the first request.
    ASSERT_TRUE(PirlWaitUntil([&] { return answered.load() >= 5; }, 10000));
    m_server.reset();
    // The client sends one request at a time, so a second refusal comes from a request begun after
    // the first had failed.
    ASSERT_TRUE(PirlWaitUntil([&] { return refused.load() >= 2; }, 10000));
    stop = true;
    // The counters are final only after the join; the check below would otherwise miss a last
    // request.
    client.join();
    EXPECT_EQ(0, other.load()) << lastOther.load();
}

} // namespace
