// The cache writer's speed: rows per second for a 1,000-object Browse result written through
// dbAccess and JNI into the app's SQLite database (the Java database object over
// sqlite-jdbc), against the same rows inserted by Java itself over JDBC, in one VM.
#include <jni.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "PirlBenchJvm.h"
#include "PirlSqliteCacheDbConnection.h"
#include "UpnpCdsResult.h"
#include "dbAccess.h"

namespace
{

// Sizes the generated Browse result, the count check in Shared() and the rows-per-iteration figure
// of both benchmarks, so a change here keeps the three in step.
const int kObjects = 1000;

// Builds the items with ids 0 to 999, all under parent 7, the id that the insertCdsResult calls
// also pass. Item 5, for example, gets the title "Track 5 &amp; friends", whose entity the parser
// has to resolve, and two resources, 5.mp3 with a size and a duration and 5.pcm with neither.
std::string BrowseResult()
{
    std::string text = "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
                       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                       "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\">";
    for (int i = 0; i < kObjects; ++i) {
        std::string id = std::to_string(i);
        text += "<item id=\"" + id + "\" parentID=\"7\" restricted=\"1\"><dc:title>Track " + id +
                " &amp; friends</dc:title><upnp:class>object.item.audioItem.musicTrack</upnp:class>"
                "<upnp:artist>Artist</upnp:artist><upnp:album>Album</upnp:album>"
                "<res protocolInfo=\"http-get:*:audio/mpeg:DLNA.ORG_PN=MP3\" size=\"4000000\" "
                "duration=\"0:03:20.000\">http://192.0.2.1/a/" +
                id + ".mp3</res><res protocolInfo=\"http-get:*:audio/L16;rate=44100:*\">http://192.0.2.1/a/" +
                id + ".pcm</res></item>";
    }
    return text + "</DIDL-Lite>";
}

// What both benchmarks share. The JNIEnv is bound to the thread that created the VM, so these
// benchmarks have to run on that one thread. The global references are not released here and last
// as long as the process.
struct Setup {
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    jobject db = nullptr; // the app's database object (global)
    jclass baseline = nullptr;
    jmethodID insertAll = nullptr;
    jmethodID simpleExec = nullptr;
    jobjectArray statements = nullptr; // the writer's INSERTs of the result (global)
    std::unique_ptr<UpnpCdsResult> result;
    std::unique_ptr<dbAccess> writer;
    std::string dir;
    bool ok = false;
};

// Builds the setup on the first call only. The lambda's result is kept in a static, so a failed
// setup is not tried again and each benchmark that asks later skips itself through ok.
Setup& Shared()
{
    static Setup s;
    static bool made = [] {
        if (!pirlbench::CreateVm(PIRL_BENCH_JAVA_CLASSPATH, PIRL_BENCH_JNI_LIBRARY_PATH, &s.vm, &s.env)) {
            return false;
        }
        JNIEnv* env = s.env;
        jclass cls = env->FindClass("com/tavo/pirl/dlna/CacheDatabase");
        s.baseline = env->FindClass("com/tavo/pirl/dlna/bench/CacheInsertBaseline");
        if (cls == nullptr || s.baseline == nullptr) {
            return false;
        }
        // FindClass gives a local reference. The global one keeps the class loaded, which the
        // method IDs taken from it depend on.
        s.baseline = static_cast<jclass>(env->NewGlobalRef(s.baseline));
        s.insertAll = env->GetStaticMethodID(s.baseline, "insertAll",
                                             "(Lcom/tavo/pirl/dlna/CacheDatabase;[Ljava/lang/String;)I");
        s.simpleExec = env->GetMethodID(cls, "simpleExec", "(Ljava/lang/String;)I");
        s.db = env->NewGlobalRef(env->NewObject(cls, env->GetMethodID(cls, "<init>", "()V")));

        s.result.reset(new UpnpCdsResult(BrowseResult().c_str()));
        // Both benchmarks report kObjects rows per iteration, so a result that parsed to any other
        // count would make their rates wrong.
        if (s.result->Status() != 0 || s.result->GetCount() != kObjects) {
            return false;
        }
        // The statements the writer makes for the result, for Java's own loop.
        PirlSqliteCacheDbConnection* recorder = new PirlSqliteCacheDbConnection;
        {
            // This dbAccess works on the recording connection, not on the Java database. It goes
            // through the same insertCdsResult call as the timed writer, so the Java loop later
            // runs the statements the writer itself makes.
            dbAccess capture(recorder);
            android::String8 name("capture.db");
            capture.open(name);
            capture.initTable();
            capture.insertCdsResult("7", dbAccess::FLAG_CHILDREN, 0, s.result.get());
            std::vector<std::string> inserts;
            for (const std::string& call : recorder->calls) {
                // The prefix "insert: " is 8 characters long. The comparison covers exactly those,
                // and substr(8) leaves the bare SQL; calls recorded with another prefix are passed
                // over.
                if (call.compare(0, 8, "insert: ") == 0) {
                    inserts.push_back(call.substr(8));
                }
            }
            jobjectArray array = env->NewObjectArray(static_cast<jsize>(inserts.size()),
                                                     env->FindClass("java/lang/String"), nullptr);
            for (size_t i = 0; i < inserts.size(); ++i) {
                jstring sql = env->NewStringUTF(inserts[i].c_str());
                env->SetObjectArrayElement(array, static_cast<jsize>(i), sql);
                // No return to Java frees local references here, so without this the loop would
                // pile up one string reference per statement.
                env->DeleteLocalRef(sql);
            }
            s.statements = static_cast<jobjectArray>(env->NewGlobalRef(array));
        }

        // mkdtemp replaces the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char dir[] = "/tmp/pirl-cache-bench-XXXXXX";
        if (mkdtemp(dir) == nullptr) {
            return false;
        }
        s.dir = dir;
        // The directory and the Java database object are both set before open, so that bench.db is
        // opened with them in place.
        dbAccess::setDbDir(dir);
        s.writer.reset(new dbAccess);
        s.writer->setJDbAccessCallback(s.db);
        android::String8 name("bench.db");
        if (s.writer->open(name) != 0) {
            return false;
        }
        // Once, so that both runs find every column in place.
        s.writer->insertCdsResult("7", dbAccess::FLAG_CHILDREN, 0, s.result.get());
        // A Java exception left pending by the steps above counts as a failed setup, even if the
        // native calls reported nothing.
        return !env->ExceptionCheck();
    }();
    s.ok = made;
    return s;
}

// Empties the table before each pass, so that every pass inserts into the same state and not on
// top of the rows of the one before. Both benchmarks call it with the timer paused.
void ClearChildren(Setup& s)
{
    jstring sql = s.env->NewStringUTF("DELETE FROM children");
    s.env->CallIntMethod(s.db, s.simpleExec, sql);
    s.env->DeleteLocalRef(sql);
}

void BM_CacheRowsThroughJni(benchmark::State& state)
{
    Setup& s = Shared();
    if (!s.ok) {
        state.SkipWithError("no VM, or the Java side is missing");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        ClearChildren(s);
        state.ResumeTiming();
        // One transaction spans the whole result, and its end lies inside the timed part, so the
        // cost of finishing it counts too.
        s.writer->beginTransaction();
        s.writer->insertCdsResult("7", dbAccess::FLAG_CHILDREN, 0, s.result.get());
        s.writer->endTransaction();
    }
    // Ten iterations, for example, count as 10,000 rows; the library divides by the timed part
    // alone.
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_CacheRowsThroughJni)->Unit(benchmark::kMillisecond);

void BM_CacheRowsFromJavaOverJdbc(benchmark::State& state)
{
    Setup& s = Shared();
    if (!s.ok) {
        state.SkipWithError("no VM, or the Java side is missing");
        return;
    }
    // Holds the count of the latest pass only, and the check after the loop compares that one with
    // kObjects.
    jint stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ClearChildren(s);
        state.ResumeTiming();
        stored = s.env->CallStaticIntMethod(s.baseline, s.insertAll, s.db, s.statements);
    }
    if (stored != kObjects) {
        state.SkipWithError("the baseline did not store every row");
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_CacheRowsFromJavaOverJdbc)->Unit(benchmark::kMillisecond);

} // namespace
