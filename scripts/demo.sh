#!/bin/sh
# Installs what is missing, builds the library and runs the demo in a private network
# namespace. There the demo's switch device is hosted on one end of a veth pair
# (198.18.0.1); from a second namespace on the far end (198.18.0.2) an independent control
# point (GUPnP) finds it by SSDP, reads its description and SCPD and calls GetStatus; then
# our own application control point, also on the far end, lists it, calls GetStatus and
# prints the first event of its subscription. `pirl_demo cp --seconds 5` runs that control
# point alone on the network it is started in.
set -e
cd "$(dirname "$0")/.."
if [ "${PIRL_NETNS:-}" != 1 ]; then
    sh scripts/install-deps.sh
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPIRL_TESTS=OFF >/dev/null
    ninja -C build/release pirl pirl_demo
    exec tests/netns-run.sh sh scripts/demo.sh
fi

# Inside the namespace: the far end lives in a namespace of its own, held by a sleeper.
unshare -n sleep 300 &
holder=$!
demo=""
trap 'kill $holder 2>/dev/null; [ -n "$demo" ] && kill $demo 2>/dev/null; true' EXIT
sleep 0.2
peer() { nsenter -t "$holder" -n sh -c "$1"; }
ip link add pirl0a type veth peer name pirl0b netns "$holder"
ip addr add 198.18.0.1/24 dev pirl0a
ip link set pirl0a up
peer "ip link set lo up && ip addr add 198.18.0.2/24 dev pirl0b && ip link set pirl0b up"
for i in $(seq 100); do
    ip link show pirl0a | grep -q LOWER_UP && break
    sleep 0.05
done

bin=${PIRL_DEMO_BIN:-build/release/demo/pirl_demo}
"$bin" 198.18.0.1 --serve 60 &
demo=$!
for i in $(seq 200); do
    ss -ltn | grep -q "198.18.0.1:49152" && break
    sleep 0.05
done
echo "== from the far end (198.18.0.2), GUPnP looks for the switch"
probe=0
peer "/usr/bin/python3 tests/fixtures/gupnp_probe.py --interface pirl0b \
      --device-type urn:schemas-upnp-org:device:BinaryLight:1 \
      --service-type urn:schemas-upnp-org:service:SwitchPower:1 \
      --action GetStatus --out ResultStatus --expect 1" || probe=$?
echo "== from the far end, our application control point lists the devices"
cp_rc=0
peer "ip route replace 224.0.0.0/4 dev pirl0b; $bin cp --seconds 5 --interface pirl0b" >build/demo-cp.out 2>&1 || cp_rc=$?
cat build/demo-cp.out
grep -q "ResultStatus=1" build/demo-cp.out && grep -q "^event from " build/demo-cp.out || cp_rc=1
kill -TERM "$demo"
rc=0
wait "$demo" || rc=$?
demo=""
[ "$probe" = 0 ] || { echo "the control point's check failed ($probe)"; exit 1; }
[ "$cp_rc" = 0 ] || { echo "our control point did not list, call and hear the switch ($cp_rc)"; exit 1; }
exit $rc
