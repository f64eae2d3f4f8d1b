// The description getter against a scripted peer on loopback: results and texts, the
// bound, the X-AV headers it hands to each GET, cancellation, and a getter without client.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "PirlAllocFail.h"
#include "PirlScriptedPeer.h"
#include "PirlTestWait.h"
#include "PirlVethPeer.h"
#include "UpnpDescriptionGetter.h"
#include "VaskStatus.h"

namespace
{

using Peer = PirlScriptedPeer;

// Runs the description getter against scripted HTTP replies on loopback. The first three tests
// give a peer one list of steps per connection, point the getter at the peer's URL, check the
// return code together with the text pointer, and wait for the script to end. A text that comes
// back belongs to the caller, who frees it with delete[]. The last test needs no peer: it makes
// the getter's own allocation fail and looks at the error codes.
class UpnpDescriptionGetterNetTest : public ::testing::Test
{
  protected:
    // Runs ahead of each test body, so the private network namespace is asked for before a peer
    // opens a socket.
    void SetUp() override { PIRL_REQUIRE_PRIVATE_NETNS(); }
};

// Compares whole lines, so value, spacing and letter case all have to match.
bool hasLine(const std::string& head, const std::string& line)
{
    for (const std::string& l : PirlHeadLines(head)) {
        if (l == line) {
            return true;
        }
    }
    return false;
}

bool hasField(const std::string& head, const std::string& name)
{
    for (const std::string& l : PirlHeadLines(head)) {
        // The colon takes part in the comparison, so a longer field name with the same beginning
        // does not match. For X-AV-Client-Info that is 16 + 1 = 17 characters.
        if (l.compare(0, name.size() + 1, name + ":") == 0) {
            return true;
        }
    }
    return false;
}

TEST_F(UpnpDescriptionGetterNetTest, ResultsAndTexts)
{
    // Longer than the 20480 bound of its row, so 9520 bytes have to be dropped while the call
    // still returns 0.
    const std::string big(30000, 'd');
    struct Case {
        const char* name;
        std::string reply;
        int maxLength;
        int result;
        const char* text; // null: no text
        size_t length;
    } const cases[] = {
        {"404", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found", 20480, 404, nullptr, 0},
        {"empty body", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", 20480, 0, "", 0},
        {"cut at the bound", "HTTP/1.1 200 OK\r\nContent-Length: 30000\r\n\r\n" + big, 20480, 0, "d", 20480},
        {"bad status", "HTTP/1.1 000 None\r\nContent-Length: 0\r\n\r\n", 20480, VASK_ERR_MALFORMED, nullptr,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Peer peer({{Peer::ReadHead(), Peer::Send(c.reply)}});
        UpnpDescriptionGetter getter;
        ASSERT_TRUE(getter.IsMemoryAllocated());
        // A junk value instead of null, so that a null afterwards proves the getter wrote the
        // output itself.
        char* text = reinterpret_cast<char*>(1);
        EXPECT_EQ(c.result, getter.GetDescription(peer.Url("/desc.xml").c_str(), &text, c.maxLength));
        if (c.text == nullptr) {
            EXPECT_EQ(nullptr, text);
        } else {
            // Has to stop the test here, since strlen on a null text would crash.
            ASSERT_NE(nullptr, text);
            EXPECT_EQ(c.length, strlen(text));
            // In the empty body row the length is 0, which gives an empty string whatever text[0]
            // is; in the cut row this builds 20480 times 'd'.
            EXPECT_EQ(std::string(c.length, c.text[0]).substr(0, c.length), std::string(text));
        }
        // Deleting null does nothing, so the failing rows need no branch of their own.
        delete[] text;
        ASSERT_TRUE(peer.WaitDone());
    }
}

TEST_F(UpnpDescriptionGetterNetTest, XAvValuesGoWithEachGet)
{
    const char* ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    Peer peer({{Peer::ReadHead(), Peer::Send(ok)}, {Peer::ReadHead(), Peer::Send(ok)}});
    UpnpDescriptionGetter getter;
    std::string pui = "pa=\"Den\";";
    EXPECT_EQ(0, getter.SetXAvPhysicalUnitInfo(pui.c_str()));
    EXPECT_EQ(0, getter.SetXAvClientInfo("av=5.0; cn=\"M\"; mn=\"P\"; mv=\"1\";"));
    // Index 4 is the D of Den. Had the getter kept the pointer, the first request would carry
    // pa="Xen".
    pui[4] = 'X'; // the getter keeps its own copy
    char* text = nullptr;
    ASSERT_EQ(0, getter.GetDescription(peer.Url("/d.xml").c_str(), &text, 100));
    delete[] text;
    // Null takes back this one header; the client info set earlier stays and goes out with the
    // second GET too.
    EXPECT_EQ(0, getter.SetXAvPhysicalUnitInfo(nullptr));
    ASSERT_EQ(0, getter.GetDescription(peer.Url("/d.xml").c_str(), &text, 100));
    delete[] text;
    ASSERT_TRUE(peer.WaitDone());
    // Read after WaitDone, when both connections have been served and both heads are recorded.
    const std::string first = peer.Received()[0].head;
    const std::string second = peer.Received()[1].head;
    EXPECT_TRUE(hasLine(first, "X-AV-Physical-Unit-Info: pa=\"Den\";"));
    EXPECT_TRUE(hasLine(first, "X-AV-Client-Info: av=5.0; cn=\"M\"; mn=\"P\"; mv=\"1\";"));
    EXPECT_TRUE(hasLine(first, "User-Agent: UPnP/1.0"));
    EXPECT_FALSE(hasField(second, "X-AV-Physical-Unit-Info"));
    EXPECT_TRUE(hasField(second, "X-AV-Client-Info"));
}

TEST_F(UpnpDescriptionGetterNetTest, CancelFromAnotherThread)
{
    // The first connection reads the request but sends no reply, so the GET is still waiting when
    // Cancel arrives.
    Peer peer({{Peer::ReadHead(), Peer::HoldUntilClosed(10000)},
               {Peer::ReadHead(), Peer::Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")}});
    UpnpDescriptionGetter getter;
    std::atomic<int> result{-1};
    char* text = reinterpret_cast<char*>(1);
    std::thread fetch([&] { result = getter.GetDescription(peer.Url("/d.xml").c_str(), &text, 20480); });
    // Waits until the peer holds the request head, so that the cancel meets a GET in progress and
    // not one that has yet to start.
    ASSERT_TRUE(
        PirlWaitUntil([&] { return !peer.Received().empty() && !peer.Received()[0].head.empty(); }, 5000));
    EXPECT_EQ(0, getter.Cancel());
    // Still pending until the GET has closed its connection, or already cleared by it.
    int second = getter.Cancel();
    // text is a plain pointer written by the other thread, so it may be read only after the join.
    fetch.join();
    EXPECT_NE(0, result.load());
    EXPECT_EQ(nullptr, text);
    if (second == 0) {
        // The GET had ended: this one stops the next GET before it connects.
        char* next = nullptr;
        // This GET opens no connection, so the peer's second script is still there for the last
        // one.
        EXPECT_EQ(VASK_ERR_CANCELLED, getter.GetDescription(peer.Url("/d.xml").c_str(), &next, 100));
        EXPECT_EQ(nullptr, next);
    } else {
        // The first cancel was still pending, so the second was refused and leaves nothing behind
        // for the next GET.
        EXPECT_EQ(VASK_ERR_FAILURE, second);
    }
    // Usable again afterwards.
    char* next = nullptr;
    EXPECT_EQ(0, getter.GetDescription(peer.Url("/d.xml").c_str(), &next, 100));
    EXPECT_STREQ("ok", next);
    delete[] next;
    ASSERT_TRUE(peer.WaitDone());
}

TEST_F(UpnpDescriptionGetterNetTest, WithoutClientEveryCallGivesNoMemory)
{
    // Lets the getter's construction run out of memory. The switch goes back to -1 right after it,
    // so later allocations in the test work again.
    g_failAfter = 0;
    UpnpDescriptionGetter getter;
    g_failAfter = -1;
    EXPECT_FALSE(getter.IsMemoryAllocated());
    char* text = reinterpret_cast<char*>(1);
    EXPECT_EQ(VASK_ERR_NO_MEMORY, getter.GetDescription("http://127.0.0.1:1/d.xml", &text, 100));
    EXPECT_EQ(VASK_ERR_NO_MEMORY, getter.SetXAvClientInfo("x"));
    // Clearing with null reports the missing client as well, although there is no value to copy.
    EXPECT_EQ(VASK_ERR_NO_MEMORY, getter.SetXAvPhysicalUnitInfo(nullptr));
    EXPECT_EQ(VASK_ERR_NO_MEMORY, getter.Cancel());
}

} // namespace
