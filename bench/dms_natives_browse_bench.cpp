// Browse over real SOAP on loopback against the media server as Java starts it, through the
// DlnaDmsJni natives: the test plug-in, the fixture base directory, a 1,000-track Java library
// and the access check. Once with the app's verdict fetched through the access-check pump (a
// Java thread answering allow), once with no DMS callback flag (the table decides at once).
// dms_browse_soap_bench prints the same windows on the natively assembled server. Prints
// browses per second and the peak resident memory (VmHWM); gates nothing.
#include <jni.h>

#include <atomic>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "PirlBenchCdsBrowse.h"
#include "PirlBenchJvm.h"
#include "PirlBenchNamespace.h"
#include "PirlDmsBaseDir.h"
#include "PirlDmsConfig.h"
#include "PirlDmsDeviceEvents.h"
#include "UpnpSimulSoapClient.h"

// Calls the exported JNI functions straight from C++ and times Browse windows against the server
// they start. One shared routine fills a Java device spec, registers it and the media library,
// initialises, picks the interface and starts, while a second attached thread serves access checks
// if Java is to be asked. The two benchmarks differ only in that flag. From the first registration
// on there is no early return, so failures still pass through the ordered shutdown at the end.
#define DMS(ret, name, ...)                                                                                  \
    extern "C" ret Java_com_tavo_pirl_dlna_DlnaDmsJni_##name(JNIEnv*, jclass, ##__VA_ARGS__)
// Each use declares one native under its JNI symbol name with the env and class parameters put in
// front; ## drops the comma when nothing follows, so dlnadmsStart takes just those two.
DMS(jint, dlnadmsInitialize, jstring, jstring, jstring);
DMS(jint, dlnadmsFinalize);
DMS(jint, dlnadmsStart);
DMS(jint, dlnadmsGetStatus);
DMS(jint, dlnadmsSetNwIf, jstring);
DMS(jint, dlnadmsAddDmsCallback, jobject);
DMS(jint, dlnadmsRemoveDmsCallback);
DMS(jint, dlnadmsAddPirlDmsDeviceSpec, jobject);
DMS(jint, dlnadmsRemovePirlDmsDeviceSpec);

namespace
{

const int kPort = 48400;
const unsigned kTracks = 1000;
const unsigned kWindow = 50;

// A missing class or a throwing constructor gives null with the exception cleared, so the caller
// can test all its objects in one place. The three ints are passed whatever the signature; a "()V"
// constructor does not read them. The caller owns the local reference returned.
jobject New(JNIEnv* env, const char* name, const char* sig = "()V", int a = 0, int b = 0, int c = 0)
{
    jclass cls = env->FindClass(name);
    jobject object =
        cls != nullptr ? env->NewObject(cls, env->GetMethodID(cls, "<init>", sig), a, b, c) : nullptr;
    env->ExceptionClear();
    env->DeleteLocalRef(cls);
    return object;
}

// Takes over the local reference in value and deletes it, which lets callers nest a freshly made
// string or Integer in the call.
void Put(JNIEnv* env, jobject spec, const char* key, jobject value)
{
    jclass cls = env->GetObjectClass(spec);
    jstring k = env->NewStringUTF(key);
    env->CallVoidMethod(spec, env->GetMethodID(cls, "put", "(Ljava/lang/String;Ljava/lang/Object;)V"), k,
                        value);
    env->ExceptionClear();
    env->DeleteLocalRef(k);
    env->DeleteLocalRef(value);
    env->DeleteLocalRef(cls);
}

jobject Integer(JNIEnv* env, int value)
{
    jclass integer = env->FindClass("java/lang/Integer");
    jobject boxed = env->CallStaticObjectMethod(
        integer, env->GetStaticMethodID(integer, "valueOf", "(I)Ljava/lang/Integer;"), value);
    env->DeleteLocalRef(integer);
    return boxed;
}

void Browse(benchmark::State& state, bool askJava)
{
    const char* where = pirlbench::EnterPrivateNamespace();
    JavaVM* vm = pirlbench::QuietVm(PIRL_BENCH_JAVA_CLASSPATH);
    JNIEnv* env = nullptr;
    if (vm == nullptr || vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) {
        state.SkipWithError("no Java VM");
        return;
    }
    PirlDmsConfig::GetInstance()->setMediaConfig(PirlDmsConfig::MUSIC);
    PirlDmsBaseDir dir;
    // The natives are handed a directory path and not the description text, so the description has
    // to be a file in it.
    PirlWriteFile(dir.path + "/MediaServer.xml",
                  PirlReadFile(PIRL_TEST_FIXTURES_DIR "/mediaserver-root/MediaServer.xml"));
    jobject spec = New(env, "com/tavo/pirl/dlna/TestDeviceSpec");
    const struct {
        const char* key;
        int value;
    } numbers[] = {{"port_number", kPort},  {"streaming_port_number", kPort + 1},
                   {"allowed_list_max", 8}, {"denied_list_max", 8},
                   {"pending_list_max", 8}, {"cds_result_max", 100}};
    for (const auto& n : numbers) {
        Put(env, spec, n.key, Integer(env, n.value));
    }
    const char* texts[][2] = {{"default_friendly_name", "Bench"},
                              {"default_nwif", "lo"},
                              {"os_name", "Linux"},
                              {"os_version", "6"},
                              {"product_name", "pirl"},
                              {"product_version", "1.0"},
                              {"xav_av", "5.0"}};
    for (const auto& t : texts) {
        Put(env, spec, t[0], env->NewStringUTF(t[1]));
    }
    Put(env, spec, "contents_root", env->NewStringUTF(dir.path.c_str()));
    jobject library = New(env, "com/tavo/pirl/dlna/TestMediaLibrary", "(III)V", int(kTracks), 0, 0);
    jobject check = New(env, "com/tavo/pirl/dlna/ScriptedDmsAccessCheck");
    jobject context = New(env, "android/content/Context");
    // Nothing is registered and no thread runs yet, so leaving here has nothing to shut down.
    if (spec == nullptr || library == nullptr || check == nullptr || context == nullptr) {
        state.SkipWithError("no test Java classes");
        return;
    }
    jclass checkClass = env->GetObjectClass(check);
    env->SetIntField(check, env->GetFieldID(checkClass, "verdict", "I"), 0);
    env->DeleteLocalRef(checkClass);
    // Local references are valid only on the thread that made them; the pump thread needs global
    // ones.
    jobject checkGlobal = env->NewGlobalRef(check);
    jobject contextGlobal = env->NewGlobalRef(context);

    Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsAddPirlDmsDeviceSpec(env, nullptr, spec);
    Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsAddDmsCallback(env, nullptr, library);
    jstring plugin = env->NewStringUTF(PIRL_BENCH_PLUGIN);
    jstring base = env->NewStringUTF(dir.path.c_str());
    int init = Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsInitialize(env, nullptr, plugin, base, nullptr);
    std::atomic<bool> pumping{askJava};
    // A JNIEnv belongs to one thread, so the pump attaches to get its own. With askJava false the
    // loop does not run and the thread ends at once, which keeps the join below the same for both
    // ways.
    std::thread pump([&] {
        JNIEnv* own = nullptr;
        vm->AttachCurrentThread(reinterpret_cast<void**>(&own), nullptr);
        while (pumping.load() && dmsEventsIsCallbackRegistered()) {
            dmsAccessCheckSync(own, contextGlobal, checkGlobal);
        }
        vm->DetachCurrentThread();
    });
    if (!askJava) {
        dmsEventsSetCallbackRegistered(false); // the handler stays; the check gives -1 at once
    }
    jstring lo = env->NewStringUTF("lo");
    UpnpSimulSoapClient soap;
    // Stops at the first failure: a nonzero init means neither the interface is set nor the server
    // started.
    bool started = init == 0 && Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsSetNwIf(env, nullptr, lo) == 0 &&
                   Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsStart(env, nullptr) == 0;
    // Polls with a real Browse until one is answered, for at most 500 rounds of 20 ms, about 10 s
    // of sleeping. A server that stays silent is then reported by the timed loop.
    for (int i = 0; started && i < 500 && !pirlbench::BrowseMusicWindow(soap, kPort, 0, kWindow); ++i) {
        if (i == 0 && soap.Initialize(2) != 0) {
            started = false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!started) {
        state.SkipWithError("the media server did not start");
    } else {
        bool ok = true;
        // There is no separate first pass here: of the 20 windows, polling has asked only for the
        // one at 0, so the first iteration also pays for pages not yet requested.
        for (auto _ : state) {
            for (unsigned start = 0; start < kTracks; start += kWindow) {
                ok = pirlbench::BrowseMusicWindow(soap, kPort, start, kWindow) && ok;
            }
        }
        if (!ok) {
            state.SkipWithError("a Browse was not answered");
        }
        state.counters["browses/s"] =
            benchmark::Counter(double(state.iterations() * (kTracks / kWindow)), benchmark::Counter::kIsRate);
        // A high-water mark for the whole process, VM included, so a benchmark run second in the
        // same process also carries the peak of the first.
        state.counters["VmHWM_KiB"] = double(pirlbench::PeakResidentKiB());
        state.SetLabel(where);
        soap.Finalize();
    }
    // Cleared before the callback is removed, so that the pump ends once its current check
    // returns. The join comes before dlnadmsFinalize so that no thread is inside
    // dmsAccessCheckSync while the server is torn down.
    pumping.store(false);
    Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsRemoveDmsCallback(env, nullptr);
    pump.join();
    Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsFinalize(env, nullptr);
    Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsRemovePirlDmsDeviceSpec(env, nullptr);
    // The casts give the braced list one element type, without which the loop would not compile.
    // This thread does not return to Java, which would otherwise free the local references.
    for (jobject ref : {static_cast<jobject>(plugin), static_cast<jobject>(base), static_cast<jobject>(lo),
                        spec, library, check, context}) {
        env->DeleteLocalRef(ref);
    }
    // Only after the join, since the pump uses both.
    env->DeleteGlobalRef(checkGlobal);
    env->DeleteGlobalRef(contextGlobal);
}

void BM_BrowseThroughNativesAskingJava(benchmark::State& state)
{
    Browse(state, true);
}
void BM_BrowseThroughNativesTableOnly(benchmark::State& state)
{
    Browse(state, false);
}

BENCHMARK(BM_BrowseThroughNativesAskingJava)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BrowseThroughNativesTableOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
