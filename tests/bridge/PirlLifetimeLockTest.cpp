// The bridge's locks in the lock-rank check: the lifetime lock below the holder and every
// control-point lock, the last-error store and the GENA queue pointer above them, and a
// second take of the lifetime lock on one thread (shared included) aborting. Skipped where
// the build leaves the check out.
#include <mutex>
#include <shared_mutex>

#include <gtest/gtest.h>

#include "DlnaJniLastError.h"
#include "PirlBridge.h"
#include "VaskLockRank.h"
#include "VaskMutex.h"

namespace
{

// Nests the bridge's real locks and lets the rank check judge the order. One test takes them in
// the permitted order and watches the number of locks the thread holds; the other runs each
// forbidden order as a death test and matches the abort message. Guards lock where they are
// declared, so the order of the declarations is what is being tested.
class PirlLifetimeLockTest : public ::testing::Test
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

TEST_F(PirlLifetimeLockTest, TheBridgeOrderPasses)
{
    PirlBridgeState& bridge = PirlBridge();
    // The check goes by rank, so a local mutex of this rank serves without a running control
    // point.
    VaskMutex deviceList(VASK_LOCK_RANK_CCL_DEVICE_LIST, "device list");
    {
        std::shared_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
        VaskMutexGuard holder(bridge.holder.GetMutex());
        VaskMutexGuard list(deviceList);
        // The mutex is taken and released inside the call, so the count below is 4 without it. The
        // call has to precede the queue pointer, which ranks above it.
        DlnaJni_SetError(3, "x", "uuid:rank"); // the last-error mutex, a leaf
        VaskMutexGuard pointer(bridge.genaQueueMutex);
        EXPECT_EQ(vaskLockRankHeldCount(), 4);
    }
    {
        // An exclusive take is ranked like a shared one.
        std::unique_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
        VaskMutexGuard interfaces(bridge.interfaceMutex);
        EXPECT_EQ(vaskLockRankHeldCount(), 2);
    }
    // A successful try-lock must be recorded as well, and unlock_shared must remove it again.
    EXPECT_TRUE(PirlBridgeLifetime().try_lock_shared());
    EXPECT_EQ(vaskLockRankHeldCount(), 1);
    PirlBridgeLifetime().unlock_shared();
    EXPECT_EQ(vaskLockRankHeldCount(), 0);
    // The store outlives the test, so the entry is removed.
    DlnaJni_RemoveError("uuid:rank");
}

TEST_F(PirlLifetimeLockTest, BreakingTheBridgeOrderAborts)
{
    struct Case {
        const char* what;
        void (*run)();
        const char* message;
    };
    // The first row matters because nested shared takes can deadlock on many reader-writer locks
    // once a writer queues between them. Messages are regular expressions, hence the escaped
    // parentheses.
    const Case cases[] = {
        {"a shared take on a thread that holds it shared",
         [] {
             std::shared_lock<PirlLifetimeLock> outer(PirlBridgeLifetime());
             std::shared_lock<PirlLifetimeLock> inner(PirlBridgeLifetime());
         },
         "re-taking bridge-lifetime \\(bridge-lifetime\\) while holding bridge-lifetime"},
        {"the lifetime lock under the holder mutex",
         [] {
             VaskMutexGuard holder(PirlBridge().holder.GetMutex());
             std::shared_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
         },
         "taking bridge-lifetime \\(bridge-lifetime\\) while holding bridge-holder"},
        {"the holder under the device-list mutex",
         [] {
             VaskMutex deviceList(VASK_LOCK_RANK_CCL_DEVICE_LIST, "device list");
             VaskMutexGuard list(deviceList);
             VaskMutexGuard holder(PirlBridge().holder.GetMutex());
         },
         "taking bridge-holder \\(bridge-holder\\) while holding device-list"},
        {"the interface mutex under the holder",
         [] {
             VaskMutexGuard holder(PirlBridge().holder.GetMutex());
             VaskMutexGuard interfaces(PirlBridge().interfaceMutex);
         },
         "taking bridge-interface \\(bridge-interface\\) while holding bridge-holder"},
        {"the last-error store under the GENA queue pointer",
         [] {
             VaskMutexGuard pointer(PirlBridge().genaQueueMutex);
             DlnaJni_SetError(3, "x", nullptr);
         },
         "taking last-error \\(last-error\\) while holding gena-queue-pointer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The body runs in a child process, so the abort and the locks it held never touch this
        // one.
        EXPECT_DEATH(c.run(), c.message);
    }
}

#endif

} // namespace
