// The control-point natives in a real VM inside a private network namespace: start, stop and
// the ioctl commands, the two pumps released by a stop and fed again by a start, a stop racing
// the other natives, and a hosted device on the far end of a veth pair found, listed and
// subscribed to, its GENA events delivered through the pump.
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../../demo/PirlDemoSwitch.h"
#include "CclDevice.h"
#include "CclDeviceList.h"
#include "CclGenaSubscription.h"
#include "CclGenaSubscriptionBuilder.h"
#include "CclGenaSubscriptionManager.h"
#include "DlnaJniLastError.h"
#include "PirlAndroidLogCapture.h"
#include "PirlBridge.h"
#include "PirlCclControlPoint.h"
#include "PirlCpLookup.h"
#include "PirlJniLoad.h"
#include "PirlPeerChild.h"
#include "PirlTestJvm.h"
#include "PirlTestJvmLoaded.h"
#include "PirlTestWait.h"
#include "PirlVethPeer.h"

extern "C" {
// The tests call the natives as plain C functions, handing over env themselves and null for the
// class. With C linkage the argument types are not part of the symbol, so a declaration that
// differs from its definition still links: change both together.
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaStart(JNIEnv*, jclass, jobject, jint);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaStop(JNIEnv*, jclass);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaIoctl(JNIEnv*, jclass, jint, jint);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetNwInterface(JNIEnv*, jclass, jstring);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetEventPort(JNIEnv*, jclass, jint, jint);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetProperty(JNIEnv*, jclass, jstring, jstring);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaUpdateDeviceList(JNIEnv*, jclass, jobject);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaRefreshDmsList(JNIEnv*, jclass, jobject, jint, jstring);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaRefreshDeviceList(JNIEnv*, jclass, jobject, jint, jstring);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaClearAndRefreshDeviceList(JNIEnv*, jclass, jobject, jint, jstring);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaClearAndRefreshDmsList(JNIEnv*, jclass, jobject, jint, jstring);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaIsExistServer(JNIEnv*, jclass, jstring);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaNotifyGenaEvents(JNIEnv*, jclass, jobject);
}

namespace
{

const char kCallbackClass[] = "com/tavo/pirl/dlna/RecordingDeviceListCallback";
const char kObserverClass[] = "com/tavo/pirl/dlna/RecordingGenaObserver";

// The hosted switch in the peer's namespace, forked before the VM's threads exist; it sends
// its UDN on a pipe and keeps running until the pipe of commands closes or says "quit".
struct RemoteSwitch {
    // The address is copied into the lambda because the lambda's body runs in the child. If the
    // device does not start, the child returns 1 before it has written anything, so a UDN in the
    // answer means that the device is up.
    void Start(PirlVethPeer& peer)
    {
        const std::string address = peer.PeerAddr();
        child.Start(peer, [address](int in, int out) {
            pirldemo::DemoSwitch device;
            if (device.Start(address.c_str(), 49152, nullptr) != 0) {
                return 1;
            }
            // The newline ends the answer. The tests use udn as a lookup key just as it is, so the
            // newline must not be part of what Answer() returns.
            std::string udn = device.Udn() + "\n";
            (void)!write(out, udn.data(), udn.size());
            char line[16];
            ssize_t n = 0;
            // At most 15 bytes are read, which leaves room for the terminator. A closed pipe gives
            // 0 and ends the loop just as "quit" does, so the child does not outlive a parent that
            // died. One read counts as one command, and only its first letters are compared.
            while ((n = read(in, line, sizeof line - 1)) > 0) {
                line[n] = '\0';
                if (strncmp(line, "quit", 4) == 0) {
                    break;
                }
                // Whatever is neither "quit" nor "on" switches the status to "0". A changed value
                // is what makes the device send the event that the subscription test waits for
                // after its "on".
                device.Service()->GetStateVariable()->SetValue(pirldemo::SwitchService::STATUS,
                                                               strncmp(line, "on", 2) == 0 ? "1" : "0");
            }
            device.Stop(); // byebye
            return 0;
        });
        udn = child.Answer();
    }
    void Send(const char* line) { child.Send(line); }
    void Quit() { child.Quit(); }
    PirlPeerChild child;
    std::string udn;
};

// Both stay null outside a private namespace. When the pair does not come up, g_peer is set all
// the same and only g_switch stays null, so a test that needs the far device has to check
// g_switch.
PirlVethPeer* g_peer = nullptr;
RemoteSwitch* g_switch = nullptr;

// Forks the peer and the device before any test makes the VM.
class PeerEnvironment : public ::testing::Environment
{
  public:
    // The fork has to come before the VM: a forked child gets only the calling thread, and a lock
    // that a VM thread held at that moment would stay locked in it for good.
    void SetUp() override
    {
        if (!PirlInPrivateNetns()) {
            return;
        }
        g_peer = new PirlVethPeer(3);
        if (!g_peer->Up()) {
            return;
        }
        g_switch = new RemoteSwitch;
        g_switch->Start(*g_peer);
    }
    void TearDown() override
    {
        // The child lives in the peer's namespace, so it is told to quit before the peer is
        // deleted. Both deletes accept null, which covers the early returns of SetUp.
        if (g_switch != nullptr) {
            g_switch->Quit();
        }
        delete g_switch;
        delete g_peer;
    }
};
::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new PeerEnvironment);

// The natives take no handle, so the bridge is one state for the whole process and outlives a
// test. Each test that gets a VM ends with a stop; settings such as the offline mask are not put
// back here, so a test that changes one has to restore it.
class DlnaJniControlPointNetTest : public PirlJvmTest
{
  protected:
    void SetUp() override
    {
        // This comes first so that no VM is made when the namespace is missing; env then stays
        // null, which TearDown checks for.
        PIRL_REQUIRE_PRIVATE_NETNS();
        ASSERT_NO_FATAL_FAILURE(PirlJvmTest::SetUp());
        // The test thread never returns to Java, so nothing would free its local references by
        // itself. This frame collects those the helpers leave behind, and TearDown drops them all
        // at once.
        ASSERT_EQ(env->PushLocalFrame(256), 0);
        ASSERT_NE(g_peer, nullptr);
        // The interface is chosen before any test calls Start, so that the control point works on
        // the near end of the veth pair, the one that leads to the hosted device.
        Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetNwInterface(env, nullptr, Str(g_peer->LocalIf().c_str()));
    }
    void TearDown() override
    {
        if (env == nullptr) {
            return;
        }
        // The stop also runs after a failed assertion, so the next test finds a stopped bridge. It
        // needs no env, and a second stop after the test's own returns 0 as well.
        EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaStop(nullptr, nullptr), 0);
        EXPECT_FALSE(env->ExceptionCheck());
        env->PopLocalFrame(nullptr);
    }

    // A null text becomes a null jstring, which lets the property table pass a null key through
    // the same call as its other rows.
    jstring Str(const char* text) { return text != nullptr ? env->NewStringUTF(text) : nullptr; }
    jobject New(JNIEnv* e, const char* name) { return PirlTestJvm::NewObject(e, name); }
    jobject Callback() { return New(env, kCallbackClass); }
    jobject Observer() { return New(env, kObserverClass); }
    int IntField(jobject object, const char* name)
    {
        jclass cls = env->GetObjectClass(object);
        int value = env->GetIntField(object, env->GetFieldID(cls, name, "I"));
        env->DeleteLocalRef(cls);
        return value;
    }
    // The returned reference belongs to the current local frame. Callers do not delete it, but
    // they must not use it after that frame is popped.
    jobject ObjectField(jobject object, const char* name, const char* sig)
    {
        jclass cls = env->GetObjectClass(object);
        jobject value = env->GetObjectField(object, env->GetFieldID(cls, name, sig));
        env->DeleteLocalRef(cls);
        return value;
    }
    // The bytes are the JVM's modified UTF-8, in which a character above U+FFFF takes two
    // three-byte surrogates. Tests with such characters therefore compare the UTF-16 units from
    // GetStringChars and leave this helper for plain text. "<null>" keeps a null string apart from
    // an empty one.
    std::string Text(jstring s)
    {
        if (s == nullptr) {
            return "<null>";
        }
        const char* chars = env->GetStringUTFChars(s, nullptr);
        std::string text(chars);
        env->ReleaseStringUTFChars(s, chars);
        return text;
    }
    // The tests count on 0 for a UDN that the last snapshot did not hold. Each call leaves a new
    // jstring in the current frame, so the loops that poll with it push a frame of their own.
    int StateOf(jobject callback, const std::string& udn)
    {
        jclass cls = env->GetObjectClass(callback);
        jmethodID m = env->GetMethodID(cls, "stateOf", "(Ljava/lang/String;)I");
        int state = env->CallIntMethod(callback, m, Str(udn.c_str()));
        EXPECT_FALSE(env->ExceptionCheck());
        env->DeleteLocalRef(cls);
        return state;
    }
    int Start(int mode) { return Java_com_tavo_pirl_dlna_DlnaJni_dlnaStart(env, nullptr, nullptr, mode); }
    int Ioctl(int command, int argument)
    {
        return Java_com_tavo_pirl_dlna_DlnaJni_dlnaIoctl(env, nullptr, command, argument);
    }
};

TEST_F(DlnaJniControlPointNetTest, StartStopAndTheIoctlTable)
{
    jobject callback = Callback();
    jobject observer = Observer();
    PirlAndroidLogCapture log;
    // Stopped: both pumps return 0 without blocking, a stop is harmless.
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaUpdateDeviceList(env, nullptr, callback), 0);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaNotifyGenaEvents(env, nullptr, observer), 0);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaStop(nullptr, nullptr), 0);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaStop(nullptr, nullptr), 0);
    EXPECT_EQ(log.Count("CP not started"), 2);

    // The start posts the GENA signal even without a control point, so the pump below returns at
    // once, finds the queue empty and gives -1, where the stopped bridge gave 0.
    ASSERT_EQ(Start(0), 0); // the daemon only
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaNotifyGenaEvents(env, nullptr, observer), -1);
    EXPECT_EQ(Ioctl(2, 0), 0);
    struct Case {
        int command, argument, result, query;
    };
    // The rows are one sequence, each working on the state the row before left, so their order
    // matters. In command 1, 0x4000 starts, 0x8000 stops and the low bits choose the kinds. After
    // 0x4001 the query reads 1; 0x4002 then fails but still adds its bit, 1 | 2 = 3; 0x8001 names
    // only bit 1 and yet brings the query to 0.
    const Case cases[] = {
        {1, 0x4001, 0, 1},                     // starts a media-server control point
        {1, 0x4002, -1, 3},                    // started already: fails, yet adds renderers
        {1, 0x4001, -1, 3}, {1, 0x8001, 0, 0}, // stops the whole control point
        {1, 0x8001, -1, 0},                    // not started
        {1, 0x0001, -1, 0},                    // neither bit
        {1, 0x4005, 0, 7},                     // bit 4 reads as 7
        {3, 0, -1, 7},
    };
    for (const Case& c : cases) {
        // The trace prints the argument in decimal, so 0x4001 shows as 16385. Two arguments occur
        // in more than one row; the expected values in the message tell those rows apart.
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(Ioctl(c.command, c.argument), c.result);
        // The query follows the failing rows too, since a command that returns -1 may still have
        // changed the mode.
        EXPECT_EQ(Ioctl(2, 0), c.query);
    }
    // The text is matched letter by letter, so its spelling has to stay the same as in the
    // bridge's log call.
    EXPECT_TRUE(log.Contains("Unkwon Ioctl: 3,0"));
    EXPECT_TRUE(log.Contains("CP already started"));
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaStop(nullptr, nullptr), 0);
    EXPECT_EQ(Ioctl(2, 0), 0);

    // Start, stop and start again; the null UDN and the property table.
    ASSERT_EQ(Start(5), 0);
    // 5 is 4 + 1, and it reads back as 7 just as it did through the ioctl with 0x4005: the start's
    // mode and the ioctl's low bits follow the same rule.
    EXPECT_EQ(Ioctl(2, 0), 7);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaIsExistServer(env, nullptr, nullptr), 0);
    EXPECT_EQ(DlnaJni_UdnKey(""), 0u);
    struct Property {
        const char* key;
        const char* value;
        int result;
        bool mask;
    };
    // The mask carries over from row to row: the first row clears it, the refused rows must leave
    // it cleared, and an unknown key is accepted with 0 but changes nothing. The table ends with
    // the mask on, the default that later tests start from.
    const Property properties[] = {
        {"DEVICE_LISTUP_MODE", "UNMASK_OFFLINE_DEVICE", 0, false},
        {"DEVICE_LISTUP_MODE", "", -1, false},
        {"", "MASK_OFFLINE_DEVICE", -1, false},
        {"OTHER", "MASK_OFFLINE_DEVICE", 0, false},
        {"DEVICE_LISTUP_MODE", "MASK_OFFLINE_DEVICE", 0, true},
        {nullptr, "MASK_OFFLINE_DEVICE", -1, true},
    };
    for (const Property& p : properties) {
        EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetProperty(env, nullptr, Str(p.key), Str(p.value)),
                  p.result);
        EXPECT_EQ(PirlBridge().maskOffline.load(), p.mask);
    }
}

TEST_F(DlnaJniControlPointNetTest, StopReleasesEveryPumpThreadAndStartFeedsThemAgain)
{
    ASSERT_EQ(Start(1), 0);
    jobject callback = Callback();
    // The first call after a start returns at once, with the empty list.
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaUpdateDeviceList(env, nullptr, callback), 42);
    EXPECT_EQ(IntField(callback, "count"), 0);
    jobjectArray udns = static_cast<jobjectArray>(ObjectField(callback, "udns", "[Ljava/lang/String;"));
    // An empty snapshot hands Java an array of length 0, not null, so a callback can loop over it
    // without a check.
    ASSERT_NE(udns, nullptr);
    EXPECT_EQ(env->GetArrayLength(udns), 0);
    // Drain the start's post of the GENA signal (an empty queue: -1).
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaNotifyGenaEvents(env, nullptr, Observer()), -1);

    // Each of the six threads adds one when its first call returns, and only a stop can make that
    // happen here. The count has to be 0 before the stop and 6 after it, which shows that one stop
    // wakes every waiter and not just one.
    std::atomic<int> returned{0};
    std::vector<std::thread> pumps;
    for (int i = 0; i < 3; ++i) {
        pumps.push_back(PirlJavaThread([&](JNIEnv* e) {
            // The object is made inside the thread because a JNIEnv and its local references are
            // valid only in the thread they belong to.
            jobject cb = New(e, kCallbackClass);
            EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaUpdateDeviceList(e, nullptr, cb), -1);
            returned.fetch_add(1);
            // The 0 is right only while the bridge is stopped, since a running one would make this
            // call wait. That is why all six threads are joined before the test starts the bridge
            // again.
            EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaUpdateDeviceList(e, nullptr, cb), 0);
        }));
        pumps.push_back(PirlJavaThread([&](JNIEnv* e) {
            jobject ob = New(e, kObserverClass);
            EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaNotifyGenaEvents(e, nullptr, ob), -1);
            returned.fetch_add(1);
            EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaNotifyGenaEvents(e, nullptr, ob), 0);
        }));
    }
    // The pause gives the threads time to reach their wait. Without it the zero below could merely
    // mean that they had not called the pump yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(returned.load(), 0); // all waiting
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaStop(nullptr, nullptr), 0);
    EXPECT_TRUE(PirlWaitUntil([&] { return returned.load() == 6; }, 10000));
    for (std::thread& t : pumps) {
        t.join();
    }

    // Pumps looping while stopped get the first snapshot of the next start.
    std::atomic<int> snapshots{0};
    std::vector<std::thread> loops;
    for (int i = 0; i < 2; ++i) {
        loops.push_back(PirlJavaThread([&](JNIEnv* e) {
            jobject cb = New(e, kCallbackClass);
            // While the bridge is stopped each call returns at once, so 2000 rounds with a 5 ms
            // pause last at least 10 s and bound the loop. A thread that gets no snapshot before
            // the stop uses up its remaining rounds and then ends, so the join below can take that
            // long.
            for (int round = 0; round < 2000; ++round) {
                int r = Java_com_tavo_pirl_dlna_DlnaJni_dlnaUpdateDeviceList(e, nullptr, cb);
                if (r == 42) {
                    snapshots.fetch_add(1);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(Start(1), 0);
    EXPECT_TRUE(PirlWaitUntil([&] { return snapshots.load() >= 1; }, 10000));
    // The one start post woke one of them; a device-list change or the stop frees the other.
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaStop(nullptr, nullptr), 0);
    for (std::thread& t : loops) {
        t.join();
    }
}

// The three threads ignore what the natives return, because most answers depend on whether the
// bridge was up at that instant. What the test checks is that every start and stop of the main
// thread returns 0 and that all threads can be joined at the end.
TEST_F(DlnaJniControlPointNetTest, StopRacingTheOtherNatives)
{
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    threads.push_back(PirlJavaThread([&](JNIEnv* e) {
        jobject cb = New(e, kCallbackClass);
        while (!done.load()) {
            Java_com_tavo_pirl_dlna_DlnaJni_dlnaUpdateDeviceList(e, nullptr, cb);
            // A callback cut short may leave an exception pending, and most JNI functions must not
            // be called with one.
            e->ExceptionClear();
        }
    }));
    threads.push_back(PirlJavaThread([&](JNIEnv* e) {
        jobject ob = New(e, kObserverClass);
        while (!done.load()) {
            Java_com_tavo_pirl_dlna_DlnaJni_dlnaNotifyGenaEvents(e, nullptr, ob);
        }
    }));
    threads.push_back(PirlJavaThread([&](JNIEnv* e) {
        jobject cb = New(e, kCallbackClass);
        while (!done.load()) {
            // This thread makes a new string in each round and never returns to Java, so without a
            // frame per round its local references would pile up for the whole three seconds.
            e->PushLocalFrame(16);
            Java_com_tavo_pirl_dlna_DlnaJni_dlnaRefreshDmsList(e, nullptr, cb, 1, nullptr);
            Java_com_tavo_pirl_dlna_DlnaJni_dlnaClearAndRefreshDeviceList(e, nullptr, cb, 1, nullptr);
            Java_com_tavo_pirl_dlna_DlnaJni_dlnaIsExistServer(e, nullptr, e->NewStringUTF("uuid:none"));
            // The ioctl starts or stops the control point at random, for both low bits, while the
            // main thread starts and stops the whole bridge, so the two ways of stopping meet in
            // changing order.
            Java_com_tavo_pirl_dlna_DlnaJni_dlnaIoctl(e, nullptr, 1, (std::rand() & 1) ? 0x4003 : 0x8003);
            Java_com_tavo_pirl_dlna_DlnaJni_dlnaIoctl(e, nullptr, 2, 0);
            e->PopLocalFrame(nullptr);
        }
    }));
    // The steady clock does not jump with the wall clock. With 20 ms in each round there are at
    // most about 150 starts and stops.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
        ASSERT_EQ(Start(3), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaStop(nullptr, nullptr), 0);
    }
    // The flag is set after the last stop, so no pump is left waiting in a running bridge, where
    // it would not see the flag. In a stopped one the calls return at once and each loop gets to
    // its check.
    done.store(true);
    for (std::thread& t : threads) {
        t.join();
    }
}

// Records put straight into the holder's device list: the snapshot's limit, its texts and
// states, and the offline mask.
TEST_F(DlnaJniControlPointNetTest, SnapshotLimitTextsStatesAndTheOfflineMask)
{
    ASSERT_EQ(Start(1), 0);
    PirlCP& holder = PirlBridge().holder;
    // The name mixes markup, which has to pass unchanged, a four-byte sequence that becomes the
    // surrogate pair D83C DFB5, and 0xFF, a byte that never occurs in UTF-8 and has to come out as
    // one U+FFFD.
    const char name[] = "<b>Tom & \"Jerry\"</b> \xF0\x9F\x8E\xB5 \xFF";
    {
        // The shared lifetime lock keeps a stop from taking the holder away, and the mutex guards
        // the list. They are taken in this order, and the block ends before the next native is
        // called, because the natives take these locks themselves.
        std::shared_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
        VaskMutexGuard guard(*GetDeviceListMutex());
        // 130 records are two more than a snapshot holds. Record 1 is in the error state, record 2
        // inactive and the others deactivated, so the first three entries cover three states.
        for (int i = 0; i < 130; ++i) {
            std::string udn = "uuid:record-" + std::to_string(i);
            CclDevice* device = new CclDevice(udn.c_str(), i == 0 ? name : "plain", nullptr);
            device->SetDeviceState(i == 1
                                       ? CCL_DEVICE_STATE_ERROR
                                       : (i == 2 ? CCL_DEVICE_STATE_INACTIVE : CCL_DEVICE_STATE_DEACTIVATED));
            // The records that are not in the error state get a code as well, 5. The snapshot has
            // to report 0 for them, which e[0] checks, while record 1 shows its 9.
            device->SetDeviceErrorCode(i == 1 ? 9 : 5);
            ASSERT_TRUE(holder.GetDeviceList()->AddDevice(device));
        }
    }
    jobject callback = Callback();
    PirlAndroidLogCapture log;
    ASSERT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetProperty(env, nullptr, Str("DEVICE_LISTUP_MODE"),
                                                              Str("UNMASK_OFFLINE_DEVICE")),
              0);
    // Unlike the update pump, a refresh does not wait for a signal: it reports the list as it
    // stands, so the records added by hand show up at once.
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaRefreshDmsList(env, nullptr, callback, 3, nullptr), 42);
    EXPECT_EQ(IntField(callback, "count"), 128);
    EXPECT_TRUE(log.Contains("WARNING: too many devices: 130 (limit:128)"));
    EXPECT_EQ(StateOf(callback, "uuid:record-2"), 2); // kept while unmasked
    jobjectArray names = static_cast<jobjectArray>(ObjectField(callback, "names", "[Ljava/lang/String;"));
    jstring first = static_cast<jstring>(env->GetObjectArrayElement(names, 0));
    const jchar* chars = env->GetStringChars(first, nullptr);
    // The length comes from GetStringLength because JNI does not promise a terminator after these
    // characters. The units are copied before the release, after which the pointer is no longer
    // valid.
    std::u16string text(reinterpret_cast<const char16_t*>(chars), env->GetStringLength(first));
    env->ReleaseStringChars(first, chars);
    EXPECT_EQ(text, u"<b>Tom & \"Jerry\"</b> \U0001F3B5 \uFFFD");
    jintArray states = static_cast<jintArray>(ObjectField(callback, "states", "[I"));
    jintArray errors = static_cast<jintArray>(ObjectField(callback, "errors", "[I"));
    jint s[3], e[3];
    env->GetIntArrayRegion(states, 0, 3, s);
    env->GetIntArrayRegion(errors, 0, 3, e);
    EXPECT_EQ(s[1], 4);
    EXPECT_EQ(e[1], 9); // the error code only in state 4
    EXPECT_EQ(s[0], 3);
    EXPECT_EQ(e[0], 0);

    // Masked again: the inactive record goes, with its last error.
    DlnaJni_SetError(7, "stale", "uuid:record-2");
    ASSERT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetProperty(env, nullptr, Str("DEVICE_LISTUP_MODE"),
                                                              Str("MASK_OFFLINE_DEVICE")),
              0);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaRefreshDmsList(env, nullptr, callback, 3, nullptr), 42);
    EXPECT_EQ(StateOf(callback, "uuid:record-2"), 0);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetLastError(env, nullptr, Str("uuid:record-2")), 0);
    // A deactivated record still counts as existing: the mask drops the inactive ones, not
    // everything that is not active.
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaIsExistServer(env, nullptr, Str("uuid:record-3")), 1);

    // Clearing everything empties the list.
    EXPECT_EQ(
        Java_com_tavo_pirl_dlna_DlnaJni_dlnaClearAndRefreshDeviceList(env, nullptr, callback, 1, nullptr),
        42);
    // The count is 0 and no longer 128 because the snapshot is taken after the clear.
    EXPECT_EQ(IntField(callback, "count"), 0);
}

// Events handed to the bridge's listener as the GENA workers hand them: one per pump call,
// oldest first, texts through the UTF-8 decoder, and what is queued at a stop dropped.
TEST_F(DlnaJniControlPointNetTest, GenaPumpDeliversQueuedEventsInOrder)
{
    ASSERT_EQ(Start(2), 0);
    jobject observer = Observer();
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaNotifyGenaEvents(env, nullptr, observer),
              -1); // the start's post
    char name[] = "LastChange";
    // 0xC3 opens a two-byte sequence, but the next byte is '<', which cannot continue it. The
    // decoder has to put one U+FFFD for the broken lead byte and keep the '<', or the closing tag
    // would be damaged.
    char value[] = "<Event>\xF0\x9F\x8E\xB5 \xC3</Event>";
    UpnpArgument variable{name, value};
    // The numbers 4, 5 and 6 are the sequence numbers, compared below with 4 + i. The first event
    // carries no variables and a null pointer, for which Java has to get two arrays of length 0
    // and not null.
    const UpnpGenaEvent events[] = {{nullptr, 0, 4}, {&variable, 1, 5}, {&variable, 1, 6}};
    const char* const udns[] = {"uuid:a", "uuid:b", "uuid:c"};
    // All three are queued before the pump runs again, so each needs its own place in the queue: a
    // pump that kept only the latest event would fail in the first round below.
    for (int i = 0; i < 3; ++i) {
        PirlBridge().genaListener.EventOccured(udns[i], events[i]);
    }
    jclass cls = env->GetObjectClass(observer);
    jmethodID get = env->GetMethodID(cls, "get", "(I)Lcom/tavo/pirl/dlna/PirlGenaEvent;");
    for (int i = 0; i < 3; ++i) {
        // 0 stands for a delivered event here, but a stopped bridge returns 0 too. The recorded
        // event itself is therefore fetched and checked in each round.
        ASSERT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaNotifyGenaEvents(env, nullptr, observer), 0);
        jobject event = env->CallObjectMethod(observer, get, i);
        ASSERT_FALSE(env->ExceptionCheck());
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(Text(static_cast<jstring>(ObjectField(event, "mUdn", "Ljava/lang/String;"))), udns[i]);
        EXPECT_EQ(IntField(event, "mSEQ"), 4 + i);
        EXPECT_EQ(IntField(event, "mStateVariablesNum"), i == 0 ? 0 : 1);
        jobjectArray names = static_cast<jobjectArray>(ObjectField(event, "mName", "[Ljava/lang/String;"));
        jobjectArray values = static_cast<jobjectArray>(ObjectField(event, "mValue", "[Ljava/lang/String;"));
        ASSERT_NE(names, nullptr);
        ASSERT_NE(values, nullptr);
        ASSERT_EQ(env->GetArrayLength(values), i == 0 ? 0 : 1);
        if (i > 0) {
            jstring v = static_cast<jstring>(env->GetObjectArrayElement(values, 0));
            const jchar* chars = env->GetStringChars(v, nullptr);
            std::u16string text(reinterpret_cast<const char16_t*>(chars), env->GetStringLength(v));
            env->ReleaseStringChars(v, chars);
            EXPECT_EQ(text, u"<Event>\U0001F3B5 \uFFFD</Event>");
        }
    }
    // Queued when the bridge stops: dropped with the queue, Java never called.
    PirlBridge().genaListener.EventOccured("uuid:late", events[1]);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaStop(nullptr, nullptr), 0);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaNotifyGenaEvents(env, nullptr, observer), 0);
    jmethodID size = env->GetMethodID(cls, "size", "()I");
    // The observer still holds the three events from before, so the late one reached it neither
    // during the stop nor through the call after it.
    EXPECT_EQ(env->CallIntMethod(observer, size), 3);
    EXPECT_FALSE(env->ExceptionCheck());
}

TEST_F(DlnaJniControlPointNetTest, HostedDeviceIsListedSubscribedAndItsEventsPumped)
{
    ASSERT_NE(g_switch, nullptr);
    const std::string udn = g_switch->udn;
    ASSERT_FALSE(udn.empty());
    Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetEventPort(env, nullptr, 40611, 0);
    ASSERT_EQ(Start(4), 0);
    jobject callback = Callback();
    // The refresh natives report the list as it is now; the search's answers come after.
    ASSERT_TRUE(PirlWaitUntil(
        [&] {
            // The search may take many polls, and each one leaves references behind, so every poll
            // gets a frame of its own and drops it before returning.
            env->PushLocalFrame(32);
            Java_com_tavo_pirl_dlna_DlnaJni_dlnaRefreshDeviceList(env, nullptr, callback, 1, nullptr);
            bool active = StateOf(callback, udn) == 1;
            env->PopLocalFrame(nullptr);
            return active;
        },
        30000, 500))
        << "the switch (its SwitchPower SCPD included) never became active";
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaIsExistServer(env, nullptr, Str(udn.c_str())), 1);

    PirlCP& holder = PirlBridge().holder;
    {
        std::shared_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
        VaskMutexGuard guard(*GetDeviceListMutex());
        // The _NoLock lookups leave the locking to the caller, hence the two locks above. The
        // service is found with 0 as the last argument and not with 2, and an unknown UDN gives
        // null.
        EXPECT_NE(GetUpnpCpService_NoLock(udn.c_str(), "urn:schemas-upnp-org:service:SwitchPower", 0),
                  nullptr);
        EXPECT_EQ(GetUpnpCpService_NoLock(udn.c_str(), "urn:schemas-upnp-org:service:SwitchPower", 2),
                  nullptr);
        EXPECT_EQ(GetUpnpCpService_NoLock("uuid:nobody", "urn:schemas-upnp-org:service:SwitchPower", 0),
                  nullptr);
    }
    // A subscription on the holder's objects, as dlnaSubscribe makes it; the stop deletes it.
    {
        std::shared_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
        CclGenaSubscriptionBuilder builder(udn.c_str(), "urn:schemas-upnp-org:service:SwitchPower", 1,
                                           "/pirl/gena");
        CclGenaSubscription* sub = builder.CreateGenaSubscription(*holder.GetControlPoint());
        ASSERT_NE(sub, nullptr);
        // The listener is set before the subscription goes to the manager, because a device sends
        // its first event as soon as it has accepted the subscription, and that event would
        // otherwise have nowhere to go.
        sub->SetGenaEventListener(&PirlBridge().genaListener);
        ASSERT_EQ(holder.GetSubscriptionManager()->AddGenaSubscription(sub), 0);
        // The holder's mutex is taken only for adding to its list, after the manager's call has
        // returned, so it is not held while the subscription is being set up.
        VaskMutexGuard guard(holder.GetMutex());
        holder.GetSubscriptions().add(sub);
    }
    // A stop frees the pump should the device never send.
    std::atomic<bool> finished{false};
    // The loop checks the flag every 100 ms, 300 times, which gives the device about 30 s and
    // still lets the join come quickly on success. The stop needs no env, so this can be a plain
    // thread that is not attached to the VM.
    std::thread watchdog([&] {
        for (int i = 0; i < 300 && !finished.load(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!finished.load()) {
            Java_com_tavo_pirl_dlna_DlnaJni_dlnaStop(nullptr, nullptr);
        }
    });
    jobject observer = Observer();
    jclass observerClass = env->GetObjectClass(observer);
    jmethodID size = env->GetMethodID(observerClass, "size", "()I");
    jmethodID get = env->GetMethodID(observerClass, "get", "(I)Lcom/tavo/pirl/dlna/PirlGenaEvent;");
    auto recorded = [&] {
        int n = env->CallIntMethod(observer, size);
        EXPECT_FALSE(env->ExceptionCheck());
        return n;
    };
    // The pump's result alone does not tell whether an event came, so the observer's count
    // decides. The first call may only use up the start's post and return -1; the next one then
    // delivers. The count is checked before each call, since one pump call too many would block. A
    // 0 with the bridge no longer running means that the watchdog stopped it.
    auto pumpUntil = [&](int events) {
        for (int calls = 0; calls < 10 && recorded() < events; ++calls) {
            if (Java_com_tavo_pirl_dlna_DlnaJni_dlnaNotifyGenaEvents(env, nullptr, observer) == 0 &&
                !PirlBridge().running.load()) {
                break;
            }
        }
        return recorded() >= events;
    };
    ASSERT_TRUE(pumpUntil(1)) << "no initial event";
    // The change is sent only once the first event is in, so that it arrives as an event of its
    // own and is not already part of the initial state.
    g_switch->Send("on");
    ASSERT_TRUE(pumpUntil(2)) << "no event after the change";
    finished.store(true);
    watchdog.join();
    for (int i = 0; i < 2; ++i) {
        jobject event = env->CallObjectMethod(observer, get, i);
        ASSERT_FALSE(env->ExceptionCheck());
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(Text(static_cast<jstring>(ObjectField(event, "mUdn", "Ljava/lang/String;"))), udn);
        // GENA numbers the initial event 0 and counts up from there, so the event after "on" has
        // to be 1. A gap would mean that an event was lost.
        EXPECT_EQ(IntField(event, "mSEQ"), i);
        const int count = IntField(event, "mStateVariablesNum");
        jobjectArray names = static_cast<jobjectArray>(ObjectField(event, "mName", "[Ljava/lang/String;"));
        jobjectArray values = static_cast<jobjectArray>(ObjectField(event, "mValue", "[Ljava/lang/String;"));
        ASSERT_EQ(env->GetArrayLength(names), count);
        ASSERT_EQ(env->GetArrayLength(values), count);
        std::string status = "<none>";
        for (int k = 0; k < count; ++k) {
            if (Text(static_cast<jstring>(env->GetObjectArrayElement(names, k))) == "Status") {
                status = Text(static_cast<jstring>(env->GetObjectArrayElement(values, k)));
            }
        }
        EXPECT_EQ(status, i == 0 ? "0" : "1");
    }

    // The device leaves with a byebye: the mask (on by default) purges the inactive record
    // from the next snapshot, and its last error with it.
    DlnaJni_SetError(7, "stale", udn.c_str());
    // Quit ends the child's command loop, and the child then stops its device, which sends the
    // byebye. The polling below waits until that message has taken effect in the list.
    g_switch->Quit();
    EXPECT_TRUE(PirlWaitUntil(
        [&] {
            env->PushLocalFrame(32);
            Java_com_tavo_pirl_dlna_DlnaJni_dlnaRefreshDeviceList(env, nullptr, callback, 1, nullptr);
            bool gone = StateOf(callback, udn) == 0;
            env->PopLocalFrame(nullptr);
            return gone;
        },
        20000, 200));
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetLastError(env, nullptr, Str(udn.c_str())), 0);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaIsExistServer(env, nullptr, Str(udn.c_str())), 0);
}

// Callbacks and observers may call natives: the pumps hold neither the lifetime lock nor the
// device-list mutex while Java runs (a second take would abort under the lock-rank check).
TEST_F(DlnaJniControlPointNetTest, CallbacksMayCallNatives)
{
    // This process links the natives statically: the two the Java side calls are bound here,
    // as loading libpirl.so binds them by name.
    jclass jni = env->FindClass("com/tavo/pirl/dlna/DlnaJni");
    ASSERT_NE(jni, nullptr);
    const JNINativeMethod natives[] = {
        {const_cast<char*>("dlnaIsExistServer"), const_cast<char*>("(Ljava/lang/String;)I"),
         reinterpret_cast<void*>(Java_com_tavo_pirl_dlna_DlnaJni_dlnaIsExistServer)},
        {const_cast<char*>("dlnaIoctl"), const_cast<char*>("(II)I"),
         reinterpret_cast<void*>(Java_com_tavo_pirl_dlna_DlnaJni_dlnaIoctl)},
    };
    // The binding has to be done before the first callback runs: a Java call to a native that is
    // not bound throws UnsatisfiedLinkError. The count has to match the array.
    ASSERT_EQ(env->RegisterNatives(jni, natives, 2), JNI_OK);
    env->DeleteLocalRef(jni);
    ASSERT_EQ(Start(1), 0);
    {
        std::shared_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
        VaskMutexGuard guard(*GetDeviceListMutex());
        for (int i = 0; i < 3; ++i) {
            std::string udn = "uuid:reentrant-" + std::to_string(i);
            CclDevice* device = new CclDevice(udn.c_str(), "plain", nullptr);
            device->SetDeviceState(CCL_DEVICE_STATE_ACTIVE);
            ASSERT_TRUE(PirlBridge().holder.GetDeviceList()->AddDevice(device));
        }
    }
    jobject callback = New(env, "com/tavo/pirl/dlna/NativeCallingDeviceListCallback");
    ASSERT_NE(callback, nullptr);
    // The records were added after the start, yet the first pump call lists them: the start's post
    // only wakes the pump, and the snapshot is taken when the call runs.
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaUpdateDeviceList(env, nullptr, callback),
              42); // the start's post
    // The callback asks dlnaIsExistServer and dlnaIoctl from inside the pump. The 3 matches the
    // records added above and the 1 is the mode given to Start, so both natives gave real answers
    // while the pump was still on the stack.
    EXPECT_EQ(IntField(callback, "listed"), 3);
    EXPECT_EQ(IntField(callback, "mode"), 1);
    // The refresh natives call Java from their own path, so they are tried with the same callback:
    // one plain refresh and one that clears the list first.
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaRefreshDmsList(env, nullptr, callback, 1, nullptr), 42);
    EXPECT_EQ(IntField(callback, "listed"), 3);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaClearAndRefreshDmsList(env, nullptr, callback, 1, nullptr),
              42);

    jobject observer = New(env, "com/tavo/pirl/dlna/NativeCallingGenaObserver");
    ASSERT_NE(observer, nullptr);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaNotifyGenaEvents(env, nullptr, observer),
              -1); // the start's post
    const UpnpGenaEvent event = {nullptr, 0, 0};
    // The event names a UDN that the test itself put into the list, so the observer's own lookup
    // has something to ask for while the GENA pump is delivering.
    PirlBridge().genaListener.EventOccured("uuid:reentrant-1", event);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaNotifyGenaEvents(env, nullptr, observer), 0);
    EXPECT_EQ(IntField(observer, "exists"), 1);
    EXPECT_EQ(IntField(observer, "mode"), 1);
    EXPECT_FALSE(env->ExceptionCheck());
}

} // namespace
