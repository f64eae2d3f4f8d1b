// The device-event queues and the two pumps against a real VM (-Xcheck:jni): the pumps run on
// the test's Java thread with the scripted Java callbacks of the test library, native threads
// play the HTTP workers and the dispatch thread.
#include <string.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "PirlDmsDeviceEvents.h"
#include "PirlTestJvmLoaded.h"
#include "PirlTestWait.h"

using namespace _PirlNetworkAccessControlInterface;

namespace
{

// The value the scripted Java callbacks throw for.
const int kThrow = 99;

// Builds a request that borrows its texts: the structure holds pointers, so uri must stay valid as
// long as the result is used. The tests pass string literals.
_ACCESS_CHECK_INFO Check(const char* uri)
{
    _ACCESS_CHECK_INFO info;
    // Members not assigned below are then zero or null instead of indeterminate.
    memset(&info, 0, sizeof(info));
    info.clientMacAddress = "02:00:00:00:00:01";
    info.clientIpAddress = "10.0.0.2";
    info.clientPort = 40000;
    info.method = "GET";
    info.uri = uri;
    info.localIpAddress = "10.0.0.1";
    info.localPort = 8200;
    info.avClientInfo = nullptr; // a null text travels as empty
    info.physicalUnitInfo = "unit";
    info.soapAction = "";
    return info;
}

// The null physicalUnitInfo is deliberate: it shows up as the empty last pair of brackets in the
// lines Java records.
_ACCESS_NOTIFY_INFO Notify(int layer, int status)
{
    _ACCESS_NOTIFY_INFO info;
    info.layer = layer;
    info.status = status;
    info.avClientInfo = "av";
    info.physicalUnitInfo = nullptr;
    info.clientMacAddress = "ip:10.0.0.3";
    info.clientIpAddress = "10.0.0.3";
    return info;
}

// Each test gets fresh queues, a registered callback and new scripted Java objects. The test
// thread runs the pumps, while helper threads collected in the threads vector ask for verdicts,
// raise events or act as watchdog. The first call of each pump after initialisation returns -1 at
// once, so most tests spend that call before they start measuring.
class PirlDmsDeviceEventsTest : public PirlJvmTest
{
  protected:
    // The Java objects are local references, usable just on this thread; a test that pumps on
    // another thread has to make global ones.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PirlJvmTest::SetUp());
        context = New("android/content/Context");
        status = New("com/tavo/pirl/dlna/ScriptedDmsStatusCallback");
        check = New("com/tavo/pirl/dlna/ScriptedDmsAccessCheck");
        ASSERT_EQ(dmsEventsInitialize(), 0);
        dmsEventsSetCallbackRegistered(true);
        // The time-out is set again at both ends because several tests shorten or lengthen it.
        dmsSetAccessCheckTimeoutMs(PIRL_DMS_ACCESS_CHECK_TIMEOUT_MS);
    }
    // The order matters. Removing the callback and closing the sync queue release workers that
    // still wait for a verdict, and done ends the watchdog's wait; joining first would hang until
    // their time-outs ran out. Some tests call this and SetUp themselves for each table row, so
    // the threads and done must be ready for reuse afterwards.
    void TearDown() override
    {
        dmsEventsSetCallbackRegistered(false);
        dmsEventsCloseSync();
        dmsEventsFinalize();
        done.store(true);
        for (std::thread& t : threads) {
            t.join();
        }
        threads.clear();
        done.store(false);
        dmsSetAccessCheckTimeoutMs(PIRL_DMS_ACCESS_CHECK_TIMEOUT_MS);
        EXPECT_FALSE(env->ExceptionCheck());
        env->DeleteLocalRef(context);
        env->DeleteLocalRef(status);
        env->DeleteLocalRef(check);
    }
    // Needs a constructor without arguments and returns a local reference, which TearDown deletes.
    jobject New(const char* name)
    {
        jclass cls = env->FindClass(name);
        EXPECT_NE(cls, nullptr) << name;
        jobject object = env->NewObject(cls, env->GetMethodID(cls, "<init>", "()V"));
        EXPECT_FALSE(env->ExceptionCheck());
        env->DeleteLocalRef(cls);
        return object;
    }
    // The calls Java has received so far, one line each and in order. The list grows over the life
    // of the status object, so a second look includes the earlier lines.
    std::vector<std::string> Seen()
    {
        jclass cls = env->GetObjectClass(status);
        jobjectArray lines = static_cast<jobjectArray>(
            env->CallObjectMethod(status, env->GetMethodID(cls, "seen", "()[Ljava/lang/String;")));
        EXPECT_FALSE(env->ExceptionCheck());
        std::vector<std::string> out = PirlTestJvm::Strings(env, lines);
        env->DeleteLocalRef(lines);
        env->DeleteLocalRef(cls);
        return out;
    }
    // Scripts the result of one coming status callback; kThrow makes that call throw. Calls
    // without a scripted answer return 0, which is why the tests script just the first ones.
    void Answer(int value)
    {
        jclass cls = env->GetObjectClass(status);
        env->CallVoidMethod(status, env->GetMethodID(cls, "answer", "(I)V"), value);
        EXPECT_FALSE(env->ExceptionCheck());
        env->DeleteLocalRef(cls);
    }
    // verdict is an int field in Java and the others are long, and JNI needs the exact signature
    // to find a field.
    void SetCheck(const char* field, jlong value)
    {
        jclass cls = env->GetObjectClass(check);
        if (strcmp(field, "verdict") == 0) {
            env->SetIntField(check, env->GetFieldID(cls, field, "I"), static_cast<jint>(value));
        } else {
            env->SetLongField(check, env->GetFieldID(cls, field, "J"), value);
        }
        env->DeleteLocalRef(cls);
    }
    // One call of the status pump on the test's thread. It may block until an event arrives or the
    // callback is removed.
    int StatusPump() { return dmsUpdateDmsStatus(env, context, status); }
    int CheckPump() { return dmsAccessCheckSync(env, context, check); }
    // A worker that asks and records its verdict and how long it waited.
    void Worker(const char* uri, std::atomic<int>* verdict, std::atomic<int64_t>* waited)
    {
        // Captured by value because Worker returns while the thread is still running. The atomics
        // behind the pointers belong to the calling test.
        threads.emplace_back([uri, verdict, waited] {
            _ACCESS_CHECK_INFO info = Check(uri);
            int64_t start = PirlNowMs();
            verdict->store(dmsEnqueueJAccessCheckSync(&info));
            if (waited != nullptr) {
                waited->store(PirlNowMs() - start);
            }
        });
    }
    // Releases the pumps should a test's pump never return.
    void Watchdog(int ms)
    {
        // If done isn't set within ms, removing the callback makes a blocked pump return -1. A
        // hang thus turns into a failed expectation instead of stopping the whole run.
        threads.emplace_back([ms, this] {
            if (!PirlWaitUntil([this] { return done.load(); }, ms)) {
                dmsEventsSetCallbackRegistered(false);
            }
        });
    }

    jobject context = nullptr;
    jobject status = nullptr;
    jobject check = nullptr;
    std::vector<std::thread> threads;
    // Set by the test once its pumps have returned, and polled by the watchdog thread, hence
    // atomic.
    std::atomic<bool> done{false};
};

TEST_F(PirlDmsDeviceEventsTest, FirstStatusPumpReturnsAtOnceAndTheSecondWaitsForAnEvent)
{
    int64_t start = PirlNowMs();
    // Nothing has been queued yet, and still this call must not block.
    EXPECT_EQ(StatusPump(), -1);
    EXPECT_LT(PirlNowMs() - start, 500);

    // The event comes after 300 ms, when the second pump call should already be waiting.
    threads.emplace_back([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        OnMediaServerStarted(nullptr);
    });
    Watchdog(5000);
    start = PirlNowMs();
    EXPECT_EQ(StatusPump(), 0);
    // The bound is below the 300 ms sleep because the measurement starts slightly after that
    // thread does.
    EXPECT_GE(PirlNowMs() - start, 250);
    done.store(true);
    EXPECT_EQ(Seen(), std::vector<std::string>({"status 2"}));
    EXPECT_EQ(dmsGetStatusValue(), 2);
}

// One drain per call: the value Java returns ends it early, and what is left waits.
TEST_F(PirlDmsDeviceEventsTest, StatusPumpDrainsUntilJavaReturnsNonZero)
{
    // firstResult and firstSeen describe just the first drain; the lines Java has seen in the end
    // are the same for the three rows.
    struct Case {
        const char* name;
        std::vector<int> answers;
        int firstResult;
        size_t firstSeen;
    };
    // Zeros let the drain go through the three events. A 5 stops it after one event and becomes
    // the pump's result; an exception stops it as well and gives -1.
    const Case cases[] = {
        {"all answered 0", {0, 0, 0}, 0, 3},
        {"first answered 5", {5}, 5, 1},
        {"first throws", {kThrow}, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the row with new queues and a new Java object, so lines and answers from the row
        // before can't leak in. The fixture's own TearDown then matches the last SetUp.
        TearDown();
        SetUp();
        EXPECT_EQ(StatusPump(), -1); // the initial post
        for (int answer : c.answers) {
            Answer(answer);
        }
        _ACCESS_NOTIFY_INFO notify = Notify(3, 0);
        _ACCESS_CHECK_INFO info = Check("/item");
        EXPECT_EQ(dmsEnqueueJUpdateStatus(1), 0);
        EXPECT_EQ(dmsEnqueueJDeviceNotify(&notify), 0);
        EXPECT_EQ(dmsEnqueueJCheckAccess(&info), 0);
        EXPECT_EQ(StatusPump(), c.firstResult);
        EXPECT_FALSE(env->ExceptionCheck());
        EXPECT_EQ(Seen().size(), c.firstSeen);
        // The status value is updated even in the row where Java threw on that very event.
        EXPECT_EQ(dmsGetStatusValue(), 1);
        if (c.firstSeen < 3) {
            EXPECT_EQ(StatusPump(), 0); // the rest, posted once per event
        }
        // Order is kept across both drains, and the event that ended the first one is not
        // delivered again: it appears once.
        EXPECT_EQ(Seen(), std::vector<std::string>({"status 1", "notify 3 0 [ip:10.0.0.3] 10.0.0.3 [av] []",
                                                    "check GET /item 02:00:00:00:00:01"}));
    }
}

// Without a status pump, clients' notifications stop queuing at the limit; status still queues.
TEST(PirlDeviceEventQueueTest, AccessEventsAreBoundedAndStatusIsNot)
{
    PirlDeviceEventQueue queue(64);
    _ACCESS_NOTIFY_INFO notify = Notify(2, 1);
    _ACCESS_CHECK_INFO check = Check("/x");
    for (int i = 0; i < PirlDeviceEventQueue::m_MAX_ACCESS_EVENTS; ++i) {
        ASSERT_EQ(queue.EnqueueJDeviceNotify(&notify), 0) << i;
    }
    // Notifications and access checks share one limit, so a queue filled with notifications alone
    // refuses a check too.
    EXPECT_EQ(queue.EnqueueJDeviceNotify(&notify), -1);
    EXPECT_EQ(queue.EnqueueJCheckAccess(&check), -1);
    EXPECT_EQ(queue.EnqueueJUpdateStatus(2), 0);
    EXPECT_EQ(queue.EnqueueJDeviceNotify(nullptr), -1);
    // The full load plus the one status event; the refused calls and the null one added nothing.
    EXPECT_EQ(queue.Size(), PirlDeviceEventQueue::m_MAX_ACCESS_EVENTS + 1);
    // The caller owns the event it takes out. The oldest comes first, so this is a notification
    // and not the status queued last.
    std::unique_ptr<pirlDeviceEvent> first(queue.GetQueue());
    ASSERT_TRUE(first && first->notify);
    EXPECT_STREQ(first->notify->info.clientMacAddress, "ip:10.0.0.3");
    EXPECT_STREQ(first->notify->info.physicalUnitInfo, ""); // a null text is copied as empty
}

TEST_F(PirlDmsDeviceEventsTest, StatusValueIsSetEvenWhenUpdateStatusFails)
{
    EXPECT_EQ(StatusPump(), -1);
    // Just the next status callback throws; the error event after it is answered normally, so its
    // pump returns 0.
    Answer(kThrow);
    OnMediaServerStarted(nullptr);
    EXPECT_EQ(StatusPump(), -1);
    EXPECT_EQ(dmsGetStatusValue(), 2);
    OnMediaServerError(nullptr, 0x2004);
    EXPECT_EQ(StatusPump(), 0);
    // The error code 0x2004 is not what is kept: any caller asking for the status sees -1.
    EXPECT_EQ(dmsGetStatusValue(), -1);
}

// Checks two states in turn, first with the queues gone and then with queues but no callback. The
// calls must fail with -1 instead of waiting, and one limit of 500 ms covers both halves.
TEST_F(PirlDmsDeviceEventsTest, PumpsWithoutQueuesOrCallbackReturnAtOnce)
{
    dmsEventsCloseSync();
    dmsEventsFinalize();
    int64_t start = PirlNowMs();
    EXPECT_EQ(StatusPump(), -1);
    EXPECT_EQ(CheckPump(), -1);
    EXPECT_EQ(dmsEnqueueJUpdateStatus(2), -1);
    _ACCESS_CHECK_INFO info = Check("/x");
    EXPECT_EQ(dmsEnqueueJAccessCheckSync(&info), -1);
    EXPECT_EQ(dmsEnqueueJAccessCheckSync(nullptr), -1);
    EXPECT_EQ(dmsEnqueueJDeviceNotify(nullptr), -1);

    // The queues are back, so the failures that follow come from the missing callback alone.
    ASSERT_EQ(dmsEventsInitialize(), 0);
    dmsEventsSetCallbackRegistered(false);
    EXPECT_EQ(StatusPump(), -1);
    EXPECT_EQ(CheckPump(), -1);
    // Nobody would answer: the table decides at once, not after the time-out.
    EXPECT_EQ(dmsEnqueueJAccessCheckSync(&info), -1);
    EXPECT_LT(PirlNowMs() - start, 500);
}

TEST_F(PirlDmsDeviceEventsTest, RemovingTheCallbackReleasesBlockedPumpAndEveryWaitingWorker)
{
    // Far above the 5000 ms limits used below, so workers that return in time were released by the
    // removal and not by their time-out.
    dmsSetAccessCheckTimeoutMs(20000);
    EXPECT_EQ(StatusPump(), -1);
    EXPECT_EQ(CheckPump(), -1);
    // 5 is not a possible outcome here and means that no answer has arrived yet; the waits below
    // poll for it to change.
    std::atomic<int> verdicts[3] = {{5}, {5}, {5}};
    std::atomic<int64_t> waited[3] = {{0}, {0}, {0}};
    for (int i = 0; i < 3; ++i) {
        Worker("/verdict/0", &verdicts[i], &waited[i]);
    }
    threads.emplace_back([] {
        // Gives the workers and the status pump time to block, so the removal has something to
        // release.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        dmsEventsSetCallbackRegistered(false);
    });
    int64_t start = PirlNowMs();
    EXPECT_EQ(StatusPump(), -1); // blocked until the removal
    EXPECT_LT(PirlNowMs() - start, 5000);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(PirlWaitUntil([&] { return verdicts[i].load() != 5; }, 5000));
        // The URI would have earned a 0 had Java been asked. No check pump is running, so -1 shows
        // a release without a verdict.
        EXPECT_EQ(verdicts[i].load(), -1);
        EXPECT_LT(waited[i].load(), 5000);
    }
}

TEST_F(PirlDmsDeviceEventsTest, EachWorkerGetsTheVerdictOfItsOwnRequest)
{
    EXPECT_EQ(CheckPump(), -1);
    struct Case {
        const char* uri;
        int verdict;
    };
    // The scripted check answers with the number at the end of the URI, so a verdict handed to the
    // wrong worker shows up as a mismatch.
    const Case cases[] = {{"/verdict/0", 0}, {"/verdict/1", 1}, {"/verdict/2", 2}};
    std::atomic<int> verdicts[3] = {{5}, {5}, {5}};
    for (int i = 0; i < 3; ++i) {
        Worker(cases[i].uri, &verdicts[i], nullptr);
    }
    Watchdog(10000);
    std::vector<int> answered;
    // Each call serves one request and returns its verdict, so three workers take three calls.
    for (int i = 0; i < 3; ++i) {
        answered.push_back(CheckPump());
    }
    done.store(true);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(PirlWaitUntil([&] { return verdicts[i].load() != 5; }, 5000));
        EXPECT_EQ(verdicts[i].load(), cases[i].verdict) << cases[i].uri;
    }
    // The workers race to enqueue, so the order of the answers varies from run to run; sorting
    // leaves just the set to compare.
    std::sort(answered.begin(), answered.end());
    EXPECT_EQ(answered, std::vector<int>({0, 1, 2}));
}

// A verdict within the time-out is the worker's; a later one (or a Java failure) is nobody's.
TEST_F(PirlDmsDeviceEventsTest, LateOrFailedAnswersGiveNoVerdict)
{
    struct Case {
        const char* name;
        int verdict;
        long delayMs;
        unsigned int timeoutMs;
        int expected;
    };
    // Java needs 1000 ms of an allowed 3000, so the worker gets 0. In the second row the worker
    // gives up after 300 ms and gets -1, while Java finishes at 1200. In the third the exception
    // itself gives -1, well before the time-out.
    const Case cases[] = {
        {"answer after 1 s within 3 s", 0, 1000, 3000, 0},
        {"answer after the time-out", 0, 1200, 300, -1},
        {"callback throws", kThrow, 0, 3000, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        EXPECT_EQ(CheckPump(), -1);
        // Must follow SetUp, which restores the default time-out.
        dmsSetAccessCheckTimeoutMs(c.timeoutMs);
        SetCheck("verdict", c.verdict);
        SetCheck("delayMs", c.delayMs);
        std::atomic<int> verdict{5};
        Worker("/item", &verdict, nullptr);
        Watchdog(10000);
        int pumped = CheckPump();
        done.store(true);
        // The pump reports what Java returned even when the worker has left: in the second row it
        // returns 0 and the worker got -1.
        EXPECT_EQ(pumped, c.verdict == kThrow ? -1 : c.verdict);
        EXPECT_FALSE(env->ExceptionCheck());
        ASSERT_TRUE(PirlWaitUntil([&] { return verdict.load() != 5; }, 5000));
        EXPECT_EQ(verdict.load(), c.expected);
    }
}

// While Java is busy with one request, a second one waits in the queue. Its worker must still
// leave at its own time-out rather than when Java comes back.
TEST_F(PirlDmsDeviceEventsTest, HungJavaCallbackHoldsNoOtherWorkerPastItsTimeOut)
{
    EXPECT_EQ(CheckPump(), -1);
    dmsSetAccessCheckTimeoutMs(300);
    SetCheck("verdict", 0);
    SetCheck("delayMs", 1500);
    std::atomic<int> first{5}, second{5};
    std::atomic<int64_t> secondWaited{0};
    Worker("/first", &first, nullptr);
    // Starts 100 ms late so that the pump already has the first request. With a time-out of 300 ms
    // this worker should leave at about 400 ms, long before Java returns at 1500, hence the limit
    // of 1000 on its wait.
    threads.emplace_back([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        _ACCESS_CHECK_INFO info = Check("/second");
        int64_t start = PirlNowMs();
        second.store(dmsEnqueueJAccessCheckSync(&info));
        secondWaited.store(PirlNowMs() - start);
    });
    Watchdog(10000);
    EXPECT_EQ(CheckPump(), 0); // Java answered the first, too late for its worker
    ASSERT_TRUE(PirlWaitUntil([&] { return second.load() != 5; }, 5000));
    EXPECT_EQ(second.load(), -1);
    EXPECT_LT(secondWaited.load(), 1000);
    EXPECT_EQ(first.load(), -1);
    // The second request was withdrawn: nothing is left for the pump.
    dmsEventsSetCallbackRegistered(false);
    EXPECT_EQ(CheckPump(), -1);
    done.store(true);
}

TEST_F(PirlDmsDeviceEventsTest, ClosingTheSyncQueueCompletesWaitingWorkersAndRefusesNewOnes)
{
    // Long enough that the worker's return within 5000 ms must come from the closing.
    dmsSetAccessCheckTimeoutMs(20000);
    std::atomic<int> verdict{5};
    std::atomic<int64_t> waited{0};
    Worker("/verdict/0", &verdict, &waited);
    // Lets the worker enqueue and block first; otherwise it would just meet a closed queue, which
    // is the case tested at the end.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    dmsEventsCloseSync();
    ASSERT_TRUE(PirlWaitUntil([&] { return verdict.load() != 5; }, 5000));
    EXPECT_EQ(verdict.load(), -1);
    _ACCESS_CHECK_INFO info = Check("/late");
    EXPECT_EQ(dmsEnqueueJAccessCheckSync(&info), -1);
}

// Many workers, notifications and both pumps at once: every worker gets the verdict of its own
// request, every notification arrives once, and a removal releases everything at the end.
TEST_F(PirlDmsDeviceEventsTest, ConcurrentWorkersNotificationsAndPumps)
{
    EXPECT_EQ(CheckPump(), -1);
    EXPECT_EQ(StatusPump(), -1);
    const int kWorkers = 6, kRequests = 40, kNotifications = 200;
    std::atomic<int> wrong{0}, finished{0};
    const char* uris[] = {"/verdict/0", "/verdict/1", "/verdict/2"};
    for (int w = 0; w < kWorkers; ++w) {
        threads.emplace_back([&, w] {
            for (int r = 0; r < kRequests; ++r) {
                // Worker 4 in round 3 expects (4 + 3) % 3 = 1. Workers in step with each other ask
                // for different verdicts, so answers swapped between neighbours count as wrong.
                int expected = (w + r) % 3;
                _ACCESS_CHECK_INFO info = Check(uris[expected]);
                if (dmsEnqueueJAccessCheckSync(&info) != expected) {
                    ++wrong;
                }
            }
            ++finished;
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < kNotifications; ++i) {
            _ACCESS_NOTIFY_INFO notify = Notify(i % 5, i % 2);
            (void)dmsEnqueueJDeviceNotify(&notify);
        }
        ++finished;
    });
    // The status pump on a second Java thread.
    JavaVM* vm = PirlTestJvm::Vm(PIRL_TEST_JAVA_CLASSPATH);
    // The status pump runs on another thread, where the fixture's local references are not valid.
    jobject statusGlobal = env->NewGlobalRef(status);
    jobject contextGlobal = env->NewGlobalRef(context);
    std::atomic<int> drains{0};
    // Kept out of the threads vector because it has to be joined before the recorded lines are
    // read and the global references deleted.
    std::thread statusPump([&] {
        JNIEnv* own = nullptr;
        ASSERT_EQ(vm->AttachCurrentThread(reinterpret_cast<void**>(&own), nullptr), JNI_OK);
        // After the callback is removed the loop goes on while calls return 0, and ends at the
        // first other result.
        while (dmsUpdateDmsStatus(own, contextGlobal, statusGlobal) == 0 || dmsEventsIsCallbackRegistered()) {
            ++drains;
        }
        vm->DetachCurrentThread();
    });
    threads.emplace_back([&] {
        // 6 workers and the notifier make 7. If they don't finish within 60 s the callback is
        // removed all the same, so the test ends and its checks report the failure.
        PirlWaitUntil([&] { return finished.load() == kWorkers + 1; }, 60000);
        // Lets the status pump drain what was queued, then releases both pumps.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        dmsEventsSetCallbackRegistered(false);
    });
    // Runs the check pump until the removal, which also releases a call that is blocked at that
    // moment.
    while (dmsEventsIsCallbackRegistered()) {
        (void)CheckPump();
    }
    statusPump.join();
    EXPECT_EQ(wrong.load(), 0);
    // No status events are raised and the access checks go to the other Java object, so each line
    // is a notification: exactly 200 means none was refused, lost or repeated.
    EXPECT_EQ(Seen().size(), static_cast<size_t>(kNotifications));
    env->DeleteGlobalRef(statusGlobal);
    env->DeleteGlobalRef(contextGlobal);
}

} // namespace
