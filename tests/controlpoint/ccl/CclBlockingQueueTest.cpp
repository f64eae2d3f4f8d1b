// Tests of the command queue and the command executor with real worker threads: duplicate
// and stop rules, capacity and rejection, the hold-back of a key that is executing, the
// releases of waiting takes, and disposal of every command in the teardown order of the
// application (client first, executors still running, then executors and queues).
#include "CclBlockingQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CclNacImpl.h"
#include "CclTestClient.h"
#include "CclThreadPoolExecutor.h"
#include "PirlTestWait.h"
#include "VaskThreadFactory.h"

using ccltest::Client;
using ccltest::Rejections;

namespace
{

// Any kind other than alive and byebye falls through to a search, so callers pass only the three
// constants below. The client that makes a command is also the one that disposes of it.
CclAdvertisementCommand* make(Client& client, int kind, const char* key)
{
    switch (kind) {
    case CclAdvertisementCommand::KIND_ALIVE:
        return client.NewAlive(key);
    case CclAdvertisementCommand::KIND_BYEBYE:
        return client.NewByebye(key);
    default:
        return client.NewMSearch(key);
    }
}

const int ALIVE = CclAdvertisementCommand::KIND_ALIVE;
const int BYEBYE = CclAdvertisementCommand::KIND_BYEBYE;
const int MSEARCH = CclAdvertisementCommand::KIND_MSEARCH;

// No executor runs here, so the test plays the worker's part and takes each command out of the
// queue before it is disposed; the queue never holds a pointer to a dead command.
TEST(CclBlockingQueue, DuplicateAndStopRules)
{
    struct Case {
        const char* name;
        std::vector<int> queued; // kinds queued first, all with key "uuid:k"
        int offered;
        const char* offeredKey;
        bool accepted;
        // Names only the command that the offer itself stops, not one already stopped while the
        // queue was being set up.
        int stoppedIndex; // queued command marked stopped, -1 none
    };
    // An offer is compared with the newest queued command of its key. In byebye, alive, byebye the
    // newest is the alive at index 1, so the offered byebye is no duplicate and stops that alive.
    // In alive, byebye, alive the older alive does not count: the newest is a byebye, and the
    // offer is accepted.
    const Case cases[] = {
        {"alive then alive", {ALIVE}, ALIVE, "uuid:k", false, -1},
        {"alive then byebye", {ALIVE}, BYEBYE, "uuid:k", true, 0},
        {"byebye then alive", {BYEBYE}, ALIVE, "uuid:k", true, -1},
        {"byebye then byebye", {BYEBYE}, BYEBYE, "uuid:k", false, -1},
        {"the newest decides: alive, byebye, alive", {ALIVE, BYEBYE}, ALIVE, "uuid:k", true, -1},
        {"the newest decides: byebye, alive, byebye", {BYEBYE, ALIVE}, BYEBYE, "uuid:k", true, 1},
        {"another key", {ALIVE}, ALIVE, "uuid:other", true, -1},
        {"search then search", {MSEARCH}, MSEARCH, "uuid:k", false, -1},
        {"byebye after a search", {MSEARCH}, BYEBYE, "uuid:k", true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Client client(nullptr, nullptr);
        CclBlockingQueue queue(8, 1);
        ASSERT_TRUE(queue.IsMemoryAllocated());
        std::vector<CclAdvertisementCommand*> queued;
        for (int kind : c.queued) {
            queued.push_back(make(client, kind, "uuid:k"));
            ASSERT_TRUE(queue.Offer(queued.back()));
        }
        // A setup of alive then byebye stops that alive already.
        std::vector<bool> before;
        for (CclAdvertisementCommand* command : queued) {
            before.push_back(command->IsStopped());
        }
        CclAdvertisementCommand* offered = make(client, c.offered, c.offeredKey);
        EXPECT_EQ(c.accepted, queue.Offer(offered));
        // A stopped command keeps its place in the queue, so alive then byebye gives a size of 2,
        // not 1.
        EXPECT_EQ(static_cast<int>(queued.size()) + (c.accepted ? 1 : 0), queue.Size());
        for (size_t i = 0; i < queued.size(); ++i) {
            const bool stoppedNow = static_cast<int>(i) == c.stoppedIndex;
            // A stop is never undone by a later offer: what was stopped before must still be
            // stopped, and at most the expected index is added.
            EXPECT_EQ(before[i] || stoppedNow, queued[i]->IsStopped()) << i;
        }
        EXPECT_FALSE(offered->IsStopped());

        for (CclAdvertisementCommand* command : queued) {
            EXPECT_TRUE(queue.Remove(command));
            client.Dispose(command);
        }
        if (c.accepted) {
            EXPECT_TRUE(queue.Remove(offered));
        }
        // False on both paths: a refused command never entered the queue, and an accepted one has
        // just been removed. A second removal is therefore harmless.
        EXPECT_FALSE(queue.Remove(offered));
        client.Dispose(offered);
    }
    // Null arguments are turned down with false or 0. The queue is empty here, so the drain has
    // nothing to move either way.
    CclBlockingQueue queue(1, 1);
    EXPECT_FALSE(queue.Offer(nullptr));
    EXPECT_FALSE(queue.Remove(nullptr));
    EXPECT_EQ(0, queue.DrainTo(nullptr, 5));
}

// The executors of the application: advertisement (128, 1), M-SEARCH (8, 1), one worker each.
struct Executors {
    // The declaration order matters: members are destroyed in reverse, so the executors go before
    // the queues, the factory and the rejection handler they were given.
    VaskThreadFactoryImpl factory{-1, -1};
    CclBlockingQueue advertisementQueue{128, 1};
    CclBlockingQueue msearchQueue{8, 1};
    Rejections rejections;
    std::unique_ptr<CclThreadPoolExecutor> advertisement{
        new CclThreadPoolExecutor(advertisementQueue, factory, &rejections)};
    std::unique_ptr<CclThreadPoolExecutor> msearch{
        new CclThreadPoolExecutor(msearchQueue, factory, &rejections)};

    void Start()
    {
        ASSERT_EQ(0, advertisement->Start(1, 1, 0));
        ASSERT_EQ(0, msearch->Start(1, 1, 0));
    }
    // Executors first, then the queues (members, after this struct's other members).
    void Stop()
    {
        advertisement.reset();
        msearch.reset();
    }
};

// A gated byebye keeps the only worker busy, which freezes the queue while the duplicate and stop
// rules are checked through the executor. Opening the gate then shows what really ran.
TEST(CclThreadPoolExecutor, StoppedAliveIsDisposedWithoutRunning)
{
    Executors executors;
    executors.Start();
    CclNacImpl nac(4, 4, 4);
    {
        // The inner scope destroys the client before the executors are stopped, as the application
        // does. The access table is declared outside it and so outlives the client.
        Client client(&nac, nullptr);
        client.Gate("uuid:blocker");
        executors.advertisement->Execute(client.NewByebye("uuid:blocker"));
        // The blocker must have left the queue before anything else is added; otherwise it could
        // still be counted in the size checked below.
        ASSERT_TRUE(PirlWaitUntil([&] { return client.Started("uuid:blocker") == 1; }, 10000));

        // Behind the blocked worker: an alive, a second alive (refused), then a byebye that
        // stops the first alive.
        CclAliveCommand* alive = client.NewAlive("uuid:k");
        executors.advertisement->Execute(alive);
        executors.advertisement->Execute(client.NewAlive("uuid:k"));
        EXPECT_EQ(1, executors.rejections.count.load());
        EXPECT_FALSE(alive->IsStopped());
        executors.advertisement->Execute(client.NewByebye("uuid:k"));
        EXPECT_TRUE(alive->IsStopped());
        // The stopped alive and the byebye that stopped it; the blocker is already with the worker
        // and the second alive was refused.
        EXPECT_EQ(2, executors.advertisementQueue.Size());

        client.Open("uuid:blocker");
        ASSERT_TRUE(PirlWaitUntil([&] { return client.Pending() == 0; }, 10000));
        // The stopped alive neither touched, fetched nor reported; the byebye ran.
        EXPECT_EQ(0, client.Touches());
        EXPECT_EQ(0, client.Fetches());
        std::vector<Client::Report> reports = client.Reports();
        // One report from the blocker and one from the byebye of uuid:k, in queue order because a
        // single worker runs them.
        ASSERT_EQ(2u, reports.size());
        EXPECT_EQ(BYEBYE, reports[0].kind);
        EXPECT_EQ(BYEBYE, reports[1].kind);
        EXPECT_EQ("uuid:k", reports[1].key);
        // Every command made is disposed once, whatever became of it: the blocker, the stopped
        // alive, the refused alive and the last byebye.
        EXPECT_EQ(4, client.Disposed());
    }
    executors.Stop();
}

// With the worker blocked, nothing drains the queue, so it can be filled to exactly its capacity
// and the next command must be refused.
TEST(CclThreadPoolExecutor, FullQueuesRefuseAndTheRejectionsAreDisposed)
{
    struct Case {
        const char* name;
        bool msearch;
        int capacity;
    };
    const Case cases[] = {{"advertisement", false, 128}, {"M-SEARCH", true, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Executors executors;
        executors.Start();
        CclThreadPoolExecutor& executor = c.msearch ? *executors.msearch : *executors.advertisement;
        CclBlockingQueue& queue = c.msearch ? executors.msearchQueue : executors.advertisementQueue;
        {
            Client client(nullptr, nullptr);
            auto command = [&](const std::string& key) -> CclAdvertisementCommand* {
                // The cast gives both branches of the conditional one common pointer type.
                return c.msearch ? static_cast<CclAdvertisementCommand*>(client.NewMSearch(key.c_str()))
                                 : client.NewByebye(key.c_str());
            };
            client.Gate("blocker");
            executor.Execute(command("blocker"));
            // Without this wait the blocker could still take up a slot, and the last of the
            // commands meant to fit would be refused.
            ASSERT_TRUE(PirlWaitUntil([&] { return client.Started("blocker") == 1; }, 10000));
            for (int i = 0; i < c.capacity; ++i) {
                // Each key is different, so that only the capacity, not the duplicate rule, can
                // cause a refusal.
                executor.Execute(command("key-" + std::to_string(i)));
            }
            EXPECT_EQ(c.capacity, queue.Size());
            EXPECT_EQ(0, executors.rejections.count.load());
            executor.Execute(command("one-too-many"));
            EXPECT_EQ(1, executors.rejections.count.load());
            // The refused command is disposed while the worker is still blocked, so the one
            // disposal counted here can only be its own.
            EXPECT_EQ(1, client.Disposed());
            client.Open("blocker");
            ASSERT_TRUE(PirlWaitUntil([&] { return client.Pending() == 0; }, 20000));
            // The blocker and the full queue report, 129 for advertisements and 9 for searches;
            // the refused command does not.
            EXPECT_EQ(c.capacity + 1, static_cast<int>(client.Reports().size()));
            EXPECT_EQ(0, client.Started("one-too-many"));
        }
        executors.Stop();
    }
}

// Two workers are needed: one sits in the gated command of key k while the other is free to look
// at the queue.
TEST(CclThreadPoolExecutor, HeadWhoseKeyExecutesIsHeldBack)
{
    VaskThreadFactoryImpl factory(-1, -1);
    CclBlockingQueue queue(8, 2);
    Rejections rejections;
    std::unique_ptr<CclThreadPoolExecutor> executor(new CclThreadPoolExecutor(queue, factory, &rejections));
    ASSERT_EQ(0, executor->Start(2, 2, 0));
    {
        Client client(nullptr, nullptr);
        client.Gate("k");
        executor->Execute(client.NewMSearch("k"));
        ASSERT_TRUE(PirlWaitUntil([&] { return client.Started("k") == 1; }, 10000));
        // Not a duplicate (the first is executing, not queued), but it must wait for it; the
        // second worker finds it at the head and holds back.
        executor->Execute(client.NewMSearch("k"));
        ASSERT_TRUE(PirlWaitUntil([&] { return queue.GetHeldBack() >= 1; }, 10000));
        // A command of another key behind that head goes ahead of it; the held-back one
        // keeps its place.
        executor->Execute(client.NewMSearch("j"));
        ASSERT_TRUE(PirlWaitUntil([&] { return client.Started("j") == 1; }, 10000));
        // Only the gated k is left executing, which means j has finished. The second k is then the
        // one command still queued, though a worker is free.
        ASSERT_TRUE(PirlWaitUntil([&] { return queue.GetExecuting() == 1; }, 10000));
        EXPECT_EQ(1, client.Started("k"));
        EXPECT_EQ(1, queue.Size());
        EXPECT_GE(queue.GetHeldBack(), 1);

        client.Open("k");
        ASSERT_TRUE(PirlWaitUntil([&] { return client.Pending() == 0; }, 10000));
        EXPECT_EQ(2, client.Started("k"));
        EXPECT_EQ(1, client.Started("j"));
        // Both commands of k ran, but one after the other, even with two workers available.
        EXPECT_EQ(1, client.MostAtOnce("k"));
        EXPECT_EQ(0, queue.GetHeldBack());
        EXPECT_EQ(0, queue.GetExecuting());
        EXPECT_EQ(0, rejections.count.load());
    }
    executor.reset();
}

TEST(CclBlockingQueue, ReleaseAllPostsOnceMoreThanTheWaiters)
{
    CclBlockingQueue queue(8, 1);
    Client client(nullptr, nullptr);
    struct Taker {
        PplMutex mutex;
        std::atomic<bool> done{false};
        // Starts as a non-null marker, so a null result proves that the take returned null rather
        // than never having written it.
        void* result = reinterpret_cast<void*>(1);
        std::thread thread;
        void Start(CclBlockingQueue& queue)
        {
            PplMutexInit(&mutex);
            thread = std::thread([this, &queue] {
                // Take is called with the caller's mutex locked, and each taker has its own. The
                // result is written by the thread and read by the test only after the join.
                PplMutexLock(&mutex);
                result = queue.Take(&mutex);
                PplMutexUnlock(&mutex);
                done = true;
            });
        }
        ~Taker() { PplMutexDestroy(&mutex); }
    };
    PirlRunWithin(30000, "takes woken by ReleaseAll", [&] {
        Taker first, second, third, fourth;
        first.Start(queue);
        second.Start(queue);
        // Both takes must be waiting before the release, since the number of posts depends on the
        // waiters: two waiters give three posts.
        ASSERT_TRUE(PirlWaitUntil([&] { return queue.GetWaiters() == 2; }, 10000));
        queue.ReleaseAll();
        first.thread.join();
        second.thread.join();
        EXPECT_EQ(nullptr, first.result);
        EXPECT_EQ(nullptr, second.result);
        EXPECT_EQ(0, queue.GetWaiters());

        // The third post is still there: one more take returns at once, the next one waits.
        third.Start(queue);
        third.thread.join();
        EXPECT_EQ(nullptr, third.result);
        fourth.Start(queue);
        ASSERT_TRUE(PirlWaitUntil([&] { return queue.GetWaiters() == 1; }, 10000));
        // Expects the wait to time out: after 200 ms the fourth take is still blocked, because no
        // post is left over.
        EXPECT_FALSE(PirlWaitUntil([&] { return fourth.done.load(); }, 200));
        CclAdvertisementCommand* command = client.NewMSearch("k");
        ASSERT_TRUE(queue.Offer(command));
        fourth.thread.join();
        EXPECT_EQ(command, fourth.result);
        EXPECT_EQ(0, queue.Size());
        // A take marks the command as executing, so whoever took it must report it finished; here
        // the test does so in place of a worker, before disposing of it.
        queue.CommandFinished(command);
        EXPECT_EQ(0, queue.GetExecuting());
        client.Dispose(command);
    });
}

TEST(CclThreadPoolExecutor, TeardownClientFirstLeavesNothingBehind)
{
    // The application's order: the client goes first while the executors still run and
    // waits for its commands; then the executors; then the queues.
    Executors executors;
    executors.Start();
    CclNacImpl nac(4, 4, 4);
    std::unique_ptr<Client> client(new Client(&nac, nullptr));
    client->Gate("uuid:slow");
    executors.advertisement->Execute(client->NewByebye("uuid:slow"));
    // The gate holds the advertisement worker, so the 40 commands pile up behind it, within the
    // capacity of 128. The search worker is not held, and its queue of 8 may refuse some of the 20
    // searches depending on timing, so no rejection count is checked.
    for (int i = 0; i < 20; ++i) {
        const std::string udn = "uuid:" + std::to_string(i);
        executors.advertisement->Execute(client->NewAlive(udn.c_str()));
        executors.advertisement->Execute(client->NewByebye(udn.c_str()));
        executors.msearch->Execute(client->NewMSearch(udn.c_str()));
    }
    // The gate must open before the client is destroyed, because the client waits for its commands
    // and a gated one would never end.
    client->Open("uuid:slow");
    // The time limit turns a teardown that hangs into a failure of this test.
    PirlRunWithin(30000, "client teardown", [&] { client.reset(); });
    executors.Stop();
    // The queues are members of the struct and still exist after the executors are gone, so they
    // can be checked for leftovers.
    EXPECT_EQ(0, executors.advertisementQueue.Size());
    EXPECT_EQ(0, executors.msearchQueue.Size());
}

} // namespace
