// The socket error table and the socket calls that need no network: argument checks and
// PplPoll on a pipe.
#include <errno.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "PplNetInternal.h"
#include "PplSocket.h"

namespace
{

// These tests cover the translation of errno values into PplStatus and the results of calls that
// fail on their arguments, before any connection exists. The error test feeds numbers straight
// into the internal mapping function. The descriptor tests go through the public wrappers and also
// check that out-parameters are reset on failure. The poll test uses a pipe, with a second thread
// making it readable, to cover zero, unlimited and empty waits.
TEST(PplSocketErrorTable, MapsEveryListedNumber)
{
    struct Case {
        int error;
        PplStatus status;
    };
    // Besides the listed numbers, the rows hold gaps inside the table and values outside it at
    // both ends. Those, such as -1, 116 and 100000, must give FAILURE and must not be used as an
    // index.
    const Case cases[] = {
        {0, PPL_STATUS_FAILURE},
        {EPERM, PPL_STATUS_NOT_PERMITTED},
        {ENOENT, PPL_STATUS_FAILURE}, // not listed
        {EINTR, PPL_STATUS_INTERRUPTED},
        {EIO, PPL_STATUS_END_OF_INPUT},
        {EBADF, PPL_STATUS_INVALID},
        {EAGAIN, PPL_STATUS_WOULD_BLOCK},
        {ENOMEM, PPL_STATUS_NO_MEMORY},
        {EACCES, PPL_STATUS_INVALID},
        {EFAULT, PPL_STATUS_INVALID},
        {EINVAL, PPL_STATUS_INVALID},
        {ENFILE, PPL_STATUS_EXHAUSTED},
        {EMFILE, PPL_STATUS_EXHAUSTED},
        {EPIPE, PPL_STATUS_CLOSED},
        {EPROTO, PPL_STATUS_NOT_PERMITTED},
        {ENOTSOCK, PPL_STATUS_INVALID},
        {EMSGSIZE, PPL_STATUS_INVALID},
        {ENOPROTOOPT, PPL_STATUS_INVALID},
        {EPROTONOSUPPORT, PPL_STATUS_NOT_SUPPORTED},
        {EOPNOTSUPP, PPL_STATUS_NOT_SUPPORTED},
        {EAFNOSUPPORT, PPL_STATUS_NOT_SUPPORTED},
        {EADDRINUSE, PPL_STATUS_NOT_PERMITTED},
        {EADDRNOTAVAIL, PPL_STATUS_FAILURE}, // 99, not listed
        {ENETUNREACH, PPL_STATUS_UNREACHABLE},
        {ECONNABORTED, PPL_STATUS_CLOSED},
        {ECONNRESET, PPL_STATUS_FAILURE}, // 104, not listed
        {ENOBUFS, PPL_STATUS_NO_MEMORY},
        {EISCONN, PPL_STATUS_INVALID},
        {ENOTCONN, PPL_STATUS_CLOSED},
        {ETIMEDOUT, PPL_STATUS_TIMED_OUT},
        {ECONNREFUSED, PPL_STATUS_CLOSED},
        {EHOSTUNREACH, PPL_STATUS_UNREACHABLE},
        {EALREADY, PPL_STATUS_INVALID},
        {EINPROGRESS, PPL_STATUS_IN_PROGRESS},
        {116, PPL_STATUS_FAILURE}, // beyond the table
        {-1, PPL_STATUS_FAILURE},
        {100000, PPL_STATUS_FAILURE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.status, pplSocketErrorToStatus(c.error)) << "errno " << c.error;
    }
}

TEST(PplSocket, InvalidDescriptorsAndArguments)
{
    int out = 7;
    // No address family has this number, so the open fails as unsupported, and the 7 in the
    // out-parameter must become -1.
    EXPECT_EQ(PPL_STATUS_NOT_SUPPORTED, PplSocketOpen(12345, SOCK_STREAM, 0, &out));
    EXPECT_EQ(-1, out);
    EXPECT_EQ(PPL_STATUS_INVALID, PplSocketSetNonBlocking(-1));
    EXPECT_EQ(PPL_STATUS_INVALID, PplListen(-1, 1));
    EXPECT_EQ(PPL_STATUS_INVALID, PplSocketClose(-1));

    // The count starts at 99 before each call, so the zeros show that a failed transfer clears it.
    size_t count = 99;
    char buf[4];
    EXPECT_EQ(PPL_STATUS_INVALID, PplRecv(-1, buf, sizeof buf, &count));
    EXPECT_EQ(0u, count);
    count = 99;
    EXPECT_EQ(PPL_STATUS_INVALID, PplSend(-1, "x", 1, &count));
    EXPECT_EQ(0u, count);

    int accepted = 7;
    EXPECT_EQ(PPL_STATUS_INVALID, PplAccept(-1, nullptr, nullptr, &accepted));
    EXPECT_EQ(-1, accepted);
}

TEST(PplSocket, AddMembershipRefusesTextsThatAreNotAddresses)
{
    struct Case {
        const char* group;
        const char* address;
    };
    // The bad texts include an interface name in place of its address, a null on either side,
    // three parts instead of four, a trailing blank, and a last part of 256, one above the largest
    // allowed.
    const Case cases[] = {
        {"not-an-address", "127.0.0.1"},
        {"239.255.255.250", "eth0"},
        {nullptr, "127.0.0.1"},
        {"239.255.255.250", nullptr},
        {"239.255.255", "127.0.0.1"},
        {"239.255.255.250 ", "127.0.0.1"},
        {"", "127.0.0.1"},
        {"239.255.255.250", "127.0.0.256"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PPL_STATUS_INVALID, PplSocketAddMembership(-1, c.group, c.address))
            << (c.group ? c.group : "(null)") << " / " << (c.address ? c.address : "(null)");
    }
}

TEST(PplPoll, ZeroTimeReturnsAtOnceAndNegativeWaitsForReadiness)
{
    int p[2];
    ASSERT_EQ(0, pipe(p));
    struct pollfd fd = {p[0], POLLIN, 0};
    EXPECT_EQ(PPL_STATUS_TIMED_OUT, PplPoll(&fd, 1, 0));

    std::thread writer([&] {
        // The delay gives the main thread time to enter the unlimited poll before the byte
        // arrives. If the byte comes first, the poll still succeeds.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(1, write(p[1], "x", 1));
    });
    fd.revents = 0;
    EXPECT_EQ(PPL_STATUS_OK, PplPoll(&fd, 1, -1));
    EXPECT_TRUE(fd.revents & POLLIN);
    // Joined before the pipe is closed, because the writer uses its write end.
    writer.join();

    fd.revents = 0;
    EXPECT_EQ(PPL_STATUS_OK, PplPoll(&fd, 1, 0)); // still readable
    // With no descriptors to watch, the poll can only run out its time, and the null array is not
    // an error.
    EXPECT_EQ(PPL_STATUS_TIMED_OUT, PplPoll(nullptr, 0, 10));
    close(p[0]);
    close(p[1]);
}

} // namespace
