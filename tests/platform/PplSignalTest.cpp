// Signal handlers and signal masks.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>

#include "PplSignal.h"

namespace
{

// These tests install handlers and change the signal mask through the Ppl wrappers, then confirm
// the effect with raise and sigismember, putting the earlier handler and mask back afterwards.
std::atomic<int> g_first{0};
std::atomic<int> g_second{0};
void First(int)
{
    g_first++;
}
void Second(int)
{
    g_second++;
}

TEST(PplSignal, InstallsAndReturnsThePreviousHandler)
{
    PplSignalHandler original = nullptr;
    ASSERT_EQ(0, PplSignal(SIGUSR2, First, &original));
    PplSignalHandler previous = nullptr;
    ASSERT_EQ(0, PplSignal(SIGUSR2, Second, &previous));
    EXPECT_EQ(First, previous);
    // A signal raised by the thread itself is handled before raise returns, so the counters can be
    // read at once.
    raise(SIGUSR2);
    EXPECT_EQ(0, g_first.load());
    EXPECT_EQ(1, g_second.load());
    EXPECT_EQ(0, PplSignal(SIGUSR2, original, nullptr));

    // SIGKILL cannot be caught and 0 is no signal number, so both are refused.
    EXPECT_EQ(PPL_STATUS_FAILURE, PplSignal(SIGKILL, First, nullptr));
    EXPECT_EQ(PPL_STATUS_FAILURE, PplSignal(0, First, nullptr));
}

TEST(PplSignal, SetsAndMasks)
{
    PplSignalSet set;
    ASSERT_EQ(0, PplSignalEmptySet(&set));
    ASSERT_EQ(0, PplSignalAddSet(&set, SIGUSR2));
    EXPECT_EQ(PPL_STATUS_INVALID, PplSignalAddSet(&set, 0));
    EXPECT_EQ(PPL_STATUS_INVALID, PplSignalAddSet(&set, 100000));

    PplSignalSet old;
    ASSERT_EQ(0, PplSignalMask(SIG_BLOCK, &set, &old));
    PplSignalSet now;
    // With a null set the mask is only read, not changed.
    ASSERT_EQ(0, PplSignalMask(SIG_BLOCK, nullptr, &now));
    EXPECT_EQ(1, sigismember(&now, SIGUSR2));
    EXPECT_EQ(PPL_STATUS_INVALID, PplSignalMask(12345, &set, nullptr));
    ASSERT_EQ(0, PplSignalMask(SIG_SETMASK, &old, nullptr));
    ASSERT_EQ(0, PplSignalMask(SIG_BLOCK, nullptr, &now));
    // Compared with the old state, not with 0, because SIGUSR2 may have been blocked before the
    // test.
    EXPECT_EQ(sigismember(&old, SIGUSR2), sigismember(&now, SIGUSR2));
}

} // namespace
