// Renderer tasks on the renderer services, without a device: their variable tables, the
// LastChange merge into the service's variable (events are raised at once here, since no
// device timer exists), the task table and the defaults of the task operations.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "PirlTestRenderer.h"
#include "UpnpAvLastChange.h"
#include "UpnpCsvString.h"
#include "UpnpDaUtil.h"

using namespace pirltest;

namespace
{

// Reads a LastChange value (as stored: not escaped) into a document.
std::unique_ptr<UpnpAvLastChange> Read(const std::string& text,
                                       unsigned int kind = UpnpAvLastChange::KIND_AVT)
{
    // Each call allocates a new document, and the caller owns it.
    std::unique_ptr<UpnpAvLastChange> doc(new UpnpAvLastChange(50, kind));
    // A failed Set is recorded together with the text but does not stop the test, so the caller
    // still gets a document and its own checks on the count run next.
    EXPECT_EQ(0, doc->Set(text.c_str())) << text;
    return doc;
}

// The search goes by instance ID and not by index, because the position of an instance depends on
// which task merged first. The first entry with the name wins.
std::string ValueOf(const UpnpAvLastChange& doc, unsigned int id, const char* name)
{
    for (unsigned int i = 0; i < doc.GetCount(); i++) {
        const UpnpAvLastChangeInstance* in = doc.GetLastChangeInstance(i);
        if (in->GetInstanceID() != id) {
            continue;
        }
        for (unsigned int k = 0; k < in->GetCount(); k++) {
            if (strcmp(in->GetName(k), name) == 0) {
                return in->GetValue(k);
            }
        }
    }
    // A marker instead of an empty string keeps a variable that is missing apart from one whose
    // value is empty.
    return "<absent>";
}

// The services are declared before the tasks because locals are destroyed in reverse order: a task
// takes itself out of its service's table when it goes, so the service must still exist then.
TEST(UpnpServiceTaskTest, TablesAndTheirLimit)
{
    TestAVTransport avt;
    TestRenderingControl rcs;
    TestAvtTask a(&avt, 3);
    TestRcsTask r(&rcs, 3);
    ASSERT_TRUE(a.IsMemoryAllocated());
    ASSERT_TRUE(r.IsMemoryAllocated());
    ASSERT_EQ(29, a.GetStateVariableCount());
    ASSERT_EQ(3, r.GetStateVariableCount());
    EXPECT_EQ(3u, a.GetInstanceID());
    // The static rows and the task's variables share one index, so this loop also pins that
    // constants such as TRANSPORT_STATE can be used as positions in either of them.
    for (int i = 0; i < UpnpAvtTask::m_nStateVarInitValues; i++) {
        const UpnpAvtTask::Row& row = UpnpAvtTask::m_aStateVarInitValues[i];
        // The getters hand back arrays that the caller must release with delete[], hence the array
        // form of unique_ptr.
        std::unique_ptr<char[]> name(a.GetStateVariableName(i));
        std::unique_ptr<char[]> value(a.GetStateVariable(i));
        EXPECT_STREQ(row.name, name.get());
        EXPECT_STREQ(row.startingValue, value.get());
        EXPECT_EQ(row.inLastChange != 0, a.GetStateVariableIsLastChange(i)) << row.name;
    }
    std::unique_ptr<char[]> presets(r.GetStateVariable(UpnpRcsTask::PRESET_NAME_LIST));
    EXPECT_STREQ("FactoryDefaults", presets.get());
    // The AVTransport table fills the limit exactly.
    EXPECT_EQ(UPNP_ERR_DEV_VARIABLES_FULL, a.AddStateVariable("Extra", "x", false, 0, true));
    // This table holds three rows so far, so the refusals here come from the arguments and not
    // from a full table: a null value gives 402, an overlong one 7004, and the short value after
    // them is accepted.
    EXPECT_EQ(402, r.AddStateVariable("Extra", nullptr, false, 0, true));
    EXPECT_EQ(7004, r.AddStateVariable("Extra", std::string(8192, 'x').c_str(), false, 0, true));
    EXPECT_EQ(0, r.AddStateVariable("Extra", "x", false, 0, false));
    EXPECT_EQ(7004, a.SetStateVariable(0, std::string(8193, 'x').c_str()));
    // No call here registers the tasks. Constructing them is enough to enter them in the tables of
    // their services.
    EXPECT_EQ(2u, avt.GetAvTaskInstance()->GetCount() + rcs.GetAvTaskInstance()->GetCount());
}

TEST(UpnpServiceTaskTest, AnEqualValueIsNotMergedAgainAndPositionsAreNotMergedAtAll)
{
    TestAVTransport avt;
    TestAvtTask task(&avt, 0);
    ASSERT_EQ(0, task.SetStateVariable(UpnpAvtTask::TRANSPORT_STATE, "PLAYING"));
    // Setting an equal value still returns 0, so the caller cannot tell that nothing was merged;
    // the single event counted below is what shows it.
    ASSERT_EQ(0, task.SetStateVariable(UpnpAvtTask::TRANSPORT_STATE, "PLAYING"));
    ASSERT_EQ(0, task.SetStateVariable(UpnpAvtTask::RELATIVE_TIME_POSITION, "0:00:05"));
    const auto events = avt.log.Events();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ("LastChange", events[0].first);
    // The comparison is exact, so it also pins the indentation by two spaces and the newline after
    // the closing tag. The document carries the changed variable and leaves out the time position
    // that was set after it.
    EXPECT_EQ("<Event xmlns=\"urn:schemas-upnp-org:metadata-1-0/AVT/\">\n"
              "  <InstanceID val=\"0\">\n"
              "    <TransportState val=\"PLAYING\"/>\n"
              "  </InstanceID>\n"
              "</Event>\n",
              events[0].second);
    std::unique_ptr<char[]> position(task.GetStateVariable(UpnpAvtTask::RELATIVE_TIME_POSITION));
    EXPECT_STREQ("0:00:05", position.get());
    // After the event the service's variable is back at the empty document.
    EXPECT_EQ(UpnpAVTransport::m_EMPTY_EVENT, avt.LastChange());
    // InitStateVariable stores without a merge.
    ASSERT_EQ(0, task.InitStateVariable(UpnpAvtTask::TRANSPORT_STATE, "STOPPED"));
    // STOPPED differs from the stored PLAYING, so a merge would have raised a second event; the
    // count staying at 1 proves that there was none.
    EXPECT_EQ(1u, avt.log.Events().size());
}

// All 25 tasks write into the one variable of their service. With no event to empty it, each
// change has to be merged into what the earlier ones left there.
TEST(UpnpServiceTaskTest, MergesKeepEveryInstanceAndEveryVariable)
{
    TestAVTransport avt(false); // LastChange not evented: the merges pile up
    std::vector<std::unique_ptr<TestAvtTask>> tasks;
    for (unsigned int i = 0; i < 25; i++) {
        tasks.emplace_back(new TestAvtTask(&avt, i));
        ASSERT_EQ(0, tasks.back()->SetStateVariable(UpnpAvtTask::TRANSPORT_STATE, "STOPPED"));
    }
    // Instance 24 already holds TransportState. This call adds a second variable, and the next one
    // replaces STOPPED by PLAYING in the existing entry, so the instance ends with two entries and
    // not three.
    ASSERT_EQ(0, tasks[24]->SetStateVariable(UpnpAvtTask::CURRENT_PLAY_MODE, "SHUFFLE"));
    ASSERT_EQ(0, tasks[24]->SetStateVariable(UpnpAvtTask::TRANSPORT_STATE, "PLAYING"));
    // A value holding markup survives the merge's write, de-escape and read back.
    ASSERT_EQ(0, tasks[3]->SetStateVariable(UpnpAvtTask::CURRENT_TRACK_META_DATA, "<a&b>\"'"));
    std::unique_ptr<UpnpAvLastChange> doc = Read(avt.LastChange());
    ASSERT_EQ(25u, doc->GetCount());
    // Instances stay in the order of their first merge, so index and ID agree here. The loop stops
    // before 24, whose state was changed to PLAYING.
    for (unsigned int i = 0; i < 24; i++) {
        EXPECT_EQ(i, doc->GetLastChangeInstance(i)->GetInstanceID());
        EXPECT_EQ("STOPPED", ValueOf(*doc, i, "TransportState")) << i;
    }
    EXPECT_EQ("PLAYING", ValueOf(*doc, 24, "TransportState"));
    EXPECT_EQ("SHUFFLE", ValueOf(*doc, 24, "CurrentPlayMode"));
    EXPECT_EQ("<a&b>\"'", ValueOf(*doc, 3, "CurrentTrackMetaData"));
    EXPECT_EQ(2u, doc->GetLastChangeInstance(24)->GetCount());              // no duplicate entry
    EXPECT_NE(std::string::npos, avt.LastChange().find("&lt;a&amp;b&gt;")); // escaped once inside
    // The tasks are destroyed one at a time, newest first, while the service is still alive; a
    // vector's own destructor promises no particular order.
    while (!tasks.empty()) {
        tasks.pop_back();
    }
}

TEST(UpnpServiceTaskTest, AnOverlongMergedDocumentResetsTheValueWithoutAnEvent)
{
    TestAVTransport avt;
    TestAvtTask task(&avt, 0);
    // 2000 markup characters: 8000 once escaped in the document, 16000 after the final escaping.
    const std::string big(2000, '<');
    // The call succeeds although the merge does not fit, since 2000 characters are short enough
    // for the task's own variable. In the document each '<' becomes "&lt;" with 4 characters, and
    // the final escaping makes that "&amp;lt;" with 8, which gives the 16000.
    ASSERT_EQ(0, task.SetStateVariable(UpnpAvtTask::CURRENT_TRACK_META_DATA, big.c_str()));
    EXPECT_TRUE(avt.log.Events().empty());
    EXPECT_EQ(UpnpAVTransport::m_EMPTY_EVENT, avt.LastChange());
    std::unique_ptr<char[]> stored(task.GetStateVariable(UpnpAvtTask::CURRENT_TRACK_META_DATA));
    EXPECT_EQ(big, stored.get()); // the task keeps it
    // The next change is merged and evented as usual.
    ASSERT_EQ(0, task.SetStateVariable(UpnpAvtTask::TRANSPORT_STATE, "PLAYING"));
    ASSERT_EQ(1u, avt.log.Events().size());
    // The document made by Read is a temporary that lasts until the end of this expression. That
    // is enough, because ValueOf returns its own string.
    EXPECT_EQ("PLAYING", ValueOf(*Read(avt.log.Events()[0].second), 0, "TransportState"));
}

// A merge reads the shared document, changes it and writes it back. If two of them could
// interleave, the later write would drop the other thread's instance or bring back its older
// value.
TEST(UpnpServiceTaskTest, TwoTasksMergingAtOnceLoseNothing)
{
    // Events are off so that the document keeps both instances until it is read at the end.
    TestRenderingControl rcs(false);
    TestRcsTask t0(&rcs, 0);
    TestRcsTask t1(&rcs, 1);
    const int rounds = 300;
    auto run = [&](TestRcsTask* task, int variable) {
        for (int i = 0; i < rounds; i++) {
            // The values run from 0 to 99 and start again, so each differs from the one before it
            // and is not skipped as an equal value.
            EXPECT_EQ(0, task->SetStateVariable(variable, std::to_string(i % 100).c_str()));
        }
    };
    std::thread a(run, &t0, UpnpRcsTask::VOLUME);
    std::thread b(run, &t1, UpnpRcsTask::MUTE);
    a.join();
    b.join();
    std::unique_ptr<UpnpAvLastChange> doc = Read(rcs.LastChange(), UpnpAvLastChange::KIND_RCS);
    ASSERT_EQ(2u, doc->GetCount());
    // The last round is i = 299, and 299 % 100 is 99. Either thread may have merged first, so the
    // lookup goes by instance ID.
    EXPECT_EQ(std::to_string((rounds - 1) % 100), ValueOf(*doc, 0, "Volume"));
    EXPECT_EQ(std::to_string((rounds - 1) % 100), ValueOf(*doc, 1, "Mute"));
}

TEST(UpnpServiceTaskTest, TaskTableKeepsOrderAndFindsTheFirstOfAnID)
{
    UpnpAvTaskInstance table(50);
    TestAVTransport avt;
    // The ID under which a task is added belongs to the table and is independent of the task's
    // own: a is built with 100 but entered as 1. The tasks are stack objects, so a table must not
    // delete them.
    TestAvtTask a(&avt, 100), b(&avt, 101), c(&avt, 102);
    ASSERT_EQ(0, table.AddTaskInstance(&a, 1));
    ASSERT_EQ(0, table.AddTaskInstance(&b, 2));
    ASSERT_EQ(0, table.AddTaskInstance(&c, 3));
    ASSERT_EQ(0, table.AddTaskInstance(&c, 2)); // duplicates are allowed
    // The IDs are 1, 2, 3, 2 before this call and 1, 3, 2 after it. ID 2 therefore still finds a
    // task, now c at index 2.
    ASSERT_EQ(0, table.RemoveTaskInstance(2));  // the first of them goes
    ASSERT_EQ(3u, table.GetCount());
    EXPECT_EQ(&a, table.GetInstance(0));
    EXPECT_EQ(&c, table.GetInstance(1));
    EXPECT_EQ(&c, table.GetInstance(2));
    EXPECT_EQ(nullptr, table.GetInstance(3));
    EXPECT_EQ(&c, table.GetInstanceFromInstanceID(2));
    EXPECT_EQ(nullptr, table.GetInstanceFromInstanceID(9));
    EXPECT_EQ(2000, table.RemoveTaskInstance(9));
    // A table made for one entry refuses the second with the same code that an unknown ID gives on
    // removal.
    UpnpAvTaskInstance small(1);
    ASSERT_EQ(0, small.AddTaskInstance(&a, 1));
    EXPECT_EQ(2000, small.AddTaskInstance(&b, 2));
    // A task leaves its service's table when it goes, keeping the others in order.
    {
        TestAvtTask gone(&avt, 7);
        // The service's own table holds a, b and c from their construction, and the new task makes
        // four. The entries made in the separate table above do not count here.
        EXPECT_EQ(4u, avt.GetAvTaskInstance()->GetCount());
    }
    EXPECT_EQ(3u, avt.GetAvTaskInstance()->GetCount());
    EXPECT_EQ(&c, avt.GetAvTaskInstance()->GetInstance(2));
}

TEST(UpnpServiceTaskTest, DefaultTaskAnswers)
{
    TestAVTransport avt;
    TestRenderingControl rcs;
    TestAvtTask a(&avt, 0);
    TestRcsTask r(&rcs, 0);
    EXPECT_EQ(0, r.DoSelectPreset("FactoryDefaults"));
    // The name differs from the preset in case alone, so the comparison is case-sensitive.
    EXPECT_EQ(701, r.DoSelectPreset("factorydefaults"));
    EXPECT_EQ(401, a.DoPause());
    EXPECT_EQ(401, a.DoSetNextAVTransportURI("u", "m"));
    EXPECT_EQ(2012, a.DoSetRecordQualityMode("x"));
    // The qualified name turns off virtual dispatch, so the default of the base class runs
    // whatever TestRcsTask does with DoSetVolume.
    EXPECT_EQ(401, r.UpnpRcsTask::DoSetVolume("Master", 1));

    // The variable is stored as text, and DoGetMediaInfo turns "12" into the number 12.
    ASSERT_EQ(0, a.SetStateVariable(UpnpAvtTask::NUMBER_OF_TRACKS, "12"));
    unsigned int tracks = 0;
    char* t[8] = {};
    ASSERT_EQ(0, a.DoGetMediaInfo(&tracks, &t[0], &t[1], &t[2], &t[3], &t[4], &t[5], &t[6], &t[7]));
    EXPECT_EQ(12u, tracks);
    EXPECT_STREQ("NOT_IMPLEMENTED", t[0]);
    EXPECT_STREQ("", t[1]);
    EXPECT_STREQ("NONE", t[5]);
    // The strings returned through the out parameters belong to the caller.
    for (char* p : t) {
        delete[] p;
    }
    // The track starts at 1 and the two counters at 0, values that differ from the expected
    // answers, so an output that was left unwritten would be noticed.
    unsigned int track = 1;
    int rel = 0, abs = 0;
    char* p[5] = {};
    ASSERT_EQ(0, a.DoGetPositionInfo(&track, &p[0], &p[1], &p[2], &p[3], &p[4], &rel, &abs));
    EXPECT_EQ(0u, track);
    EXPECT_EQ(2147483647, rel);
    EXPECT_EQ(2147483647, abs);
    for (char* q : p) {
        delete[] q;
    }
    // Both list operations create a list that the caller deletes. The pointer is used again for
    // the second one, so the first list has to be deleted before that call.
    UpnpCsvString* list = nullptr;
    ASSERT_EQ(0, a.DoGetCurrentTransportActions(&list));
    char text[16];
    ASSERT_EQ(0, list->Serialize(text, sizeof text));
    EXPECT_STREQ("", text);
    delete list;
    ASSERT_EQ(0, r.DoListPresets(&list));
    ASSERT_EQ(1, list->GetCount());
    EXPECT_STREQ("FactoryDefaults", list->GetElement(0));
    delete list;
}

} // namespace
