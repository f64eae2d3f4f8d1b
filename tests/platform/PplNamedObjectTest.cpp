// The process-wide registry of named memory blocks and semaphores.
#include <gtest/gtest.h>
#include <limits.h>
#include <semaphore.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "PplNamedObject.h"

namespace
{

// Exercises a registry in which memory blocks and semaphores are known by name, judging it by
// status codes and by what happens to the caller's handle pointers. A creator registers a name,
// other handles are opened by it, and teardown runs backwards: detach, close the opened handles,
// then destroy through the creator, which frees the name. Calls out of that order must fail and
// leave the handle usable. The tests share one registry, so each uses its own names and destroys
// what it created.
TEST(PplShm, HandlesShareOneBlock)
{
    PplShm* creator = nullptr;
    ASSERT_EQ(0, PplShmCreate("shm.share", 64, &creator));
    ASSERT_NE(nullptr, creator);
    PplShm* other = nullptr;
    ASSERT_EQ(0, PplShmOpen("shm.share", &other));

    void* a = nullptr;
    void* b = nullptr;
    ASSERT_EQ(0, PplShmAttach(creator, &a));
    ASSERT_EQ(0, PplShmAttach(other, &b));
    EXPECT_EQ(a, b);
    EXPECT_EQ(0, memcmp(a, std::string(64, '\0').data(), 64)) << "a new block is zeroed";
    strcpy(static_cast<char*>(a), "shared");
    EXPECT_STREQ("shared", static_cast<char*>(b));

    EXPECT_EQ(0, PplShmDetach(other));
    EXPECT_EQ(0, PplShmClose(&other));
    EXPECT_EQ(nullptr, other);
    EXPECT_EQ(0, PplShmDetach(creator));
    EXPECT_EQ(0, PplShmDestroy(&creator));
    EXPECT_EQ(nullptr, creator);
    EXPECT_EQ(PPL_STATUS_NAME_CONFLICT, PplShmOpen("shm.share", &other)) << "unregistered";
    EXPECT_EQ(nullptr, other);
}

TEST(PplShm, AttachTwiceAndCloseOrDestroyWhileAttached)
{
    PplShm* shm = nullptr;
    // A size of 0 is accepted, and the block can still be attached.
    ASSERT_EQ(0, PplShmCreate("shm.attach", 0, &shm));
    void* memory = nullptr;
    ASSERT_EQ(0, PplShmAttach(shm, &memory));
    // Attachment is counted per handle: a second attach through the same handle is refused, while
    // two handles may each attach the block once.
    EXPECT_EQ(PPL_STATUS_INVALID, PplShmAttach(shm, &memory));
    EXPECT_EQ(PPL_STATUS_INVALID, PplShmClose(&shm));
    EXPECT_EQ(PPL_STATUS_INVALID, PplShmDestroy(&shm));
    // A refused close or destroy must leave the pointer set, or the detach below would have no
    // handle to work on.
    EXPECT_NE(nullptr, shm);
    EXPECT_EQ(0, PplShmDetach(shm));
    // Detaching a handle that is not attached counts as success, unlike attaching twice.
    EXPECT_EQ(0, PplShmDetach(shm));
    EXPECT_EQ(0, PplShmDestroy(&shm));
}

TEST(PplShm, DestroyWaitsForOpenedHandles)
{
    PplShm* creator = nullptr;
    ASSERT_EQ(0, PplShmCreate("shm.destroy", 8, &creator));
    PplShm* opened = nullptr;
    ASSERT_EQ(0, PplShmOpen("shm.destroy", &opened));
    EXPECT_EQ(PPL_STATUS_INVALID, PplShmDestroy(&creator));
    EXPECT_EQ(PPL_STATUS_INVALID, PplShmDestroy(&opened)) << "its own open counts";
    EXPECT_EQ(0, PplShmClose(&opened));
    EXPECT_EQ(0, PplShmDestroy(&creator));
    // The name is free again.
    ASSERT_EQ(0, PplShmCreate("shm.destroy", 8, &creator));
    EXPECT_EQ(0, PplShmDestroy(&creator));
}

TEST(PplShm, RefusesBadArguments)
{
    // Starting from a non-null value shows that the failed create itself cleared the output.
    PplShm* shm = reinterpret_cast<PplShm*>(1);
    EXPECT_EQ(PPL_STATUS_INVALID, PplShmCreate("shm.negative", -1, &shm));
    EXPECT_EQ(nullptr, shm);
    // A refused create must not leave the name behind; an unknown name is reported with the same
    // status as a taken one.
    EXPECT_EQ(PPL_STATUS_NAME_CONFLICT, PplShmOpen("shm.negative", &shm));
    EXPECT_EQ(PPL_STATUS_INVALID, PplShmCreate(nullptr, 1, &shm));
    EXPECT_EQ(PPL_STATUS_INVALID, PplShmClose(&shm));
    EXPECT_EQ(PPL_STATUS_INVALID, PplShmDestroy(nullptr));
}

TEST(PplNamedObjects, NamesAreUniqueAcrossBothKinds)
{
    PplShm* shm = nullptr;
    ASSERT_EQ(0, PplShmCreate("clash.a", 4, &shm));
    PplGlobalSem* sem = reinterpret_cast<PplGlobalSem*>(1);
    // The name belongs to a memory block, so it can be neither created nor opened as a semaphore.
    EXPECT_EQ(PPL_STATUS_NAME_CONFLICT, PplGlobalSemCreate("clash.a", 0, &sem));
    EXPECT_EQ(nullptr, sem);
    EXPECT_EQ(PPL_STATUS_NAME_CONFLICT, PplGlobalSemOpen("clash.a", &sem));
    PplShm* second = nullptr;
    EXPECT_EQ(PPL_STATUS_NAME_CONFLICT, PplShmCreate("clash.a", 4, &second));
    EXPECT_EQ(nullptr, second);

    PplGlobalSem* semB = nullptr;
    ASSERT_EQ(0, PplGlobalSemCreate("clash.b", 1, &semB));
    EXPECT_EQ(PPL_STATUS_NAME_CONFLICT, PplShmCreate("clash.b", 4, &second));
    EXPECT_EQ(PPL_STATUS_NAME_CONFLICT, PplShmOpen("clash.b", &second));
    EXPECT_EQ(0, PplGlobalSemDestroy(&semB));
    EXPECT_EQ(0, PplShmDestroy(&shm));
}

// Shared by the test and the waiting thread. The status starts at -1, so a wait that never
// returned cannot pass for success.
struct WaitArgs {
    PplGlobalSem* sem;
    std::atomic<bool> done{false};
    PplStatus status = -1;
};

TEST(PplGlobalSem, WaitsOutsideTheRegistryLock)
{
    PplGlobalSem* creator = nullptr;
    ASSERT_EQ(0, PplGlobalSemCreate("sem.wait", 0, &creator));
    PplGlobalSem* opened = nullptr;
    ASSERT_EQ(0, PplGlobalSemOpen("sem.wait", &opened));

    WaitArgs args;
    args.sem = opened;
    std::thread waiter([&args] {
        // The status is a plain field, so it is written before the atomic flag and read only after
        // the join.
        args.status = PplGlobalSemWait(args.sem);
        args.done = true;
    });
    // If the waiter has not even started after 50 ms the check still passes, so a slow machine
    // cannot cause a false failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(args.done.load());

    // The registry stays usable while a thread waits on one of its semaphores.
    PplShm* shm = nullptr;
    ASSERT_EQ(0, PplShmCreate("sem.wait.other", 1, &shm));
    ASSERT_EQ(0, PplShmDestroy(&shm));
    int value = -1;
    ASSERT_EQ(0, PplGlobalSemGetValue(creator, &value));
    EXPECT_EQ(0, value);

    ASSERT_EQ(0, PplGlobalSemSignal(creator));
    // Polls for at most about 1000 * 10 ms = 10 s, because joining straight away would hang the
    // test if the wake-up were lost.
    for (int i = 0; i < 1000 && !args.done.load(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(args.done.load()) << "the waiter was not woken";
    waiter.join();
    EXPECT_EQ(0, args.status);

    // The handle the waiter used is still open and keeps the semaphore alive until it is closed.
    EXPECT_EQ(PPL_STATUS_INVALID, PplGlobalSemDestroy(&creator));
    EXPECT_EQ(0, PplGlobalSemClose(&opened));
    EXPECT_EQ(nullptr, opened);
    EXPECT_EQ(0, PplGlobalSemDestroy(&creator));
    EXPECT_EQ(nullptr, creator);
    EXPECT_EQ(PPL_STATUS_NAME_CONFLICT, PplGlobalSemOpen("sem.wait", &opened));
}

TEST(PplGlobalSem, FailedInitLeavesNothingRegistered)
{
    PplGlobalSem* sem = reinterpret_cast<PplGlobalSem*>(1);
    // The limit is cast before 1 is added, since the sum would overflow a signed int.
    EXPECT_EQ(PPL_STATUS_INVALID,
              PplGlobalSemCreate("sem.big", static_cast<unsigned int>(SEM_VALUE_MAX) + 1u, &sem));
    EXPECT_EQ(nullptr, sem);
    EXPECT_EQ(PPL_STATUS_NAME_CONFLICT, PplGlobalSemOpen("sem.big", &sem));
    ASSERT_EQ(0, PplGlobalSemCreate("sem.big", 3, &sem));
    int value = 0;
    EXPECT_EQ(0, PplGlobalSemGetValue(sem, &value));
    EXPECT_EQ(3, value);
    // With a count of 3 this wait returns at once, and the semaphore is then destroyed with a
    // count of 2.
    EXPECT_EQ(0, PplGlobalSemWait(sem));
    EXPECT_EQ(0, PplGlobalSemDestroy(&sem));
}

TEST(PplNamedObjects, ManyThreadsAtOnce)
{
    std::thread threads[4];
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        threads[t] = std::thread([t, &failures] {
            for (int i = 0; i < 200; ++i) {
                // Names differ by thread and round, such as "many.2.17" and "many.2.17s", so a
                // failure cannot come from a genuine name clash.
                std::string name = "many." + std::to_string(t) + "." + std::to_string(i);
                PplShm* shm = nullptr;
                PplGlobalSem* sem = nullptr;
                // The chain stops at the first call that fails, so a round adds at most 1 to the
                // count.
                if (PplShmCreate(name.c_str(), 16, &shm) != 0 ||
                    PplGlobalSemCreate((name + "s").c_str(), 0, &sem) != 0 || PplGlobalSemSignal(sem) != 0 ||
                    PplShmDestroy(&shm) != 0 || PplGlobalSemDestroy(&sem) != 0) {
                    failures++;
                }
            }
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    EXPECT_EQ(0, failures.load());
}

} // namespace
