#!/bin/sh
# Installs what is missing, then builds and runs every test: the plain build, the
# ASan+UBSan build, the AArch64 cross build under qemu-user (where plain char is unsigned,
# as on Android's arm64), bounded fuzz runs and one brief run of each benchmark.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
jobs=$(nproc)
# Warnings are errors in CI only, so that a newer compiler does not break a user's build.
werror=OFF
[ -n "${CI:-}" ] && [ "${CI}" != false ] && werror=ON

echo "== plain build"
cmake -S . -B build/test -G Ninja -DPIRL_BENCH=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=$werror >/dev/null
ninja -C build/test -j "$jobs"
ctest --test-dir build/test -j "$jobs" --output-on-failure

echo "== sanitizer build"
cmake -S . -B build/asan -G Ninja -DPIRL_SANITIZE=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=$werror >/dev/null
ninja -C build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build/asan -j "$jobs" --output-on-failure

echo "== thread sanitizer build (threaded tests of every layer)"
# The threaded tests, one line per layer (add to your layer's line); only these are built.
tsan_tests='base_VaskXmlSchemaTest
http_NurbHttpServerWaiterNetTest
module_upnpda_(UpnpGena|upnpGena|upnpMSearch|upnpSsdp)[A-Za-z]*NetTest
controlpoint_[A-Za-z]*Test
av_((UpnpCdsScParser|UpnpAvEnumTexts|UpnpAvArgumentsConverter|UpnpCpBrowseActionNet|UpnpCpAvActionsNet|UpnpCpAvHostedDeviceNet|UpnpAvServiceNet|UpnpAvServiceHandler|UpnpServiceTask)Test|UpnpMediaRenderer(Interop)?NetTest)
mediaserver_(VaskIms(EventDispatcher|NwIfListener|NwIfMonitorNet|Interface|Launcher|MediaServerNet|FactoryNet|CoreNet)Test|Orvek[A-Za-z]*NetTest|VaskImsStreaming[A-Za-z]*NetTest|VaskImsMediator[A-Za-z]*Test|VaskImsCdsCreateObjectTest)
bridge_(DlnaJniLastError|PirlJniUtil|PirlSqlite3|PirlGenaEventQueue|DlnaJniControlPointNet|DlnaJniWireNet|DlnaDmcJniNet|dlnadmcGenericService|DlnaJniContentNet)Test
dms_(PirlDBWrapper|PirlProperty|PirlContentTree|MsDBManagerImpl|PirlContentHandlerNet|CdsActionsNet|FactoryImplNet|PirlDmsDeviceEvents|PirlNacImplNet|DlnaDmsJniLifecycleNet)Test'
tsan_tests="^($(printf '%s\n' "$tsan_tests" | paste -sd'|' -))\$"
cmake -S . -B build/tsan -G Ninja -DPIRL_TSAN=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=$werror >/dev/null
ninja -C build/tsan -j "$jobs" $(ninja -C build/tsan -t targets all | sed -n 's/^\([A-Za-z0-9_]*Test\):.*/\1/p' |
    grep -E "$tsan_tests")
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
    ctest --test-dir build/tsan -j "$jobs" -R "$tsan_tests" --output-on-failure

sh scripts/test-aarch64.sh

echo "== fuzz"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DPIRL_FUZZ=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=$werror \
    >/dev/null
ninja -C build/fuzz -j "$jobs" fuzzers
sh scripts/run-fuzz.sh build/fuzz "${PIRL_FUZZ_SECONDS:-20}"

echo "== benchmarks (one brief run each; numbers only)"
for b in build/test/bench/*_bench; do
    [ -x "$b" ] || continue
    echo "-- $(basename "$b")"
    "$b" --benchmark_min_time=0.05
done
echo "all tests passed"
