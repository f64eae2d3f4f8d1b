// The control-point bridge in a real VM: the time of one 128-device snapshot handed to Java
// through notifyDeviceListChanged, and GENA events per second from a device's NOTIFY to the
// Java observer through the pump. The device speaks raw sockets on lo; the process moves into
// a private network namespace of its own first, and where none can be made nothing runs (it
// multicasts). Printed, never gated.
#include <jni.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "CclDevice.h"
#include "CclDeviceList.h"
#include "CclGenaSubscription.h"
#include "CclGenaSubscriptionBuilder.h"
#include "CclGenaSubscriptionManager.h"
#include "DlnaJniDeviceList.h"
#include "PirlBenchJvm.h"
#include "PirlBenchNamespace.h"
#include "PirlBridge.h"
#include "PirlCclControlPoint.h"
#include "PirlCpLookup.h"
#include "PirlWireDevice.h"

extern "C" {
// The JNI entry points, declared by hand so that the benchmark can call them as plain functions
// without a Java caller. C linkage is needed for the names to match the exported ones.
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaStart(JNIEnv*, jclass, jobject, jint);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaStop(JNIEnv*, jclass);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetNwInterface(JNIEnv*, jclass, jstring);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetProperty(JNIEnv*, jclass, jstring, jstring);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaNotifyGenaEvents(JNIEnv*, jclass, jobject);
}

namespace
{

// The service type without its version. The device appends ":1" to it, while the subscription
// builder takes the version as a number of its own.
const char kSwitchPower[] = "urn:schemas-upnp-org:service:SwitchPower";
// With the three iterations fixed at the registration this makes 6,000 events in all.
const int kEventsPerRun = 2000;

struct Setup {
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    bool ok = false;
    // Names the step under way. Shared() moves it on before each later step, so after a failure it
    // holds the reason that the benchmarks report.
    const char* why = "no private network namespace";
};

// Makes an object with the class's no-argument constructor and returns a local reference, which
// the caller has to delete. Returns null if the class is not found.
jobject NewObject(JNIEnv* env, const char* name)
{
    jclass cls = env->FindClass(name);
    if (cls == nullptr) {
        // A failed FindClass leaves an exception pending, and most JNI calls are not allowed until
        // it is cleared.
        env->ExceptionClear();
        return nullptr;
    }
    jobject object = env->NewObject(cls, env->GetMethodID(cls, "<init>", "()V"));
    env->DeleteLocalRef(cls);
    return object;
}

// The VM and a started control point on lo, once per process.
Setup& Shared()
{
    static Setup s;
    static bool made = [] {
        // The namespace comes first, because threads started later, by the VM or the control
        // point, inherit the network namespace of the thread that creates them.
        if (!pirlbench::EnterMulticastNamespace()) {
            return false;
        }
        s.why = "no VM, or the Java side is missing";
        if (!pirlbench::CreateVm(PIRL_BENCH_JAVA_CLASSPATH, nullptr, &s.vm, &s.env)) {
            return false;
        }
        JNIEnv* env = s.env;
        jstring lo = env->NewStringUTF("lo");
        // The interface is chosen before the start, so the control point comes up on lo.
        Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetNwInterface(env, nullptr, lo);
        env->DeleteLocalRef(lo);
        s.why = "the control point did not start";
        return Java_com_tavo_pirl_dlna_DlnaJni_dlnaStart(env, nullptr, nullptr,
                                                         PIRL_CP_MODE_GENERIC_DEVICE) == 0;
    }();
    s.ok = made;
    return s;
}

// Fills the device list up to the snapshot limit, times only the hand-over to Java, and takes its
// records out again. The list belongs to the control point that both benchmarks share, so what is
// left in it would carry over.
void BM_DeviceListSnapshot128(benchmark::State& state)
{
    Setup& s = Shared();
    if (!s.ok) {
        state.SkipWithError(s.why);
        return;
    }
    JNIEnv* env = s.env;
    jobject callback = NewObject(env, "com/tavo/pirl/dlna/RecordingDeviceListCallback");
    if (callback == nullptr) {
        state.SkipWithError("no RecordingDeviceListCallback on the class path");
        return;
    }
    PirlCP& holder = PirlBridge().holder;
    {
        // The lifetime lock is taken before the device list mutex here, in the clean-up and in
        // Active(); keep that order, since mixed orders can deadlock. The block ends before the
        // timed loop, so NotifyDeviceListChanged runs without this thread holding either.
        std::shared_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
        VaskMutexGuard guard(*GetDeviceListMutex());
        for (int i = 0; i < PIRL_DEVICE_SNAPSHOT_LIMIT; ++i) {
            std::string udn = "uuid:bench-record-" + std::to_string(i);
            // The list gets a raw pointer. The clean-up after the loop looks each record up by the
            // same UDN, for example uuid:bench-record-5, and deletes it.
            CclDevice* device =
                new CclDevice(udn.c_str(), ("Living room speaker " + std::to_string(i)).c_str(), nullptr);
            device->SetDeviceState(CCL_DEVICE_STATE_ACTIVE);
            holder.GetDeviceList()->AddDevice(device);
        }
    }
    for (auto _ : state) {
        // The frame frees the local references that a snapshot creates. Without it they would pile
        // up over the iterations, as no native method returns to Java in between.
        env->PushLocalFrame(16);
        int result = NotifyDeviceListChanged(env, callback);
        env->PopLocalFrame(nullptr);
        if (result != 42) {
            state.SkipWithError("the snapshot failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * PIRL_DEVICE_SNAPSHOT_LIMIT);
    state.SetLabel("128 devices, five arrays");
    env->DeleteLocalRef(callback);
    // The list is full now: its records go again, so that the next benchmark's device fits.
    std::shared_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
    VaskMutexGuard guard(*GetDeviceListMutex());
    for (int i = 0; i < PIRL_DEVICE_SNAPSHOT_LIMIT; ++i) {
        std::string udn = "uuid:bench-record-" + std::to_string(i);
        CclDevice* device = holder.GetDeviceList()->GetDevice(udn.c_str());
        // The pointer is fetched before the removal, which reports only success or failure. The
        // record is deleted only once the list has let go of it, so the list never keeps a
        // dangling pointer.
        if (device != nullptr && holder.GetDeviceList()->RemoveDevice(udn.c_str())) {
            delete device;
        }
    }
}
BENCHMARK(BM_DeviceListSnapshot128)->Unit(benchmark::kMicrosecond);

// Whether the device is listed as active.
bool Active(const std::string& udn)
{
    std::shared_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
    VaskMutexGuard guard(*GetDeviceListMutex());
    CclDeviceList* list = PirlBridge().holder.GetDeviceList();
    // A missing list and an unknown UDN both count as not active, so callers can poll without
    // checking either first.
    CclDevice* device = list != nullptr ? list->GetDevice(udn.c_str()) : nullptr;
    return device != nullptr && device->GetDeviceState() == CCL_DEVICE_STATE_ACTIVE;
}

// Announces a device, waits until it is listed, subscribes to it, and then sends events and pumps
// them to the observer in turns on this one thread. A second thread only watches for a stall.
void BM_GenaEventsToJava(benchmark::State& state)
{
    Setup& s = Shared();
    if (!s.ok) {
        state.SkipWithError(s.why);
        return;
    }
    JNIEnv* env = s.env;
    pirlwire::WireDevice device("127.0.0.1", 49400, "uuid:bench-switch",
                                "urn:schemas-upnp-org:device:BinaryLight:1",
                                {std::string(kSwitchPower) + ":1"});
    if (!device.Start()) {
        state.SkipWithError("the device did not start");
        return;
    }
    device.SendAlive();
    // Polls every 10 ms for up to 20 s. Running out of time is not reported here; the null check
    // on the subscription below catches a device that was not found.
    for (int waited = 0; waited < 20000 && !Active(device.Udn()); waited += 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    PirlCP& holder = PirlBridge().holder;
    {
        std::shared_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
        CclGenaSubscriptionBuilder builder(device.Udn().c_str(), kSwitchPower, 1, "/pirl/gena");
        CclGenaSubscription* sub = builder.CreateGenaSubscription(*holder.GetControlPoint());
        if (sub == nullptr) {
            state.SkipWithError("the device was not found or not subscribable");
            return;
        }
        // The listener is set before the manager gets the subscription, so that an event following
        // closely on the SUBSCRIBE already has a receiver.
        sub->SetGenaEventListener(&PirlBridge().genaListener);
        holder.GetSubscriptionManager()->AddGenaSubscription(sub);
        VaskMutexGuard guard(holder.GetMutex());
        holder.GetSubscriptions().add(sub);
    }
    // Events sent before the device has a subscriber would reach nobody, and the count below would
    // never be complete.
    for (int waited = 0; waited < 10000 && device.Subscribers() == 0; waited += 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (device.Subscribers() == 0) {
        state.SkipWithError("no SUBSCRIBE reached the device");
        return;
    }
    jobject observer = NewObject(env, "com/tavo/pirl/dlna/RecordingGenaObserver");
    // The start's post of the GENA signal finds an empty queue.
    Java_com_tavo_pirl_dlna_DlnaJni_dlnaNotifyGenaEvents(env, nullptr, observer);
    // Raised by the benchmark thread and read by the watchdog, hence atomic.
    std::atomic<int64_t> delivered{0};
    std::atomic<bool> finished{false};
    // A pump waiting for an event that never comes is woken after 2 s without progress.
    std::thread watchdog([&] {
        // Starting at -1 makes the first look count as progress, as 0 events differ from -1. After
        // 20 more looks without a change, 100 ms apart, quiet reaches 20, which gives the 2 s.
        int64_t seen = -1;
        for (int quiet = 0; !finished.load(); std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
            const int64_t now = delivered.load();
            quiet = now == seen ? quiet + 1 : 0;
            seen = now;
            if (quiet >= 20) {
                PirlNotifyGenaSignal().WakeAll();
                quiet = 0;
            }
        }
    });
    bool failed = false;
    for (auto _ : state) {
        for (int i = 0; i < kEventsPerRun; ++i) {
            // The values alternate 1, 0, 1 and so on. As the count is even, a run ends on 0 and
            // the next starts with 1, so each event changes the variable.
            device.SendEvent("Status", i % 2 == 0 ? "1" : "0");
        }
        // -1 is a wake-up that found the queue empty (a post without its event, or the
        // watchdog's); a run that takes longer than 30 s has lost events.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Only a call that returns 0 counts as an event. The deadline is looked at only after any
        // other result, so a blocked pump notices it through the watchdog's wake-up.
        for (int got = 0; got < kEventsPerRun && !failed;) {
            if (Java_com_tavo_pirl_dlna_DlnaJni_dlnaNotifyGenaEvents(env, nullptr, observer) == 0) {
                ++got;
                delivered.fetch_add(1);
            } else if (std::chrono::steady_clock::now() > deadline) {
                failed = true;
            }
        }
        if (failed) {
            state.SkipWithError("events were lost on the way to the observer");
            break;
        }
        // Each run gets a fresh observer, so that the records of earlier runs do not pile up in
        // it; the exchange is not timed. The exception is cleared first because NewObject calls
        // FindClass.
        state.PauseTiming();
        env->ExceptionClear();
        env->DeleteLocalRef(observer);
        observer = NewObject(env, "com/tavo/pirl/dlna/RecordingGenaObserver");
        state.ResumeTiming();
    }
    // The watchdog uses locals of this function by reference and must be joined before any return,
    // as destroying a joinable std::thread ends the program. It sees the flag after its current
    // sleep, within about 100 ms.
    finished.store(true);
    watchdog.join();
    if (failed) {
        return;
    }
    // kIsRate divides the total by the measured time: 6,000 events in 1.5 s would show as 4,000
    // per second.
    state.counters["events_per_s"] =
        benchmark::Counter(static_cast<double>(delivered.load()), benchmark::Counter::kIsRate);
    state.SetLabel("NOTIFY over loopback to the Java observer");
    env->DeleteLocalRef(observer);
}
// Real time is used because much of the work happens on other threads, which this thread's CPU
// time would leave out.
BENCHMARK(BM_GenaEventsToJava)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
