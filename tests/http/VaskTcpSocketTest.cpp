// Deadlines, slices, cancel and stop of the TCP socket objects, driven through the fake
// tick clock; nothing here opens a descriptor.
#include <gtest/gtest.h>

#include <atomic>

#include "PplTestHooks.h"
#include "VaskStatus.h"
#include "VaskTcpSocket.h"
#include "nurbTcpSocket.h"

namespace
{

// Tests the sockets' deadline arithmetic without real waiting. The fixture installs FakeTick as
// the tick clock, a test moves g_fakeUs with Advance, and setTimeout and checkTimeout then give a
// status and a slice worked out from that reading. setTimeout comes first, because it fixes the
// deadline that later checkTimeout calls measure against. Both atomics are shared by the fixture
// tests, so SetUp rewrites them. The plain TEST cases install no fake clock; they cover cancel,
// stop and a socket without a descriptor.
std::atomic<int64_t> g_fakeUs{0};
// While true, FakeTick reports failure and leaves *now untouched, which imitates a clock that
// cannot be read.
std::atomic<bool> g_fakeFails{false};

// Splits the counter into whole seconds and the rest: 1700000000009600 gives sec 1700000000 and
// usec 9600. usec stays within 0..999999 while the counter is not negative.
PplStatus FakeTick(PplTime* now)
{
    if (g_fakeFails.load()) {
        return PPL_STATUS_FAILURE;
    }
    int64_t us = g_fakeUs.load();
    now->sec = us / 1000000;
    now->usec = us % 1000000;
    return PPL_STATUS_OK;
}

// A negative argument steps the clock back. Steps finer than a millisecond have to be added to
// g_fakeUs directly.
void Advance(int64_t ms)
{
    g_fakeUs += ms * 1000;
}

class FakeClockTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The large start leaves room for backward steps: taking off a whole hour still keeps the
        // counter positive. The cast makes the product 64-bit.
        g_fakeUs = int64_t(1700000000) * 1000000;
        g_fakeFails = false;
        PplTestSetTickClock(FakeTick);
    }
    void TearDown() override { PplTestSetTickClock(nullptr); }
};

// Exposes the deadline check that derived sockets use with a deadline of their own.
class TotalDeadlineSocket : public VaskTcpSocket
{
  public:
    explicit TotalDeadlineSocket(int interval) : VaskTcpSocket(interval) {}
    int CheckOwn(PplTime* deadline, int* slice) { return VaskTcpSocket::checkTimeout(deadline, slice); }
};

} // namespace

// A negative timeout or interval means no bound on that side: {-1, 5000} gives 5000, {1000, -1}
// gives 1000, and with both at -1 the slice is -1 too.
TEST_F(FakeClockTest, FirstSliceIsTheTimeoutCappedByTheInterval)
{
    struct Case {
        int interval;
        int timeout;
        int slice;
    };
    const Case cases[] = {
        {1000, 300, 300}, {1000, 5000, 1000}, {1000, 1000, 1000}, {1000, 0, 0},
        {-1, 5000, 5000}, {1000, -1, 1000},   {-1, -1, -1},       {50, 49, 49},
    };
    for (const Case& c : cases) {
        VaskTcpSocket socket(c.interval);
        // Matches no expected slice, so an output left unwritten would fail the comparison.
        int slice = 12345;
        EXPECT_EQ(VASK_OK, socket.setTimeout(c.timeout, &slice));
        EXPECT_EQ(c.slice, slice) << "interval " << c.interval << " timeout " << c.timeout;
    }
}

TEST_F(FakeClockTest, LaterSlicesAreWhatIsLeftCappedByTheInterval)
{
    VaskTcpSocket socket(1000);
    int slice = 0;
    ASSERT_EQ(VASK_OK, socket.setTimeout(5000, &slice));
    EXPECT_EQ(1000, slice);

    struct Step {
        int64_t advanceMs;
        int result;
        int slice;
    };
    // Against the 5000 ms deadline, 3000 + 1500 leaves 500, another 499 leaves 1, and one more
    // millisecond reaches the deadline exactly, which already counts as expired.
    const Step steps[] = {
        {0, VASK_OK, 1000}, {3000, VASK_OK, 1000},    {1500, VASK_OK, 500},         {0, VASK_OK, 500},
        {499, VASK_OK, 1},  {1, VASK_ERR_TIMEOUT, 0}, {10000, VASK_ERR_TIMEOUT, 0},
    };
    for (const Step& s : steps) {
        Advance(s.advanceMs);
        EXPECT_EQ(s.result, socket.checkTimeout(&slice));
        EXPECT_EQ(s.slice, slice);
    }

    // A sub-millisecond remainder is a slice of 0 (one poll that does not wait), not a
    // negative one.
    ASSERT_EQ(VASK_OK, socket.setTimeout(10, &slice));
    // Uses up 9.6 of the 10 ms. The 400 us left keep the status at VASK_OK although no whole
    // millisecond remains.
    g_fakeUs += 9600;
    EXPECT_EQ(VASK_OK, socket.checkTimeout(&slice));
    EXPECT_EQ(0, slice);
}

TEST_F(FakeClockTest, NoDeadlineGivesThePollingInterval)
{
    VaskTcpSocket socket(250);
    int slice = 0;
    ASSERT_EQ(VASK_OK, socket.setTimeout(-1, &slice));
    // About 35 years in milliseconds; times 1000 it still fits int64_t.
    Advance(int64_t(1) << 40);
    EXPECT_EQ(VASK_OK, socket.checkTimeout(&slice));
    EXPECT_EQ(250, slice);
}

// A check compares the clock with the reading of the previous call, not with the start: 100 then
// 99 ms is an error although 99 is after the start. 99 then becomes the reading to compare with.
TEST_F(FakeClockTest, BackwardStepGives2015ThenCountsFromTheNewReading)
{
    VaskTcpSocket socket(1000);
    int slice = 0;
    ASSERT_EQ(VASK_OK, socket.setTimeout(5000, &slice));
    Advance(100);
    ASSERT_EQ(VASK_OK, socket.checkTimeout(&slice));
    Advance(-1);
    EXPECT_EQ(VASK_ERR_CLOCK_BACKWARDS, socket.checkTimeout(&slice));
    EXPECT_EQ(0, slice);
    // The step is reported once; the deadline itself is unchanged.
    EXPECT_EQ(VASK_OK, socket.checkTimeout(&slice));
    // 99 + 4901 = 5000 ms, the original deadline; one restarted by the backward step would not
    // have expired yet.
    Advance(4901);
    EXPECT_EQ(VASK_ERR_TIMEOUT, socket.checkTimeout(&slice));
}

// No checkTimeout came before the step, so the reading it is compared with must be the one
// setTimeout took.
TEST_F(FakeClockTest, BackwardStepRightAfterTheStartIsSeen)
{
    VaskTcpSocket socket(-1);
    int slice = 0;
    ASSERT_EQ(VASK_OK, socket.setTimeout(60000, &slice));
    Advance(-3600 * 1000);
    EXPECT_EQ(VASK_ERR_CLOCK_BACKWARDS, socket.checkTimeout(&slice));
}

TEST_F(FakeClockTest, UnreadableClockGives2001)
{
    VaskTcpSocket socket(1000);
    int slice = 0;
    ASSERT_EQ(VASK_OK, socket.setTimeout(5000, &slice));
    g_fakeFails = true;
    EXPECT_EQ(VASK_ERR_CREATE, socket.checkTimeout(&slice));
    EXPECT_EQ(VASK_ERR_CREATE, socket.setTimeout(5000, &slice));
    // Without a deadline the clock is not needed.
    EXPECT_EQ(VASK_OK, socket.setTimeout(-1, &slice));
    EXPECT_EQ(VASK_OK, socket.checkTimeout(&slice));
}

// setTimeout is not called here; the deadline lies 1500 ms after the start. At 1200 ms 300 are
// left, the step to 1190 is reported, and 1190 + 400 = 1590 is past the deadline.
TEST_F(FakeClockTest, DerivedDeadlineIsCheckedWithTheSameRules)
{
    TotalDeadlineSocket socket(1000);
    PplTime total;
    ASSERT_EQ(PPL_STATUS_OK, PplGetTickTime(&total));
    PplTimeAddMSec(&total, 1500);
    int slice = 0;
    EXPECT_EQ(VASK_OK, socket.CheckOwn(&total, &slice));
    EXPECT_EQ(1000, slice);
    Advance(1200);
    EXPECT_EQ(VASK_OK, socket.CheckOwn(&total, &slice));
    EXPECT_EQ(300, slice);
    Advance(-10);
    EXPECT_EQ(VASK_ERR_CLOCK_BACKWARDS, socket.CheckOwn(&total, &slice));
    Advance(400);
    EXPECT_EQ(VASK_ERR_TIMEOUT, socket.CheckOwn(&total, &slice));
}

TEST(VaskTcpSocket, CancelIsSeenByEveryOperationUntilReset)
{
    VaskTcpSocket socket(1000);
    int slice = 7;
    EXPECT_EQ(VASK_OK, socket.pollingCallback());
    EXPECT_EQ(VASK_OK, socket.Cancel());
    EXPECT_EQ(VASK_ERR_FAILURE, socket.Cancel());
    EXPECT_EQ(VASK_ERR_CANCELLED, socket.pollingCallback());
    EXPECT_EQ(VASK_ERR_CANCELLED, socket.setTimeout(1000, &slice));
    EXPECT_EQ(0, slice);
    EXPECT_EQ(VASK_ERR_CANCELLED, socket.checkTimeout(&slice));
    char byte;
    int64_t count = 99;
    // The socket has no descriptor, so VASK_ERR_CANCELLED shows that the flag is looked at first;
    // without a cancel, IsReadable gives VASK_ERR_SELECT in the next test.
    EXPECT_EQ(VASK_ERR_CANCELLED, socket.ReceiveWithTimeout(&byte, 1, &count, 1000));
    EXPECT_EQ(0, count);
    EXPECT_EQ(VASK_ERR_CANCELLED, socket.SendWithTimeout("x", 1, &count, 1000));
    EXPECT_EQ(VASK_ERR_CANCELLED, socket.IsReadable(1000));
    EXPECT_EQ(VASK_ERR_CANCELLED, socket.IsWritable(1000, false));

    // Unlike a second Cancel, a second reset is not an error.
    EXPECT_EQ(VASK_OK, socket.ResetCancel());
    EXPECT_EQ(VASK_OK, socket.ResetCancel());
    EXPECT_EQ(VASK_OK, socket.setTimeout(1000, &slice));
    EXPECT_EQ(VASK_OK, socket.Cancel());
}

TEST(VaskTcpSocket, WithoutDescriptor)
{
    VaskTcpSocket socket;
    EXPECT_EQ(-1, socket.GetSocket());
    // Closing without a descriptor succeeds, so a caller need not ask GetSocket first.
    EXPECT_EQ(VASK_OK, socket.CloseSocket());
    sockaddr_in address;
    EXPECT_EQ(VASK_ERR_FAILURE, socket.GetLocalAddress(&address));
    EXPECT_EQ(VASK_ERR_FAILURE, socket.GetRemoteAddress(&address));
    EXPECT_EQ(VASK_ERR_SELECT, socket.IsReadable(0));
    int64_t sent = 5;
    // An empty send succeeds before any wait.
    EXPECT_EQ(VASK_OK, socket.SendWithTimeout("", 0, &sent, 0));
    EXPECT_EQ(0, sent);
}

TEST(nurbTcpSocket, StopAndRestartRuleThePollingCallback)
{
    nurbTcpSocket socket;
    int slice = 0;
    ASSERT_EQ(VASK_OK, socket.setTimeout(5000, &slice));
    EXPECT_EQ(1000, slice);
    EXPECT_EQ(VASK_OK, socket.pollingCallback());

    // The base's cancel flag does not stop it.
    EXPECT_EQ(VASK_OK, socket.Cancel());
    EXPECT_EQ(VASK_OK, socket.pollingCallback());

    // Stop may be repeated, and a single Restart undoes both calls. The base's Cancel from above
    // is still in force then, yet the callback answers VASK_OK.
    socket.Stop();
    EXPECT_EQ(VASK_ERR_CANCELLED, socket.pollingCallback());
    EXPECT_EQ(VASK_ERR_CANCELLED, socket.setTimeout(-1, &slice));
    EXPECT_EQ(VASK_ERR_CANCELLED, socket.checkTimeout(&slice));
    socket.Stop();
    EXPECT_EQ(VASK_ERR_CANCELLED, socket.pollingCallback());
    socket.Restart();
    EXPECT_EQ(VASK_OK, socket.pollingCallback());

    nurbTcpSocket shortSlices(200);
    ASSERT_EQ(VASK_OK, shortSlices.setTimeout(5000, &slice));
    EXPECT_EQ(200, slice);
}
