// Files by descriptor on real temporary files: the error table, status, open (always
// close-on-exec), read, write, seek and close.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "PplErrorMap.h"
#include "PplFile.h"

namespace
{

// Runs the descriptor-based file calls on real files and pipes, and checks the table that turns
// errno values into statuses. The fixture makes a temporary directory for each test and a path
// inside it, which the test creates itself by opening it. Results come back through pointers, so
// several variables start with odd values that a call has to overwrite. Failures are checked by
// their mapped status, not by errno.
TEST(PplFileErrors, TableCoversTwoToForty)
{
    struct Case {
        int error;
        PplStatus status;
    };
    // clang-format off
    const Case cases[] = {
        {ENOENT, 10002}, {ENXIO, 10002},   {EBADF, 10002},   {EACCES, 10002},  {EFAULT, 10002},
        {EEXIST, 10002}, {ENOTDIR, 10002}, {EISDIR, 10002},  {EINVAL, 10002},  {ETXTBSY, 10002},
        {ESPIPE, 10002}, {EROFS, 10002},   {ENAMETOOLONG, 10002}, {ELOOP, 10002},
        {ENOMEM, 10004}, {ENFILE, 10005},  {EMFILE, 10005},  {ENOSPC, 10005},  {EIO, 10007},
        {EAGAIN, 10008}, {EPIPE, 10013},
        {ESRCH, 10001},  {EINTR, 10001},   {E2BIG, 10001},   {ENOEXEC, 10001}, {ECHILD, 10001},
        {ENOTBLK, 10001}, {EBUSY, 10001},  {EXDEV, 10001},   {ENODEV, 10001},  {ENOTTY, 10001},
        {EFBIG, 10001},  {EMLINK, 10001},  {EDOM, 10001},    {ERANGE, 10001},  {EDEADLK, 10001},
        {ENOLCK, 10001}, {ENOSYS, 10001},  {ENOTEMPTY, 10001},
        // outside 2..40
        {0, 10001}, {EPERM, 10001}, {ENOMSG, 10001}, {ECONNRESET, 10001}, {-1, 10001},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(c.status, pplFileErrorToStatus(c.error)) << "errno " << c.error;
    }
}

class PplFileTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/pirl-file-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        dir_ = pattern;
        path_ = dir_ + "/data.bin";
    }
    void TearDown() override
    {
        // The file goes first because rmdir removes only empty directories. The result of unlink
        // is ignored, so a test that made no file can end the same way.
        unlink(path_.c_str());
        rmdir(dir_.c_str());
    }

    std::string dir_;
    std::string path_;
};

TEST_F(PplFileTest, WriteReadSeekAndStatus)
{
    PplFd fd = 12345;
    ASSERT_EQ(0, PplFileOpen(path_.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0600, &fd));
    ASSERT_GE(fd, 0);
    // O_CLOEXEC is not among the flags passed above, so PplFileOpen has to add it.
    EXPECT_NE(0, fcntl(fd, F_GETFD) & FD_CLOEXEC);

    int count = -1;
    EXPECT_EQ(0, PplFileWrite(fd, "hello world", 11, &count));
    EXPECT_EQ(11, count);

    int64_t position = -1;
    EXPECT_EQ(0, PplFileSeek(fd, 6, SEEK_SET, &position));
    EXPECT_EQ(6, position);
    char buffer[16] = {0};
    EXPECT_EQ(0, PplFileRead(fd, buffer, sizeof(buffer), &count));
    // 16 bytes were asked for and 5 remained after offset 6; a short read is a success, and the
    // count tells how much of the buffer is valid.
    EXPECT_EQ(5, count);
    EXPECT_EQ(std::string("world"), std::string(buffer, 5));
    EXPECT_EQ(0, PplFileRead(fd, buffer, sizeof(buffer), &count));
    // The end of the file is status 0 with count 0, not an error, so a read loop has to test the
    // count.
    EXPECT_EQ(0, count) << "end of file";

    // Offsets beyond 4 GiB need the 64-bit seek; nothing is written there.
    const int64_t far = 5LL * 1024 * 1024 * 1024;
    EXPECT_EQ(0, PplFileSeek(fd, far, SEEK_SET, &position));
    EXPECT_EQ(far, position);
    // The position pointer may be null. Seeking back by the same distance returns to 0, where the
    // large read below has to start to get all 11 bytes.
    EXPECT_EQ(0, PplFileSeek(fd, -far, SEEK_CUR, nullptr));
    EXPECT_EQ(0, PplFileSeek(fd, 0, SEEK_CUR, &position));
    EXPECT_EQ(0, position);

    // A length beyond INT_MAX is clamped: the kernel would refuse one beyond SSIZE_MAX. The
    // whole clamped range must be mapped, since an emulator may check all of it before the
    // read (EFAULT); an anonymous mapping without reserve costs no memory.
    const size_t span = static_cast<size_t>(INT_MAX) + 1;
    void* wide =
        mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(MAP_FAILED, wide);
    EXPECT_EQ(0, PplFileRead(fd, wide, SIZE_MAX, &count));
    EXPECT_EQ(11, count);
    EXPECT_EQ(0, memcmp(wide, "hello world", 11));
    munmap(wide, span);
    EXPECT_EQ(0, PplFileClose(fd));

    PplFileStatus status;
    ASSERT_EQ(0, PplFileGetStatus(path_.c_str(), &status));
    EXPECT_FALSE(PplFileIsDirectory(&status));
    int64_t size = -1;
    EXPECT_EQ(0, PplFileGetSize(&status, &size));
    EXPECT_EQ(11, size);
    // The preset 7 shows that the microseconds are written: the time has whole seconds and usec
    // becomes 0.
    PplTime modified{0, 7};
    EXPECT_EQ(0, PplFileGetLastModification(&status, &modified));
    EXPECT_EQ(static_cast<int64_t>(status.st_mtime), modified.sec);
    EXPECT_EQ(0, modified.usec);

    ASSERT_EQ(0, PplFileGetStatus(dir_.c_str(), &status));
    EXPECT_TRUE(PplFileIsDirectory(&status));
}

TEST_F(PplFileTest, FailuresMapThroughTheTable)
{
    PplFd fd = 77;
    EXPECT_EQ(PPL_STATUS_INVALID, PplFileOpen((dir_ + "/missing").c_str(), O_RDONLY, 0, &fd));
    // A failed open replaces the old value 77 with -1, so a caller cannot go on to use a stale
    // descriptor.
    EXPECT_EQ(-1, fd);
    EXPECT_EQ(PPL_STATUS_INVALID, PplFileOpen(dir_.c_str(), O_WRONLY, 0, &fd)); // EISDIR
    PplFileStatus status;
    EXPECT_EQ(PPL_STATUS_INVALID, PplFileGetStatus((dir_ + "/missing").c_str(), &status));

    // O_CREAT makes the file even though the descriptor is read-only, so the open succeeds and the
    // write below is what fails.
    ASSERT_EQ(0, PplFileOpen(path_.c_str(), O_CREAT | O_RDONLY, 0600, &fd));
    int count = 5;
    EXPECT_EQ(PPL_STATUS_INVALID, PplFileWrite(fd, "x", 1, &count)); // EBADF: read-only
    // A failed transfer sets the count to 0, so the old 5 cannot be taken for bytes moved.
    EXPECT_EQ(0, count);
    EXPECT_EQ(0, PplFileClose(fd));

    count = 5;
    char buffer[4];
    EXPECT_EQ(PPL_STATUS_INVALID, PplFileRead(-1, buffer, sizeof(buffer), &count));
    EXPECT_EQ(0, count);
    EXPECT_EQ(PPL_STATUS_INVALID, PplFileClose(-1));

    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    EXPECT_EQ(PPL_STATUS_INVALID, PplFileSeek(fds[0], 0, SEEK_SET, nullptr)); // ESPIPE
    ASSERT_EQ(0, fcntl(fds[0], F_SETFL, O_NONBLOCK));
    // The pipe is empty but its write end is still open, which gives EAGAIN. With fds[1] closed
    // first, the read would report the end of input instead.
    EXPECT_EQ(PPL_STATUS_WOULD_BLOCK, PplFileRead(fds[0], buffer, sizeof(buffer), &count));
    close(fds[0]);
    close(fds[1]);
}

} // namespace
