// Browse over real SOAP on loopback in a private namespace: the MediaServer device with the
// application's CDS actions, the media database over the fixture base directory and a
// 1,000-track Java library in a VM. Windows of 50 through the whole container: the first pass
// fills the browse cache (misses), later passes are answered from it (hits). Prints browses per
// second and the peak resident memory (VmHWM); gates nothing.
#include <jni.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "MsDBManagerImpl.h"
#include "PirlBenchCdsBrowse.h"
#include "PirlBenchJvm.h"
#include "PirlBenchNamespace.h"
#include "PirlDmsBaseDir.h"
#include "PirlDmsCallback.h"
#include "PirlDmsConfig.h"
#include "ServiceFactoryImpl.h"
#include "UpnpSimulSoapClient.h"
#include "VaskImsDeviceSpec.h"
#include "VaskImsMediaServer.h"
#include "vaskImsSpec.h"

using namespace pirldms;

namespace
{

// One run builds the server stack from the bottom up and takes it down in reverse: the Java media
// handler and the spec singleton first, then the database, the device that is handed it, and a
// SOAP client. The same window loop is timed by hand with a steady clock for the first pass and
// then by the benchmark loop. Once the handler is registered there is no early return, so a failed
// step still reaches the clean-up at the bottom.
const char kLo[] = "127.0.0.1";
const int kPort = 48300;
const unsigned kTracks = 1000;
// Divides kTracks exactly: one pass is 1000 / 50 = 20 Browses, at 0, 50 and so on up to 950, so
// the rates below can use the integer quotient.
const unsigned kWindow = 50;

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

void BM_BrowseWindowsOverSoap(benchmark::State& state)
{
    // Ahead of the VM, because a thread that changes its network namespace does not take already
    // running threads with it.
    const char* where = pirlbench::EnterPrivateNamespace();
    JNIEnv* env = pirlbench::QuietEnv(PIRL_BENCH_JAVA_CLASSPATH);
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
        // Tested top to bottom and stopped at the first failure, so GetInitResult is not called on
        // a null server (the case when db.Create failed) and the client is not initialised until
        // the device has started.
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
                // The call stands left of && so that a failed window does not skip the later ones;
                // ok stays false once it has been false.
                ok = pirlbench::BrowseMusicWindow(soap, kPort, start, kWindow) && ok;
            }
            double missSeconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            for (auto _ : state) {
                for (unsigned start = 0; start < kTracks; start += kWindow) {
                    ok = pirlbench::BrowseMusicWindow(soap, kPort, start, kWindow) && ok;
                }
            }
            if (!ok) {
                state.SkipWithError("a Browse was not answered");
            }
            state.counters["miss_browses/s"] = double(kTracks / kWindow) / missSeconds;
            // Three iterations of 20 windows give 60 Browses, which kIsRate divides by the
            // measured time; the miss rate above is divided by hand, so 0.5 s would print 40.
            state.counters["hit_browses/s"] = benchmark::Counter(
                double(state.iterations() * (kTracks / kWindow)), benchmark::Counter::kIsRate);
            state.counters["VmHWM_KiB"] = double(pirlbench::PeakResidentKiB());
            state.SetLabel(where);
            soap.Finalize();
        }
        // The device was given a pointer to db, so it goes before db.Destroy.
        server.reset();
        db.Destroy();
    }
    vaskImsSpec::DeleteInstance();
    pirl_remove_dms_cb_handler(env);
    env->DeleteLocalRef(library);
    env->DeleteLocalRef(cls);
}
// Real time, because CPU time would leave out waiting on the socket. The fixed count spares the
// trial runs the library otherwise makes to choose one, each of which would rebuild the server.
BENCHMARK(BM_BrowseWindowsOverSoap)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
