#!/bin/sh
# Installs what the build and the tests need, from Debian's packages, when it is missing.
# "install-deps.sh aarch64" installs instead what the AArch64 cross build and its runs
# under qemu-user need (the arm64 libraries install beside the amd64 ones).
set -e
pkgs="cmake ninja-build g++ clang libclang-rt-14-dev pkg-config libexpat1-dev libgtest-dev libgmock-dev
      libbenchmark-dev libhttp-parser-dev openjdk-17-jdk-headless libsqlite3-dev sqlite3 iproute2 util-linux
      iputils-ping wrk gir1.2-gupnp-1.6 gir1.2-gupnp-av-1.0 python3-gi libxml2-utils curl junit4 libxerial-sqlite-jdbc-java
      minidlna gmediarender gstreamer1.0-plugins-base gstreamer1.0-plugins-good ffmpeg"
SUDO=""
[ "$(id -u)" = 0 ] || SUDO=sudo
if [ "${1:-}" = aarch64 ]; then
    pkgs="g++-aarch64-linux-gnu qemu-user file libstdc++6:arm64 libexpat1-dev:arm64 libgtest-dev:arm64
          libgmock-dev:arm64"
    if ! dpkg --print-foreign-architectures | grep -qx arm64; then
        echo "adding the arm64 architecture"
        $SUDO dpkg --add-architecture arm64
    fi
fi
missing=""
for p in $pkgs; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
$SUDO apt-get update -qq
# The tests run their own media server (minidlna) and renderer (gmediarender) inside a private namespace: the package's
# system service must never start and announce itself on the host's network, not even during
# the install, so services are kept from starting while it runs.
policy=/usr/sbin/policy-rc.d
own_policy=""
if [ ! -e "$policy" ]; then
    $SUDO sh -c "printf '#!/bin/sh\nexit 101\n' > $policy && chmod 755 $policy"
    own_policy=1
fi
rc=0
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing || rc=$?
[ -n "$own_policy" ] && $SUDO rm -f "$policy"
case " $missing " in
*" minidlna "*) $SUDO sh -c 'systemctl disable --now minidlna 2>/dev/null || service minidlna stop 2>/dev/null || true' ;;
esac
case " $missing " in
*" gmediarender "*) $SUDO sh -c 'systemctl disable --now gmediarender 2>/dev/null || service gmediarender stop 2>/dev/null || true' ;;
esac
exit $rc
