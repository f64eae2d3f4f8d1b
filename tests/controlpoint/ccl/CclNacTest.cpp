// Tests of the control point's access control by UDN: offers and their limits, eviction of
// the oldest pending entry, state changes, listeners with masks, and the locking with real
// threads and a listener that takes a second mutex as the control point does.
#include "CclNacImpl.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CclDevice.h"
#include "CclNacEntryImpl.h"
#include "CclNacEvent.h"
#include "PirlTestWait.h"
#include "VaskStatus.h"

namespace
{

// The number is padded to three digits so that string order equals numeric order up to 999. The
// tests on map order need this: unpadded, "dev-10" would sort before "dev-9".
std::string udnOf(int i)
{
    char text[32];
    snprintf(text, sizeof(text), "uuid:dev-%03d", i);
    return text;
}

// Takes every device it is handed, as the control point does.
class Handler : public CclNacAliveHandler
{
  public:
    struct Call {
        std::string udn;
        VaskNacState state;
    };
    // The entry must carry the same UDN it is filed under. The UDN is copied into the record, so
    // the record does not depend on the table after the call, and deleting the device here
    // completes the hand-over of an accepted offer.
    void HandleAlive(VaskString const& udn, VaskNacState state, CclNacEntry const& entry,
                     CclDevice* device) override
    {
        EXPECT_STREQ(udn.CStr(), entry.GetUDN());
        calls.push_back({udn.CStr(), state});
        delete device;
    }
    std::vector<Call> calls;
};

// Keeps copies of the event's fields, because the event and its entry may be gone by the time a
// test looks. It has no lock, so it suits tests that drive the table from one thread; ListMirror
// is the one for several threads.
class Listener : public CclNacListener
{
  public:
    struct Seen {
        VaskNacEvent event;
        std::string udn;
        VaskNacState newState;
        VaskNacState oldState;
    };
    void EntryChanged(CclNacEvent& event) override
    {
        // A missing entry or UDN is recorded as an empty string, since building a std::string from
        // null is undefined.
        const char* udn = event.GetEntry() != nullptr ? event.GetEntry()->GetUDN() : nullptr;
        seen.push_back(
            {event.GetEvent(), udn != nullptr ? udn : "", event.GetNewState(), event.GetOldState()});
    }
    void ModeChanged(bool autoMode) override { modes.push_back(autoMode); }
    std::vector<Seen> seen;
    std::vector<bool> modes;
};

// The caller owns the result until an offer of it succeeds.
CclDevice* newDevice(const std::string& udn, const char* name = "Device", const char* mac = "001122334455")
{
    return new CclDevice(udn.c_str(), name, mac);
}

// The caller owns the result until the table accepts it; after a refused add or move it is still
// the caller's to delete.
CclNacEntryImpl* newEntry(const std::string& udn)
{
    CclNacEntryImpl* entry = new CclNacEntryImpl();
    entry->SetUDN(udn.c_str());
    return entry;
}

// Offers a fresh device; a refused one is deleted here, since the caller keeps it.
int offer(CclNac& nac, const std::string& udn, Handler& handler, const char* name = "Device")
{
    CclDevice* device = newDevice(udn, name);
    int result = nac.OfferAlive(VaskString(udn.c_str()), device, &handler);
    if (result != VASK_OK) {
        delete device;
    }
    return result;
}

// Fills the table up to one offer short, optionally stamps the pending entries, then makes the
// last offer and checks who had to go. With limits 128 and 64 in auto mode, offers 0 to 127 become
// allowed and 128 to 191 pending, so offer 192 finds the pending list full and pushes one entry
// out.
TEST(CclNac, FillSequenceAndEviction)
{
    struct Case {
        const char* name;
        bool autoMode;
        int maxAllowed, maxDenied, maxPending;
        int offers;
        int untouched; // pending index left untouched before the last offer; -1 none touched
        int lastResult;
        int allowed, pending;
        int evicted; // index of the UDN gone after the last offer; -1 none
    };
    // With auto mode off, offers 0 to 63 fill the pending list and offer 64 evicts index 0. With a
    // pending limit of 0 there is nothing to evict, so the single offer is refused.
    const Case cases[] = {
        // Every pending entry but one is touched: the one never touched (sequence 0) goes.
        {"auto on, untouched goes first", true, 128, 128, 64, 193, 150, VASK_OK, 128, 64, 150},
        // None touched: all have 0, and the earliest in map order goes.
        {"auto on, ties in map order", true, 128, 128, 64, 193, -1, VASK_OK, 128, 64, 128},
        {"auto off, all pending", false, 128, 128, 64, 65, -1, VASK_OK, 0, 64, 0},
        {"no pending room", false, 128, 128, 0, 1, -1, VASK_ERR_FAILURE, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CclNacImpl nac(c.maxAllowed, c.maxDenied, c.maxPending);
        ASSERT_TRUE(nac.IsMemoryAllocated());
        ASSERT_TRUE(nac.IsAutoMode());
        nac.SetAutoMode(c.autoMode);
        Handler handler;
        // The last offer is held back so that its effect can be measured on its own.
        for (int i = 0; i < c.offers - 1; ++i) {
            ASSERT_EQ(VASK_OK, offer(nac, udnOf(i), handler));
            // In auto mode the allowed list fills first and the overflow goes to pending; with
            // auto mode off even the first device is pending.
            VaskNacState expected =
                c.autoMode && i < c.maxAllowed ? VASK_NAC_STATE_ALLOWED : VASK_NAC_STATE_PENDING;
            EXPECT_EQ(expected, handler.calls.back().state);
        }
        if (c.untouched >= 0) {
            // The stamps start at 0: an allowed entry takes that one, so every touched
            // pending entry ends above the untouched.
            EXPECT_EQ(VASK_NAC_STATE_ALLOWED, nac.TouchEntry(VaskString(udnOf(0).c_str())));
            // With 150 left out, entries 128 to 149 get stamps 1 to 22 and entries 151 to 191 get
            // 23 to 63, while 150 stays at 0 and is therefore the lowest.
            for (int i = c.maxAllowed; i < c.offers - 1; ++i) {
                if (i != c.untouched) {
                    EXPECT_EQ(VASK_NAC_STATE_PENDING, nac.TouchEntry(VaskString(udnOf(i).c_str())));
                }
            }
        }
        // Taken before the last offer, so that a refused one can be shown to add no handler call.
        const size_t callsBefore = handler.calls.size();
        EXPECT_EQ(c.lastResult, offer(nac, udnOf(c.offers - 1), handler));
        EXPECT_EQ(callsBefore + (c.lastResult == VASK_OK ? 1 : 0), handler.calls.size());
        if (c.lastResult == VASK_OK) {
            EXPECT_EQ(VASK_NAC_STATE_PENDING, handler.calls.back().state);
        }
        EXPECT_EQ(c.allowed, nac.NumOfEntries(VASK_NAC_STATE_ALLOWED));
        // The pending count stays at its limit after the last offer, because one entry leaves for
        // the one that comes in.
        EXPECT_EQ(c.pending, nac.NumOfEntries(VASK_NAC_STATE_PENDING));
        EXPECT_EQ(c.allowed + c.pending, nac.NumOfEntries());
        if (c.evicted >= 0) {
            EXPECT_EQ(VASK_NAC_STATE_NONE, nac.GetEntryState(VaskString(udnOf(c.evicted).c_str())));
        }
        EXPECT_EQ(c.lastResult == VASK_OK ? VASK_NAC_STATE_PENDING : VASK_NAC_STATE_NONE,
                  nac.GetEntryState(VaskString(udnOf(c.offers - 1).c_str())));
    }
}

// A table built without limits takes 63 devices as allowed, so the 64th is the first to become
// pending.
TEST(CclNac, DefaultLimits)
{
    CclNacImpl nac;
    Handler handler;
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(VASK_OK, offer(nac, udnOf(i), handler));
    }
    EXPECT_EQ(63, nac.NumOfEntries(VASK_NAC_STATE_ALLOWED));
    EXPECT_EQ(1, nac.NumOfEntries(VASK_NAC_STATE_PENDING));
    // A state value the table does not know gives -1, which cannot be mistaken for an empty list.
    EXPECT_EQ(-1, nac.NumOfEntries(static_cast<VaskNacState>(4)));
}

// Follows one UDN through an offer, a change of state, an identical offer and a rename. Three
// listeners with different masks watch the same steps, so each event is checked both for who hears
// it and for who does not.
TEST(CclNac, KnownUdnKeepsStateAndMaskDecidesWhoHears)
{
    CclNacImpl nac(4, 4, 4);
    Listener inOffer, other, both;
    ASSERT_TRUE(nac.AddNacListener(&inOffer, CclNacCore::m_MASK_IN_OFFER));
    ASSERT_TRUE(nac.AddNacListener(&other, CclNacCore::m_MASK_OTHER));
    ASSERT_TRUE(nac.AddNacListener(&both, CclNacCore::m_MASK_IN_OFFER | CclNacCore::m_MASK_OTHER));
    Handler handler;
    const std::string udn = udnOf(1);

    ASSERT_EQ(VASK_OK, offer(nac, udn, handler, "First"));
    ASSERT_EQ(1u, inOffer.seen.size());
    EXPECT_EQ(VASK_NAC_EVENT_ADDED, inOffer.seen[0].event);
    EXPECT_EQ(VASK_NAC_STATE_ALLOWED, inOffer.seen[0].newState);
    EXPECT_EQ(VASK_NAC_STATE_NONE, inOffer.seen[0].oldState);
    EXPECT_TRUE(other.seen.empty());

    // Outside an offer only mask bit 2 hears.
    ASSERT_EQ(VASK_OK, nac.ChangeEntryState(VaskString(udn.c_str()), VASK_NAC_STATE_DENIED));
    EXPECT_EQ(1u, inOffer.seen.size());
    ASSERT_EQ(1u, other.seen.size());
    EXPECT_EQ(VASK_NAC_EVENT_CHANGED, other.seen[0].event);
    EXPECT_EQ(VASK_NAC_STATE_DENIED, other.seen[0].newState);
    EXPECT_EQ(VASK_NAC_STATE_ALLOWED, other.seen[0].oldState);

    // The same values: no event; the state is kept.
    ASSERT_EQ(VASK_OK, offer(nac, udn, handler, "First"));
    EXPECT_EQ(VASK_NAC_STATE_DENIED, handler.calls.back().state);
    EXPECT_EQ(1u, inOffer.seen.size());

    // A new friendly name: one changed event, during the offer only.
    ASSERT_EQ(VASK_OK, offer(nac, udn, handler, "Renamed"));
    EXPECT_EQ(VASK_NAC_STATE_DENIED, handler.calls.back().state);
    ASSERT_EQ(2u, inOffer.seen.size());
    EXPECT_EQ(VASK_NAC_EVENT_CHANGED, inOffer.seen[1].event);
    EXPECT_EQ(VASK_NAC_STATE_DENIED, inOffer.seen[1].newState);
    // Old and new state are equal here, so a listener must not read a changed event as proof that
    // the state moved.
    EXPECT_EQ(VASK_NAC_STATE_DENIED, inOffer.seen[1].oldState);
    EXPECT_EQ(1u, other.seen.size());
    // The listener with both mask bits hears the sum: the add, the move to denied and the rename.
    // The identical offer adds nothing.
    EXPECT_EQ(3u, both.seen.size());
    EXPECT_EQ(VASK_NAC_STATE_DENIED, nac.GetEntryState(VaskString(udn.c_str())));

    // The mode goes to every listener, and only when it changes.
    nac.SetAutoMode(false);
    nac.SetAutoMode(false);
    for (Listener* listener : {&inOffer, &other, &both}) {
        ASSERT_EQ(1u, listener->modes.size());
        EXPECT_FALSE(listener->modes[0]);
    }
    EXPECT_FALSE(nac.IsAutoMode());
    // The listeners are declared after the table and so are destroyed before it. The table's
    // destructor raises removed events, which would reach dead objects if they were still
    // registered.
    nac.RemoveNacListener(&inOffer);
    nac.RemoveNacListener(&other);
    nac.RemoveNacListener(&both);
}

// Each case builds its own full table, so an eviction in one cannot affect the next. Only the
// pending list makes room by evicting: moving A there pushes D out, whereas a move into the full
// allowed or denied list fails and changes nothing.
TEST(CclNac, ChangeEntryState)
{
    struct Case {
        const char* name;
        const char* udn;
        // Held as an int so that the table of cases can also name the value 4, which the call
        // casts to the enum.
        int state;
        int result;
        std::vector<VaskNacEvent> events;
        const char* gone; // UDN evicted, or null
    };
    // The table before each case: A and B allowed (full), C denied (full), D pending (full).
    const Case cases[] = {
        {"same state", "A", VASK_NAC_STATE_ALLOWED, VASK_OK, {}, nullptr},
        {"to a full pending list",
         "A",
         VASK_NAC_STATE_PENDING,
         VASK_OK,
         {VASK_NAC_EVENT_REMOVED, VASK_NAC_EVENT_CHANGED},
         "D"},
        {"to a full allowed list", "D", VASK_NAC_STATE_ALLOWED, VASK_ERR_FAILURE, {}, nullptr},
        {"to a full denied list", "A", VASK_NAC_STATE_DENIED, VASK_ERR_FAILURE, {}, nullptr},
        {"to none", "A", VASK_NAC_STATE_NONE, VASK_ERR_FAILURE, {}, nullptr},
        {"to 4", "A", 4, VASK_ERR_FAILURE, {}, nullptr},
        {"absent UDN", "X", VASK_NAC_STATE_ALLOWED, VASK_ERR_FAILURE, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The limits of two allowed, one denied and one pending are exactly used up by the four
        // entries below.
        CclNacImpl nac(2, 1, 1);
        const struct {
            const char* udn;
            VaskNacState state;
        } fill[] = {{"A", VASK_NAC_STATE_ALLOWED},
                    {"B", VASK_NAC_STATE_ALLOWED},
                    {"C", VASK_NAC_STATE_DENIED},
                    {"D", VASK_NAC_STATE_PENDING}};
        // AddEntry puts each entry directly into the given state, without the choice that an offer
        // makes, and the table owns the entry once it is accepted.
        for (const auto& f : fill) {
            ASSERT_EQ(VASK_OK, nac.AddEntry(VaskString(f.udn), newEntry(f.udn), f.state));
        }
        Listener listener;
        // Registered after the fill, so the four added events are not among those counted.
        ASSERT_TRUE(nac.AddNacListener(&listener, CclNacCore::m_MASK_OTHER));
        // For the absent UDN this is NONE, so the comparison after a refusal also shows that no
        // entry was created.
        const VaskNacState before = nac.GetEntryState(VaskString(c.udn));

        EXPECT_EQ(c.result, nac.ChangeEntryState(VaskString(c.udn), static_cast<VaskNacState>(c.state)));
        ASSERT_EQ(c.events.size(), listener.seen.size());
        for (size_t i = 0; i < c.events.size(); ++i) {
            EXPECT_EQ(c.events[i], listener.seen[i].event);
        }
        if (c.gone != nullptr) {
            // The eviction is reported before the move that caused it, so the first event names
            // the evicted UDN and the second the moved one.
            EXPECT_EQ(c.gone, listener.seen[0].udn);
            EXPECT_EQ(VASK_NAC_STATE_NONE, nac.GetEntryState(VaskString(c.gone)));
        }
        EXPECT_EQ(c.result == VASK_OK ? static_cast<VaskNacState>(c.state) : before,
                  nac.GetEntryState(VaskString(c.udn)));
        // A move keeps the count at 4; an eviction takes it to 3.
        EXPECT_EQ(4 - (c.gone != nullptr ? 1 : 0), nac.NumOfEntries());
        nac.RemoveNacListener(&listener);
    }
}

// Checks who owns which entry after SetEntry. On success the table takes the new entry and hands
// the replaced one back through previous; on failure the new entry stays with the caller. The
// steps build on one another, and each limit is 1 so that a single entry fills a state.
TEST(CclNac, SetEntry)
{
    CclNacImpl nac(1, 1, 1);
    // Its address stands for "not written": after a rejected call it tells an untouched previous
    // from one that was set to null.
    CclNacEntryImpl marker;
    const CclNacEntry* previous = &marker;

    // Bad arguments leave previous untouched.
    EXPECT_EQ(VASK_ERR_INVALID, nac.SetEntry(VaskString("A"), nullptr, VASK_NAC_STATE_ALLOWED, previous));
    EXPECT_EQ(&marker, previous);
    CclNacEntryImpl* first = newEntry("A");
    EXPECT_EQ(VASK_ERR_INVALID, nac.SetEntry(VaskString("A"), first, VASK_NAC_STATE_NONE, previous));
    EXPECT_EQ(&marker, previous);

    // A new UDN is added without a stamp.
    ASSERT_EQ(VASK_OK, nac.SetEntry(VaskString("A"), first, VASK_NAC_STATE_ALLOWED, previous));
    EXPECT_EQ(nullptr, previous);
    EXPECT_EQ(0u, first->GetAccessSequence());

    // A known UDN: the old entry comes back to the caller, the state moves.
    Listener listener;
    ASSERT_TRUE(nac.AddNacListener(&listener, CclNacCore::m_MASK_OTHER));
    CclNacEntryImpl* second = newEntry("A");
    ASSERT_EQ(VASK_OK, nac.SetEntry(VaskString("A"), second, VASK_NAC_STATE_DENIED, previous));
    // The replaced entry now belongs to the caller, who has to delete it.
    EXPECT_EQ(first, previous);
    delete previous;
    EXPECT_EQ(VASK_NAC_STATE_DENIED, nac.GetEntryState(VaskString("A")));
    // One call raised two events. The second already shows DENIED on both sides, so it was raised
    // after the state had moved.
    ASSERT_EQ(2u, listener.seen.size());
    EXPECT_EQ(VASK_NAC_EVENT_CHANGED, listener.seen[1].event);
    EXPECT_EQ(VASK_NAC_STATE_DENIED, listener.seen[1].newState);
    EXPECT_EQ(VASK_NAC_STATE_DENIED, listener.seen[1].oldState);

    // The very entry given again is not handed back.
    ASSERT_EQ(VASK_OK, nac.SetEntry(VaskString("A"), second, VASK_NAC_STATE_DENIED, previous));
    EXPECT_EQ(nullptr, previous);

    // A refused move or add leaves the new entry with the caller.
    ASSERT_EQ(VASK_OK, nac.AddEntry(VaskString("B"), newEntry("B"), VASK_NAC_STATE_ALLOWED));
    // B now fills the allowed list, so the denied A cannot move there and C cannot be added there.
    CclNacEntryImpl* third = newEntry("A");
    EXPECT_EQ(VASK_ERR_FAILURE, nac.SetEntry(VaskString("A"), third, VASK_NAC_STATE_ALLOWED, previous));
    EXPECT_EQ(nullptr, previous);
    CclNacEntryImpl* fourth = newEntry("C");
    EXPECT_EQ(VASK_ERR_FAILURE, nac.SetEntry(VaskString("C"), fourth, VASK_NAC_STATE_ALLOWED, previous));
    EXPECT_EQ(nullptr, previous);
    // Both refused entries are still the caller's, and deleting them here would be a double delete
    // if the table had kept either.
    delete third;
    delete fourth;
    nac.RemoveNacListener(&listener);
}

// Traces the stamps through one sequence: adding A takes 0, adding B takes 1 and touching A takes
// 2. The touch of an absent UDN in between must leave no gap.
TEST(CclNac, StampsAndListenerRegistration)
{
    CclNacImpl nac(4, 4, 4);
    CclNacEntryImpl* a = newEntry("A");
    CclNacEntryImpl* b = newEntry("B");
    ASSERT_EQ(VASK_OK, nac.AddEntry(VaskString("A"), a, VASK_NAC_STATE_PENDING));
    EXPECT_EQ(0u, a->GetAccessSequence());
    // An absent UDN is not stamped and does not use up a sequence.
    EXPECT_EQ(VASK_NAC_STATE_NONE, nac.TouchEntry(VaskString("absent")));
    ASSERT_EQ(VASK_OK, nac.AddEntry(VaskString("B"), b, VASK_NAC_STATE_ALLOWED));
    EXPECT_EQ(1u, b->GetAccessSequence());
    EXPECT_EQ(VASK_NAC_STATE_PENDING, nac.TouchEntry(VaskString("A")));
    EXPECT_EQ(2u, a->GetAccessSequence());
    // A refused add keeps the caller's stamp.
    CclNacEntryImpl dup;
    // A value far from the few stamps given out so far, so an overwrite by the refused add would
    // show. The entry lives on the stack, so the table must not take ownership of it either.
    dup.SetAccessSequence(77);
    CclNacEntry* dupPointer = &dup;
    EXPECT_EQ(VASK_ERR_FAILURE, nac.AddEntry(VaskString("A"), dupPointer, VASK_NAC_STATE_ALLOWED));
    EXPECT_EQ(77u, dup.GetAccessSequence());
    EXPECT_EQ(VASK_ERR_INVALID, nac.AddEntry(VaskString("C"), nullptr, VASK_NAC_STATE_ALLOWED));

    Listener listener;
    // Null is refused, and so is a listener that is already registered, even under a different
    // mask. To change a mask, remove the listener and add it again.
    EXPECT_FALSE(nac.AddNacListener(nullptr, 2));
    EXPECT_TRUE(nac.AddNacListener(&listener, 2));
    EXPECT_FALSE(nac.AddNacListener(&listener, 2));
    EXPECT_FALSE(nac.AddNacListener(&listener, 1));
    EXPECT_TRUE(nac.RemoveNacListener(&listener));
    EXPECT_FALSE(nac.RemoveNacListener(&listener));
    EXPECT_FALSE(nac.RemoveNacListener(nullptr));
}

// Refuses every device at the availability check while its lists still have room, so a failed
// offer cannot be blamed on the limits.
class Unavailable : public CclNacImpl
{
  public:
    Unavailable() : CclNacImpl(4, 4, 4) {}
    bool IsAvailable(CclDevice const&) override { return false; }
};

// Whatever the reason for a refusal, there must be no handler call, no event and no entry, and the
// device must stay with the caller.
TEST(CclNac, RefusedOffersCallNoHandler)
{
    struct Case {
        const char* name;
        const char* udn; // null: VaskString null
        bool withDevice;
        bool available;
    };
    const Case cases[] = {
        {"null device", "uuid:a", false, true},
        {"not available", "uuid:a", true, false},
        {"null UDN", nullptr, true, true},
        {"empty UDN", "", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CclNacImpl plain(4, 4, 4);
        Unavailable unavailable;
        // Both tables exist in each case; the reference picks the one under test, and the
        // overridden check is reached through the base interface.
        CclNac& nac = c.available ? static_cast<CclNac&>(plain) : unavailable;
        Listener listener;
        // The value 3 joins both mask bits, so an event raised inside or outside an offer would be
        // noticed.
        nac.AddNacListener(&listener, 3);
        Handler handler;
        // The device gets a placeholder UDN when the case has none, because the null under test is
        // the one passed to the offer, not the one in the device.
        CclDevice* device = c.withDevice ? newDevice(c.udn != nullptr ? c.udn : "uuid:x") : nullptr;
        EXPECT_EQ(VASK_ERR_FAILURE, nac.OfferAlive(VaskString(c.udn), device, &handler));
        EXPECT_TRUE(handler.calls.empty());
        EXPECT_TRUE(listener.seen.empty());
        EXPECT_EQ(0, nac.NumOfEntries());
        // Correct for the null device too, as deleting null does nothing.
        delete device;
        nac.RemoveNacListener(&listener);
    }
}

TEST(CclNac, DestructionRaisesOneRemovedEventPerEntry)
{
    // Declared outside the inner block so that it outlives the table, whose destructor calls it
    // while it is still registered.
    Listener listener;
    {
        CclNacImpl nac(4, 4, 4);
        Handler handler;
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(VASK_OK, offer(nac, udnOf(i), handler));
        }
        ASSERT_EQ(VASK_OK, nac.AddEntry(VaskString("D"), newEntry("D"), VASK_NAC_STATE_DENIED));
        // Registered last, so the four added events go unheard and what arrives comes from the
        // destructor: three offered entries and the denied D.
        ASSERT_TRUE(nac.AddNacListener(&listener, CclNacCore::m_MASK_OTHER));
    }
    ASSERT_EQ(4u, listener.seen.size());
    // Four events alone could name one entry twice; four distinct UDNs show that each entry was
    // reported once.
    std::set<std::string> removed;
    for (const Listener::Seen& seen : listener.seen) {
        EXPECT_EQ(VASK_NAC_EVENT_REMOVED, seen.event);
        EXPECT_EQ(VASK_NAC_STATE_NONE, seen.newState);
        removed.insert(seen.udn);
    }
    EXPECT_EQ(4u, removed.size());
}

// The five UDNs are offered in ascending order, which is also their map order. The visitors differ
// in how soon they ask the walk to stop.
TEST(CclNac, VisitorsWalkInMapOrderAndStop)
{
    CclNacImpl nac(8, 8, 8);
    Handler handler;
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(VASK_OK, offer(nac, udnOf(i), handler));
    }
    struct Collect : CclNacVisitor {
        int limit;
        std::vector<std::string> udns;
        bool Visit(VaskString const& udn, CclNacEntry const&, VaskNacState) override
        {
            udns.push_back(udn.CStr());
            // Returning false ends the walk. With a limit of 2 the first visit gives 1 < 2 and
            // goes on, the second gives 2 < 2 and stops, so two UDNs are collected.
            return static_cast<int>(udns.size()) < limit;
        }
    };
    Collect all;
    all.limit = 100;
    EXPECT_EQ(VASK_OK, nac.AcceptVisitor(all));
    EXPECT_EQ((std::vector<std::string>{udnOf(0), udnOf(1), udnOf(2), udnOf(3), udnOf(4)}), all.udns);
    Collect two;
    two.limit = 2;
    // A walk cut short by its visitor still counts as success; the failure result below is for a
    // UDN that is not in the table.
    EXPECT_EQ(VASK_OK, nac.AcceptVisitor(two));
    EXPECT_EQ(2u, two.udns.size());
    Collect one;
    one.limit = 100;
    EXPECT_EQ(VASK_OK, nac.AcceptVisitor(VaskString(udnOf(3).c_str()), one));
    EXPECT_EQ(std::vector<std::string>{udnOf(3)}, one.udns);
    EXPECT_EQ(VASK_ERR_FAILURE, nac.AcceptVisitor(VaskString("absent"), one));
}

// The control point's shape: its listener and alive handler take the device-list mutex
// inside the table's mutexes; application threads visit, remove and change states.
class ListMirror : public CclNacListener, public CclNacAliveHandler
{
  public:
    // Replays the events into a set of live UDNs. An add must be new, a removal must find its UDN
    // and a change must concern a present one, so a lost, repeated or misordered event fails at
    // once.
    void EntryChanged(CclNacEvent& event) override
    {
        std::lock_guard<std::mutex> lock(listMutex);
        const std::string udn = event.GetEntry()->GetUDN();
        switch (event.GetEvent()) {
        case VASK_NAC_EVENT_ADDED:
            EXPECT_TRUE(live.insert(udn).second) << udn;
            break;
        case VASK_NAC_EVENT_REMOVED:
            EXPECT_EQ(1u, live.erase(udn)) << udn;
            break;
        case VASK_NAC_EVENT_CHANGED:
            EXPECT_EQ(1u, live.count(udn)) << udn;
            break;
        }
        ++events;
    }
    void ModeChanged(bool) override {}
    void HandleAlive(VaskString const&, VaskNacState, CclNacEntry const&, CclDevice* device) override
    {
        std::lock_guard<std::mutex> lock(listMutex);
        ++alives;
        delete device;
    }
    // Taken inside the table's callbacks, and thus after the table's own mutexes. Code that holds
    // it must not call into the table, or two threads could each wait for the other's mutex.
    std::mutex listMutex;
    std::set<std::string> live;
    int events = 0;
    int alives = 0;
};

// The limits add up to 16 + 16 + 8 = 40 entries while 48 UDNs are in play, so lists fill up and
// evictions and refusals mix with the removals and state changes of the other threads.
TEST(CclNac, ThreadsInTheDocumentedLockOrder)
{
    CclNacImpl nac(16, 16, 8);
    ListMirror mirror;
    ASSERT_TRUE(nac.AddNacListener(&mirror, CclNacCore::m_MASK_IN_OFFER | CclNacCore::m_MASK_OTHER));
    std::atomic<bool> stop{false};
    const int kOffers = 2000;

    PirlRunWithin(120000, "offers with visits, removals and state changes", [&] {
        std::vector<std::thread> threads;
        // This thread sets the length of the run: it makes a fixed number of offers and then
        // raises the flag that ends the other three loops.
        threads.emplace_back([&] {
            for (int i = 0; i < kOffers; ++i) {
                const std::string udn = udnOf(i % 48);
                (void)nac.TouchEntry(VaskString(udn.c_str()));
                CclDevice* device = newDevice(udn, (i % 3) == 0 ? "Even" : "Odd");
                // An accepted device is deleted by the mirror's handler, a refused one here, so
                // each device is deleted once on either path.
                if (nac.OfferAlive(VaskString(udn.c_str()), device, &mirror) != VASK_OK) {
                    delete device;
                }
            }
            stop = true;
        });
        threads.emplace_back([&] {
            struct Count : CclNacVisitor {
                int n = 0;
                bool Visit(VaskString const&, CclNacEntry const&, VaskNacState) override
                {
                    ++n;
                    return true;
                }
            };
            // Each walk starts from a fresh count, and no walk may see more than the 40 entries
            // the limits allow, even while entries come and go.
            while (!stop) {
                Count count;
                EXPECT_EQ(VASK_OK, nac.AcceptVisitor(count));
                EXPECT_LE(count.n, 40);
            }
        });
        threads.emplace_back([&] {
            // 7 shares no factor with 48, so the steps reach each UDN in turn, in an order unlike
            // that of the offers: 0, 7, 14 and so on. The factor 5 in the next thread does the
            // same.
            for (int i = 0; !stop; ++i) {
                (void)nac.RemoveEntry(VaskString(udnOf((i * 7) % 48).c_str()));
                std::this_thread::yield();
            }
        });
        threads.emplace_back([&] {
            const VaskNacState states[] = {VASK_NAC_STATE_DENIED, VASK_NAC_STATE_ALLOWED,
                                           VASK_NAC_STATE_PENDING};
            for (int i = 0; !stop; ++i) {
                (void)nac.ChangeEntryState(VaskString(udnOf((i * 5) % 48).c_str()), states[i % 3]);
                // Switches the mode now and then, so that new devices land in both lists: on at 0,
                // off at 97, on again at 194.
                if (i % 97 == 0) {
                    nac.SetAutoMode(i % 2 == 0);
                }
            }
        });
        // Every thread must be joined before the vector goes, since destroying a joinable
        // std::thread ends the program. They also use locals of this lambda by reference.
        for (std::thread& thread : threads) {
            thread.join();
        }
    });

    // Every event arrived: the mirror holds exactly the table's UDNs.
    struct Keys : CclNacVisitor {
        std::set<std::string> udns;
        bool Visit(VaskString const& udn, CclNacEntry const&, VaskNacState) override
        {
            udns.insert(udn.CStr());
            return true;
        }
    };
    Keys keys;
    ASSERT_EQ(VASK_OK, nac.AcceptVisitor(keys));
    // The mirror is destroyed before the table, so it has to be unregistered first. This and the
    // walk above come before the lock is taken, which keeps to the order of table first, list
    // second.
    nac.RemoveNacListener(&mirror);
    std::lock_guard<std::mutex> lock(mirror.listMutex);
    EXPECT_EQ(keys.udns, mirror.live);
    // Guards against a run in which no offer got through, where two empty sets would compare equal
    // and prove nothing.
    EXPECT_GT(mirror.alives, 0);
    EXPECT_LE(static_cast<int>(keys.udns.size()), 40);
}

} // namespace
