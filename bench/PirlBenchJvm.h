// The Java VM of a benchmark program: made once per process on the class path the target
// defines, with the library's load hook run on it as the app's loading would. Header-only,
// for the benchmarks that link the JDK's libjvm (see pirl_bench_jvm in bench/CMakeLists.txt).
#ifndef PIRL_BENCH_JVM_H
#define PIRL_BENCH_JVM_H

#include <jni.h>

#include <string>

#include "PirlJniLoad.h"

namespace pirlbench
{

// Makes the VM with classPath (and libraryPath as java.library.path, where not null), sets *vm
// and *env (the calling thread's) and runs JNI_OnLoad. False when the VM could not be made
// (*vm is then null) or the load hook failed (the VM stays up).
inline bool CreateVm(const char* classPath, const char* libraryPath, JavaVM** vm, JNIEnv** env)
{
    std::string classOption = std::string("-Djava.class.path=") + classPath;
    std::string libraryOption =
        libraryPath != nullptr ? std::string("-Djava.library.path=") + libraryPath : "";
    JavaVMOption options[2];
    options[0].optionString = const_cast<char*>(classOption.c_str());
    options[1].optionString = const_cast<char*>(libraryOption.c_str());
    JavaVMInitArgs args;
    args.version = JNI_VERSION_1_6;
    args.nOptions = libraryPath != nullptr ? 2 : 1;
    args.options = options;
    args.ignoreUnrecognized = JNI_FALSE;
    if (JNI_CreateJavaVM(vm, reinterpret_cast<void**>(env), &args) != JNI_OK) {
        *vm = nullptr;
        *env = nullptr;
        return false;
    }
    return JNI_OnLoad(*vm, nullptr) == JNI_VERSION_1_2;
}

// The VM of the benchmarks that run on the main thread, made on the first call with the
// library's log off whatever the Java switch says (log lines are not what they measure); null
// where none could be made. A load hook that failed is left to the benchmark's own checks.
inline JavaVM* QuietVm(const char* classPath)
{
    static JavaVM* vm = nullptr;
    if (vm == nullptr) {
        JNIEnv* env = nullptr;
        CreateVm(classPath, nullptr, &vm, &env);
        if (vm != nullptr) {
            gLogEnabled = 0;
        }
    }
    return vm;
}

// The calling thread's environment in QuietVm (the main thread is attached by the creation).
inline JNIEnv* QuietEnv(const char* classPath)
{
    JavaVM* vm = QuietVm(classPath);
    JNIEnv* env = nullptr;
    if (vm == nullptr || vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) {
        return nullptr;
    }
    return env;
}

} // namespace pirlbench

#endif
