// The renderer action handlers through DoAction, against test services that answer
// through their tasks: argument checks, the InstanceID faults, ranges and the answers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PirlTestRenderer.h"
#include "upnpAvtActions.h"
#include "upnpRcsActions.h"

using namespace pirltest;

namespace
{

using Pairs = std::vector<std::pair<std::string, std::string>>;

// rc is what DoAction returned, 0 for success or an error code. out keeps the order of the answer,
// so comparing two lists also compares their order.
struct Result {
    int rc;
    Pairs out;
};

// Calls a handler directly, with no network and no XML, so values go in and come out unescaped.
// The arguments point into the strings of in, which stay alive for the whole call.
Result Call(UpnpDevAction& action, const Pairs& in)
{
    std::vector<Arguments> args;
    for (const auto& p : in) {
        args.push_back({const_cast<char*>(p.first.c_str()), const_cast<char*>(p.second.c_str())});
    }
    // Starting values for an action that fails without touching its outputs: with -1 the loop
    // below does not run, and deleting a null array does nothing.
    int outCount = -1;
    Arguments** out = nullptr;
    Result r{
        action.DoAction(static_cast<int>(args.size()), args.empty() ? nullptr : args.data(), &outCount, &out),
        {}};
    // The answer belongs to the caller: each name, each value, each entry and finally the array
    // are freed here, after the texts have been copied.
    for (int i = 0; i < outCount; i++) {
        r.out.push_back({out[i]->name, out[i]->value});
        delete[] out[i]->name;
        delete[] out[i]->value;
        delete out[i];
    }
    delete[] out;
    return r;
}

// One service of each kind with a single task, id 0. The handlers are given the service and reach
// the task through the InstanceID, so a test can change the task directly and see the effect in an
// answer.
class RendererActions : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_avtTask.reset(new TestAvtTask(&m_avt, 0));
        m_rcsTask.reset(new TestRcsTask(&m_rcs, 0));
    }
    // The tasks were built with pointers to the services, so they are destroyed first, while the
    // services still exist.
    void TearDown() override
    {
        m_avtTask.reset();
        m_rcsTask.reset();
    }
    TestAVTransport m_avt;
    TestRenderingControl m_rcs;
    std::unique_ptr<TestAvtTask> m_avtTask;
    std::unique_ptr<TestRcsTask> m_rcsTask;
};

// The cases share one pair of tasks and run in the order of the table. A read case checks what the
// set case before it left behind, so rows cannot be moved freely.
TEST_F(RendererActions, ArgumentsAndInstanceIDs)
{
    upnpRcsSetVolume setVolume(&m_rcs);
    upnpRcsGetVolume getVolume(&m_rcs);
    // The accepted range is symmetric, -32767 to 32767. The value -32768 would fit a signed 16-bit
    // number but is refused with 402, just like 32768.
    upnpRcsSetVolumeDB setVolumeDB(&m_rcs);
    // Booleans are read without regard to case, and a number above zero counts as true: YES and 2
    // both read back as 1, False as 0. A negative number or an unknown word gives 402.
    upnpRcsSetMute setMute(&m_rcs);
    upnpRcsGetMute getMute(&m_rcs);
    // Takes InstanceID alone, which isolates the rules for it. A word, a negative number and an id
    // without a task all give 718, whereas a missing or repeated argument gives 402.
    upnpAvtGetMediaInfo mediaInfo(&m_avt);
    // Needs Speed besides the id. An argument with an unknown name is passed over, so "speed" in
    // lower case counts as unknown and leaves Speed missing: 402.
    upnpAvtPlay play(&m_avt);
    upnpAvtSeek seek(&m_avt);
    struct Case {
        const char* what;
        UpnpDevAction* action;
        Pairs in;
        int rc;
        Pairs out; // checked when rc is 0 and this is not empty
    };
    const Case cases[] = {
        {"volume 101",
         &setVolume,
         {{"InstanceID", "0"}, {"Channel", "Master"}, {"DesiredVolume", "101"}},
         402,
         {}},
        {"volume -1",
         &setVolume,
         {{"InstanceID", "0"}, {"Channel", "Master"}, {"DesiredVolume", "-1"}},
         402,
         {}},
        {"volume 100",
         &setVolume,
         {{"InstanceID", "0"}, {"Channel", "Master"}, {"DesiredVolume", "100"}},
         0,
         {}},
        {"volume read",
         &getVolume,
         {{"InstanceID", "0"}, {"Channel", "Master"}},
         0,
         {{"CurrentVolume", "100"}}},
        {"volume word",
         &setVolume,
         {{"InstanceID", "0"}, {"Channel", "Master"}, {"DesiredVolume", "x"}},
         402,
         {}},
        {"dB -32767",
         &setVolumeDB,
         {{"InstanceID", "0"}, {"Channel", "Master"}, {"DesiredVolume", "-32767"}},
         0,
         {}},
        {"dB 32767",
         &setVolumeDB,
         {{"InstanceID", "0"}, {"Channel", "Master"}, {"DesiredVolume", "32767"}},
         0,
         {}},
        {"dB -32768",
         &setVolumeDB,
         {{"InstanceID", "0"}, {"Channel", "Master"}, {"DesiredVolume", "-32768"}},
         402,
         {}},
        {"dB 32768",
         &setVolumeDB,
         {{"InstanceID", "0"}, {"Channel", "Master"}, {"DesiredVolume", "32768"}},
         402,
         {}},
        {"mute YES", &setMute, {{"InstanceID", "0"}, {"Channel", "Master"}, {"DesiredMute", "YES"}}, 0, {}},
        {"mute read", &getMute, {{"InstanceID", "0"}, {"Channel", "Master"}}, 0, {{"CurrentMute", "1"}}},
        {"mute False",
         &setMute,
         {{"InstanceID", "0"}, {"Channel", "Master"}, {"DesiredMute", "False"}},
         0,
         {}},
        {"mute read false",
         &getMute,
         {{"InstanceID", "0"}, {"Channel", "Master"}},
         0,
         {{"CurrentMute", "0"}}},
        {"mute 2", &setMute, {{"InstanceID", "0"}, {"Channel", "Master"}, {"DesiredMute", "2"}}, 0, {}},
        {"mute read 2", &getMute, {{"InstanceID", "0"}, {"Channel", "Master"}}, 0, {{"CurrentMute", "1"}}},
        {"mute -1", &setMute, {{"InstanceID", "0"}, {"Channel", "Master"}, {"DesiredMute", "-1"}}, 402, {}},
        {"mute maybe",
         &setMute,
         {{"InstanceID", "0"}, {"Channel", "Master"}, {"DesiredMute", "maybe"}},
         402,
         {}},
        {"media info id word", &mediaInfo, {{"InstanceID", "zero"}}, 718, {}},
        {"mute id word", &getMute, {{"InstanceID", "zero"}, {"Channel", "Master"}}, 702, {}},
        {"media info id negative", &mediaInfo, {{"InstanceID", "-1"}}, 718, {}},
        {"no such instance", &mediaInfo, {{"InstanceID", "5"}}, 718, {}},
        {"no arguments", &mediaInfo, {}, 402, {}},
        {"id twice", &mediaInfo, {{"InstanceID", "0"}, {"InstanceID", "0"}}, 402, {}},
        {"unknown name skipped", &play, {{"InstanceID", "0"}, {"Extra", "x"}, {"Speed", "1"}}, 0, {}},
        {"play without speed", &play, {{"InstanceID", "0"}}, 402, {}},
        {"name matched exactly", &play, {{"InstanceID", "0"}, {"speed", "1"}}, 402, {}},
    };
    for (const Case& c : cases) {
        Result r = Call(*c.action, c.in);
        EXPECT_EQ(c.rc, r.rc) << c.what;
        if (c.rc == 0 && !c.out.empty()) {
            EXPECT_EQ(c.out, r.out) << c.what;
        }
        // An action that fails must not hand out part of an answer.
        if (c.rc != 0) {
            EXPECT_TRUE(r.out.empty()) << c.what;
        }
    }
    // The last accepted value is still in place, so the two refused ones that came after it never
    // reached the task.
    EXPECT_EQ(32767, m_rcsTask->volumeDB);
    // Seek's Unit and Target reach the task as the request's text.
    ASSERT_EQ(0, Call(seek, {{"Target", "0:01:00"}, {"Unit", "X_DLNA_REL_BYTE"}, {"InstanceID", "0"}}).rc);
    EXPECT_EQ("X_DLNA_REL_BYTE", m_avtTask->seekUnit);
    EXPECT_EQ("0:01:00", m_avtTask->seekTarget);
}

TEST_F(RendererActions, AnswersInTableOrderAndOverlongTexts)
{
    upnpAvtGetMediaInfo mediaInfo(&m_avt);
    Result r = Call(mediaInfo, {{"InstanceID", "0"}});
    ASSERT_EQ(0, r.rc);
    // What a fresh task answers, in the order of the action's table. Clients that read by position
    // depend on this order, as the network test does with index 3.
    const Pairs expected = {{"NrTracks", "0"},
                            {"MediaDuration", "NOT_IMPLEMENTED"},
                            {"CurrentURI", ""},
                            {"CurrentURIMetaData", "NOT_IMPLEMENTED"},
                            {"NextURI", "NOT_IMPLEMENTED"},
                            {"NextURIMetaData", "NOT_IMPLEMENTED"},
                            {"PlayMedium", "NONE"},
                            {"RecordMedium", "NOT_IMPLEMENTED"},
                            {"WriteStatus", "NOT_IMPLEMENTED"}};
    EXPECT_EQ(expected, r.out);

    upnpAvtGetPositionInfo position(&m_avt);
    r = Call(position, {{"InstanceID", "0"}});
    ASSERT_EQ(0, r.rc);
    ASSERT_EQ(8u, r.out.size());
    // The largest signed 32-bit number is what AVTransport prescribes for a counter that the
    // device does not support.
    EXPECT_EQ((std::pair<std::string, std::string>{"RelCount", "2147483647"}), r.out[6]);
    // Tries both sides of the limit: 8192 characters pass, and one more makes the whole action
    // fail with 7004 and without any output.
    m_avtTask->positionMetaData.assign(8192, 'm');
    EXPECT_EQ(0, Call(position, {{"InstanceID", "0"}}).rc);
    m_avtTask->positionMetaData.assign(8193, 'm');
    r = Call(position, {{"InstanceID", "0"}});
    EXPECT_EQ(7004, r.rc);
    EXPECT_TRUE(r.out.empty());

    upnpAvtGetCurrentTransportActions current(&m_avt);
    // Set through the task's state variable, which is where the action takes its answer from.
    ASSERT_EQ(0, m_avtTask->SetStateVariable(UpnpAvtTask::CURRENT_TRANSPORT_ACTIONS, "Play,Stop"));
    r = Call(current, {{"InstanceID", "0"}});
    ASSERT_EQ(0, r.rc);
    EXPECT_EQ((Pairs{{"Actions", "Play,Stop"}}), r.out);

    // The handlers nothing creates still answer through the base service.
    upnpAvtRecord record(&m_avt);
    upnpAvtSetBGMURI bgm(&m_avt);
    EXPECT_EQ(401, Call(record, {{"InstanceID", "0"}}).rc);
    EXPECT_EQ(401, Call(bgm, {{"InstanceID", "0"},
                              {"CurrentBGMURI", "u"},
                              {"CurrentBGMMetaData", ""},
                              {"CurrentBGMPlayMode", "NORMAL"}})
                       .rc);
    upnpRcsGetVolumeDB getDB(&m_rcs);
    // Written straight into the task, so this checks only the way out: the lowest allowed value
    // must keep its sign in the text.
    m_rcsTask->volumeDB = -32767;
    r = Call(getDB, {{"InstanceID", "0"}, {"Channel", "Master"}});
    EXPECT_EQ((Pairs{{"CurrentVolume", "-32767"}}), r.out);
}

} // namespace
