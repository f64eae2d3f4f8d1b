// The lock-rank check over ranked VaskMutex objects and a ranked executor: orders that keep
// the ranks pass, every other order aborts with both locks named. Skipped where the build
// leaves the check out.
#include "VaskLockRank.h"
#include "VaskMutex.h"
#include "VaskThreadFactory.h"
#include "VaskThreadPoolExecutor.h"

#include <gtest/gtest.h>

#include <ctype.h>

#include <memory>

namespace
{

// Death tests keep the default style, a fork without exec, which also works under the cross
// build's emulator; no test here starts a thread, so the fork is safe.
class VaskLockRankTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
#if !PIRL_LOCK_RANK
        GTEST_SKIP() << "built without PIRL_LOCK_RANK";
#endif
    }
};

#if PIRL_LOCK_RANK

struct Ranked {
    VaskLockRank rank;
    const char* name;
};

// The mutexes a script names by letter: upper case takes it, lower case lets it go.
const Ranked kMutexes[] = {
    {VASK_LOCK_RANK_CCL_NAC_TABLE, "table"},      // A
    {VASK_LOCK_RANK_CCL_DEVICE_LIST, "list"},     // B
    {VASK_LOCK_RANK_CCL_GENA_MANAGER, "manager"}, // C
    {VASK_LOCK_RANK_CCL_EXECUTOR, "executor a"},  // D
    {VASK_LOCK_RANK_CCL_EXECUTOR, "executor b"},  // E
    {VASK_LOCK_RANK_CCL_QUEUE, "queue"},          // F
    {VASK_LOCK_RANK_NONE, "plain"},               // G
    {VASK_LOCK_RANK_NONE, "plain 2"},             // H
};
const int kMutexCount = sizeof(kMutexes) / sizeof(kMutexes[0]);

void runScript(const char* script)
{
    std::unique_ptr<VaskMutex> mutexes[kMutexCount];
    for (int i = 0; i < kMutexCount; ++i) {
        mutexes[i].reset(new VaskMutex(kMutexes[i].rank, kMutexes[i].name));
    }
    for (const char* p = script; *p != '\0'; ++p) {
        const int index = toupper(static_cast<unsigned char>(*p)) - 'A';
        ASSERT_TRUE(index >= 0 && index < kMutexCount) << script;
        if (isupper(static_cast<unsigned char>(*p))) {
            mutexes[index]->Lock();
        } else {
            mutexes[index]->Unlock();
        }
    }
}

TEST_F(VaskLockRankTest, OrdersThatKeepTheRanksPass)
{
    struct Case {
        const char* what;
        const char* script;
    };
    const Case cases[] = {
        {"the chain in order, released last first", "ABCDFfdcba"},
        {"ranks skipped", "ACFfca"},
        {"released first first", "ABCabc"},
        {"a higher rank after a lower one went", "ACaFfc"},
        {"a lower rank once every higher one went", "FfDdAa"},
        {"the other mutex of a rank once the first went", "DdEe"},
        {"unranked ones around ranked ones", "GAHFhfag"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        runScript(c.script);
        EXPECT_EQ(0, vaskLockRankHeldCount());
    }
}

TEST_F(VaskLockRankTest, OrdersThatBreakTheRanksAbort)
{
    struct Case {
        const char* what;
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"a lower rank under a higher", "BA",
         "taking nac-table \\(table\\) while holding device-list \\(list\\)"},
        {"two mutexes of one rank", "DE",
         "taking executor \\(executor b\\) while holding executor \\(executor a\\)"},
        {"the newest held one decides", "ABFC",
         "taking gena-manager \\(manager\\) while holding queue \\(queue\\)"},
        {"a higher rank still held after a lower went", "ACaB",
         "taking device-list \\(list\\) while holding gena-manager \\(manager\\)"},
        {"unranked ones in between change nothing", "FGHD",
         "taking executor \\(executor a\\) while holding queue \\(queue\\)"},
        {"the same mutex again (it is not recursive)", "AA",
         "re-taking nac-table \\(table\\) while holding nac-table \\(table\\)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DEATH(runScript(c.script), c.message);
    }
}

// Offers take a queue-ranked mutex inside the executor's, as the control point's queues do.
class RankedQueue : public VaskBlockingQueue
{
  public:
    bool Offer(void*) override
    {
        VaskMutexGuard guard(m_mutex);
        return false;
    }
    bool Put(void* task, int) override { return Offer(task); }
    void* Take(PplMutex*) override { return nullptr; }
    bool Remove(void*) override { return false; }
    void ReleaseAll() override {}
    int Size() override { return 0; }
    int DrainTo(void**, int) override { return 0; }

  private:
    VaskMutex m_mutex{VASK_LOCK_RANK_CCL_QUEUE, "test queue"};
};

class NoTask : public VaskThreadRunnable
{
  public:
    int Run() override { return 0; }
    void Stop() override {}
};

TEST_F(VaskLockRankTest, ExecutorMutexIsRanked)
{
    struct Case {
        const char* what;
        VaskLockRank held;
        const char* message; // null: passes
    };
    const Case cases[] = {
        {"nothing held", VASK_LOCK_RANK_NONE, nullptr},
        {"under the pending mutex", VASK_LOCK_RANK_CCL_PENDING, nullptr},
        {"under a queue's mutex", VASK_LOCK_RANK_CCL_QUEUE,
         "taking executor \\(pool\\) while holding queue \\(held\\)"},
        {"under another executor's", VASK_LOCK_RANK_CCL_EXECUTOR,
         "taking executor \\(pool\\) while holding executor \\(held\\)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto execute = [&c] {
            RankedQueue queue;
            VaskThreadFactoryImpl factory(-1, -1);
            VaskThreadPoolExecutor executor(queue, factory, nullptr, VASK_LOCK_RANK_CCL_EXECUTOR, "pool");
            VaskMutex held(c.held, "held");
            NoTask task; // refused by the queue, so it stays ours
            VaskMutexGuard guard(held);
            executor.Execute(&task);
        };
        if (c.message == nullptr) {
            execute();
            EXPECT_EQ(0, vaskLockRankHeldCount());
        } else {
            EXPECT_DEATH(execute(), c.message);
        }
    }
}

#else

TEST_F(VaskLockRankTest, OrdersThatKeepTheRanksPass) {}

#endif

} // namespace
