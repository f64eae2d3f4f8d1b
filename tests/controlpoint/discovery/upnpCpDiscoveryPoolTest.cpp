// The pool's rules: status transitions for alive, byebye and search responses, the messages
// it drops, a full table, MarkAsNew, expiry on a replaceable clock, type versions, and the
// callback running with the pool lock released.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>

#include "PirlFakeClock.h"
#include "UpnpCpSsdpInfo.h"
#include "UpnpCpStatus.h"
#include "upnpCpDiscovery.h"
#include "upnpCpDiscoveryPool.h"

namespace
{

typedef upnpCpDiscovery D;

const char kType[] = "urn:schemas-upnp-org:device:MediaServer:1";
const char kHere[] = "http://198.18.0.2:50001/desc.xml";
const char kThere[] = "http://198.18.0.2:50002/desc.xml";

enum Kind { ALIVE, BYEBYE, RESPONSE };

// The address is zeroed first so that no field is left undefined, and the port is stored in
// network byte order as sockets keep it.
sockaddr_in Sender()
{
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons(1900);
    inet_pton(AF_INET, "198.18.0.2", &a.sin_addr);
    return a;
}

// One received message, parsed from its datagram text as the SSDP control point does. A
// null device type makes the USN name the root device (alive, byebye) or the UDN alone.
std::unique_ptr<UpnpCpSsdpInfo> Message(Kind kind, const std::string& udn, const char* deviceType,
                                        const char* location, int maxAge = 1800)
{
    // With a type, all kinds give "uuid:...::urn:...". Without one, alive and byebye give
    // "uuid:...::upnp:rootdevice" and a response gives the bare "uuid:...".
    std::string usn =
        udn + (deviceType != nullptr ? std::string("::") + deviceType
                                     : std::string(kind == RESPONSE ? "" : "::upnp:rootdevice"));
    std::string nt = deviceType != nullptr ? deviceType : "upnp:rootdevice";
    std::string text;
    if (kind == RESPONSE) {
        text = "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=" + std::to_string(maxAge) +
               "\r\nEXT:\r\nLOCATION: " + location + "\r\nSERVER: Linux/5 UPnP/1.0 Test/1\r\nST: " + nt +
               "\r\nUSN: " + usn + "\r\n\r\n";
    } else if (kind == ALIVE) {
        text = "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nCACHE-CONTROL: max-age=" +
               std::to_string(maxAge) + "\r\nLOCATION: " + location + "\r\nNT: " + nt +
               "\r\nNTS: ssdp:alive\r\nSERVER: Linux/5 UPnP/1.0 Test/1\r\nUSN: " + usn + "\r\n\r\n";
    } else {
        text = "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nNT: " + nt +
               "\r\nNTS: ssdp:byebye\r\nUSN: " + usn + "\r\n\r\n";
    }
    int error = 0;
    // The parsers take a writable character pointer, hence &text[0] instead of c_str(). A failed
    // parse is recorded with EXPECT, because ASSERT cannot be used in a function that returns a
    // value; the caller then has to check for null.
    UpnpCpSsdpInfo* info = kind == RESPONSE ? UpnpCpSsdpInfo::ParseSearchResponse(&text[0], Sender(), &error)
                                            : UpnpCpSsdpInfo::ParseAdvertisement(&text[0], Sender(), &error);
    EXPECT_NE(nullptr, info) << "error " << error << " for\n" << text;
    return std::unique_ptr<UpnpCpSsdpInfo>(info);
}

// Pads n to twelve digits, so the result has 41 characters, well inside both the buffer here and
// the 68 characters the pool accepts for a UDN.
std::string Udn(int n)
{
    char text[64];
    snprintf(text, sizeof(text), "uuid:00000000-0000-0000-0000-%012d", n);
    return text;
}

// Gives each test an empty, running pool. Put and Get go straight to a slot under the pool lock,
// which lets a test set up any status without sending messages, while Handle takes the real path:
// build the text, parse it, and pass it to the pool's handler. The _NoLock methods expect the
// caller to hold the lock, so the helpers wrap them in Lock and Unlock.
class PoolTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_pool = upnpCpDiscoveryPool::GetInstance();
        ASSERT_NE(nullptr, m_pool);
        ASSERT_EQ(0, m_pool->Init());
        // The fixture itself is the user data; the static Callback gets it back and reaches m_pool
        // through it.
        m_pool->RegisterNotifyCallback(&PoolTest::Callback, nullptr, this);
        m_pool->Start();
        // The counters are static because Callback is, so they would carry over from the previous
        // test without this reset.
        s_calls = 0;
        s_lockFree = 0;
    }
    // The pool is a singleton, so it is destroyed here to keep records and the callback pointer to
    // this fixture from reaching the next test.
    void TearDown() override { upnpCpDiscoveryPool::Destroy(); }

    static void Callback(UpnpCpSsdpInfo*, void* poolUserData, void*)
    {
        ++s_calls;
        // TryLock returns 0 when it got the lock, which must then be given back. It also fails for
        // the thread that already holds the lock, so this detects a handler that calls back on its
        // own thread while still locked.
        PoolTest* self = static_cast<PoolTest*>(poolUserData);
        // The pool lock must be free while the callback runs.
        if (self->m_pool->TryLock() == 0) {
            ++s_lockFree;
            self->m_pool->Unlock();
        }
    }

    void Put(int slot, const std::string& udn, D::deviceStatus status, const char* location = kHere,
             int maxAge = 1800)
    {
        D record;
        ASSERT_EQ(0, record.SetInfo(udn.c_str(), kType, nullptr, location, maxAge, nullptr));
        // The status has to be set after SetInfo, because SetInfo makes the record NEW.
        record.SetStatus(status);
        m_pool->Lock();
        m_pool->Set_NoLock(slot, &record);
        m_pool->Unlock();
    }
    // Returns a copy taken under the lock, so the checks that follow can read it without holding
    // the lock.
    D Get(int slot)
    {
        D record;
        m_pool->Lock();
        m_pool->Get_NoLock(slot, &record);
        m_pool->Unlock();
        return record;
    }
    // Turns the found flag and index into one value: the slot number, or -1 when no record has
    // this UDN.
    int Find(const std::string& udn)
    {
        int i = -1;
        m_pool->Lock();
        bool found = m_pool->Find_NoLock(udn.c_str(), &i, nullptr);
        m_pool->Unlock();
        return found ? i : -1;
    }
    int Used()
    {
        int n = 0;
        m_pool->Lock();
        for (int i = 0; i < upnpCpDiscoveryPool::POOL_SIZE; ++i) {
            n += m_pool->IsValid_NoLock(i) ? 1 : 0;
        }
        m_pool->Unlock();
        return n;
    }
    // The handler is expected to return 0 for dropped messages as well. Tests therefore tell
    // handled from dropped by s_calls and by the table, not by the return code.
    void Handle(Kind kind, const std::string& udn, const char* deviceType = kType,
                const char* location = kHere, int maxAge = 1800)
    {
        std::unique_ptr<UpnpCpSsdpInfo> info = Message(kind, udn, deviceType, location, maxAge);
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(0, m_pool->AdvertiseHandlerForInstance(info.get(), nullptr));
    }

    upnpCpDiscoveryPool* m_pool = nullptr;
    static int s_calls;
    static int s_lockFree;
};
int PoolTest::s_calls = 0;
int PoolTest::s_lockFree = 0;

// Lies outside the slot numbers and the statuses used here, so it can stand for "no record" in
// both kinds of column.
const int NONE = -1;

TEST_F(PoolTest, MessagesMoveRecordsByTheTable)
{
    // Slots 0 and 1 hold other devices, slot 2 is free, the device's record (if any) is in
    // slot 3: a record added anew lands in slot 2, earlier than the old one.
    struct Case {
        int prior; // status of the device's record in slot 3, NONE for no record
        Kind kind;
        bool moved; // the message names another location
        int status; // the device's status afterwards, NONE for no record
        int slot;
        const char* location; // where the record points afterwards
    };
    // An alive from the same place leaves the record in its slot and only turns GONE into BACK.
    // With a new location, a KNOWN record in slot 3 is freed and the device comes back as BACK in
    // slot 2, whereas a NEW record is removed without a successor. Byebye removes NEW but keeps
    // KNOWN and BACK as GONE. CLAIMED withstands alive and byebye, yet a search response replaces
    // even that with a NEW record.
    const Case cases[] = {
        {NONE, ALIVE, false, D::NEW, 2, kHere},
        {D::NEW, ALIVE, false, D::NEW, 3, kHere},
        {D::KNOWN, ALIVE, false, D::KNOWN, 3, kHere},
        {D::GONE, ALIVE, false, D::BACK, 3, kHere},
        {D::BACK, ALIVE, false, D::BACK, 3, kHere},
        {D::CLAIMED, ALIVE, false, D::CLAIMED, 3, kHere},
        {D::KNOWN, ALIVE, true, D::BACK, 2, kThere},
        {D::GONE, ALIVE, true, D::BACK, 2, kThere},
        {D::BACK, ALIVE, true, D::BACK, 2, kThere},
        {D::NEW, ALIVE, true, NONE, 0, nullptr},
        {D::CLAIMED, ALIVE, true, D::CLAIMED, 3, kHere},
        {NONE, BYEBYE, false, NONE, 0, nullptr},
        {D::NEW, BYEBYE, false, NONE, 0, nullptr},
        {D::KNOWN, BYEBYE, false, D::GONE, 3, kHere},
        {D::GONE, BYEBYE, false, D::GONE, 3, kHere},
        {D::BACK, BYEBYE, false, D::GONE, 3, kHere},
        {D::CLAIMED, BYEBYE, false, D::CLAIMED, 3, kHere},
        {NONE, RESPONSE, false, D::NEW, 2, kHere},
        {D::KNOWN, RESPONSE, false, D::NEW, 2, kHere},
        {D::BACK, RESPONSE, false, D::NEW, 2, kHere},
        {D::GONE, RESPONSE, true, D::NEW, 2, kThere},
        {D::CLAIMED, RESPONSE, false, D::NEW, 2, kHere},
    };
    const std::string device = Udn(99);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "prior " << c.prior << " kind " << c.kind << " moved " << c.moved);
        // Empties the table, so that slot 2 is again the first free slot for each row.
        ASSERT_EQ(0, m_pool->Init());
        Put(0, Udn(1), D::KNOWN);
        Put(1, Udn(2), D::NEW);
        if (c.prior != NONE) {
            Put(3, device, (D::deviceStatus)c.prior, kHere, 1800);
        }
        s_calls = 0;
        Handle(c.kind, device, kType, c.moved ? kThere : kHere, 900);
        EXPECT_EQ(1, s_calls) << "every handled message reaches the callback";

        int slot = Find(device);
        if (c.status == NONE) {
            EXPECT_EQ(-1, slot);
        } else {
            ASSERT_EQ(c.slot, slot);
            D record = Get(slot);
            EXPECT_EQ(c.status, record.GetStatus());
            EXPECT_STREQ(c.location, record.GetLocation());
        }
        // Covers the rows where the record moved or was removed, and also those that began without
        // one, where slot 3 was free from the start.
        if (c.slot != 3) {
            EXPECT_EQ(D::FREE, Get(3).GetStatus()) << "the old slot is freed";
        }
        EXPECT_EQ(D::KNOWN, Get(0).GetStatus()) << "other records are left alone";
        EXPECT_EQ(D::NEW, Get(1).GetStatus());
    }
}

TEST_F(PoolTest, AliveAtTheSameLocationRestartsTheMaxAge)
{
    // The clock has to be in place before Put, since the record's age is counted from the tick at
    // which it is stored.
    PirlFakeClock clock(PirlFakeClock::kTickClock, 1000000, 0);
    Put(3, Udn(5), D::GONE, kHere, 10);
    clock.AdvanceMs(8000);
    // Of the first 10 seconds 8 have passed, leaving 2. The alive brings a max-age of 30 and the
    // count starts again, so the full 30 remain instead of 30 less 8.
    Handle(ALIVE, Udn(5), kType, kHere, 30);
    D record = Get(3);
    EXPECT_EQ(D::BACK, record.GetStatus());
    EXPECT_EQ(30, record.GetMaxAge());
    EXPECT_EQ(30, record.GetExpire());
}

// The type goes from empty to MediaServer with the first typed alive, and a later alive naming
// MediaRenderer does not overwrite it. The location is the same throughout, so the alive messages
// update the record in place.
TEST_F(PoolTest, AliveFillsAnEmptyDeviceTypeOnly)
{
    D record;
    ASSERT_EQ(0, record.SetInfo(Udn(7).c_str(), nullptr, nullptr, kHere, 1800, nullptr));
    record.SetStatus(D::KNOWN);
    m_pool->Lock();
    m_pool->Set_NoLock(0, &record);
    m_pool->Unlock();
    Handle(RESPONSE, Udn(7), nullptr, kHere);
    EXPECT_STREQ("", Get(0).GetDeviceType()) << "a response may come without a device type";
    Handle(ALIVE, Udn(7), kType, kHere);
    EXPECT_STREQ(kType, Get(0).GetDeviceType());
    Handle(ALIVE, Udn(7), "urn:schemas-upnp-org:device:MediaRenderer:1", kHere);
    EXPECT_STREQ(kType, Get(0).GetDeviceType());
}

// The longest UDN accepted has 68 characters: 5 for "uuid:" plus 63. One more and the message is
// dropped as a whole, without a callback and without storing a shortened UDN.
TEST_F(PoolTest, MessagesThatCannotConcernThePoolAreDroppedWhole)
{
    const std::string longUdn = "uuid:" + std::string(64, 'a'); // 69 characters
    const std::string maxUdn = "uuid:" + std::string(63, 'b');  // 68 characters
    struct Case {
        Kind kind;
        std::string udn;
        const char* deviceType;
        bool stopped;
        bool handled;
    };
    const Case cases[] = {
        {ALIVE, Udn(1), nullptr, false, false},  // rootdevice, uuid or service USN
        {BYEBYE, Udn(1), nullptr, false, false}, // likewise
        {ALIVE, longUdn, kType, false, false},    {BYEBYE, longUdn, kType, false, false},
        {RESPONSE, longUdn, kType, false, false}, {ALIVE, maxUdn, kType, false, true},
        {RESPONSE, Udn(1), nullptr, false, true}, // responses need no device type
        {ALIVE, Udn(1), kType, true, false},      {BYEBYE, Udn(1), kType, true, false},
        {RESPONSE, Udn(1), kType, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "kind " << c.kind << " udn " << c.udn.size() << " stopped " << c.stopped);
        ASSERT_EQ(0, m_pool->Init());
        if (c.kind == BYEBYE) {
            // For the 69-character UDN this stores the first 68 characters. A byebye that was cut
            // to fit instead of dropped would match this record and turn it GONE, which the KNOWN
            // check below would catch.
            Put(0, c.udn.substr(0, 68), D::KNOWN);
        }
        if (c.stopped) {
            m_pool->Stop();
        }
        s_calls = 0;
        Handle(c.kind, c.udn, c.deviceType);
        // Runs for all rows, so a row that stopped the pool does not leave it stopped for the next
        // one.
        m_pool->Start();
        EXPECT_EQ(c.handled ? 1 : 0, s_calls);
        if (c.kind == BYEBYE) {
            EXPECT_EQ(D::KNOWN, Get(0).GetStatus());
        } else {
            // The table was emptied at the start of the row, so the number of used slots is
            // exactly what this one message added.
            EXPECT_EQ(c.handled ? 1 : 0, Used());
        }
    }
}

TEST_F(PoolTest, FullTableDropsNewDevicesUntilASlotIsFreed)
{
    PirlFakeClock clock(PirlFakeClock::kTickClock, 2000000, 0);
    for (int i = 0; i < upnpCpDiscoveryPool::POOL_SIZE; ++i) {
        // Only device 10 gets a max-age of 1 second; it is the one record that can expire after
        // the 3 second step below.
        Handle(ALIVE, Udn(i), kType, kHere, i == 10 ? 1 : 1800);
    }
    ASSERT_EQ(128, Used());
    s_calls = 0;
    // All 128 records are NEW and within their max-age at this point, so there is no slot to take
    // over.
    Handle(ALIVE, Udn(500));
    EXPECT_EQ(1, s_calls) << "the callback still runs";
    EXPECT_EQ(-1, Find(Udn(500)));

    m_pool->Lock();
    // A byebye would remove a NEW record at once. Made KNOWN first, device 20 becomes GONE and
    // keeps its slot until the expiry pass.
    m_pool->SetStatus_NoLock(20, D::KNOWN);
    m_pool->Unlock();
    Handle(BYEBYE, Udn(20)); // known: gone, still holding its slot
    EXPECT_EQ(128, Used());
    clock.AdvanceMs(3000);
    m_pool->ExpireAll(); // slot 10 (new, max-age 1) frees; slot 20 (gone) frees
    EXPECT_EQ(126, Used());
    // Slots 10 and 20 are both free now and the search takes the earlier one.
    Handle(ALIVE, Udn(500));
    EXPECT_EQ(10, Find(Udn(500)));
}

TEST_F(PoolTest, FullTableGivesANewDeviceAGoneSlotElseAnExpiredOne)
{
    // Slots 3 and 7 vary, every other one holds a new record of max-age 1800; the clock then
    // runs 2 s, so a max-age of 1 has passed. No expiry pass runs.
    struct Slot {
        D::deviceStatus status;
        int maxAge;
    };
    struct Case {
        const char* name;
        Slot three, seven;
        Kind kind;
        int expected; // the slot the new device takes, NONE when refused
    };
    const Slot fresh = {D::NEW, 1800};
    // A GONE slot wins even over an expired one that comes earlier: with slot 3 expired and slot 7
    // GONE, slot 7 is taken. Without a GONE slot the first expired one goes, whether KNOWN, BACK
    // or NEW. CLAIMED is not given up even when its max-age has passed, so that row ends in a
    // refusal.
    const Case cases[] = {
        {"gone", fresh, {D::GONE, 1800}, ALIVE, 7},
        {"gone before an earlier expired", {D::KNOWN, 1}, {D::GONE, 1800}, ALIVE, 7},
        {"expired known", fresh, {D::KNOWN, 1}, ALIVE, 7},
        {"expired new and back, first taken", {D::BACK, 1}, {D::NEW, 1}, ALIVE, 3},
        {"expired, by a search response", fresh, {D::KNOWN, 1}, RESPONSE, 7},
        {"claimed is being fetched", fresh, {D::CLAIMED, 1}, ALIVE, NONE},
        {"nothing stale", fresh, {D::KNOWN, 1800}, ALIVE, NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own clock, created before the table is filled, so the 2 second step
        // ages this row's records only.
        PirlFakeClock clock(PirlFakeClock::kTickClock, 2000000, 0);
        ASSERT_EQ(0, m_pool->Init());
        for (int i = 0; i < upnpCpDiscoveryPool::POOL_SIZE; ++i) {
            const Slot& slot = i == 3 ? c.three : i == 7 ? c.seven : fresh;
            Put(i, Udn(i), slot.status, kHere, slot.maxAge);
        }
        clock.AdvanceMs(2000);
        Handle(c.kind, Udn(500));
        EXPECT_EQ(c.expected, Find(Udn(500)));
        // The table stays full either way: a taken slot is reused in place and a refusal changes
        // nothing.
        EXPECT_EQ(128, Used());
        if (c.expected != NONE) {
            EXPECT_EQ(D::NEW, Get(c.expected).GetStatus());
            // Slot i was filled with device i, so the slot number also names the device that had
            // to give way.
            EXPECT_EQ(-1, Find(Udn(c.expected)));
        }
    }
}

// Sends one message of each kind, since each could reach the callback by a different route. Both
// counters must be 3: the first shows the callback ran, the second that it could take the lock
// each time.
TEST_F(PoolTest, CallbackRunsWithThePoolUnlocked)
{
    Handle(ALIVE, Udn(1));
    Handle(RESPONSE, Udn(2));
    Handle(BYEBYE, Udn(1));
    EXPECT_EQ(3, s_calls);
    EXPECT_EQ(3, s_lockFree);
}

// GONE is the exception among the used statuses: its slot is freed instead of being made NEW, so a
// device that left is not announced again. NEW and FREE stay as they are.
TEST_F(PoolTest, MarkAsNewByStatus)
{
    struct Case {
        D::deviceStatus before, after;
    };
    const Case cases[] = {
        {D::KNOWN, D::NEW}, {D::BACK, D::NEW}, {D::CLAIMED, D::NEW},
        {D::GONE, D::FREE}, {D::NEW, D::NEW},  {D::FREE, D::FREE},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        // The row number serves as slot and as device number, which lets one MarkAsNew call be
        // checked against all rows.
        Put((int)i, Udn((int)i), cases[i].before);
    }
    EXPECT_EQ(0, m_pool->MarkAsNew(nullptr));
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        EXPECT_EQ(cases[i].after, Get((int)i).GetStatus()) << "from " << cases[i].before;
    }
    m_pool->Stop();
    EXPECT_EQ(UPNP_ERR_NOT_INITIALISED, m_pool->MarkAsNew(nullptr));
}

TEST_F(PoolTest, ExpiryByStatusAndClock)
{
    struct Case {
        D::deviceStatus status;
        int maxAge;
        int advanceMs; // negative: the clock is set back
        D::deviceStatus after;
    };
    // One pass turns an expired KNOWN or BACK record into GONE and frees one that was already
    // GONE, so such a record needs two passes to disappear; NEW is freed in one. CLAIMED does not
    // expire. A max-age of -1 has expired without any time passing, while a clock set back by 5
    // seconds must not look like a huge elapsed time.
    const Case cases[] = {
        {D::KNOWN, 1, 2000, D::GONE},      {D::BACK, 1, 2000, D::GONE},  {D::NEW, 1, 2000, D::FREE},
        {D::CLAIMED, 1, 2000, D::CLAIMED}, {D::KNOWN, 1, 500, D::KNOWN}, {D::KNOWN, -1, 0, D::GONE},
        {D::NEW, -1, 0, D::FREE},          {D::GONE, 1800, 0, D::FREE},  {D::KNOWN, 1, -5000, D::KNOWN},
        {D::KNOWN, 2, -5000, D::KNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "status " << c.status << " max-age " << c.maxAge << " step " << c.advanceMs);
        PirlFakeClock clock(PirlFakeClock::kTickClock, 3000000, 0);
        ASSERT_EQ(0, m_pool->Init());
        Put(0, Udn(1), c.status, kHere, c.maxAge);
        clock.AdvanceMs(c.advanceMs);
        m_pool->ExpireAll();
        EXPECT_EQ(c.after, Get(0).GetStatus());
    }
}

// The lock is not recursive for TryLock: the thread holding it is refused too, without blocking.
// The second TryLock succeeds and so needs its own Unlock.
TEST_F(PoolTest, TryLockReportsABusyPool)
{
    m_pool->Lock();
    EXPECT_EQ(UPNP_ERR_INVALID, m_pool->TryLock());
    m_pool->Unlock();
    EXPECT_EQ(0, m_pool->TryLock());
    m_pool->Unlock();
}

// The first call has a running pool and a bad mx, the second a valid mx and a stopped pool, so
// each error code can come from one cause only.
TEST_F(PoolTest, RefreshChecksStateAndMxFirst)
{
    EXPECT_EQ(UPNP_CP_ERR_REFRESH_MX, m_pool->Refresh(-1, nullptr, nullptr, nullptr));
    m_pool->Stop();
    EXPECT_EQ(UPNP_ERR_NOT_INITIALISED, m_pool->Refresh(1, nullptr, nullptr, nullptr));
}

} // namespace
