// Tests of device records and the device list, with remote device trees built by the device
// factory from parsed descriptions: refusals, events to listeners in order, the settling of
// the tree when a record is updated, and state changes that drop trees.
#include "CclDeviceList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../remote/RemoteTestSupport.h"
#include "CclDevice.h"
#include "CclNacEntryImpl.h"
#include "UpnpCpDeviceFactory.h"
#include "UpnpCpGenericDevice.h"

using namespace remotetest;

namespace
{

// The settling test combines the two types and the two locations freely. The locations differ only
// in their port, 4000 against 4001, and that alone counts as a new address.
const char kRenderer[] = "urn:schemas-upnp-org:device:MediaRenderer:1";
const char kServer[] = "urn:schemas-upnp-org:device:MediaServer:1";
const char kHere[] = "http://127.0.0.1:4000/d.xml";
const char kThere[] = "http://127.0.0.1:4001/d.xml";

// A one-device tree as the factory builds it from a fetched description.
UpnpCpGenericDevice* newTree(const char* location, const char* type, const std::string& udn = "uuid:d")
{
    // The same UDN goes into the description text and to the parser as the one to look for. Every
    // caller in these tests hands the returned tree straight to SetRemoteDevice, and no test
    // deletes one itself.
    ParsedDescription parsed(location, Description(Device(udn, "", true, type)), udn);
    // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and so cannot be
    // used in a function that returns a pointer.
    EXPECT_EQ(0, parsed.Status());
    UpnpCpDeviceFactory factory(nullptr);
    UpnpCpGenericDevice* tree = factory.CreateDevice(parsed.Info(), 0);
    EXPECT_NE(nullptr, tree);
    return tree;
}

// A record whose profile hook only counts. The override does not call the base, so a test can tell
// exactly how often an update asked for the profile to be recomputed.
class Record : public CclDevice
{
  public:
    Record(const char* udn, const char* name = "Name", const char* mac = "aabbccddeeff")
        : CclDevice(udn, name, mac)
    {
    }
    void UpdateDeviceProfile() override { ++profileCalls; }
    int profileCalls = 0;
};

// Takes a snapshot of each event instead of keeping the record's address: the record can change
// again or be deleted by its owner before the test looks at what was heard.
class Listener : public CclDeviceListListener
{
  public:
    struct Seen {
        CclDeviceListEvent event;
        std::string udn;
        CclDeviceState state;
        bool hasTree;
        int errorCode;
        // Position on a clock that several listeners may share, which makes their calls comparable
        // with one another; it stays 0 without a clock.
        int order;
    };
    explicit Listener(int* clock = nullptr) : m_clock(clock) {}
    void DeviceListUpdated(CclDeviceListEvent event, CclDevice const& device) override
    {
        // A null UDN is stored as an empty string, since a std::string must not be built from a
        // null pointer. The clock is read and then advanced, so the first call on it gets 0.
        seen.push_back({event, device.GetUDN() != nullptr ? device.GetUDN() : "", device.GetDeviceState(),
                        device.GetRemoteDevice() != nullptr, device.GetDeviceErrorCode(),
                        m_clock != nullptr ? (*m_clock)++ : 0});
    }
    std::vector<Seen> seen;

  private:
    int* m_clock;
};

TEST(CclDeviceList, RefusalsAndLookups)
{
    // The 0 is no upper limit on the records: two are added below and Size() then gives 2.
    CclDeviceList list(0);
    ASSERT_TRUE(list.IsMemoryAllocated());
    int clock = 0;
    Listener first(&clock), second(&clock);
    ASSERT_TRUE(list.AddDeviceListListener(&first));
    ASSERT_TRUE(list.AddDeviceListListener(&second));
    EXPECT_FALSE(list.AddDeviceListListener(&first));
    EXPECT_FALSE(list.AddDeviceListListener(nullptr));

    // The list is given raw pointers while the unique_ptrs keep ownership, so taking a record out
    // of the list does not delete it.
    std::unique_ptr<Record> a(new Record("uuid:a"));
    std::unique_ptr<Record> b(new Record("uuid:b"));
    ASSERT_TRUE(list.AddDevice(a.get()));
    ASSERT_TRUE(list.AddDevice(b.get()));
    ASSERT_EQ(2u, first.seen.size());
    EXPECT_EQ(CCL_DEVICE_LIST_ADDED, first.seen[0].event);
    // Registration order: the first listener hears each event before the second.
    EXPECT_LT(first.seen[0].order, second.seen[0].order);
    // With the shared clock, adding a gives first 0 and second 1, and adding b gives first 2 and
    // second 3. So 1 < 2: an event has reached both listeners before the next one starts.
    EXPECT_LT(second.seen[0].order, first.seen[1].order);

    // Refused records stay the caller's, and nobody hears of them.
    Record twin("uuid:a", "Other");
    // The twin differs from a in its name and still is refused, so the UDN alone makes a
    // duplicate. A record without a UDN has no key to be listed under.
    Record anonymous(nullptr);
    EXPECT_FALSE(list.AddDevice(&twin));
    EXPECT_FALSE(list.AddDevice(&anonymous));
    EXPECT_FALSE(list.AddDevice(nullptr));
    EXPECT_EQ(2u, first.seen.size());
    EXPECT_EQ(2, list.Size());

    // Valid indexes run from 0 to Size() - 1; one step outside at either end gives null.
    EXPECT_EQ(nullptr, list.GetDeviceAt(-1));
    EXPECT_EQ(nullptr, list.GetDeviceAt(list.Size()));
    EXPECT_EQ(a.get(), list.GetDeviceAt(0));
    EXPECT_EQ(b.get(), list.GetDevice("uuid:b"));
    EXPECT_EQ(nullptr, list.GetDevice("uuid:none"));
    EXPECT_EQ(nullptr, list.GetDevice(nullptr));

    EXPECT_FALSE(list.RemoveDevice("uuid:none"));
    EXPECT_FALSE(list.RemoveDevice(nullptr));
    EXPECT_EQ(2u, first.seen.size());
    // The listeners see the record before the caller deletes it.
    ASSERT_TRUE(list.RemoveDevice("uuid:a"));
    ASSERT_EQ(3u, first.seen.size());
    EXPECT_EQ(CCL_DEVICE_LIST_REMOVED, first.seen[2].event);
    EXPECT_EQ("uuid:a", first.seen[2].udn);
    // Safe only after the removal above: until then the list still holds this pointer.
    a.reset();
    EXPECT_EQ(1, list.Size());
    // The list closes the gap, so b moves from index 1 to index 0.
    EXPECT_EQ(b.get(), list.GetDeviceAt(0));

    EXPECT_TRUE(list.RemoveDeviceListListener(&first));
    EXPECT_FALSE(list.RemoveDeviceListListener(&first));
    EXPECT_FALSE(list.RemoveDeviceListListener(nullptr));
    ASSERT_TRUE(list.RemoveDevice("uuid:b"));
    EXPECT_EQ(3u, first.seen.size());
    // The second listener heard two additions and two removals. The first one left before the last
    // removal and stays at 3.
    EXPECT_EQ(4u, second.seen.size());
}

TEST(CclDevice, SettlingTheTreeOnUpdate)
{
    // What happens to the two trees. NONE: the record has none and the source keeps whatever it
    // has. KEPT: both sides keep their own. MOVED: the source's tree passes to the record and the
    // source is left with null. DROPPED: the record loses its tree and takes nothing from the
    // source.
    enum Outcome { NONE, KEPT, MOVED, DROPPED };
    struct Case {
        const char* name;
        bool ownTree;
        bool sourceActive;
        bool sourceTree;
        bool sameType;
        bool sameLocation;
        Outcome outcome;
        bool result;
    };
    // Only an active source with a tree can supply one. It is then left alone if the record's own
    // tree has the same type and the same location, and moves over if either differs. Any other
    // source costs the record the tree it has. The result is true exactly when the record's tree
    // changed, so the two rows without any tree to settle give false.
    const Case cases[] = {
        {"same device at the same address", true, true, true, true, true, KEPT, false},
        {"same type at a new address", true, true, true, true, false, MOVED, true},
        {"new type at the same address", true, true, true, false, true, MOVED, true},
        {"new type at a new address", true, true, true, false, false, MOVED, true},
        {"inactive source", true, false, true, true, true, DROPPED, true},
        {"inactive source elsewhere", true, false, true, false, false, DROPPED, true},
        {"active source without a tree", true, true, false, true, true, DROPPED, true},
        {"first tree", false, true, true, true, true, MOVED, true},
        {"first tree, other type and address", false, true, true, false, false, MOVED, true},
        {"nothing to settle", false, false, true, true, true, NONE, false},
        {"nothing on either side", false, true, false, true, true, NONE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CclDeviceState state = c.sourceActive ? CCL_DEVICE_STATE_ACTIVE : CCL_DEVICE_STATE_INACTIVE;
        // Equal values on both sides, so only the tree decides the result.
        Record record("uuid:d");
        // The state is set before the tree on both sides, because setting a state other than
        // active drops a tree. In the inactive rows the record must still hold one when Update
        // starts.
        record.SetDeviceState(state);
        if (c.ownTree) {
            record.SetRemoteDevice(newTree(kHere, kRenderer));
        }
        Record source("uuid:d");
        source.SetDeviceState(state);
        if (c.sourceTree) {
            source.SetRemoteDevice(
                newTree(c.sameLocation ? kHere : kThere, c.sameType ? kRenderer : kServer));
        }
        // Remembered to compare identity after the update. The record's old tree may be gone by
        // then, so these pointers are compared but never followed.
        UpnpCpGenericDevice* own = record.GetRemoteDevice();
        UpnpCpGenericDevice* offered = source.GetRemoteDevice();

        EXPECT_EQ(c.result, record.Update(source));
        switch (c.outcome) {
        case NONE:
            EXPECT_EQ(nullptr, record.GetRemoteDevice());
            EXPECT_EQ(offered, source.GetRemoteDevice());
            break;
        case KEPT:
            EXPECT_EQ(own, record.GetRemoteDevice());
            EXPECT_EQ(offered, source.GetRemoteDevice());
            break;
        case MOVED:
            EXPECT_EQ(offered, record.GetRemoteDevice());
            EXPECT_EQ(nullptr, source.GetRemoteDevice());
            break;
        case DROPPED:
            EXPECT_EQ(nullptr, record.GetRemoteDevice());
            EXPECT_EQ(offered, source.GetRemoteDevice());
            break;
        }
        // The profile is recomputed only when a tree moves in, not when one is dropped.
        // SetRemoteDevice by itself must not trigger it either: the KEPT row has set a tree and
        // still expects 0.
        EXPECT_EQ(c.outcome == MOVED ? 1 : 0, record.profileCalls);
    }
}

TEST(CclDeviceList, UpdateDeviceRaisesOnlyOnAChange)
{
    CclDeviceList list(4);
    Listener listener;
    ASSERT_TRUE(list.AddDeviceListListener(&listener));
    std::unique_ptr<Record> listed(new Record("uuid:d", "Name"));
    listed->SetDeviceState(CCL_DEVICE_STATE_ACTIVE);
    listed->SetRemoteDevice(newTree(kHere, kRenderer));
    ASSERT_TRUE(list.AddDevice(listed.get()));
    // Forgets the event of the addition, so the counts below are of updates alone.
    listener.seen.clear();

    // Identical values and an equal tree: nothing.
    Record same("uuid:d", "Name");
    same.SetDeviceState(CCL_DEVICE_STATE_ACTIVE);
    // A separate object built from the same description: the trees must count as equal by type and
    // location, not by address.
    same.SetRemoteDevice(newTree(kHere, kRenderer));
    EXPECT_TRUE(listed->Equals(same));
    EXPECT_FALSE(list.UpdateDevice(&same));
    EXPECT_TRUE(listener.seen.empty());
    EXPECT_NE(nullptr, same.GetRemoteDevice());

    // A new friendly name: one updated event.
    Record renamed("uuid:d", "Renamed");
    renamed.SetDeviceState(CCL_DEVICE_STATE_ACTIVE);
    EXPECT_FALSE(listed->Equals(renamed));
    EXPECT_TRUE(list.UpdateDevice(&renamed));
    ASSERT_EQ(1u, listener.seen.size());
    EXPECT_EQ(CCL_DEVICE_LIST_UPDATED, listener.seen[0].event);
    // The listed record is changed in place; the source is not put into the list instead of it.
    EXPECT_STREQ("Renamed", listed->GetFriendlyName());

    // A failed alive: state 4 and its code reach the record and its listeners.
    Record failed("uuid:d", "Renamed");
    // The name is already the listed one, so it cannot be what makes this update a change.
    failed.SetDeviceState(CCL_DEVICE_STATE_ERROR);
    failed.SetDeviceErrorCode(7551);
    EXPECT_TRUE(list.UpdateDevice(&failed));
    ASSERT_EQ(2u, listener.seen.size());
    EXPECT_EQ(CCL_DEVICE_STATE_ERROR, listener.seen[1].state);
    EXPECT_EQ(7551, listener.seen[1].errorCode);
    EXPECT_FALSE(listener.seen[1].hasTree);
    EXPECT_EQ(7551, listed->GetDeviceErrorCode());
    // A later failure with another code is a change too.
    failed.SetDeviceErrorCode(7552);
    // The state is 4 both times and Equals does not look at the error code, so the update has to
    // notice 7551 turning into 7552 separately.
    EXPECT_TRUE(list.UpdateDevice(&failed));
    EXPECT_EQ(3u, listener.seen.size());

    // Unlisted or nameless sources change nothing.
    Record stranger("uuid:other");
    Record anonymous(nullptr);
    EXPECT_FALSE(list.UpdateDevice(&stranger));
    EXPECT_FALSE(list.UpdateDevice(&anonymous));
    EXPECT_FALSE(list.UpdateDevice(static_cast<CclDevice*>(nullptr)));

    // From an access-control entry: the values move, no event.
    CclNacEntryImpl entry;
    // UDN, friendly name and MAC address repeat what the record holds; the nickname and the
    // priority are what is new.
    entry.SetUDN("uuid:d");
    entry.SetFriendlyName("Renamed");
    entry.SetMacAddress("aabbccddeeff");
    entry.SetNickname("Kitchen");
    entry.SetPriority(3);
    // The result still reports a change although no listener is called: true when the values first
    // arrive, false when the same entry comes again.
    EXPECT_TRUE(list.UpdateDevice(entry));
    EXPECT_FALSE(list.UpdateDevice(entry));
    EXPECT_STREQ("Kitchen", listed->GetNickname());
    EXPECT_EQ(3, listed->GetPriority());
    CclNacEntryImpl unnamed;
    EXPECT_FALSE(list.UpdateDevice(unnamed));
    EXPECT_EQ(3u, listener.seen.size());

    ASSERT_TRUE(list.RemoveDevice("uuid:d"));
    list.RemoveDeviceListListener(&listener);
}

TEST(CclDeviceList, StatesDropTrees)
{
    CclDeviceList list(4);
    std::vector<std::unique_ptr<Record>> records;
    for (const char* udn : {"uuid:1", "uuid:2", "uuid:3"}) {
        records.emplace_back(new Record(udn));
        records.back()->SetDeviceState(CCL_DEVICE_STATE_ACTIVE);
        // The UDN is passed on because newTree would otherwise give each tree the default
        // "uuid:d".
        records.back()->SetRemoteDevice(newTree(kHere, kRenderer, udn));
        ASSERT_TRUE(list.AddDevice(records.back().get()));
    }
    // Set on the record itself, before a listener is registered, so that the sweep over all
    // records below finds one already in the target state.
    records[2]->SetDeviceState(CCL_DEVICE_STATE_DEACTIVATED);
    EXPECT_EQ(nullptr, records[2]->GetRemoteDevice());
    Listener listener;
    ASSERT_TRUE(list.AddDeviceListListener(&listener));

    // One record by UDN; the same state again raises nothing.
    list.SetDeviceState("uuid:1", CCL_DEVICE_STATE_INACTIVE);
    list.SetDeviceState("uuid:1", CCL_DEVICE_STATE_INACTIVE);
    list.SetDeviceState("uuid:none", CCL_DEVICE_STATE_INACTIVE);
    // Three calls, one event: the first changes the state, the second finds it already set and the
    // third names no listed record.
    ASSERT_EQ(1u, listener.seen.size());
    // The tree is already gone when the listener is called, so a listener never sees an inactive
    // record with its old tree here.
    EXPECT_FALSE(listener.seen[0].hasTree);
    EXPECT_EQ(nullptr, records[0]->GetRemoteDevice());

    // Every record: one event per changed record, and no tree left.
    listener.seen.clear();
    list.SetAllDeviceState(CCL_DEVICE_STATE_DEACTIVATED);
    // uuid:1 goes from inactive and uuid:2 from active to deactivated, in list order. uuid:3 was
    // deactivated before and raises nothing.
    ASSERT_EQ(2u, listener.seen.size());
    EXPECT_EQ("uuid:1", listener.seen[0].udn);
    EXPECT_EQ("uuid:2", listener.seen[1].udn);
    for (const auto& record : records) {
        EXPECT_EQ(CCL_DEVICE_STATE_DEACTIVATED, record->GetDeviceState());
        EXPECT_EQ(nullptr, record->GetRemoteDevice());
    }
    listener.seen.clear();
    list.SetAllDeviceState(CCL_DEVICE_STATE_DEACTIVATED);
    EXPECT_TRUE(listener.seen.empty());

    // Active keeps a tree.
    records[1]->SetDeviceState(CCL_DEVICE_STATE_ACTIVE);
    records[1]->SetRemoteDevice(newTree(kHere, kRenderer, "uuid:2"));
    // Setting active over active must leave the tree alone, unlike the other states above.
    records[1]->SetDeviceState(CCL_DEVICE_STATE_ACTIVE);
    EXPECT_NE(nullptr, records[1]->GetRemoteDevice());
    list.RemoveDeviceListListener(&listener);
}

TEST(CclDevice, EqualsAndUpdateFromAnEntry)
{
    struct Case {
        const char* name;
        // Applied to one of two identical records, so each row isolates a single field. A lambda
        // without captures converts to this plain function pointer.
        void (*change)(CclDevice&);
        bool equal;
    };
    const Case cases[] = {
        {"identical", [](CclDevice&) {}, true},
        {"friendly name", [](CclDevice& d) { d.SetFriendlyName("Other"); }, false},
        {"friendly name null", [](CclDevice& d) { d.SetFriendlyName(nullptr); }, false},
        {"nickname", [](CclDevice& d) { d.SetNickname("Nick"); }, false},
        {"priority", [](CclDevice& d) { d.SetPriority(1); }, false},
        {"media category", [](CclDevice& d) { d.SetMediaCategory(2); }, false},
        {"state", [](CclDevice& d) { d.SetDeviceState(CCL_DEVICE_STATE_ERROR); }, false},
        {"device profile is not compared", [](CclDevice& d) { d.SetDeviceProfile(9); }, true},
        {"error code is not compared", [](CclDevice& d) { d.SetDeviceErrorCode(5); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CclDevice a("uuid:x", "Name", nullptr);
        CclDevice b("uuid:x", "Name", nullptr);
        c.change(b);
        EXPECT_EQ(c.equal, a.Equals(b));
        // Asked from both sides, so the row with the null name tests null both as the record's own
        // value and as the other's.
        EXPECT_EQ(c.equal, b.Equals(a));
    }

    CclDevice record;
    EXPECT_EQ(nullptr, record.GetUDN());
    EXPECT_EQ(CCL_DEVICE_STATE_INACTIVE, record.GetDeviceState());
    CclNacEntryImpl entry;
    // An entry without a UDN is refused even by a record that has none itself.
    EXPECT_FALSE(record.Update(entry));
    entry.SetUDN("uuid:x");
    entry.SetDeviceProfile(4);
    entry.SetMediaCategory(2);
    // A record without a UDN adopts the entry's, along with the profile and the media category.
    EXPECT_TRUE(record.Update(entry));
    EXPECT_STREQ("uuid:x", record.GetUDN());
    EXPECT_EQ(4, record.GetDeviceProfile());
    EXPECT_EQ(2, record.GetMediaCategory());
    // The state does not come from the entry: an update from the table leaves it as it was.
    EXPECT_EQ(CCL_DEVICE_STATE_INACTIVE, record.GetDeviceState());
    EXPECT_FALSE(record.Update(entry));
}

} // namespace
