// Browse over real SOAP on loopback in a private namespace: the MediaServer device with the
// application's CDS actions, the media database over the fixture base directory and a
// 1,000-track Java library in a VM. Windows of 50 through the whole container: the first pass
// fills the browse cache (misses), later passes are answered from it (hits). Prints browses per
// second and the peak resident memory (VmHWM); gates nothing.
#include <jni.h>
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "MsDBManagerImpl.h"
#include "PirlBenchNamespace.h"
#include "PirlDmsBaseDir.h"
#include "PirlDmsCallback.h"
#include "PirlDmsConfig.h"
#include "PirlJniLoad.h"
#include "ServiceFactoryImpl.h"
#include "UpnpSimulSoapClient.h"
#include "VaskImsDeviceSpec.h"
#include "VaskImsMediaServer.h"
#include "vaskImsSpec.h"

using namespace pirldms;

namespace
{

const char kLo[] = "127.0.0.1";
const int kPort = 48300;
const unsigned kTracks = 1000;
const unsigned kWindow = 50;

JNIEnv* StartVm()
{
    static JNIEnv* env = nullptr;
    if (env != nullptr) {
        return env;
    }
    std::string path = std::string("-Djava.class.path=") + PIRL_BENCH_JAVA_CLASSPATH;
    JavaVMOption options[1];
    options[0].optionString = const_cast<char*>(path.c_str());
    JavaVMInitArgs args;
    args.version = JNI_VERSION_1_6;
    args.nOptions = 1;
    args.options = options;
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* vm = nullptr;
    if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) {
        env = nullptr;
        return nullptr;
    }
    JNI_OnLoad(vm, nullptr);
    gLogEnabled = 0;
    return env;
}

class BenchSpec : public VaskImsDeviceSpec
{
  public:
    const char* GetOsName() override { return "Linux"; }
    const char* GetOsVersion() override { return "6.1"; }
    const char* GetProductName() override { return "Pirl"; }
    const char* GetProductVersion() override { return "1.0"; }
    uint16_t GetCorePortNumber() override { return kPort; }
    uint16_t GetStreamingPortNumber() override { return kPort + 1; }
    unsigned int GetMaxNumOfCdsResult() override { return 100; }
    uint16_t GetDtcp1PortNumber() override { return 0; }
    bool IsDtcp1LocallySupported() override { return false; }
};

long PeakResidentKiB()
{
    FILE* f = fopen("/proc/self/status", "r");
    long kib = -1;
    char line[256];
    while (f != nullptr && fgets(line, sizeof line, f) != nullptr) {
        if (strncmp(line, "VmHWM:", 6) == 0) {
            kib = strtol(line + 6, nullptr, 10);
        }
    }
    if (f != nullptr) {
        fclose(f);
    }
    return kib;
}

// One Browse of a window; false when it was not answered.
bool BrowseWindow(UpnpSimulSoapClient& soap, unsigned start)
{
    std::string startText = std::to_string(start), countText = std::to_string(kWindow);
    UpnpArgument in[] = {{const_cast<char*>("ObjectID"), const_cast<char*>("AllMusicTracks")},
                         {const_cast<char*>("BrowseFlag"), const_cast<char*>("BrowseDirectChildren")},
                         {const_cast<char*>("Filter"), const_cast<char*>("*")},
                         {const_cast<char*>("StartingIndex"), const_cast<char*>(startText.c_str())},
                         {const_cast<char*>("RequestedCount"), const_cast<char*>(countText.c_str())},
                         {const_cast<char*>("SortCriteria"), const_cast<char*>("")}};
    UpnpArgument* out = nullptr;
    int outCount = 0, errorCode = 0;
    const char* text = nullptr;
    int rc = soap.SendRequest(1, kLo, kPort, "/upnp/control/ContentDirectory",
                              "urn:schemas-upnp-org:service:ContentDirectory:1", "Browse", in, 6, &out,
                              &outCount, &errorCode, &text);
    soap.FreeRequest(1, out, outCount, text);
    return rc == 0;
}

void BM_BrowseWindowsOverSoap(benchmark::State& state)
{
    const char* where = pirlbench::EnterPrivateNamespace();
    JNIEnv* env = StartVm();
    if (env == nullptr) {
        state.SkipWithError("no Java VM");
        return;
    }
    jclass cls = env->FindClass("com/tavo/pirl/dlna/TestMediaLibrary");
    jobject library = cls != nullptr
                          ? env->NewObject(cls, env->GetMethodID(cls, "<init>", "(III)V"), int(kTracks), 0, 0)
                          : nullptr;
    if (library == nullptr || pirl_add_dms_cb_handler(env, library) != 0) {
        env->ExceptionClear();
        state.SkipWithError("no media handler");
        return;
    }
    PirlDmsConfig::GetInstance()->setMediaConfig(PirlDmsConfig::MUSIC);
    BenchSpec spec;
    vaskImsSpec::GetInstance(&spec);
    {
        // Without CreateObject: no upload mediator is needed.
        PirlDmsBaseDir dir(
            {{"ContentDirectorySCPD.xml",
              PirlReadFile(PirlDmsBaseDir::Fixture() + "/no-create/ContentDirectorySCPD.xml")}});
        MsDBManagerImpl db;
        db.SetResourcePath(dir.path.c_str());
        ServiceFactoryImpl services;
        std::string description = PirlReadFile(PIRL_TEST_FIXTURES_DIR "/mediaserver-root/MediaServer.xml");
        UpnpAddress address = {kLo, kPort};
        std::unique_ptr<VaskImsMediaServer> server;
        UpnpSimulSoapClient soap;
        if (db.Create() == 0) {
            server.reset(new VaskImsMediaServer(&address, 1, nullptr, "/MediaServer.xml", description.c_str(),
                                                &services, &db));
        }
        const char* failed = !server                        ? "no media database"
                             : server->GetInitResult() != 0 ? "no media server"
                             : server->StartDevice() != 0   ? "the media server did not start"
                             : soap.Initialize(2) != 0      ? "no SOAP client"
                                                            : nullptr;
        if (failed != nullptr) {
            state.SkipWithError(failed);
        } else {
            auto begin = std::chrono::steady_clock::now();
            bool ok = true;
            for (unsigned start = 0; start < kTracks; start += kWindow) {
                ok = BrowseWindow(soap, start) && ok;
            }
            double missSeconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            for (auto _ : state) {
                for (unsigned start = 0; start < kTracks; start += kWindow) {
                    ok = BrowseWindow(soap, start) && ok;
                }
            }
            if (!ok) {
                state.SkipWithError("a Browse was not answered");
            }
            state.counters["miss_browses/s"] = double(kTracks / kWindow) / missSeconds;
            state.counters["hit_browses/s"] = benchmark::Counter(
                double(state.iterations() * (kTracks / kWindow)), benchmark::Counter::kIsRate);
            state.counters["VmHWM_KiB"] = double(PeakResidentKiB());
            state.SetLabel(where);
            soap.Finalize();
        }
        server.reset();
        db.Destroy();
    }
    vaskImsSpec::DeleteInstance();
    pirl_remove_dms_cb_handler(env);
    env->DeleteLocalRef(library);
    env->DeleteLocalRef(cls);
}
BENCHMARK(BM_BrowseWindowsOverSoap)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
