#!/bin/sh
# Installs what is missing, builds the library and runs the demo. The demo serves and
# fetches over loopback inside a private network namespace of its own.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPIRL_TESTS=OFF >/dev/null
ninja -C build/release pirl pirl_demo
exec tests/netns-run.sh build/release/demo/pirl_demo
