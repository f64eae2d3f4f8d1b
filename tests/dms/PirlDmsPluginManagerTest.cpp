// The plug-in manager against small plug-ins built in the tree: the order of the entry points,
// what a load refuses (unsafe paths, a missing entry point) and the state after an unload.
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PirlAndroidLogCapture.h"
#include "PirlDmsPluginManager.h"
#include "PirlJniLoad.h"

namespace
{

// A private folder (0700) holding copies of the built plug-ins (0755), so that the checks of
// owner and mode see what the test sets, whatever the build tree's umask.
class PluginDir
{
  public:
    // mkdtemp writes the final name over the X characters, so the pattern must be a writable array
    // and not a pointer to a literal.
    PluginDir()
    {
        char pattern[] = "/tmp/pirl-plugins-XXXXXX";
        m_dir = mkdtemp(pattern);
        for (const char* v : {"complete", "nogetspec", "initfails", "unterminated"}) {
            std::string from = std::string(PIRL_TEST_PLUGIN_DIR) + "/libpirl_test_plugin_" + v + ".so";
            Copy(from, Path(v));
        }
    }
    // Removes the folder with whatever a test added to it, such as the "open" subfolder of
    // RefusesUnsafePaths. The quotes keep the path one shell word.
    ~PluginDir()
    {
        std::string cmd = "rm -rf '" + m_dir + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }
    std::string Path(const std::string& variant) const { return m_dir + "/" + variant + ".so"; }
    const std::string& Dir() const { return m_dir; }

    // A void function of its own because the ASSERT macros return without a value, which a
    // constructor does not permit.
    static void Copy(const std::string& from, const std::string& to)
    {
        FILE* in = fopen(from.c_str(), "rb");
        ASSERT_NE(in, nullptr) << from;
        FILE* out = fopen(to.c_str(), "wb");
        ASSERT_NE(out, nullptr) << to;
        char buffer[65536];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), in)) > 0) {
            fwrite(buffer, 1, n, out);
        }
        fclose(in);
        fclose(out);
        // fopen creates the file with a mode reduced by the umask, whereas chmod sets exactly the
        // bits given.
        chmod(to.c_str(), 0755);
    }

  private:
    std::string m_dir;
};

class PirlDmsPluginManagerTest : public ::testing::Test
{
  protected:
    // The manager is one instance shared by all tests in the process, so each test relies on the
    // previous TearDown having left it unloaded. Logging is switched on for the tests that look
    // for log lines.
    void SetUp() override
    {
        gLogEnabled = 1;
        m = PirlDmsPluginManager::GetInstance();
        ASSERT_NE(m, nullptr);
    }
    void TearDown() override
    {
        // Finalize comes before the unload, while the plug-in's code is still mapped. Both results
        // are ignored, since each call answers 10 when there is nothing left to undo.
        m->Finalize();
        m->UnloadPlugin();
        gLogEnabled = 0;
    }
    // A member, so it is built before SetUp and destroyed after TearDown: the plug-in is unloaded
    // before its file is deleted.
    PluginDir dir;
    PirlDmsPluginManager* m = nullptr;
};

// Each value stands for one call on the manager in CallSequences. LOAD takes the plug-in named by
// the case, LOAD_OTHER the "initfails" one.
enum Op { LOAD, LOAD_OTHER, UNLOAD, INIT, FINI, START, STOP, SPEC, INFO };

// One call and its result: 0 for success, 3 for a refused load, 10 for a call in the wrong state,
// and 7 from the plug-in whose initialisation fails.
struct Step {
    Op op;
    int expected; // for SPEC: 1 for a pointer, 0 for null
};

// A sequence that starts with nothing loaded. The log line may be any part of the captured text.
struct Case {
    const char* name;
    const char* plugin;
    std::vector<Step> steps;
    const char* logLine; // a line the sequence must log, or null
};

TEST_F(PirlDmsPluginManagerTest, CallSequences)
{
    // In "second load keeps the first", the refused library is the one whose Initialize gives 7,
    // so the 0 that follows can only come from the first. In "unload while initialised", UNLOAD
    // succeeds without a FINI before it, and the calls after it find neither an initialised nor a
    // loaded plug-in.
    const Case cases[] = {
        {"system order",
         "complete",
         {{LOAD, 0}, {INIT, 0}, {START, 0}, {INFO, 0}, {SPEC, 1}, {STOP, 0}, {FINI, 0}, {UNLOAD, 0}},
         "PirlDmsPluginManager: Plugin "},
        {"second load keeps the first",
         "complete",
         {{LOAD, 0}, {LOAD_OTHER, 3}, {INIT, 0}, {SPEC, 1}},
         "PirlDmsPluginManager: LoadPlugin: already loaded"},
        {"missing GetSpec closes the library",
         "nogetspec",
         {{LOAD, 3}, {INIT, 10}, {INFO, 10}, {UNLOAD, 10}},
         "Couldn't get entry point \"GetSpec\""},
        {"start before initialize",
         "complete",
         {{LOAD, 0}, {START, 10}, {STOP, 10}, {SPEC, 0}},
         "PirlDmsPluginManager: Start: not initialized"},
        {"finalize twice",
         "complete",
         {{LOAD, 0}, {INIT, 0}, {FINI, 0}, {FINI, 10}},
         "PirlDmsPluginManager: Finalize: not initialized"},
        {"initialize twice",
         "complete",
         {{LOAD, 0}, {INIT, 0}, {INIT, 10}},
         "PirlDmsPluginManager: Initialize: already initialized"},
        {"failed initialize", "initfails", {{LOAD, 0}, {INIT, 7}, {START, 10}, {SPEC, 0}}, nullptr},
        {"nothing loaded",
         "complete",
         {{INFO, 10}, {INIT, 10}, {UNLOAD, 10}},
         "PirlDmsPluginManager: Initialize: not loaded"},
        {"unload while initialised",
         "complete",
         {{LOAD, 0}, {INIT, 0}, {UNLOAD, 0}, {START, 10}, {SPEC, 0}, {FINI, 10}, {INFO, 10}, {UNLOAD, 10}},
         "UnloadPlugin: not loaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so a line logged by an earlier sequence cannot satisfy a
        // later one.
        PirlAndroidLogCapture log;
        std::string path = dir.Path(c.plugin);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            SCOPED_TRACE(i);
            _PIRL_PLUGIN_INFO info;
            switch (s.op) {
            case LOAD:
                EXPECT_EQ(m->LoadPlugin(path.c_str()), s.expected);
                break;
            case LOAD_OTHER:
                EXPECT_EQ(m->LoadPlugin(dir.Path("initfails").c_str()), s.expected);
                break;
            case UNLOAD:
                EXPECT_EQ(m->UnloadPlugin(), s.expected);
                break;
            case INIT:
                EXPECT_EQ(m->Initialize(dir.Dir().c_str()), s.expected);
                break;
            case FINI:
                EXPECT_EQ(m->Finalize(), s.expected);
                break;
            case START:
                EXPECT_EQ(m->Start(), s.expected);
                break;
            case STOP:
                EXPECT_EQ(m->Stop(), s.expected);
                break;
            case SPEC:
                // The step holds 1 or 0 rather than a return code, so the pointer is reduced to
                // whether it is null.
                EXPECT_EQ(m->GetSpec() != nullptr, s.expected != 0);
                break;
            case INFO:
                EXPECT_EQ(m->GetPluginInfo(&info), s.expected);
                break;
            }
        }
        if (c.logLine != nullptr) {
            EXPECT_TRUE(log.Contains(c.logLine));
        }
        // Several sequences end with the plug-in loaded or initialised; without this the next
        // case's first LOAD would return 3.
        m->Finalize();
        m->UnloadPlugin();
    }
}

// The library of a refused load is never opened: nothing of it is mapped afterwards.
TEST_F(PirlDmsPluginManagerTest, RefusesUnsafePaths)
{
    // The plain "complete" plug-in. Its own case makes it group-writable and puts the mode back,
    // so the same path can be loaded at the end.
    std::string groupWritable = dir.Path("complete");
    std::string otherDir = dir.Dir() + "/open";
    ASSERT_EQ(mkdir(otherDir.c_str(), 0700), 0);
    // mkdir's mode is reduced by the umask, so the open permissions are set in a second step.
    ASSERT_EQ(chmod(otherDir.c_str(), 0777), 0);
    std::string inOtherDir = otherDir + "/complete.so";
    // The copy itself has mode 0755, which leaves the folder as the only reason to refuse it.
    PluginDir::Copy(groupWritable, inOtherDir);
    std::string relative = "complete.so";
    PirlAndroidLogCapture log;
    struct Case {
        const char* name;
        std::string path;
        mode_t mode; // applied to the file first, 0 to leave it
    };
    const Case cases[] = {
        {"relative", "./" + relative, 0},
        {"bare name", "libpirl_test_plugin_complete.so", 0},
        {"group-writable file", groupWritable, 0775},
        {"other-writable folder", inOtherDir, 0},
        {"missing file", dir.Dir() + "/none.so", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.mode != 0) {
            ASSERT_EQ(chmod(c.path.c_str(), c.mode), 0);
        }
        EXPECT_EQ(m->LoadPlugin(c.path.c_str()), 3);
        // Code 10 means not loaded, so the refused library did not stay behind in the manager.
        EXPECT_EQ(m->GetPluginInfo(nullptr), 10);
        if (c.mode != 0) {
            chmod(c.path.c_str(), 0755);
        }
    }
    // Two of the five refusals write this line; the other three return 3 without it.
    EXPECT_EQ(log.Count("LoadPlugin: refusing"), 2);
    // The path refused above with mode 0775 loads with 0755, so the mode was the deciding
    // difference.
    EXPECT_EQ(m->LoadPlugin(groupWritable.c_str()), 0);
}

// Texts that fill their fields are logged within them.
TEST_F(PirlDmsPluginManagerTest, UnterminatedTextsStayInTheirFields)
{
    ASSERT_EQ(m->LoadPlugin(dir.Path("unterminated").c_str()), 0);
    // Started after the load, so the line looked for below has to come from GetPluginInfo.
    PirlAndroidLogCapture log;
    _PIRL_PLUGIN_INFO info;
    EXPECT_EQ(m->GetPluginInfo(&info), 0);
    // Building the string stops at the first NUL, so the lengths 127 and 63 also require a
    // terminator right after the last letter.
    EXPECT_EQ(std::string(info.vendor), std::string(127, 'v'));
    EXPECT_EQ(std::string(info.title), std::string(63, 't'));
    EXPECT_TRUE(log.Contains("vendor=" + std::string(127, 'v') + " title=" + std::string(63, 't')));
}

// A library loaded before, exporting "Start" to everyone, never takes the plug-in's place.
TEST_F(PirlDmsPluginManagerTest, EarlierGlobalStartIsNotCalled)
{
    // RTLD_GLOBAL puts this library's symbols in the global scope ahead of the plug-in loaded
    // later, so a lookup of "Start" there would find this one first.
    void* other = dlopen(PIRL_TEST_INTERPOSER, RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(other, nullptr) << dlerror();
    // Points into the interposer's own data, so it may be read only until the dlclose below.
    int* calls = static_cast<int*>(dlsym(other, "g_pirlInterposerCalls"));
    ASSERT_NE(calls, nullptr);
    ASSERT_EQ(m->LoadPlugin(dir.Path("complete").c_str()), 0);
    ASSERT_EQ(m->Initialize("/"), 0);
    EXPECT_EQ(m->Start(), 0);
    EXPECT_EQ(*calls, 0);
    dlclose(other);
}

} // namespace
