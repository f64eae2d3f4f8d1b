// The cost of asking the app: one media-server access check on the worker's side with Java's
// verdict fetched through the access-check pump (a Java thread answering allow), beside the
// same check decided by the table alone. Over loopback in a private namespace; prints checks
// per second and the process's peak memory; gates nothing.
#include <jni.h>
#include <sys/resource.h>

#include <atomic>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "PirlBenchJvm.h"
#include "PirlBenchNamespace.h"
#include "PirlDmsAccessControl.h"
#include "PirlDmsDeviceEvents.h"
#include "PirlNetworkAccessControl.h"
#include "VaskHttpAccessInfo.h"
#include "VaskStatus.h"

namespace
{

// One control request from 127.0.0.2 to the device port on "lo"; the client is allowed in the
// table, so both ways end allowed.
void Check(benchmark::State& state, bool askJava)
{
    pirlbench::EnterPrivateNamespace(); // before the VM's threads exist
    JavaVM* vm = pirlbench::QuietVm(PIRL_BENCH_JAVA_CLASSPATH);
    JNIEnv* env = nullptr;
    if (vm == nullptr || vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) {
        state.SkipWithError("no Java VM");
        return;
    }
    PirlNetworkAccessControl control(VaskCsvString("lo"), 8080, 8200, 8, 8, 8);
    PirlNacImpl* nac = control.getNacInstance();
    if (nac == nullptr) {
        state.SkipWithError("no access control");
        return;
    }
    nac->SetSkipGettingMacAddress(true); // no ARP on loopback
    nac->SetAutoMode(true);
    control.registerCallback(PirlDmsAccessControl::GetInstance());
    dmsEventsInitialize();
    dmsEventsSetCallbackRegistered(askJava);

    jclass checkClass = env->FindClass("com/tavo/pirl/dlna/ScriptedDmsAccessCheck");
    jobject check =
        env->NewGlobalRef(env->NewObject(checkClass, env->GetMethodID(checkClass, "<init>", "()V")));
    env->SetIntField(check, env->GetFieldID(checkClass, "verdict", "I"), 0);
    jclass contextClass = env->FindClass("android/content/Context");
    jobject context =
        env->NewGlobalRef(env->NewObject(contextClass, env->GetMethodID(contextClass, "<init>", "()V")));
    std::atomic<bool> pumping{askJava};
    std::thread pump([&] {
        JNIEnv* own = nullptr;
        vm->AttachCurrentThread(reinterpret_cast<void**>(&own), nullptr);
        while (pumping.load() && dmsEventsIsCallbackRegistered()) {
            dmsAccessCheckSync(own, context, check);
        }
        vm->DetachCurrentThread();
    });

    VaskHttpRequest request;
    request.SetMethod("POST");
    request.SetURI("/upnp/control/ContentDirectory");
    VaskAddress client, local;
    client.SetIpAddress("127.0.0.2");
    client.SetPort(40000);
    local.SetIpAddress("127.0.0.1");
    local.SetPort(8080);
    for (auto _ : state) {
        VaskHttpResponse response;
        VaskHttpAccessInfo info(&request, &response, &client, &local);
        if (nac->CheckAccess(info) != VASK_ACCESS_ALLOWED) {
            state.SkipWithError("denied");
            break;
        }
    }
    state.counters["checks/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_kib"] = static_cast<double>(usage.ru_maxrss);

    pumping.store(false);
    dmsEventsSetCallbackRegistered(false);
    pump.join();
    dmsEventsCloseSync();
    dmsEventsFinalize();
    env->DeleteGlobalRef(check);
    env->DeleteGlobalRef(context);
    env->DeleteLocalRef(checkClass);
    env->DeleteLocalRef(contextClass);
}

void BM_AccessCheckAskingJava(benchmark::State& state)
{
    Check(state, true);
}
void BM_AccessCheckTableOnly(benchmark::State& state)
{
    Check(state, false);
}

BENCHMARK(BM_AccessCheckAskingJava)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_AccessCheckTableOnly)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
