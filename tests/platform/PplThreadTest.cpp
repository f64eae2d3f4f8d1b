// Threads, mutexes, condition variables, semaphores and keys of the platform layer, with
// real threads; signal tests check that waits resume after an interruption.
#include <errno.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "PirlFakeClock.h"
#include "PplErrorMap.h"
#include "PplThread.h"

namespace
{

using Clock = std::chrono::steady_clock;

// Elapsed time is taken from the steady clock, so setting the system time cannot disturb it. The
// tests allow a few milliseconds below the requested time and set wide upper limits, so a loaded
// machine does not fail them.
long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// One errno value with the status expected from each of the three mappings: threads, condition
// variables and thread keys.
struct ErrorCase {
    int error;
    PplStatus thread;
    PplStatus cond;
    PplStatus key;
};

// The same number can mean different things in each column. ETIMEDOUT has a status of its own
// (10010) only for condition variables, and ENOMEM (10004) only for keys; elsewhere both give the
// general 10001.
const ErrorCase kErrorCases[] = {
    {0, 0, 0, 0},
    {EPERM, 10002, 10002, 10001},
    {ESRCH, 10002, 10002, 10001},
    {EAGAIN, 10005, 10005, 10005},
    {ENOMEM, 10001, 10001, 10004},
    {EBUSY, 10006, 10006, 10001},
    {EINVAL, 10002, 10002, 10002},
    {ETIMEDOUT, 10001, 10010, 10001},
    {ENOENT, 10001, 10001, 10001}, // unlisted numbers inside the table
    {EINTR, 10001, 10001, 10001},
    {EDEADLK, 10001, 10001, 10001}, // above 22: no lookup
    {ENFILE, 10001, 10001, 10001},  // 23, just past the table
    {-1, 10001, 10001, 10001},
    {100000, 10001, 10001, 10001},
};

TEST(PplThreadErrors, TablesMapEveryCase)
{
    for (const ErrorCase& c : kErrorCases) {
        SCOPED_TRACE("errno " + std::to_string(c.error));
        EXPECT_EQ(c.thread, pplThreadErrorToStatus(c.error));
        EXPECT_EQ(c.cond, pplCondErrorToStatus(c.error));
        EXPECT_EQ(c.key, pplThreadKeyErrorToStatus(c.error));
    }
}

// Runs on the new thread and reports the stack size that thread really has, not the one asked for.
// The size stays 0 if the attributes cannot be read, which the test below rejects for its
// baseline.
void* RecordStackSize(void* arg)
{
    pthread_attr_t attr;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &size);
        pthread_attr_destroy(&attr);
    }
    *static_cast<size_t*>(arg) = size;
    return nullptr;
}

TEST(PplThread, PriorityAndStackSizeNeverChangeTheThread)
{
    // A thread created with 0 for both settings gives the baseline. Each odd pair below must still
    // create a thread, and its stack must have exactly this size, so the requested size is
    // ignored.
    size_t defaultSize = 0;
    PplThread thread;
    ASSERT_EQ(0, PplThreadCreate(&thread, RecordStackSize, &defaultSize, 0, 0));
    ASSERT_EQ(0, PplThreadJoin(&thread));
    ASSERT_GT(defaultSize, 0u);

    struct Case {
        int priority;
        int stackSize;
    };
    const Case cases[] = {{-20, 1}, {99, 16}, {INT_MIN, INT_MAX}, {5, -1}, {1, 64 * 1024}};
    for (const Case& c : cases) {
        size_t size = 0;
        ASSERT_EQ(0, PplThreadCreate(&thread, RecordStackSize, &size, c.priority, c.stackSize));
        ASSERT_EQ(0, PplThreadJoin(&thread));
        EXPECT_EQ(defaultSize, size) << c.priority << " " << c.stackSize;
    }
}

// The handle is written by the new thread and read by the test only after the join, so no lock is
// needed.
void* StoreSelf(void* arg)
{
    *static_cast<PplThread*>(arg) = PplThreadSelf();
    return nullptr;
}

TEST(PplThread, SelfEqualJoinAndArguments)
{
    PplThread seen;
    PplThread thread;
    ASSERT_EQ(0, PplThreadCreate(&thread, StoreSelf, &seen, 0, 0));
    ASSERT_EQ(0, PplThreadJoin(&thread));
    EXPECT_TRUE(PplThreadEqual(thread, seen));
    EXPECT_FALSE(PplThreadEqual(PplThreadSelf(), seen));
    EXPECT_TRUE(PplThreadEqual(PplThreadSelf(), PplThreadSelf()));

    EXPECT_EQ(PPL_STATUS_INVALID, PplThreadCreate(nullptr, StoreSelf, &seen, 0, 0));
    EXPECT_EQ(PPL_STATUS_INVALID, PplThreadCreate(&thread, nullptr, &seen, 0, 0));
    // Joining oneself could never finish; pthread_join can detect this and return EDEADLK, which
    // the thread table maps to FAILURE.
    PplThread self = PplThreadSelf();
    EXPECT_EQ(PPL_STATUS_FAILURE, PplThreadJoin(&self)); // EDEADLK
    EXPECT_EQ(0, PplThreadYield());
}

// The value is a plain long, so the mutex alone keeps concurrent increments from being lost.
struct Counter {
    PplMutex mutex;
    long value = 0;
};

void* AddMany(void* arg)
{
    Counter* counter = static_cast<Counter*>(arg);
    // Many short lock and unlock rounds make the threads overlap. An increment lost to a broken
    // lock would leave the total below 80000.
    for (int i = 0; i < 20000; ++i) {
        PplMutexLock(&counter->mutex);
        counter->value++;
        PplMutexUnlock(&counter->mutex);
    }
    return nullptr;
}

TEST(PplMutex, SerialisesThreads)
{
    Counter counter;
    ASSERT_EQ(0, PplMutexInit(&counter.mutex));
    PplThread threads[4];
    for (PplThread& t : threads) {
        ASSERT_EQ(0, PplThreadCreate(&t, AddMany, &counter, 0, 0));
    }
    for (PplThread& t : threads) {
        ASSERT_EQ(0, PplThreadJoin(&t));
    }
    // Read without the lock, which is fine because all four threads have been joined.
    EXPECT_EQ(4 * 20000, counter.value);
    EXPECT_EQ(0, PplMutexDestroy(&counter.mutex));
    EXPECT_EQ(PPL_STATUS_INVALID, PplMutexLock(nullptr));
}

// Gives each test a fresh mutex and condition variable, since googletest builds a new fixture
// object per test. Threads that wait on them must be joined before the test body ends, because
// TearDown destroys both.
class PplCondTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(0, PplMutexInit(&mutex_));
        ASSERT_EQ(0, PplCondInit(&cond_));
    }
    void TearDown() override
    {
        PplCondDestroy(&cond_);
        PplMutexDestroy(&mutex_);
    }
    // Waits up to ms on the condition and returns the status and the time it took.
    PplStatus TimedWait(int ms, long long* elapsed)
    {
        // The mutex must be held when the wait starts; the wait releases it and takes it again
        // before returning. The measured time therefore includes getting the mutex back.
        PplMutexLock(&mutex_);
        Clock::time_point start = Clock::now();
        PplStatus status = PplCondTimedWait(&cond_, &mutex_, ms);
        *elapsed = MsSince(start);
        PplMutexUnlock(&mutex_);
        return status;
    }

    PplMutex mutex_;
    PplCond cond_;
};

TEST_F(PplCondTest, ZeroAndNegativeTimesTimeOutAtOnce)
{
    // Times of zero or less count as already expired. INT_MIN is included because careless
    // arithmetic on it could overflow into a long wait.
    const int cases[] = {0, -1, -1000, INT_MIN};
    for (int ms : cases) {
        long long elapsed = 0;
        EXPECT_EQ(PPL_STATUS_TIMED_OUT, TimedWait(ms, &elapsed)) << ms;
        EXPECT_LT(elapsed, 1000) << ms;
    }
}

TEST_F(PplCondTest, TimedWaitRunsItsTime)
{
    long long elapsed = 0;
    EXPECT_EQ(PPL_STATUS_TIMED_OUT, TimedWait(150, &elapsed));
    EXPECT_GE(elapsed, 140);
    EXPECT_LT(elapsed, 10000);
}

TEST_F(PplCondTest, FrozenAndSteppedTestClocksDoNotChangeAWait)
{
    // Both test clocks exist during the waits below, and in the first one nobody advances them. A
    // wait that took its time from them would not see 200 ms pass.
    PirlFakeClock wall(PirlFakeClock::kWallClock);
    PirlFakeClock tick(PirlFakeClock::kTickClock);
    long long elapsed = 0;
    EXPECT_EQ(PPL_STATUS_TIMED_OUT, TimedWait(200, &elapsed));
    EXPECT_GE(elapsed, 190);
    EXPECT_LT(elapsed, 10000);

    // A big step back of both test clocks during the wait neither stretches nor cuts it.
    std::thread stepper([&] {
        // The step falls about 50 ms into the 200 ms wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // This is one hour back. A wait that followed these clocks would last about an hour longer
        // and break the 10000 ms limit.
        wall.AdvanceMs(-3600 * 1000);
        tick.AdvanceMs(-3600 * 1000);
    });
    EXPECT_EQ(PPL_STATUS_TIMED_OUT, TimedWait(200, &elapsed));
    stepper.join();
    EXPECT_GE(elapsed, 190);
    EXPECT_LT(elapsed, 10000);
}

TEST_F(PplCondTest, SignalAndBroadcastWakeWaiters)
{
    std::atomic<int> ready{0};
    std::atomic<int> woken{0};
    bool flag = false;
    auto waiter = [&] {
        PplMutexLock(&mutex_);
        // Raised while the mutex is held. Once the main thread has seen the count and then obtains
        // the mutex itself, the waiters must have released it inside the wait, so the wake-up
        // cannot come too early.
        ready++;
        // The flag is checked again after each return because a condition variable may wake
        // without a signal. Leaving on a time-out makes a missed broadcast fail the count of 2 and
        // not hang the test.
        while (!flag) {
            if (PplCondTimedWait(&cond_, &mutex_, 20000) == PPL_STATUS_TIMED_OUT) {
                break;
            }
        }
        if (flag) {
            woken++;
        }
        PplMutexUnlock(&mutex_);
    };
    std::thread a(waiter);
    std::thread b(waiter);
    while (ready.load() < 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    PplMutexLock(&mutex_);
    flag = true;
    EXPECT_EQ(0, PplCondBroadCast(&cond_));
    PplMutexUnlock(&mutex_);
    a.join();
    b.join();
    EXPECT_EQ(2, woken.load());

    // One waiter, woken by a signal long before its time-out.
    flag = false;
    // Starts as neither success nor time-out, so the loop is entered and the final 0 must come
    // from the wait itself.
    PplStatus status = -1;
    Clock::time_point start = Clock::now();
    std::thread c([&] {
        PplMutexLock(&mutex_);
        ready++;
        while (!flag && status != PPL_STATUS_TIMED_OUT) {
            status = PplCondTimedWait(&cond_, &mutex_, 20000);
        }
        PplMutexUnlock(&mutex_);
    });
    // The count still stands at 2 from the first part, so the third waiter brings it to 3.
    while (ready.load() < 3) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    PplMutexLock(&mutex_);
    flag = true;
    EXPECT_EQ(0, PplCondSignal(&cond_));
    PplMutexUnlock(&mutex_);
    c.join();
    EXPECT_EQ(0, status);
    // Well below the 20000 ms time-out, so the signal ended the wait.
    EXPECT_LT(MsSince(start), 10000);
}

// Atomic because the handler can interrupt one thread while another reads the count.
std::atomic<int> g_signals{0};
void CountSignal(int)
{
    g_signals++;
}

// Installs a SIGUSR1 handler without SA_RESTART for the test's lifetime.
class SignalScope
{
  public:
    SignalScope()
    {
        struct sigaction action;
        // Zeroing also clears sa_flags, so SA_RESTART is off and a blocking call that is
        // interrupted returns EINTR. The wrappers must then resume by themselves.
        memset(&action, 0, sizeof(action));
        action.sa_handler = CountSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGUSR1, &action, &old_);
    }
    // Threads that send SIGUSR1 must be joined before this runs: the default action, if that is
    // what gets restored, would end the process on a late signal.
    ~SignalScope() { sigaction(SIGUSR1, &old_, nullptr); }

  private:
    struct sigaction old_;
};

// Sends SIGUSR1 to the thread every few milliseconds while running is set.
void Pester(pthread_t target, std::atomic<bool>* running)
{
    // The target must stay alive while this loop runs, so callers clear the flag and join this
    // thread before letting the target end.
    while (running->load()) {
        pthread_kill(target, SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST(PplThreadSleep, SleepsItsFullTimeThroughSignals)
{
    SignalScope scope;
    g_signals = 0;
    std::atomic<bool> running{true};
    pthread_t self = pthread_self();
    std::thread pester(Pester, self, &running);
    Clock::time_point start = Clock::now();
    EXPECT_EQ(0, PplThreadSleep(300));
    // Taken before the sender is joined, as that join can last another 10 ms and would hide a
    // sleep that ended early.
    long long elapsed = MsSince(start);
    running = false;
    pester.join();
    EXPECT_GE(elapsed, 295);
    EXPECT_LT(elapsed, 10000);
    // Shows that signals really arrived; otherwise the sleep would not have been tested against
    // interruption.
    EXPECT_GT(g_signals.load(), 0);
}

TEST(PplThreadSleep, SplitsMillisecondsIntoSecondsAndNanoseconds)
{
    // Put wholly into nanoseconds, 1050 ms would be 1,050,000,000, which is beyond the 999,999,999
    // a timespec allows.
    Clock::time_point start = Clock::now();
    EXPECT_EQ(0, PplThreadSleep(1050)); // 1 s + 50 ms, tv_nsec stays below 1e9
    EXPECT_GE(MsSince(start), 1045);
    EXPECT_EQ(0, PplThreadSleep(0));
}

TEST(PplSem, PollInitValueAndSignal)
{
    PplSem sem;
    ASSERT_EQ(0, PplSemInit(&sem, 0));
    Clock::time_point start = Clock::now();
    EXPECT_EQ(PPL_STATUS_WOULD_BLOCK, PplSemPoll(&sem));
    EXPECT_LT(MsSince(start), 1000);
    // The count goes from 0 to 2 with the two signals, the poll takes it to 1 and the wait to 0,
    // so the last poll would block again.
    EXPECT_EQ(0, PplSemSignal(&sem));
    EXPECT_EQ(0, PplSemSignal(&sem));
    int value = -1;
    EXPECT_EQ(0, PplSemGetValue(&sem, &value));
    EXPECT_EQ(2, value);
    EXPECT_EQ(0, PplSemPoll(&sem));
    EXPECT_EQ(0, PplSemWait(&sem));
    EXPECT_EQ(PPL_STATUS_WOULD_BLOCK, PplSemPoll(&sem));
    EXPECT_EQ(0, PplSemDestroy(&sem));

    // The cast to unsigned comes before the addition so that it cannot overflow a signed int. The
    // result is one more than a semaphore can hold.
    EXPECT_EQ(PPL_STATUS_INVALID, PplSemInit(&sem, static_cast<unsigned int>(SEM_VALUE_MAX) + 1u));
    EXPECT_EQ(PPL_STATUS_INVALID, PplSemWait(nullptr));
}

TEST(PplSem, WaitIsNotEndedBySignals)
{
    SignalScope scope;
    g_signals = 0;
    PplSem sem;
    ASSERT_EQ(0, PplSemInit(&sem, 0));
    std::atomic<bool> done{false};
    PplStatus status = -1;
    PplThread waiter;
    // Holds pointers to locals of the test, which stay valid because the waiter is joined before
    // the test returns.
    struct Args {
        PplSem* sem;
        PplStatus* status;
        std::atomic<bool>* done;
    } args{&sem, &status, &done};
    ASSERT_EQ(0, PplThreadCreate(
                     &waiter,
                     [](void* p) -> void* {
                         Args* a = static_cast<Args*>(p);
                         *a->status = PplSemWait(a->sem);
                         *a->done = true;
                         return nullptr;
                     },
                     &args, 0, 0));
    std::atomic<bool> running{true};
    std::thread pester(Pester, waiter, &running);
    // In 200 ms with a signal about every 10 ms, the waiter is interrupted some 20 times and must
    // still be waiting afterwards.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(done.load());
    // The sender is stopped before the semaphore is signalled, because the waiter may end right
    // after that and must not be sent signals any more.
    running = false;
    pester.join();
    EXPECT_GT(g_signals.load(), 0);
    EXPECT_EQ(0, PplSemSignal(&sem));
    ASSERT_EQ(0, PplThreadJoin(&waiter));
    EXPECT_EQ(0, status);
    PplSemDestroy(&sem);
}

TEST(PplThreadKey, ValuesArePerThread)
{
    PplThreadKey key;
    ASSERT_EQ(0, PplThreadKeyCreate(&key));
    EXPECT_EQ(nullptr, PplThreadGetSpecific(&key));
    int mine = 1;
    EXPECT_EQ(0, PplThreadSetSpecific(&key, &mine));
    // Starts out non-null, so the null checked below must have been read by the other thread,
    // which never set a value for the key.
    void* seenByOther = &mine;
    std::thread other([&] { seenByOther = PplThreadGetSpecific(&key); });
    other.join();
    EXPECT_EQ(nullptr, seenByOther);
    EXPECT_EQ(&mine, PplThreadGetSpecific(&key));
    EXPECT_EQ(0, PplThreadUnsetSpecific(&key));
    EXPECT_EQ(nullptr, PplThreadGetSpecific(&key));
    EXPECT_EQ(0, PplThreadKeyDelete(&key));
}

} // namespace
