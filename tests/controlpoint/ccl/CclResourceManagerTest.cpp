// The periphery of the application control point without the network: shared tables and
// executors by name, the interface monitor's listener hooks, and the director building and
// tearing down real parts with a failure at each step.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CclControlPointDirector.h"
#include "CclDirectorTestSupport.h"
#include "CclGenaBlockingQueue.h"
#include "CclGenaThreadPoolExecutor.h"
#include "CclResourceManager.h"
#include "PirlTestWait.h"

using namespace ccltest;

namespace
{

// Runs the resource manager against a factory that writes what it creates and destroys, and what
// the listener hears, into one log of strings. The tests then compare that log, or its last
// entries, with the expected order of calls. The factory must outlive the manager, because
// teardown still calls back into it and the listener writes to its log while being deleted. The
// director test needs none of this: it compares the lists of made and destroyed parts kept by its
// builder.
class FakeMonitor : public VaskNwIfMonitor
{
  public:
    int Init() override
    {
        ++inits;
        return 0;
    }
    int GetNwIfInfo(char const*, VaskNwIfInfo&) override { return VASK_ERR_ABSENT; }
    int inits = 0;
};

class HookedListener : public CclNwIfListener
{
  public:
    explicit HookedListener(std::vector<std::string>* log) : m_log(log) {}
    // Writes through the borrowed log pointer, so the log must still exist when the listener is
    // deleted.
    ~HookedListener() override { m_log->push_back("listener deleted"); }
    int NwIfChanged(VaskNwIfEvent&) override { return 0; }
    void Attaching(VaskNwIfMonitor&) override { m_log->push_back("attaching"); }
    void Detached(VaskNwIfMonitor&) override { m_log->push_back("detached"); }

  private:
    std::vector<std::string>* m_log;
};

class CountingFactory : public CclResourceFactory
{
  public:
    CclNwIfListener* CreateNwIfListener() override
    {
        return withListener ? new HookedListener(&log) : nullptr;
    }
    // Keeps a plain pointer so that a test can look at the monitor; the factory never deletes it.
    // It stays null when creation is refused or never asked for.
    VaskNwIfMonitor* CreateNwIfMonitor() override
    {
        if (!withMonitor) {
            return nullptr;
        }
        monitor = new FakeMonitor();
        return monitor;
    }
    CclNac* CreateNac(char const* name) override
    {
        log.push_back(std::string("create nac ") + name);
        return new CclNacImpl(4, 4, 4);
    }
    void DestroyNac(char const* name, CclNac* nac) override
    {
        log.push_back(std::string("destroy nac ") + name);
        delete nac;
    }
    VaskThreadPoolExecutor* CreateExecutor(char const* name, CclExecutorType type) override
    {
        log.push_back(std::string("create executor ") + name + " " + std::to_string(type));
        // The executor works on this queue by reference. DestroyExecutor deletes just the
        // executor, so the queue stays here until the factory goes. Holding it by unique_ptr keeps
        // its address fixed when the vector grows.
        queues.emplace_back(new CclGenaBlockingQueue(8, 2));
        return new CclGenaThreadPoolExecutor(*queues.back(), m_threads);
    }
    void DestroyExecutor(char const* name, CclExecutorType type, VaskThreadPoolExecutor* executor) override
    {
        log.push_back(std::string("destroy executor ") + name + " " + std::to_string(type));
        delete executor;
    }

    // Both switches must be set before the manager is constructed, since its constructor already
    // asks for the listener and the monitor.
    bool withListener = true;
    bool withMonitor = true;
    FakeMonitor* monitor = nullptr;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<CclGenaBlockingQueue>> queues;

  private:
    VaskThreadFactoryImpl m_threads{-1, -1};
};

TEST(CclResourceManager, TablesByNameWithCounts)
{
    CountingFactory factory;
    {
        CclResourceManager manager(factory);
        ASSERT_NE(nullptr, factory.monitor);
        EXPECT_EQ(1, factory.monitor->inits);
        CclNac* a = manager.ObtainNac("a");
        ASSERT_NE(nullptr, a);
        // A second obtain of the same name returns the same table and raises its count to 2, so
        // two releases are needed to destroy it.
        EXPECT_EQ(a, manager.ObtainNac("a"));
        CclNac* b = manager.ObtainNac("b");
        EXPECT_NE(a, b);
        EXPECT_EQ(nullptr, manager.ObtainNac(nullptr));
        manager.ReleaseNac(nullptr);
        manager.ReleaseNac("absent");
        manager.ReleaseNac("a");
        // The first release of "a" only lowers its count from 2 to 1, and releasing null or an
        // unknown name does nothing, so no destroy entry is in the log yet.
        EXPECT_EQ((std::vector<std::string>{"attaching", "create nac a", "create nac b"}), factory.log);
        manager.ReleaseNac("a");
        manager.ReleaseNac("b");
        EXPECT_EQ("destroy nac b", factory.log.back());
        EXPECT_EQ("destroy nac a", factory.log[factory.log.size() - 2]);
        EXPECT_NE(nullptr, manager.ObtainNac("a")); // made afresh
        manager.ReleaseNac("a");
    }
    // Detached must come before the deletion, as the hook is called on the listener itself.
    EXPECT_EQ("detached", factory.log[factory.log.size() - 2]);
    EXPECT_EQ("listener deleted", factory.log.back());
}

TEST(CclResourceManager, ExecutorsByNameAndType)
{
    CountingFactory factory;
    CclResourceManager manager(factory);
    struct Case {
        const char* name;
        CclExecutorType type;
        int key; // the same key gives the same executor
    } const cases[] = {
        {"cp", CCL_EXECUTOR_ADVERTISEMENT, 0}, {"cp", CCL_EXECUTOR_MSEARCH, 1},
        {"cp", CCL_EXECUTOR_ADVERTISEMENT, 0}, {"other", CCL_EXECUTOR_ADVERTISEMENT, 2},
        {"cp", CCL_EXECUTOR_GENA, 3},
    };
    std::map<int, VaskThreadPoolExecutor*> byKey;
    for (const Case& c : cases) {
        VaskThreadPoolExecutor* e = manager.ObtainExecutor(c.name, c.type);
        ASSERT_NE(nullptr, e);
        if (byKey.count(c.key) != 0) {
            EXPECT_EQ(byKey[c.key], e);
        }
        // A different name or a different type alone must give a different executor.
        for (const auto& other : byKey) {
            if (other.first != c.key) {
                EXPECT_NE(other.second, e);
            }
        }
        byKey[c.key] = e;
    }
    EXPECT_EQ(nullptr, manager.ObtainExecutor(nullptr, CCL_EXECUTOR_GENA));
    // One release for each obtain: "cp" with the advertisement type was obtained twice and is
    // released twice.
    for (const Case& c : cases) {
        manager.ReleaseExecutor(c.name, c.type);
    }
    manager.ReleaseExecutor(nullptr, CCL_EXECUTOR_GENA);
    int destroyed = 0;
    // The prefix "destroy executor" is 16 characters long. Five obtains over four distinct keys
    // must leave four such entries.
    for (const std::string& line : factory.log) {
        destroyed += line.compare(0, 16, "destroy executor") == 0;
    }
    EXPECT_EQ(4, destroyed);
}

TEST(CclResourceManager, WithoutListenerNoMonitorIsMade)
{
    CountingFactory factory;
    factory.withListener = false;
    {
        CclResourceManager manager(factory);
        EXPECT_EQ(nullptr, factory.monitor);
        EXPECT_EQ(nullptr, manager.GetNwIfListener());
    }
    CountingFactory noMonitor;
    noMonitor.withMonitor = false;
    {
        CclResourceManager manager(noMonitor);
        EXPECT_NE(nullptr, manager.GetNwIfListener());
    }
    // With no monitor there is nothing to attach to, so neither hook runs, yet the listener is
    // still deleted with the manager.
    EXPECT_EQ((std::vector<std::string>{"listener deleted"}), noMonitor.log);
}

// A failure at each create step destroys exactly what was made (and ASan/LSan sees no leak).
TEST(CclControlPointDirector, FailureAtEachStepDestroysWhatWasMade)
{
    // Parts made before the failing step, listed in creation order, which is also the order of
    // destruction. Failing at "list" gives "generic" then "nac"; the failing part itself appears
    // in neither list.
    struct Case {
        const char* failAt;
        std::vector<std::string> destroyed;
    };
    const Case cases[] = {
        {"generic", {}},
        {"nac", {"generic"}},
        {"list", {"generic", "nac"}},
        {"adv", {"generic", "nac", "list"}},
        {"ms", {"generic", "nac", "list", "adv"}},
        {"cp", {"generic", "nac", "list", "adv", "ms"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failAt);
        RealBuilder builder(c.failAt);
        CclControlPointDirector director(&builder);
        EXPECT_EQ(nullptr, director.ConstructControlPoint());
        EXPECT_EQ(c.destroyed, builder.destroyed);
        EXPECT_EQ(c.destroyed, builder.made);
    }
    RealBuilder builder("", true);
    CclControlPointDirector director(&builder);
    CclControlPoint* cp = director.ConstructControlPoint();
    ASSERT_NE(nullptr, cp);
    PirlRunWithin(30000, "DestructControlPoint", [&] { director.DestructControlPoint(cp); });
    // A normal teardown destroys the same five parts in the same order as a failure at "cp" does.
    EXPECT_EQ((std::vector<std::string>{"generic", "nac", "list", "adv", "ms"}), builder.destroyed);
}

} // namespace
