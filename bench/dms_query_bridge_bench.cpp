// One page of 50 music objects converted through the media query bridge, in a real VM: the
// handler call, every field looked up by name, the records and the flat item list. Prints pages
// per second; gates nothing.
#include <jni.h>

#include <string>

#include <benchmark/benchmark.h>

#include "PirlBenchJvm.h"
#include "PirlDBWrapper.h"
#include "PirlDmsCallback.h"

namespace
{

void BM_MusicPageOf50(benchmark::State& state)
{
    JNIEnv* env = pirlbench::QuietEnv(PIRL_BENCH_JAVA_CLASSPATH);
    if (env == nullptr) {
        state.SkipWithError("no Java VM");
        return;
    }
    jclass cls = env->FindClass("com/tavo/pirl/dlna/TestMediaLibrary");
    jobject library = env->NewObject(cls, env->GetMethodID(cls, "<init>", "(III)V"), 200, 0, 0);
    if (library == nullptr || pirl_add_dms_cb_handler(env, library) != 0) {
        env->ExceptionClear();
        state.SkipWithError("no media handler");
        return;
    }
    PirlDBWrapper db;
    db.Init();
    PirlDBWrapper::QueryInfo query{1, 2, 5};
    for (auto _ : state) {
        PirlDBWrapper::ContentInfo* list = nullptr;
        long total = 0;
        long returned = 0;
        db.GetContentInfoList(query, &list, total, 0, 50, &returned, nullptr, nullptr);
        benchmark::DoNotOptimize(list);
        if (returned != 50) {
            state.SkipWithError("short page");
        }
        delete[] list;
    }
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    db.Term();
    pirl_remove_dms_cb_handler(env);
    env->DeleteLocalRef(library);
    env->DeleteLocalRef(cls);
}
BENCHMARK(BM_MusicPageOf50)->Unit(benchmark::kMicrosecond);

} // namespace
