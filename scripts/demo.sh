#!/bin/sh
# Installs what is missing, builds the library and runs the demo.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPIRL_TESTS=OFF >/dev/null
ninja -C build/release pirl pirl_demo
exec build/release/demo/pirl_demo
