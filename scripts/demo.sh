#!/bin/sh
# Installs what is missing, builds the library and runs the demo in a private network
# namespace: a media server driven from Java through libpirl.so's natives on one end of a
# veth pair (198.18.0.1), serving media files made here with ffmpeg; on the far end
# (198.18.0.2, and a second address 198.18.0.3 the server's app denies) our control point in
# a JVM, GUPnP and ffprobe browse, search, stream and upload. Each step prints what it did;
# a failure names its step and exits non-zero. `pirl_demo cp --seconds 5` runs our native
# control point alone on the network it is started in.
set -e
case "${1:-}" in
"") ;;
--help) echo "usage: sh scripts/demo.sh   (no arguments: installs, builds and runs the demo)"; exit 0 ;;
*) echo "usage: sh scripts/demo.sh   (no arguments: installs, builds and runs the demo)" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
out=${PIRL_DEMO_BUILD:-build/release}
case "$out" in /*) ;; *) out="$PWD/$out" ;; esac
if [ "${PIRL_NETNS:-}" != 1 ]; then
    [ -n "${PIRL_DEMO_NO_DEPS:-}" ] || sh scripts/install-deps.sh
    if [ -z "${PIRL_DEMO_BUILD:-}" ]; then
        cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPIRL_TESTS=ON >/dev/null
        ninja -C "$out" pirl pirl_demo pirl_java pirl_test_plugin_complete
    fi
    exec tests/netns-run.sh env PIRL_DEMO_BUILD="$out" sh scripts/demo.sh
fi

fail() {
    for f in "$work"/*.log; do
        [ -s "$f" ] && { echo "-- last lines of the library's log in $(basename "$f")"; tail -n 15 "$f"; }
    done
    for f in "$work"/hs_err_*.log; do
        [ -f "$f" ] && { echo "-- a JVM crashed:"; grep -A1 "Problematic frame" "$f"; }
    done
    echo "demo FAILED at step: $1"
    exit 1
}
step() { echo; echo "== $1"; }

work=$(mktemp -d /tmp/pirl-demo-XXXXXX)
unshare -n sleep 300 &
holder=$!
server=""
trap 'touch "$work/stop"; [ -n "$server" ] && { sleep 2; kill $server 2>/dev/null; }; kill $holder 2>/dev/null; [ -n "${PIRL_DEMO_KEEP:-}" ] || rm -rf "$work"; true' EXIT

step "media: tiny files made with ffmpeg in $work/media"
mkdir -p "$work/media/music" "$work/media/video" "$work/media/photo" "$work/classes" "$work/client"
for i in 1 2 3 4 5 6; do
    ffmpeg -nostdin -loglevel error -y -f lavfi -i "sine=frequency=$((300 + i * 50)):duration=4" \
        -c:a libmp3lame -b:a 32k "$work/media/music/$i.mp3" || fail "media"
done
for i in 1 2; do
    ffmpeg -nostdin -loglevel error -y -f lavfi -i "testsrc=size=160x120:rate=10:duration=4" \
        -c:v mpeg4 -movflags +faststart "$work/media/video/$i.mp4" || fail "media"
done
for i in 1 2 3; do
    ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=160x120 -frames:v 1 \
        "$work/media/photo/$i.jpg" || fail "media"
done
echo "6 songs, 2 videos, 3 photos: $(du -sh "$work/media" | cut -f1)"

step "java: compiling the demo's Java side"
jar="$out/java/pirl-java.jar"
cp_app="$jar:/usr/share/java/sqlite-jdbc.jar"
javac -encoding UTF-8 -nowarn -d "$work/classes" -cp "$cp_app" -sourcepath tests/java/src:demo/java \
    demo/java/com/tavo/pirl/dlna/*.java || fail "java"
jni=$(dirname "$(ls /usr/lib/*/jni/libsqlitejdbc.so /usr/lib/jni/libsqlitejdbc.so 2>/dev/null | head -1)")
java="java -Xcheck:jni -XX:ErrorFile=$work/hs_err_%p.log -Dpirl.library=$out/libpirl.so -Djava.library.path=$jni \
    -cp $work/classes:$cp_app"

step "network: veth pair 198.18.0.1 <-> 198.18.0.2 in private namespaces"
sleep 0.2
peer() { nsenter -t "$holder" -n sh -c "$1"; }
ip link set lo up
ip link add pirl0a type veth peer name pirl0b netns "$holder"
ip addr add 198.18.0.1/24 dev pirl0a
ip link set pirl0a up
ip route replace 224.0.0.0/4 dev pirl0a
peer "ip link set lo up && ip addr add 198.18.0.2/24 dev pirl0b && ip link set pirl0b up && ip route replace 224.0.0.0/4 dev pirl0b"
for i in $(seq 100); do
    ip link show pirl0a | grep -q LOWER_UP && break
    sleep 0.05
done

step "server: the Java app starts the media server through DlnaDmsJni on pirl0a"
plugin=$(ls "$out"/tests/libpirl_test_plugin_complete.so "$out"/libpirl_test_plugin_complete.so 2>/dev/null | head -1)
[ -n "$plugin" ] || fail "server (no plug-in built)"
$java com.tavo.pirl.dlna.DemoMediaServer --plugin "$plugin" --fixtures tests/fixtures --media "$work/media" \
    --interface pirl0a --deny 198.18.0.3 --stop-file "$work/stop" > "$work/server.out" 2> "$work/server.log" &
server=$!
for i in $(seq 200); do
    ss -ltn | grep -q "198.18.0.1:50090" && break
    kill -0 $server 2>/dev/null || break
    sleep 0.05
done
cat "$work/server.out"
ss -ltn | grep -q "198.18.0.1:50090" || cat "$work/server.log"
ss -ltn | grep -q "198.18.0.1:50090" || fail "server"

step "cp: our control point (DlnaJni in a JVM) at 198.18.0.2 browses, searches, streams and uploads"
peer "$java com.tavo.pirl.dlna.DemoControlPoint --interface pirl0b --db $work/client --media $work/media \
      --upload $work/media/music/2.mp3" > "$work/cp.out" 2> "$work/cp.log" || { cat "$work/cp.out"; fail "cp"; }
cat "$work/cp.out"

step "gupnp: an independent control point browses and searches the server from 198.18.0.2"
peer "/usr/bin/python3 demo/gupnp_demo_probe.py --interface pirl0b" > "$work/gupnp.out" 2>&1 || { cat "$work/gupnp.out"; fail "gupnp"; }
cat "$work/gupnp.out"
video=$(sed -n 's/^url //p' "$work/gupnp.out")

step "ffprobe: reads the video by its URL, then seeks to 2 s"
peer "ffprobe -v error -show_entries format=format_name,duration:stream=codec_name,width,height -of compact '$video'" \
    || fail "ffprobe"
peer "ffprobe -v error -read_intervals 2%+1 -select_streams v -show_entries packet=pts_time -of csv=p=0 '$video'" \
    > "$work/seek.out" || fail "ffprobe seek"
[ -s "$work/seek.out" ] || fail "ffprobe seek (no packets)"
echo "seek to 2 s: $(wc -l < "$work/seek.out") video packets from $(head -1 "$work/seek.out") s to $(tail -1 "$work/seek.out") s"

step "denied: a client at 198.18.0.3 the app refuses"
peer "ip addr add 198.18.0.3/24 dev pirl0b"
code=$(peer "curl -s -o /dev/null -w '%{http_code}' --interface 198.18.0.3 --max-time 10 http://198.18.0.1:50090/MediaServer.xml" || true)
echo "GET /MediaServer.xml from 198.18.0.3: HTTP $code"
case "$code" in 2*) fail "denied" ;; esac

step "server: stopping"
touch "$work/stop"
rc=0
wait $server || rc=$?
server=""
sed -n '/stopp\|finalised\|uploaded/p' "$work/server.out" | tail -4
[ "$rc" = 0 ] || fail "server stop ($rc)"
grep -q "uploaded file .*, $(wc -c < "$work/media/music/2.mp3") bytes" "$work/server.out" || fail "upload (not stored)"
# -Xcheck:jni writes what it finds beside the programs' output.
if grep -h "WARNING in native method\|FATAL ERROR in native method\|JNI local refs" "$work"/*.out "$work"/*.log; then
    fail "JNI checks"
fi
echo
echo "demo passed"
