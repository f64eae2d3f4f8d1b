#!/bin/sh
# Cross-builds the whole tree for AArch64 Linux and runs every test program under qemu-user,
# network tests included: the stand-in for the library's Android arm64 target, whose plain
# char is unsigned. Installs what is missing first (as root, or through sudo).
# PIRL_JOBS overrides the parallelism (default: every core).
set -e
cd "$(dirname "$0")/.."
start=$(date +%s)
sh scripts/install-deps.sh
sh scripts/install-deps.sh aarch64
installed=$(date +%s)
jobs=${PIRL_JOBS:-$(nproc)}

# Warnings are errors in CI only, so that a newer compiler does not break a user's build.
werror=OFF
[ -n "${CI:-}" ] && [ "${CI}" != false ] && werror=ON

echo "== aarch64 build (cross, tests under qemu-user)"
cmake -S . -B build/aarch64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=$werror >/dev/null
ninja -C build/aarch64 -j "$jobs"
built=$(date +%s)

# A cross build that silently became a native one would prove nothing.
probe=build/aarch64/tests/platform_PplFileTest
file -L "$probe" | grep -q "ARM aarch64" || { file -L "$probe"; echo "not an AArch64 program"; exit 1; }
echo "test programs are AArch64: $(file -L "$probe" | cut -d, -f1-2 | cut -d: -f2)"

rc=0
ctest --test-dir build/aarch64 -j "$jobs" --output-on-failure || rc=$?
done=$(date +%s)

# Every test that skipped itself in this run, with the reason it gave.
awk '
    /^[0-9]+\/[0-9]+ Test: / { program = $3 }
    /: Skipped$/ { getline reason }
    /^skipped \(exit 77\): / {
        sub(/^skipped \(exit 77\): /, ""); printf "not run under the emulator: %s: %s\n", program, $0; n++
    }
    /^\[  SKIPPED \] .* \([0-9]+ ms\)$/ {
        printf "not run under the emulator: %s %s: %s\n", program, $4, (reason != "" ? reason : "no reason given")
        reason = ""; n++
    }
    END { if (n == 0) print "not run under the emulator: none (no test skipped itself)" }
' build/aarch64/Testing/Temporary/LastTest.log

echo "aarch64 step: $((done - start)) s (install $((installed - start)) s," \
    "build $((built - installed)) s, tests $((done - built)) s)"
exit $rc
