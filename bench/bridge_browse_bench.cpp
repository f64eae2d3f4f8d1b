// Browse into the cache database end to end: a 1,000-child container of a hosted
// ContentDirectory on the far end of a veth pair, browsed in pages of 100 through dlnaBrowse
// into the app's SQLite database (the Java database object over sqlite-jdbc). The same Browse
// with a flag that writes no rows gives the SOAP exchange and parsing alone; the difference
// between the two is the database writing. Printed, never gated.
#include <jni.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "AvServiceTestSupport.h"
#include "CclDevice.h"
#include "CclDeviceList.h"
#include "PirlBenchJvm.h"
#include "PirlBenchNamespace.h"
#include "PirlBridge.h"
#include "PirlCpLookup.h"
#include "PirlVethPeer.h"
#include "UpnpCdsResult.h"

extern "C" {
// These native methods are called straight from C++ below, with null for the class. With C linkage
// the symbol carries no parameter types, so a declaration that drifts from its definition still
// links and fails only when called.
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaStart(JNIEnv*, jclass, jobject, jint);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaStop(JNIEnv*, jclass);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetNwInterface(JNIEnv*, jclass, jstring);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetDbDir(JNIEnv*, jclass, jstring);
jlong Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetWritableDatabase(JNIEnv*, jclass, jstring, jobject);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaBeginTransaction(JNIEnv*, jclass, jlong);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaEndTransaction(JNIEnv*, jclass, jlong);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaCloseDatabase(JNIEnv*, jclass, jlong);
jobject Java_com_tavo_pirl_dlna_DlnaJni_dlnaBrowse(JNIEnv*, jclass, jlong, jstring, jstring, jint, jstring,
                                                   jint, jint, jstring);
}

namespace
{

// Has to stay as long as the UDN it replaces in the device description, because its own length is
// used as the number of characters cut out there.
const char kUdn[] = "uuid:5b7c0e11-2d3f-4a5b-8c6d-be0c4b100000";
const int kChildren = 1000;
const int kPage = 100;

// Escapes text for element content: "Track 7 & co" becomes "Track 7 &amp; co". Quotes are left as
// they are, so the result does not suit attribute values.
std::string Xml(const std::string& text)
{
    std::string out;
    for (char c : text) {
        out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
    }
    return out;
}

// Answers a Browse in the server process. It looks only at the window, not at the object id, so
// any container seems to hold the same tracks. The total stays 1000 whatever the window.
int Serve(const avsvc::Query& q, UpnpCdsResult** result, uint32_t* returned, uint32_t* total,
          uint32_t* updateId)
{
    std::string text = "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
                       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                       "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\">";
    uint32_t n = 0;
    // Stops at the end of the container or of the window, whichever comes first: start 900 with
    // count 100 gives ids 900 to 999, and start 1000 gives an empty list with n at 0.
    for (uint32_t i = q.startingIndex; i < kChildren && n < q.requestedCount; ++i, ++n) {
        const std::string id = std::to_string(i);
        text += "<item id=\"b" + id + "\" parentID=\"big\" restricted=\"1\"><dc:title>" +
                Xml("Track " + id + " & co") +
                "</dc:title><upnp:class>object.item.audioItem.musicTrack</upnp:class><upnp:artist>Artist</"
                "upnp:artist>"
                "<upnp:album>Album</upnp:album><res protocolInfo=\"http-get:*:audio/mpeg:DLNA.ORG_PN=MP3\" "
                "size=\"4000000\" duration=\"0:03:20.000\">http://198.18.6.2:49500/a/" +
                id + ".mp3</res></item>";
    }
    *result = new UpnpCdsResult((text + "</DIDL-Lite>").c_str());
    *returned = n;
    *total = kChildren;
    *updateId = 1;
    return 0;
}

// State of the one set-up that both benchmarks share. It is usable only while error is empty.
struct Setup {
    std::unique_ptr<PirlVethPeer> peer;
    pid_t server = -1;
    JavaVM* vm = nullptr;
    // Valid only on the thread that made the VM, so the benchmarks must run on the thread that
    // first called Shared.
    JNIEnv* env = nullptr;
    jobject db = nullptr; // the app's database object (global)
    jmethodID simpleExec = nullptr;
    // 0 means that no database was opened.
    jlong handle = 0;
    std::string dir;
    std::string error;
};

// Waits until the control point has the hosted device in its list and in the active state; a
// device listed in another state keeps the wait going.
bool Listed()
{
    // 200 tries with 200 ms between them, so about 40 seconds before giving up.
    for (int i = 0; i < 200; ++i) {
        {
            // Both locks cover the lookup and the state check, since the device pointer comes from
            // the list. They are released before the sleep, so that other threads can update the
            // list between tries.
            std::shared_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
            VaskMutexGuard guard(*GetDeviceListMutex());
            CclDeviceList* list = PirlBridge().holder.GetDeviceList();
            CclDevice* device = list != nullptr ? list->GetDevice(kUdn) : nullptr;
            if (device != nullptr && device->GetDeviceState() == CCL_DEVICE_STATE_ACTIVE) {
                return true;
            }
        }
        usleep(200000);
    }
    return false;
}

// Everything before the first run: the namespace, the pair, the forked server, then the VM.
Setup& Shared()
{
    // The order of the steps matters. A user namespace can only be entered by a single-threaded
    // process, and a fork copies only the calling thread, so both come before the VM starts its
    // threads. The result is kept: a failed set-up is not tried again, and the second benchmark
    // reports the same error.
    static Setup s;
    static bool made = [] {
        // A namespace of its own unless the run is in one already (tests/netns-run.sh).
        const char* where = PirlInPrivateNetns() ? "private namespace" : pirlbench::EnterPrivateNamespace();
        if (strcmp(where, "private namespace") == 0) {
            setenv("PIRL_NETNS", "1", 1); // the pair's own check may not see PID 1 from here
        }
        s.peer.reset(new PirlVethPeer(6));
        if (!s.peer->Up()) {
            s.error = std::string("no veth pair (") + where + "): " + s.peer->Error();
            return false;
        }
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and is copied to s.dir only afterwards.
        char dir[] = "/tmp/pirl-browse-bench-XXXXXX";
        if (mkdtemp(dir) == nullptr) {
            s.error = "no temporary directory";
            return false;
        }
        s.dir = dir;
        const std::string root = s.dir + "/root";
        const std::string scpd = std::string(PIRL_BENCH_FIXTURES_DIR) + "/mediaserver-root";
        const std::string address = s.peer->PeerAddr();
        std::string description = avsvc::MediaServerDescription();
        // The description must contain this UDN: replace throws when find returns npos.
        description.replace(description.find("uuid:2f0c7a51-4b6e-4d1a-9c3e-5a6b7c8d9e0f"), strlen(kUdn),
                            kUdn);
        // The fixture's SCPDs for the ContentDirectory and ConnectionManager; a small third one.
        (void)!system(("mkdir -p " + root + "/xsrs/scpd && cp -r " + scpd + "/upnp " + root).c_str());
        // fopen makes no directories, so the shell command above has to create the folder first.
        FILE* xsrs = fopen((root + "/xsrs/scpd/XScheduledRecording.xml").c_str(), "w");
        if (xsrs != nullptr) {
            fputs("<?xml version=\"1.0\"?>\n<scpd "
                  "xmlns=\"urn:schemas-upnp-org:service-1-0\"><specVersion><major>1"
                  "</major><minor>0</minor></specVersion><actionList><action><name>X_GetStateUpdateID</name>"
                  "<argumentList><argument><name>Id</name><direction>out</direction><relatedStateVariable>"
                  "X_StateUpdateID</relatedStateVariable></argument></argumentList></action></actionList>"
                  "<serviceStateTable><stateVariable sendEvents=\"yes\"><name>X_StateUpdateID</name>"
                  "<dataType>ui4</dataType></stateVariable></serviceStateTable></scpd>\n",
                  xsrs);
            fclose(xsrs);
        }
        // The strings are captured by value and the lambda runs in the forked child. A server that
        // fails to start there is noticed here only when Listed runs out of tries.
        s.server = s.peer->StartInPeer([address, description, root]() {
            std::unique_ptr<avsvc::TestMediaServer> server(
                new avsvc::TestMediaServer(address.c_str(), "49500", description.c_str(), root.c_str()));
            // Set before the device starts, so that no Browse can arrive without a maker.
            server->Cds()->SetMaker(Serve);
            if (server->StartDevice() != 0) {
                return 1;
            }
            pause(); // until the parent ends (the child dies with it)
            return 0;
        });

        // Also false when the VM was made but its load hook failed.
        if (!pirlbench::CreateVm(PIRL_BENCH_JAVA_CLASSPATH, PIRL_BENCH_JNI_LIBRARY_PATH, &s.vm, &s.env)) {
            s.error = "no VM";
            return false;
        }
        JNIEnv* env = s.env;
        Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetNwInterface(env, nullptr,
                                                           env->NewStringUTF(s.peer->LocalIf().c_str()));
        // A failed start skips the wait; both cases give the same message.
        if (Java_com_tavo_pirl_dlna_DlnaJni_dlnaStart(env, nullptr, nullptr, 1) != 0 || !Listed()) {
            s.error = "the hosted MediaServer was not listed";
            return false;
        }
        jclass cls = env->FindClass("com/tavo/pirl/dlna/CacheDatabase");
        if (cls == nullptr) {
            // A failed FindClass leaves an exception pending, and few JNI calls are allowed until
            // it is cleared.
            env->ExceptionClear();
            s.error = "no CacheDatabase class";
            return false;
        }
        s.db = env->NewGlobalRef(env->NewObject(cls, env->GetMethodID(cls, "<init>", "()V")));
        s.simpleExec = env->GetMethodID(cls, "simpleExec", "(Ljava/lang/String;)I");
        Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetDbDir(env, nullptr, env->NewStringUTF(s.dir.c_str()));
        s.handle = Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetWritableDatabase(env, nullptr,
                                                                           env->NewStringUTF("bench"), s.db);
        if (s.handle == 0) {
            s.error = "no database";
            return false;
        }
        return true;
    }();
    // Run looks only at error, so this keeps a failing step that set no text from passing as
    // success.
    if (!made && s.error.empty()) {
        s.error = "set-up failed";
    }
    return s;
}

// One whole container, page by page, in one transaction; rows written with flag.
void BrowseAll(Setup& s, int flag, benchmark::State& state)
{
    JNIEnv* env = s.env;
    // One transaction spans all ten pages, and its begin and end are part of the measured time.
    Java_com_tavo_pirl_dlna_DlnaJni_dlnaBeginTransaction(env, nullptr, s.handle);
    for (int start = 0; start < kChildren; start += kPage) {
        // This thread never returns to Java, so nothing else would free the strings and the result
        // object of each page.
        env->PushLocalFrame(16);
        jobject r = Java_com_tavo_pirl_dlna_DlnaJni_dlnaBrowse(
            env, nullptr, s.handle, env->NewStringUTF(kUdn), env->NewStringUTF("big"), flag, nullptr, start,
            kPage, nullptr);
        // The loop goes on after a failed page, so the frame is still popped and the transaction
        // still ended.
        if (r == nullptr) {
            state.SkipWithError("Browse failed");
        }
        env->PopLocalFrame(nullptr);
    }
    Java_com_tavo_pirl_dlna_DlnaJni_dlnaEndTransaction(env, nullptr, s.handle);
}

void Run(benchmark::State& state, int flag)
{
    // The first call does the whole set-up, before the timed loop begins.
    Setup& s = Shared();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        s.env->PushLocalFrame(4);
        // Empties the table outside the measured time, so that each pass inserts into it afresh
        // instead of meeting the rows of the last pass.
        s.env->CallIntMethod(s.db, s.simpleExec, s.env->NewStringUTF("DELETE FROM children"));
        // An exception left pending by the Java method would disturb the JNI calls that follow.
        s.env->ExceptionClear();
        s.env->PopLocalFrame(nullptr);
        state.ResumeTiming();
        BrowseAll(s, flag, state);
    }
    state.SetItemsProcessed(state.iterations() * kChildren);
    // Written by hand: change it together with kChildren and kPage.
    state.SetLabel("1,000 children in pages of 100 over a veth pair");
}

// SOAP exchange, parsing and the database writing.
void BM_BrowseIntoSqlite(benchmark::State& state)
{
    Run(state, 1);
}
// Wall time, because the server works in another process and the waits for it would not show in
// this one's CPU time.
BENCHMARK(BM_BrowseIntoSqlite)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same exchange with a flag no table takes: every row is refused before any SQL, so this
// is the SOAP exchange and parsing alone.
void BM_BrowseWithoutRows(benchmark::State& state)
{
    Run(state, 7);
}
// Same unit and clock as the benchmark above, so that the two times can be subtracted.
BENCHMARK(BM_BrowseWithoutRows)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
