#!/bin/sh
# Installs what the build and the tests need, from Debian's packages, when it is missing.
set -e
pkgs="cmake ninja-build g++ clang libclang-rt-14-dev pkg-config libexpat1-dev libgtest-dev libgmock-dev
      libbenchmark-dev libhttp-parser-dev openjdk-17-jdk-headless libsqlite3-dev sqlite3 iproute2 util-linux iputils-ping wrk"
missing=""
for p in $pkgs; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" = 0 ] || SUDO=sudo
echo "installing:$missing"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
