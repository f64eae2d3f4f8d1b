// One discovery record: copies within the field widths, type versions, and the text form
// of a record and of the whole pool, read back from text that is trusted in nothing.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "PirlFakeClock.h"
#include "UpnpCpStatus.h"
#include "upnpCpDiscovery.h"
#include "upnpCpDiscoveryPool.h"
#include "upnpCpSerializer.h"
#include "upnpCpTestSerializer.h"

namespace
{

typedef upnpCpDiscovery D;

const char kType[] = "urn:schemas-upnp-org:device:MediaServer:1";
const char kHere[] = "http://198.18.0.2:50001/desc.xml";

// One used slot as the pool writes it.
void WriteSlot(upnpCpSerializer& out, int status, int index, const std::string& udn, const char* type = kType,
               const char* location = kHere, int maxAge = 60)
{
    // The order is used flag, status, index, UDN, type, location, max-age, and the reader depends
    // on it because the text holds no field names. Status and index are plain int here so that
    // tests can write values the pool would refuse.
    out << true << status << index << udn.c_str() << type << location << maxAge;
}

std::string Udn(int n)
{
    return "uuid:device-" + std::to_string(n);
}

// Each test starts with an empty, running pool and fills slots directly. Text then comes either
// from the pool's own Serialize or from WriteSlot and FreeSlots, the latter for contents the pool
// would not write itself. Restore expects text for all 128 slots in order, so handmade text has to
// be filled up with free slots.
class PoolTextTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_pool = upnpCpDiscoveryPool::GetInstance();
        ASSERT_NE(nullptr, m_pool);
        ASSERT_EQ(0, m_pool->Init());
        m_pool->Start();
    }
    void TearDown() override { upnpCpDiscoveryPool::Destroy(); }

    void Put(int slot, const std::string& udn, D::deviceStatus status, int maxAge = 1800)
    {
        D record;
        ASSERT_EQ(0, record.SetInfo(udn.c_str(), kType, nullptr, kHere, maxAge, nullptr));
        // Comes after SetInfo, which would reset the status to NEW.
        record.SetStatus(status);
        m_pool->Lock();
        m_pool->Set_NoLock(slot, &record);
        m_pool->Unlock();
    }
    D Get(int slot)
    {
        D record;
        m_pool->Lock();
        m_pool->Get_NoLock(slot, &record);
        m_pool->Unlock();
        return record;
    }
    // The text of the rest of the pool: every later slot free.
    static void FreeSlots(upnpCpSerializer& out, int n)
    {
        // A free slot is a single false, written as "0", with no fields after it.
        for (int i = 0; i < n; ++i) {
            out << false;
        }
    }

    upnpCpDiscoveryPool* m_pool = nullptr;
};

TEST_F(PoolTextTest, EmptyPoolIs128Zeros)
{
    upnpCpSerializer out;
    m_pool->Serialize(out);
    EXPECT_EQ(std::string(128, '0'), std::string(out.CStr(), out.Length()));
}

// The record is 1 for the used flag, 11 each for status and index, 10 + 6 for the UDN, 10 for the
// empty type, 10 + 23 for the location and 11 for the max-age, which makes 93. The counter has to
// reach the same sum without producing text.
TEST_F(PoolTextTest, UsedSlotLayoutAndCountedLength)
{
    D record;
    ASSERT_EQ(0, record.SetInfo("uuid:a", nullptr, nullptr, "http://198.18.0.2/d.xml", 1800, nullptr));
    upnpCpSerializer out;
    upnpCpTestSerializer counter;
    record.Serialize(out);
    record.Serialize(counter);
    const std::string expected = std::string("1") + "00000000000" + "00000000000" + "0000000006uuid:a" +
                                 "0000000000" + "0000000023http://198.18.0.2/d.xml" + "00000001800";
    EXPECT_EQ(expected, std::string(out.CStr(), out.Length()));
    EXPECT_EQ(93u, out.Length());
    EXPECT_EQ(93u, counter.Length());
}

TEST_F(PoolTextTest, RoundTripKeepsSlotsAndGives1800WithAStoppedClock)
{
    PirlFakeClock clock(PirlFakeClock::kTickClock, 5000000, 0);
    Put(0, Udn(0), D::KNOWN, 30);
    Put(5, Udn(5), D::GONE, 30);
    Put(127, Udn(127), D::NEW, 30);
    // Put leaves the index at 0, so slot 5 is read out, given index 3 and stored back; otherwise
    // the round trip could not show that the index survives.
    D indexed = Get(5);
    indexed.SetIndex(3);
    m_pool->Lock();
    m_pool->Set_NoLock(5, &indexed);
    m_pool->Unlock();

    upnpCpSerializer out;
    upnpCpTestSerializer counter;
    m_pool->Serialize(out);
    m_pool->Serialize(counter);
    EXPECT_EQ(out.Length(), counter.Length());

    // Wipes the pool first, so what is found afterwards can only have come from the text.
    ASSERT_EQ(0, m_pool->Init());
    upnpCpSerializer in(out);
    ASSERT_EQ(0, m_pool->Restore(in));
    EXPECT_EQ(0u, in.Remaining());
    struct Case {
        int slot;
        D::deviceStatus status;
        unsigned int index;
    };
    // Slot 1 stands for the slots that were free when written and must be free again.
    const Case cases[] = {{0, D::KNOWN, 0}, {5, D::GONE, 3}, {127, D::NEW, 0}, {1, D::FREE, 0}};
    for (const Case& c : cases) {
        D record = Get(c.slot);
        EXPECT_EQ(c.status, record.GetStatus()) << c.slot;
        EXPECT_EQ(c.index, record.GetIndex()) << c.slot;
        if (c.status != D::FREE) {
            EXPECT_EQ(Udn(c.slot), record.GetUDN());
            EXPECT_STREQ(kType, record.GetDeviceType());
            EXPECT_STREQ(kHere, record.GetLocation());
            // The records were stored with a max-age of 30, which the restore does not bring back.
            EXPECT_EQ(1800, record.GetMaxAge()) << "whatever was stored";
        }
    }

    // A restored record's clock is stopped: it stays available while time passes.
    clock.AdvanceMs(3600 * 1000);
    m_pool->ExpireAll();
    EXPECT_EQ(D::KNOWN, Get(0).GetStatus());
    EXPECT_EQ(D::NEW, Get(127).GetStatus());
    EXPECT_EQ(D::FREE, Get(5).GetStatus()) << "gone records still free at the next pass";
    D restored = Get(0);
    EXPECT_EQ(1800, restored.GetExpire());
}

// Slot 0 already holds a KNOWN record, so a refused slot shows itself by the old UDN and status
// still being there. Refused are FREE behind a true used flag, numbers outside the statuses, and a
// negative index. CLAIMED is accepted but comes back as NEW.
TEST_F(PoolTextTest, RestoredStatusesAndIndexesAreChecked)
{
    struct Case {
        int status;
        int index;
        int result;
        int restored; // status in the slot afterwards
    };
    const Case cases[] = {
        {D::NEW, 0, 0, D::NEW},
        {D::KNOWN, 7, 0, D::KNOWN},
        {D::GONE, 0, 0, D::GONE},
        {D::BACK, 0, 0, D::BACK},
        {D::CLAIMED, 0, 0, D::NEW},
        {D::FREE, 0, UPNP_ERR_INVALID, D::KNOWN},
        {6, 0, UPNP_ERR_INVALID, D::KNOWN},
        {-1, 0, UPNP_ERR_INVALID, D::KNOWN},
        {D::KNOWN, -1, UPNP_ERR_INVALID, D::KNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << c.status << " index " << c.index);
        ASSERT_EQ(0, m_pool->Init());
        Put(0, "uuid:before", D::KNOWN);
        upnpCpSerializer text;
        WriteSlot(text, c.status, c.index, "uuid:restored");
        // Completes the text to 128 slots, so that a failure can only come from the slot under
        // test.
        FreeSlots(text, 127);
        upnpCpSerializer in(text);
        EXPECT_EQ(c.result, m_pool->Restore(in));
        D record = Get(0);
        EXPECT_EQ(c.restored, record.GetStatus());
        EXPECT_STREQ(c.result == 0 ? "uuid:restored" : "uuid:before", record.GetUDN())
            << "a failing slot is not committed";
    }
}

// Slots are committed one at a time as they are read. Slot 0 is replaced, slot 1 is freed, slot 2
// fails on a UDN one character over the limit of 68, and slot 3 is not reached although its text
// is valid.
TEST_F(PoolTextTest, OverlongUdnStopsTheReadingAndKeepsEarlierSlots)
{
    for (int i = 0; i < 4; ++i) {
        Put(i, "uuid:old-" + std::to_string(i), D::KNOWN);
    }
    upnpCpSerializer text;
    WriteSlot(text, D::NEW, 0, Udn(0));
    text << false;
    WriteSlot(text, D::NEW, 0, "uuid:" + std::string(64, 'x')); // 69 characters
    WriteSlot(text, D::NEW, 0, Udn(3));
    FreeSlots(text, 124);
    upnpCpSerializer in(text);
    EXPECT_EQ(UPNP_ERR_TRUNCATED, m_pool->Restore(in));
    EXPECT_EQ(Udn(0), Get(0).GetUDN());
    EXPECT_EQ(D::FREE, Get(1).GetStatus()) << "a free slot read before the failure";
    EXPECT_STREQ("uuid:old-2", Get(2).GetUDN()) << "the failing slot is unchanged";
    EXPECT_STREQ("uuid:old-3", Get(3).GetUDN()) << "later slots are unchanged";
    EXPECT_EQ(UPNP_ERR_TRUNCATED, in.GetError());
}

TEST_F(PoolTextTest, CutTextStopsAtTheSlotItEndsIn)
{
    upnpCpSerializer text;
    WriteSlot(text, D::KNOWN, 0, Udn(0));
    WriteSlot(text, D::KNOWN, 0, Udn(1));
    std::string whole(text.CStr(), text.Length());
    // Each record is 150 characters long, so the whole is 300. The cuts at 299, 288 and 170 end in
    // the second record's max-age, one character before the end of its location, and inside its
    // index. In all three the first record is complete and must be restored.
    for (size_t cut : {whole.size() - 1, whole.size() - 12, whole.size() / 2 + 20}) {
        SCOPED_TRACE(cut);
        ASSERT_EQ(0, m_pool->Init());
        // Slot 1 needs an old record here, to show that the half-read one did not overwrite any of
        // it.
        Put(1, "uuid:old", D::GONE);
        upnpCpSerializer in{VaskString(whole.substr(0, cut).c_str())};
        EXPECT_EQ(UPNP_ERR_INVALID, m_pool->Restore(in));
        EXPECT_EQ(Udn(0), Get(0).GetUDN());
        EXPECT_STREQ("uuid:old", Get(1).GetUDN());
    }
}

// The text before the last colon must be equal and not empty, and the version in type must be at
// least 1 and no higher than the one in query: 1 against 3 passes, 3 against 1 does not. The pair
// ending in "MediaServe:21" has the same total length as its partner, so comparing lengths or a
// fixed number of characters would not be enough.
TEST(upnpCpDiscoveryTest, DeviceTypeVersions)
{
    struct Case {
        const char* type;
        const char* query;
        bool compatible;
    };
    const Case cases[] = {
        {"urn:schemas-upnp-org:device:MediaServer:1", "urn:schemas-upnp-org:device:MediaServer:3", true},
        {"urn:schemas-upnp-org:device:MediaServer:3", "urn:schemas-upnp-org:device:MediaServer:1", false},
        {"urn:schemas-upnp-org:device:MediaServer:2", "urn:schemas-upnp-org:device:MediaServer:2", true},
        {"urn:schemas-upnp-org:device:MediaServer:0", "urn:schemas-upnp-org:device:MediaServer:9", false},
        {"urn:schemas-upnp-org:device:MediaServer:1", "urn:schemas-upnp-org:device:MediaRenderer:1", false},
        {"urn:schemas-upnp-org:device:MediaServer:1", "urn:schemas-upnp-org:device:MediaServer", false},
        {"urn:schemas-upnp-org:device:MediaServer:1", "urn:schemas-upnp-org:device:MediaServer:x", false},
        {"urn:schemas-upnp-org:device:MediaServer:1", "urn:schemas-upnp-org:device:MediaServe:21", false},
        {":1", ":1", false},
        {nullptr, "a:1", false},
        {"urn:x:1", nullptr, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.compatible, D::IsDeviceTypeCompatible(c.type, c.query))
            << (c.type ? c.type : "null") << " / " << (c.query ? c.query : "null");
    }
}

TEST(upnpCpDiscoveryTest, SetInfoCopiesWithinTheFieldWidths)
{
    D record;
    EXPECT_EQ(D::FREE, record.GetStatus());
    EXPECT_EQ(-1, record.GetMaxAge());
    EXPECT_EQ(0, record.GetExpire()) << "an unset max-age expires at the first check";
    // UDN and location are required, while the type may be null. A refused call leaves the record
    // FREE, as the IsEqual check after it relies on.
    EXPECT_EQ(UPNP_ERR_INVALID, record.SetInfo(nullptr, kType, nullptr, kHere, 1, nullptr));
    EXPECT_EQ(UPNP_ERR_INVALID, record.SetInfo("uuid:a", kType, nullptr, nullptr, 1, nullptr));
    EXPECT_FALSE(record.IsEqual("uuid:a")) << "a free record equals nothing";

    // The location has 18 + 2000 = 2018 characters and is cut to 1023; the type is cut from 300 to
    // 256. Overlong values in these two fields are shortened without an error.
    std::string longLocation = "http://198.18.0.2/" + std::string(2000, 'x');
    std::string longType(300, 't');
    ASSERT_EQ(0, record.SetInfo("uuid:a", longType.c_str(), nullptr, longLocation.c_str(), 60, nullptr));
    EXPECT_EQ(D::NEW, record.GetStatus());
    EXPECT_EQ(1023u, strlen(record.GetLocation()));
    EXPECT_EQ(256u, strlen(record.GetDeviceType()));
    EXPECT_TRUE(record.IsEqual("uuid:a"));
    // The whole UDN is compared, so a longer one that merely starts the same does not match.
    EXPECT_FALSE(record.IsEqual("uuid:ab"));
}

} // namespace
