// The renderer-control, capability, Wi-Fi Display and vendor-service natives in a real VM
// against a scripted renderer on the far end of a veth pair. The renderer runs as a program
// of its own (one device stack per process), started by exec in the peer's namespace; it
// records every request it receives and answers from its state and an answers file.
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DlnaJniLastError.h"
#include "PirlBridge.h"
#include "PirlJniLoad.h"
#include "PirlRoutePeer.h"
#include "PirlTestJvm.h"
#include "PirlTestJvmLoaded.h"
#include "PirlTestWait.h"
#include "PirlVethPeer.h"
#include "VaskStatus.h"

extern "C" {
// The tests call these natives as plain functions with a null jclass, without going through Java
// classes. C linkage keeps the names unmangled so that they match the exported JNI symbols. It
// also leaves the parameter types out of the symbol, so a declaration here that disagrees with its
// definition still links and then passes garbage; change the two together.
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaStart(JNIEnv*, jclass, jobject, jint);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaStop(JNIEnv*, jclass);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetNwInterface(JNIEnv*, jclass, jstring);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaRefreshDeviceList(JNIEnv*, jclass, jobject, jint, jstring);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaIsExistServer(JNIEnv*, jclass, jstring);
jobjectArray Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetSearchCapabilities(JNIEnv*, jclass, jstring);
jobjectArray Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetSortCapabilities(JNIEnv*, jclass, jstring);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetSystemUpdateID(JNIEnv*, jclass, jstring);
jobject Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetProtocolInfo(JNIEnv*, jclass, jstring);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaStartWfd(JNIEnv*, jclass, jstring, jstring, jstring, jint, jint,
                                                  jstring, jint, jstring, jint, jint, jstring, jint, jstring,
                                                  jint, jint, jstring, jstring);
jint Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcSetAVTransportURI(JNIEnv*, jclass, jstring, jint, jstring,
                                                                 jstring);
jint Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcSetNextAVTransportURI(JNIEnv*, jclass, jstring, jint, jstring,
                                                                     jstring);
jobject Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetMediaInfo(JNIEnv*, jclass, jstring, jint);
jobject Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetTransportInfo(JNIEnv*, jclass, jstring, jint);
jobject Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetPositionInfo(JNIEnv*, jclass, jstring, jint);
jobject Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetDeviceCapabilities(JNIEnv*, jclass, jstring, jint);
jobject Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetTransportSettings(JNIEnv*, jclass, jstring, jint);
jint Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcStop(JNIEnv*, jclass, jstring, jint);
jint Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcPlay(JNIEnv*, jclass, jstring, jint, jstring);
jint Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcPause(JNIEnv*, jclass, jstring, jint);
jint Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcSeek(JNIEnv*, jclass, jstring, jint, jint, jstring);
jint Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcNext(JNIEnv*, jclass, jstring, jint);
jint Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcPrevious(JNIEnv*, jclass, jstring, jint);
jint Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcSetPlayMode(JNIEnv*, jclass, jstring, jint, jstring);
jobjectArray Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetCurrentTransportActions(JNIEnv*, jclass, jstring,
                                                                                  jint);
jobject Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetDmrProtocolInfo(JNIEnv*, jclass, jstring);
jint Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcXPlayURI(JNIEnv*, jclass, jstring, jint, jstring, jstring,
                                                        jstring, jstring);
jobject Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcListPreset(JNIEnv*, jclass, jstring, jint);
jint Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcSelectPreset(JNIEnv*, jclass, jstring, jint, jstring);
jint Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcGetVolume(JNIEnv*, jclass, jstring, jint, jstring);
jint Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcSetVolume(JNIEnv*, jclass, jstring, jint, jstring, jint);
jint Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcGetVolumeDB(JNIEnv*, jclass, jstring, jint, jstring);
jint Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcSetVolumeDB(JNIEnv*, jclass, jstring, jint, jstring, jint);
jint Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcGetMute(JNIEnv*, jclass, jstring, jint, jstring);
jint Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcSetMute(JNIEnv*, jclass, jstring, jint, jstring, jboolean);
jint Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcCallSoapAction(JNIEnv*, jclass, jstring, jstring, jstring,
                                                              jobjectArray, jobjectArray);
}

namespace
{

// The renderer program gets this on its command line, and the tests then address the device by the
// same text, prefix included.
const char kUdn[] = "uuid:5c1e39a0-0000-4000-8000-0000000000d1";
// No helper process is started under this name, so a lookup of it must fail. It serves the
// unlisted-device cases.
const char kNobody[] = "uuid:nobody";
// The service type carries no version suffix. The SOAP test shows that the same text with ":1"
// appended is treated as an unknown service.
const char kFesca[] = "urn:schemas-tavo-com:service:Fesca";
// FindClass takes the JVM's internal form of a class name, with slashes in place of dots.
const char kCallbackClass[] = "com/tavo/pirl/dlna/RecordingDeviceListCallback";

void RemoveDir(const std::string& dir)
{
    // This guards the recursive delete: rfind with position 0 can match at the very start and
    // nowhere else, so a path outside the prefix is left alone. An empty base, as when Start
    // failed before mkdtemp, does nothing. The three directory templates in these helpers begin
    // with this prefix; a new helper whose template does not would leave its directory behind.
    if (dir.rfind("/tmp/pirl-dmc-", 0) == 0) {
        (void)!system(("rm -rf '" + dir + "'").c_str());
    }
}

// One request as the renderer recorded it.
struct Request {
    std::string action;
    // Keyed by argument name, so a comparison ignores the order on the wire, and of two arguments
    // with the same name the later one wins.
    std::map<std::string, std::string> args;
};

// The scripted renderer in the peer's namespace, and its two files.
struct Renderer {
    // Makes a scratch directory, writes an empty answers file, starts the renderer program in the
    // peer's namespace and returns true once the program has said it is ready. The caller must
    // treat false as "no renderer": PeerEnvironment then clears its pointer, and each test of the
    // fixture fails in SetUp.
    bool Start(PirlVethPeer& peer)
    {
        char dir[] = "/tmp/pirl-dmc-XXXXXX";
        if (mkdtemp(dir) == nullptr) {
            return false;
        }
        base = dir;
        record = base + "/record";
        answers = base + "/answers";
        log = base + "/log";
        // The answers file has to exist before the program is started with its path. This call
        // must also follow the assignment of the path just above, since it writes to that member.
        Answers("");
        // Multicast leaves the peer through the veth end.
        peer.PeerSh("ip route replace 224.0.0.0/4 dev " + peer.PeerIf());
        // The program is put in the background so that PeerSh returns, and the shell then writes
        // the program's pid to a file for Stop. The status of the whole command is therefore that
        // of the echo; it says nothing about whether the renderer came up, which is why the log is
        // polled afterwards.
        const std::string command = std::string(PIRL_DMC_TEST_HOST) + " --ip " + peer.PeerAddr() +
                                    " --port 49200 --udn " + kUdn + " --record " + record + " --answers " +
                                    answers + " > " + log + " 2>&1 & echo $! > " + base + "/pid";
        if (peer.PeerSh(command) != 0) {
            return false;
        }
        // The first line of the log must be exactly "ready". The file is opened anew on each poll,
        // so a log that does not exist yet or is still empty just counts as not ready. Anything
        // else printed first, such as an error, keeps the condition false until the wait runs out.
        return PirlWaitUntil(
            [&] {
                std::ifstream in(log);
                std::string line;
                return std::getline(in, line) && line == "ready";
            },
            10000, 20);
    }
    // Ends the program and then removes its directory, in that order, because the program's log
    // and record live there. Signal 0 in kill sends nothing and merely asks whether the pid still
    // exists, so the wait ends when the process is gone.
    void Stop()
    {
        std::ifstream in(base + "/pid");
        int pid = 0;
        // A missing or unreadable pid file leaves pid at 0 and skips the kill. That matters
        // because kill with pid 0 would signal the test's own process group.
        if (in >> pid && pid > 0) {
            kill(pid, SIGTERM); // the host we started, by its own id
            PirlWaitUntil([&] { return kill(pid, 0) != 0; }, 10000, 20);
        }
        RemoveDir(base);
    }
    // Replaces the whole script; nothing from an earlier call survives, so a test must pass every
    // answer it needs at once. The lines used here have the forms "Action.Argument=value",
    // "Action!fault=code" and "Action!stall=time". The stream closes when the method returns, so
    // the text is in the file before the next native is called.
    void Answers(const std::string& text)
    {
        std::ofstream out(answers, std::ios::trunc);
        out << text;
    }
    // Opening with trunc empties the record. Call it just before the native under test, so that
    // the requests read afterwards belong to that native alone.
    void Clear() { std::ofstream out(record, std::ios::trunc); }
    // Parses the record: one line per request, fields split by tabs, the action first and then
    // name=value pairs. "Play", "InstanceID=0" and "Speed=1/2" joined by tabs become action Play
    // with two arguments. A missing or empty file gives an empty list, which the tests read as
    // "nothing was sent".
    std::vector<Request> Requests()
    {
        std::vector<Request> requests;
        std::ifstream in(record);
        std::string line;
        while (std::getline(in, line)) {
            std::stringstream fields(line);
            Request r;
            std::getline(fields, r.action, '\t');
            std::string field;
            while (std::getline(fields, field, '\t')) {
                // The split is at the first equals sign, so "SeekParamList=REL_TIME=0:00:05" keeps
                // "REL_TIME=0:00:05" as its value. A field without one becomes a name with an
                // empty value, because substr up to npos takes the whole field.
                size_t eq = field.find('=');
                std::string raw = eq == std::string::npos ? "" : field.substr(eq + 1);
                std::string value;
                for (size_t at = 0; at < raw.size(); ++at) {
                    // Undoes the escaping that keeps tabs and line breaks inside a value from
                    // looking like separators. Both characters of a pair are consumed together, so
                    // a doubled backslash followed by n gives one backslash and the letter n, not
                    // a line break. A single backslash at the very end has no partner and is kept
                    // as it is.
                    if (raw[at] == '\\' && at + 1 < raw.size()) {
                        char next = raw[++at];
                        value += next == 'n' ? '\n' : (next == 't' ? '\t' : next);
                    } else {
                        value += raw[at];
                    }
                }
                r.args[field.substr(0, eq)] = value;
            }
            requests.push_back(r);
        }
        return requests;
    }
    std::string base, record, answers, log;
};

// Debian's minidlna as an independent server, in the far namespace of a second pair.
const char kMinidlna[] = "/usr/sbin/minidlnad";
const char kMinidlnaUdn[] = "uuid:4d696e69-444c-164e-9d41-0000000000b5";

// Unlike the scripted renderer this server is optional. If it cannot be started, PeerEnvironment
// clears its pointer and the test that needs it is skipped rather than failed.
struct Minidlna {
    // True means that the shell launched the server, not that it is answering yet. The test that
    // uses it waits for the device to be listed before it sends anything.
    bool Start(PirlVethPeer& peer)
    {
        char dir[] = "/tmp/pirl-dmc-minidlna-XXXXXX";
        // The executable is checked first, so on a machine without minidlna no scratch directory
        // is created.
        if (access(kMinidlna, X_OK) != 0 || mkdtemp(dir) == nullptr) {
            return false;
        }
        base = dir;
        address = peer.PeerAddr();
        // The directories must exist before the launch: the configuration names all three, and the
        // shell opens its output file inside the log directory before it runs the server.
        for (const char* sub : {"/music", "/db", "/log"}) {
            if (mkdir((base + sub).c_str(), 0700) != 0) {
                return false;
            }
        }
        {
            // The inner block closes the stream at its end, so the configuration is complete on
            // disk before the server reads it.
            std::ofstream conf(base + "/minidlna.conf");
            // Adding 5 to the name skips its "uuid:" prefix, since the setting takes the bare
            // identifier, while the tests look the device up with the prefix. The port written
            // here is repeated in the URL that the server test builds for curl, so change both
            // together.
            conf << "media_dir=A," << base << "/music\ndb_dir=" << base << "/db\nlog_dir=" << base
                 << "/log\nport=8200\nnetwork_interface=" << peer.PeerIf()
                 << "\nfriendly_name=Pirl Dmc Server\ninotify=no\nnotify_interval=2\nuuid="
                 << (kMinidlnaUdn + 5) << "\n";
        }
        peer.PeerSh("ip route replace 224.0.0.0/4 dev " + peer.PeerIf());
        // Two pid files result: one the server is told to write through -P, and "shpid", which the
        // shell writes from its own record of the background job. Stop reads the second one, which
        // is there as soon as this command returns.
        return peer.PeerSh(std::string(kMinidlna) + " -S -f " + base + "/minidlna.conf -P " + base +
                           "/pid > " + base + "/log/stdout.txt 2>&1 & echo $! > " + base + "/shpid") == 0;
    }
    // As with the scripted renderer, the process has to be gone before its directory is deleted.
    void Stop()
    {
        std::ifstream in(base + "/shpid");
        int pid = 0;
        if (in >> pid && pid > 0) {
            kill(pid, SIGTERM); // the server we started, by its own id
            PirlWaitUntil([&] { return kill(pid, 0) != 0; }, 10000, 20);
        }
        RemoveDir(base);
    }
    // The address is kept beside the directory because the test contacts the server by itself with
    // curl and stores the reply in this directory.
    std::string base, address;
};

// Debian's gmediarender as an independent renderer (GStreamer's fake sinks), in the far
// namespace of a third pair.
const char kGmediarender[] = "/usr/bin/gmediarender";
// Bare, without "uuid:", because it goes to the command line in this form; the test adds the
// prefix when it needs the device name.
const char kGmrUuid[] = "5c1e39a0-0000-4000-8000-0000000000e6";

// Beyond starting and stopping, this helper keeps a record of how the process ended, since the
// test restarts it after one particular kind of crash. The state lives in files of the scratch
// directory: "pid" appears at the start, "exit" at the end, and the methods derive running,
// crashed or gone from those two and from the output.
struct Gmediarender {
    // The subshell starts the renderer in the background, writes its pid, waits for it and writes
    // its exit status. Both files are written under a temporary name and then renamed, so a reader
    // that polls sees either no file or a whole one, never half a number. True means that the pid
    // is known; Ready and the device list tell when it can be used.
    bool Start(PirlVethPeer& peer)
    {
        char dir[] = "/tmp/pirl-dmc-gmr-XXXXXX";
        if (access(kGmediarender, X_OK) != 0 || mkdtemp(dir) == nullptr) {
            return false;
        }
        base = dir;
        peer.PeerSh("ip route replace 224.0.0.0/4 dev " + peer.PeerIf());
        // A shell waits for the renderer and records how it ended, so a test that loses it can
        // say whether it exited, crashed or is still running.
        if (peer.PeerSh("( " + std::string(kGmediarender) + " -I " + peer.PeerIf() + " -p 49494 -u " +
                        kGmrUuid +
                        " -f PirlGMR --gstout-audiopipe=\"fakesink sync=true\" "
                        "--gstout-videosink=fakesink --logfile=" +
                        base + "/gmr.log & echo $! > " + base + "/pid.tmp; mv " + base + "/pid.tmp " + base +
                        "/pid; wait $!; echo $? > " + base + "/exit.tmp; mv " + base + "/exit.tmp " + base +
                        "/exit ) > " + base + "/log 2>&1 < /dev/null &") != 0) {
            return false;
        }
        return PirlWaitUntil([&] { return Pid() > 0; }, 5000, 10);
    }
    // Returns 0 when the file is absent or holds no number. Callers test for a value above 0
    // before they signal, since kill treats 0 as the caller's process group.
    int Pid() const
    {
        std::ifstream in(base + "/pid");
        int pid = 0;
        return in >> pid ? pid : 0;
    }
    // How the renderer stands: running, or its exit status or signal; then the last lines of
    // its output and of its own log.
    std::string Report() const
    {
        PirlWaitUntil([&] { return !Running(); }, 1000, 20); // an abort takes a moment to end it
        std::ostringstream out;
        std::ifstream exitFile(base + "/exit");
        int status = -1;
        // An exit file means that the waiting shell has seen the process end. Without it the pid
        // is probed, which tells a live process from one that is gone but whose end has not been
        // recorded.
        if (exitFile >> status) {
            // A shell reports death by signal as 128 plus the signal number, so 134 is read as
            // signal 6, the one abort raises. Values up to 128 are taken as ordinary exit
            // statuses.
            if (status > 128) {
                out << "gmediarender was killed by signal " << (status - 128) << " ("
                    << strsignal(status - 128) << ")";
            } else {
                out << "gmediarender exited with status " << status;
            }
        } else {
            const int pid = Pid();
            out << "gmediarender " << (pid > 0 && kill(pid, 0) == 0 ? "is running" : "is gone") << " (pid "
                << pid << ")";
        }
        // The first name is the captured output of the process, the second the log it writes
        // itself. Adding 1 to the name in the heading below drops the leading slash.
        for (const char* name : {"/log", "/gmr.log"}) {
            std::ifstream in(base + name);
            std::vector<std::string> lines;
            for (std::string line; std::getline(in, line);) {
                lines.push_back(line);
            }
            // Keeps the last twelve lines: with 40 lines printing starts at index 28. The
            // comparison comes first because the sizes are unsigned and 5 minus 12 would wrap
            // round to a huge index.
            const size_t from = lines.size() > 12 ? lines.size() - 12 : 0;
            out << "\n--- last lines of " << name + 1 << " ---";
            for (size_t i = from; i < lines.size(); ++i) {
                out << "\n" << lines[i];
            }
        }
        return out.str();
    }
    // It has bound its port and announced itself (it retries a port still held for a minute).
    bool Ready() const
    {
        // Start makes a new directory each time, so the text found here comes from the present
        // process and not from one before a restart.
        std::ifstream in(base + "/log");
        std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return log.find("Ready for rendering.") != std::string::npos;
    }
    // It aborted on one of its own assertions (its output says so and it is gone).
    bool CrashedOnItsAssertion() const
    {
        // The message is printed before the process is gone, so wait for the end first. Without
        // this a crash in progress would count as a renderer that still runs, and the test would
        // fail instead of restarting it.
        PirlWaitUntil([&] { return !Running(); }, 2000, 20);
        std::ifstream in(base + "/log");
        std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Both conditions are needed. The text is the one that the C library's assert prints; a
        // process that ended without it, or printed it but lives on, does not qualify for a
        // restart.
        return !Running() && log.find("Assertion `") != std::string::npos;
    }
    bool Running() const
    {
        std::ifstream exitFile(base + "/exit");
        // The exit file is looked at first. Once it exists the process is finished, whatever the
        // pid check would say about a number the system may have given to another process.
        return !exitFile.good() && Pid() > 0 && kill(Pid(), 0) == 0;
    }
    // Asks the renderer to end, and kills it if it has not done so within the wait. Nothing is
    // signalled if it is already over, which is the usual case when the test calls this after a
    // crash.
    void Stop()
    {
        const int pid = Pid();
        if (pid > 0 && Running()) {
            kill(pid, SIGTERM); // the renderer we started, by its own id
            if (!PirlWaitUntil([&] { return !Running(); }, 5000, 20)) {
                kill(pid, SIGKILL);
            }
        }
        // The shell around the renderer writes the exit file after the process ends. Waiting for
        // it lets the shell finish with the directory before the directory is removed.
        PirlWaitUntil([&] { return access((base + "/exit").c_str(), F_OK) == 0; }, 2000, 20);
        RemoveDir(base);
    }
    std::string base;
};

// A WAV of 30 s of 8 kHz mono 8-bit silence.
std::string Wav()
{
    // With one channel and one byte per sample this number, 240000, is both the sample count and
    // the size of the data in bytes, and it is used as both below.
    const uint32_t samples = 8000 * 30;
    std::string w = "RIFF";
    // WAV numbers are little-endian, so the lowest byte is appended first whatever the host's byte
    // order: 8000, or 0x1F40, becomes 40 1F 00 00.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            w += static_cast<char>((v >> (8 * i)) & 0xff);
        }
    };
    auto u16 = [&](uint16_t v) {
        w += static_cast<char>(v & 0xff);
        w += static_cast<char>(v >> 8);
    };
    // The RIFF size leaves out its own eight-byte chunk header. Of the 44 header bytes 36 remain,
    // so the value is 240036.
    u32(36 + samples);
    w += "WAVEfmt ";
    // From here on the order of the calls is the layout of the format chunk: its length of 16,
    // format 1 for plain PCM, one channel, the sample rate, the bytes per second, the bytes per
    // frame and the bits per sample. The two equal 8000s are the rate and the bytes per second,
    // which agree because a frame is one byte; a change of width or channels must change the
    // second.
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(8000);
    u16(1);
    u16(8);
    w += "data";
    u32(samples);
    // Samples of 8 bits are unsigned in a WAV file, so silence is the midpoint 0x80. Zero bytes
    // would be the lowest level instead.
    w += std::string(samples, static_cast<char>(0x80));
    return w;
}

// These are set once by PeerEnvironment and shared by the tests. A null helper means that it is
// not available: for g_renderer the fixture fails, for g_minidlna and g_gmr a single test is
// skipped. A peer pointer can be set while its helper is null, because the network pair is kept
// when the program on it does not start.
PirlVethPeer* g_peer = nullptr;
Renderer* g_renderer = nullptr;
PirlVethPeer* g_gmrPeer = nullptr;
Gmediarender* g_gmr = nullptr;
PirlVethPeer* g_serverPeer = nullptr;
Minidlna* g_minidlna = nullptr;

// Builds the network pairs and the three programs once for the whole run, since each program takes
// time to start and be discovered. gtest runs SetUp before the first test and TearDown after the
// last one.
class PeerEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        // Outside a private network namespace nothing is created and the pointers stay null. The
        // fixture checks the same condition before it looks at any of them.
        if (!PirlInPrivateNetns()) {
            return;
        }
        g_peer = new PirlVethPeer(4);
        // Without this first pair no test of the fixture can run, so the optional programs are not
        // started either.
        if (!g_peer->Up()) {
            return;
        }
        g_renderer = new Renderer;
        if (!g_renderer->Start(*g_peer)) {
            delete g_renderer;
            g_renderer = nullptr;
        }
        g_gmrPeer = new PirlVethPeer(6);
        g_gmr = new Gmediarender;
        // Start is tried only if the pair came up. A failure of either part costs just the test of
        // this renderer, so setup goes on.
        if (!g_gmrPeer->Up() || !g_gmr->Start(*g_gmrPeer)) {
            delete g_gmr;
            g_gmr = nullptr;
        }
        g_serverPeer = new PirlVethPeer(5);
        g_minidlna = new Minidlna;
        if (!g_serverPeer->Up() || !g_minidlna->Start(*g_serverPeer)) {
            delete g_minidlna;
            g_minidlna = nullptr;
        }
    }
    // Stops the control point before the devices and networks it talks to disappear, then ends
    // each program before its pair is deleted. The stop is needed here for runs in which the test
    // that stops it did not take part. The null checks and deletes of null let this work after a
    // SetUp that returned early.
    void TearDown() override
    {
        Java_com_tavo_pirl_dlna_DlnaJni_dlnaStop(nullptr, nullptr);
        if (g_renderer != nullptr) {
            g_renderer->Stop();
        }
        delete g_renderer;
        delete g_peer;
        if (g_minidlna != nullptr) {
            g_minidlna->Stop();
        }
        delete g_minidlna;
        delete g_serverPeer;
        if (g_gmr != nullptr) {
            g_gmr->Stop();
        }
        delete g_gmr;
        delete g_gmrPeer;
    }
};
::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new PeerEnvironment);

// The tests share one control point and one scripted renderer. The first test to run starts the
// control point, later ones find it running, and each then scripts answers, calls natives through
// the env of the base class and reads back the recorded requests and the stored last error. The
// helpers below turn C++ values into Java objects and Java results into values that gtest can
// compare and print.
class DlnaDmcJniNetTest : public PirlJvmTest
{
  protected:
    // The order matters: the environment is checked first, then the VM is brought up, then the
    // control point is started, and the renderer must be listed before its files are reset. The
    // reset covers the script and the record, not what the renderer remembers: a URI or volume set
    // by an earlier test is still there.
    void SetUp() override
    {
        PIRL_REQUIRE_PRIVATE_NETNS();
        ASSERT_NE(g_renderer, nullptr) << "the scripted renderer did not start";
        // A fatal assertion inside a called function returns from that function alone. The wrapper
        // makes it end this one too, so env is not used after a failed VM setup.
        ASSERT_NO_FATAL_FAILURE(PirlJvmTest::SetUp());
        // The helpers create many local references and mostly do not delete them. This frame
        // guarantees room for 512 and lets TearDown release what a test left with one call.
        ASSERT_EQ(env->PushLocalFrame(512), 0);
        // Starting is skipped while the control point runs, so discovery is paid for once. If a
        // test has stopped it, the next one starts it again here.
        if (!PirlBridge().running.load()) {
            // The near ends of the pairs are joined with commas and handed over before the start,
            // so that the control point looks for devices on each of them. Without an entry here,
            // the devices on that pair could not be expected in the list.
            std::string interfaces = g_peer->LocalIf();
            for (PirlVethPeer* other : {g_serverPeer, g_gmrPeer}) {
                if (other != nullptr) {
                    interfaces += "," + other->LocalIf();
                }
            }
            Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetNwInterface(env, nullptr, Str(interfaces.c_str()));
            ASSERT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaStart(env, nullptr, nullptr, 4), 0);
        }
        ASSERT_TRUE(WaitListed(kUdn)) << "the scripted renderer was never listed";
        g_renderer->Answers("");
        g_renderer->Clear();
    }
    // A Java exception left pending by a native fails the test here, even if its results looked
    // right. env is null when SetUp ended before the VM was ready, and then there is no frame to
    // pop.
    void TearDown() override
    {
        if (env != nullptr) {
            EXPECT_FALSE(env->ExceptionCheck());
            env->PopLocalFrame(nullptr);
        }
    }

    // Refreshes the device list into a recording callback object again and again, until that
    // object gives state 1 for the UDN. Tests call it before the first request to a device,
    // because natives reject a device that is not listed yet.
    bool WaitListed(const char* udn)
    {
        jclass cls = env->FindClass(kCallbackClass);
        jobject callback = env->NewObject(cls, env->GetMethodID(cls, "<init>", "()V"));
        jmethodID stateOf = env->GetMethodID(cls, "stateOf", "(Ljava/lang/String;)I");
        bool listed = PirlWaitUntil(
            [&] {
                // Each poll gets its own frame, so the string made for it is released at once; a
                // hundred polls would otherwise pile up references. The callback was created
                // outside and outlives these frames.
                env->PushLocalFrame(32);
                Java_com_tavo_pirl_dlna_DlnaJni_dlnaRefreshDeviceList(env, nullptr, callback, 1, nullptr);
                bool active = env->CallIntMethod(callback, stateOf, env->NewStringUTF(udn)) == 1;
                active = !env->ExceptionCheck() && active;
                env->PopLocalFrame(nullptr);
                return active;
            },
            30000, 300);
        // On a time-out the devices that the callback did record are printed with their states and
        // errors. This tells a device that was found but is not usable from one that was never
        // seen.
        if (!listed) {
            std::vector<std::string> udns = Strings(Field(callback, "udns", "[Ljava/lang/String;"));
            jintArray states = static_cast<jintArray>(Field(callback, "states", "[I"));
            jintArray errors = static_cast<jintArray>(Field(callback, "errors", "[I"));
            for (size_t i = 0; i < udns.size() && states != nullptr; ++i) {
                jint state = 0, error = 0;
                env->GetIntArrayRegion(states, static_cast<jsize>(i), 1, &state);
                env->GetIntArrayRegion(errors, static_cast<jsize>(i), 1, &error);
                ADD_FAILURE() << udns[i] << " state " << state << " error " << error;
            }
        }
        env->DeleteLocalRef(callback);
        env->DeleteLocalRef(cls);
        return listed;
    }

    // A C null becomes a Java null, so test tables can describe null arguments directly.
    // NewStringUTF reads modified UTF-8, which encodes characters outside the BMP differently from
    // standard UTF-8; use Str16 for those.
    jstring Str(const char* text) { return text != nullptr ? env->NewStringUTF(text) : nullptr; }
    // A Java string of UTF-16 text (characters outside the BMP included).
    jstring Str16(const std::u16string& text)
    {
        // The length counts UTF-16 units, not characters: one symbol outside the BMP is a
        // surrogate pair and counts as two, which is what both size and NewString mean.
        return env->NewString(reinterpret_cast<const jchar*>(text.data()), static_cast<jsize>(text.size()));
    }
    // Returns the exact UTF-16 text, for strings that Text would give in modified UTF-8. A null
    // reference becomes a visible marker, so it differs from an empty string in a failed
    // comparison.
    std::u16string Text16(jobject s)
    {
        if (s == nullptr) {
            return u"<null>";
        }
        jstring js = static_cast<jstring>(s);
        const jchar* chars = env->GetStringChars(js, nullptr);
        // The length is passed explicitly because the array from GetStringChars need not end in a
        // zero. The copy is made before the release, after which chars must not be read.
        std::u16string text(reinterpret_cast<const char16_t*>(chars), env->GetStringLength(js));
        env->ReleaseStringChars(js, chars);
        return text;
    }
    // The result is in modified UTF-8, which equals the usual encoding for text within the BMP
    // apart from the zero character. Compare other text with Text16.
    std::string Text(jobject s)
    {
        if (s == nullptr) {
            return "<null>";
        }
        const char* chars = env->GetStringUTFChars(static_cast<jstring>(s), nullptr);
        std::string text(chars);
        env->ReleaseStringUTFChars(static_cast<jstring>(s), chars);
        return text;
    }
    // The signature must be the field's declared type in JVM form, such as "[I" for an int array;
    // a type or name that does not match makes the lookup throw. The returned local reference
    // lives until the enclosing frame is popped.
    jobject Field(jobject object, const char* name, const char* sig)
    {
        jclass cls = env->GetObjectClass(object);
        jobject value = env->GetObjectField(object, env->GetFieldID(cls, name, sig));
        env->DeleteLocalRef(cls);
        return value;
    }
    std::string StrField(jobject object, const char* name)
    {
        return Text(Field(object, name, "Ljava/lang/String;"));
    }
    int IntField(jobject object, const char* name)
    {
        jclass cls = env->GetObjectClass(object);
        int value = env->GetIntField(object, env->GetFieldID(cls, name, "I"));
        env->DeleteLocalRef(cls);
        return value;
    }
    // A null array becomes a list of one marker text. It can therefore never equal an expected
    // empty list, and tests can tell "no result" from "a result with no entries".
    std::vector<std::string> Strings(jobject array)
    {
        std::vector<std::string> out;
        if (array == nullptr) {
            out.push_back("<null array>");
            return out;
        }
        jobjectArray a = static_cast<jobjectArray>(array);
        for (jsize i = 0; i < env->GetArrayLength(a); ++i) {
            jobject e = env->GetObjectArrayElement(a, i);
            out.push_back(Text(e));
            env->DeleteLocalRef(e);
        }
        return out;
    }
    std::vector<std::string> ArrayField(jobject object, const char* name)
    {
        return Strings(Field(object, name, "[Ljava/lang/String;"));
    }
    // Builds both the input arrays and the out-arrays that natives fill. A null entry stays a null
    // element, so a list of nulls makes an out-array in which untouched places can still be
    // recognised afterwards.
    jobjectArray StrArray(const std::vector<const char*>& texts)
    {
        jclass cls = env->FindClass("java/lang/String");
        jobjectArray array = env->NewObjectArray(static_cast<jsize>(texts.size()), cls, nullptr);
        for (size_t i = 0; i < texts.size(); ++i) {
            env->SetObjectArrayElement(array, static_cast<jsize>(i), Str(texts[i]));
        }
        env->DeleteLocalRef(cls);
        return array;
    }
    // A null name reads the global outcome instead of the entry of one device; LastMessage takes
    // its name in the same way.
    int LastError(const char* udn)
    {
        return Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetLastError(env, nullptr, Str(udn));
    }
    std::string LastMessage(const char* udn)
    {
        return Text(Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetLastErrorMsg(env, nullptr, Str(udn)));
    }
    jstring Udn() { return Str(kUdn); }
};

// Every renderer native on a UDN that is not listed: AVTransport and ConnectionManager
// natives record the renderer as invalid, RenderingControl natives leave the last error.
TEST_F(DlnaDmcJniNetTest, UnlistedRendererPerNative)
{
    // The natives show failure in different ways, -1 for a number and null for an object. Each row
    // hides this in a predicate that is true when its native failed as expected, so one loop can
    // check them all.
    struct Case {
        const char* name;
        bool rendering; // RenderingControl: nothing stored
        std::function<bool(JNIEnv*, jstring)> failed;
    };
    const Case cases[] = {
        {"SetAVTransportURI", false,
         [&](JNIEnv* e, jstring u) {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcSetAVTransportURI(e, nullptr, u, 0, Str("a"),
                                                                                nullptr) == -1;
         }},
        {"SetNextAVTransportURI", false,
         [&](JNIEnv* e, jstring u) {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcSetNextAVTransportURI(e, nullptr, u, 0,
                                                                                    Str("a"), Str("m")) == -1;
         }},
        {"GetMediaInfo", false,
         [](JNIEnv* e, jstring u) {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetMediaInfo(e, nullptr, u, 0) == nullptr;
         }},
        {"GetTransportInfo", false,
         [](JNIEnv* e, jstring u) {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetTransportInfo(e, nullptr, u, 0) == nullptr;
         }},
        {"GetPositionInfo", false,
         [](JNIEnv* e, jstring u) {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetPositionInfo(e, nullptr, u, 0) == nullptr;
         }},
        {"GetDeviceCapabilities", false,
         [](JNIEnv* e, jstring u) {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetDeviceCapabilities(e, nullptr, u, 0) ==
                    nullptr;
         }},
        {"GetTransportSettings", false,
         [](JNIEnv* e, jstring u) {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetTransportSettings(e, nullptr, u, 0) ==
                    nullptr;
         }},
        {"Stop", false,
         [](JNIEnv* e, jstring u) {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcStop(e, nullptr, u, 0) == -1;
         }},
        {"Play", false,
         [&](JNIEnv* e, jstring u) {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcPlay(e, nullptr, u, 0, Str("1")) == -1;
         }},
        {"Pause", false,
         [](JNIEnv* e, jstring u) {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcPause(e, nullptr, u, 0) == -1;
         }},
        {"Seek", false,
         [&](JNIEnv* e, jstring u) {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcSeek(e, nullptr, u, 0, 2, Str("0:00:01")) == -1;
         }},
        {"Next", false,
         [](JNIEnv* e, jstring u) {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcNext(e, nullptr, u, 0) == -1;
         }},
        {"Previous", false,
         [](JNIEnv* e, jstring u) {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcPrevious(e, nullptr, u, 0) == -1;
         }},
        {"SetPlayMode", false,
         [&](JNIEnv* e, jstring u) {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcSetPlayMode(e, nullptr, u, 0, Str("NORMAL")) ==
                    -1;
         }},
        {"GetCurrentTransportActions", false,
         [](JNIEnv* e, jstring u) {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetCurrentTransportActions(e, nullptr, u, 0) ==
                    nullptr;
         }},
        {"GetDmrProtocolInfo", false,
         [](JNIEnv* e, jstring u) {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetDmrProtocolInfo(e, nullptr, u) == nullptr;
         }},
        {"X_PlayURI", false,
         [&](JNIEnv* e, jstring u) {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcXPlayURI(e, nullptr, u, 0, Str("a"), nullptr,
                                                                       Str(""), Str("1")) == -1;
         }},
        {"ListPresets", true,
         [](JNIEnv* e, jstring u) {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcListPreset(e, nullptr, u, 0) == nullptr;
         }},
        {"SelectPreset", true,
         [&](JNIEnv* e, jstring u) {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcSelectPreset(e, nullptr, u, 0, Str("P")) ==
                    -1;
         }},
        {"GetVolume", true,
         [&](JNIEnv* e, jstring u) {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcGetVolume(e, nullptr, u, 0, Str("Master")) ==
                    -1;
         }},
        {"SetVolume", true,
         [&](JNIEnv* e, jstring u) {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcSetVolume(e, nullptr, u, 0, Str("Master"),
                                                                          3) == -1;
         }},
        {"GetVolumeDB", true,
         [&](JNIEnv* e, jstring u) {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcGetVolumeDB(e, nullptr, u, 0,
                                                                            Str("Master")) == -1;
         }},
        {"SetVolumeDB", true,
         [&](JNIEnv* e, jstring u) {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcSetVolumeDB(e, nullptr, u, 0, Str("Master"),
                                                                            3) == -1;
         }},
        {"GetMute", true,
         [&](JNIEnv* e, jstring u) {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcGetMute(e, nullptr, u, 0, Str("Master")) ==
                    -1;
         }},
        {"SetMute", true,
         [&](JNIEnv* e, jstring u) {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcSetMute(e, nullptr, u, 0, Str("Master"),
                                                                        JNI_TRUE) == -1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A recognisable old error is planted first. Finding 55 and "previous" afterwards proves
        // that the native stored nothing, whereas an empty store could not show the difference
        // between "untouched" and "cleared".
        DlnaJni_SetError(55, "previous", kNobody);
        EXPECT_TRUE(c.failed(env, Str(kNobody)));
        EXPECT_EQ(LastError(kNobody), c.rendering ? 55 : -1);
        EXPECT_EQ(LastMessage(kNobody), c.rendering ? "previous" : "Invalid MediaRenderer");
        // A null UDN is refused before any lookup.
        DlnaJni_SetError(0, nullptr, nullptr);
        EXPECT_TRUE(c.failed(env, nullptr));
        EXPECT_EQ(LastError(nullptr), -1);
        EXPECT_EQ(LastMessage(nullptr), "no memory");
    }
    // Checked once after the loop: none of the calls, with either name, may have reached the
    // renderer that is present.
    EXPECT_TRUE(g_renderer->Requests().empty());
}

// What Java passes and what the renderer receives, with each native's result.
TEST_F(DlnaDmcJniNetTest, ArgumentsOnTheWireAndResults)
{
    // The position is the mode number that Java passes, so mode 2 must arrive as REL_TIME. The
    // loop below sends each index and compares the unit with this table.
    const char* seekUnits[] = {"TRACK_NR",     "ABS_TIME",   "REL_TIME", "ABS_COUNT",      "REL_COUNT",
                               "CHANNEL_FREQ", "TAPE_INDEX", "FRAME",    "X_DLNA_REL_BYTE"};
    // One row holds a call, its result and the single request it must cause. A null action states
    // that the native has to refuse by itself, without any request.
    struct Case {
        std::string name;
        std::function<int()> call;
        int result;
        const char* action; // null: nothing sent
        std::map<std::string, std::string> args;
    };
    // The order of the rows is part of the test: SetVolume stores 42 and the next row reads it
    // back, and the decibel and mute pairs work in the same way. The instance number goes out as
    // an unsigned 32-bit value, so -1 from Java must arrive as 4294967295.
    std::vector<Case> cases = {
        {"SetAVTransportURI with null metadata",
         [&] {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcSetAVTransportURI(
                 env, nullptr, Udn(), 0, Str("http://198.18.4.1/a.wav"), nullptr);
         },
         0,
         "SetAVTransportURI",
         {{"InstanceID", "0"}, {"CurrentURI", "http://198.18.4.1/a.wav"}, {"CurrentURIMetaData", ""}}},
        {"SetNextAVTransportURI",
         [&] {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcSetNextAVTransportURI(env, nullptr, Udn(), 1,
                                                                                    Str("n"), Str("<m/>"));
         },
         0,
         "SetNextAVTransportURI",
         {{"InstanceID", "1"}, {"NextURI", "n"}, {"NextURIMetaData", "<m/>"}}},
        {"SetNextAVTransportURI with null metadata",
         [&] {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcSetNextAVTransportURI(env, nullptr, Udn(), 0,
                                                                                    Str("n"), nullptr);
         },
         -1,
         nullptr,
         {}},
        {"Play",
         [&] { return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcPlay(env, nullptr, Udn(), 0, Str("1/2")); },
         0,
         "Play",
         {{"InstanceID", "0"}, {"Speed", "1/2"}}},
        {"Pause",
         [&] { return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcPause(env, nullptr, Udn(), 0); },
         0,
         "Pause",
         {{"InstanceID", "0"}}},
        {"Stop with InstanceID -1",
         [&] { return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcStop(env, nullptr, Udn(), -1); },
         0,
         "Stop",
         {{"InstanceID", "4294967295"}}},
        {"Next",
         [&] { return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcNext(env, nullptr, Udn(), 0); },
         0,
         "Next",
         {{"InstanceID", "0"}}},
        {"Previous",
         [&] { return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcPrevious(env, nullptr, Udn(), 0); },
         0,
         "Previous",
         {{"InstanceID", "0"}}},
        {"SetPlayMode",
         [&] {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcSetPlayMode(env, nullptr, Udn(), 0,
                                                                          Str("SHUFFLE"));
         },
         0,
         "SetPlayMode",
         {{"InstanceID", "0"}, {"NewPlayMode", "SHUFFLE"}}},
        // No play mode is sent; the renderer refuses the request without it.
        {"SetPlayMode NULL",
         [&] {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcSetPlayMode(env, nullptr, Udn(), 0,
                                                                          Str("NULLX"));
         },
         -1,
         "SetPlayMode",
         {{"InstanceID", "0"}}},
        {"X_PlayURI with null metadata",
         [&] {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcXPlayURI(
                 env, nullptr, Udn(), 0, Str("u"), nullptr, Str("REL_TIME=0:00:05"), Str("1"));
         },
         0,
         "X_PlayURI",
         {{"InstanceID", "0"},
          {"CurrentURI", "u"},
          {"CurrentURIMetaData", ""},
          {"SeekParamList", "REL_TIME=0:00:05"},
          {"PlaySpeed", "1"}}},
        {"SelectPreset",
         [&] {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcSelectPreset(env, nullptr, Udn(), 0,
                                                                             Str("Night"));
         },
         0,
         "SelectPreset",
         {{"InstanceID", "0"}, {"PresetName", "Night"}}},
        {"SetVolume",
         [&] {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcSetVolume(env, nullptr, Udn(), 0,
                                                                          Str("Master"), 42);
         },
         0,
         "SetVolume",
         {{"InstanceID", "0"}, {"Channel", "Master"}, {"DesiredVolume", "42"}}},
        {"GetVolume",
         [&] {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcGetVolume(env, nullptr, Udn(), 0,
                                                                          Str("Master"));
         },
         42,
         "GetVolume",
         {{"InstanceID", "0"}, {"Channel", "Master"}}},
        {"SetVolumeDB",
         [&] {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcSetVolumeDB(env, nullptr, Udn(), 0, Str("LF"),
                                                                            -1280);
         },
         0,
         "SetVolumeDB",
         {{"InstanceID", "0"}, {"Channel", "LF"}, {"DesiredVolume", "-1280"}}},
        {"GetVolumeDB",
         [&] {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcGetVolumeDB(env, nullptr, Udn(), 0,
                                                                            Str("LF"));
         },
         -1280,
         "GetVolumeDB",
         {{"InstanceID", "0"}, {"Channel", "LF"}}},
        {"SetMute",
         [&] {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcSetMute(env, nullptr, Udn(), 0, Str("Master"),
                                                                        JNI_TRUE);
         },
         0,
         "SetMute",
         {{"InstanceID", "0"}, {"Channel", "Master"}, {"DesiredMute", "1"}}},
        {"GetMute",
         [&] {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcGetMute(env, nullptr, Udn(), 0,
                                                                        Str("Master"));
         },
         1,
         "GetMute",
         {{"InstanceID", "0"}, {"Channel", "Master"}}},
    };
    // The mode is captured by value because the lambda runs after this loop has ended; a reference
    // to the loop variable would dangle by then.
    for (int mode = 0; mode <= 8; ++mode) {
        cases.push_back({std::string("Seek mode ") + std::to_string(mode),
                         [&, mode] {
                             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcSeek(env, nullptr, Udn(), 0,
                                                                                   mode, Str("7"));
                         },
                         0,
                         "Seek",
                         {{"InstanceID", "0"}, {"Unit", seekUnits[mode]}, {"Target", "7"}}});
    }
    // One past the last mode and one below the first have no entry among the units, so the native
    // must refuse them before it sends anything.
    for (int mode : {9, -1}) {
        cases.push_back({std::string("Seek mode ") + std::to_string(mode),
                         [&, mode] {
                             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcSeek(env, nullptr, Udn(), 0,
                                                                                   mode, Str("7"));
                         },
                         -1,
                         nullptr,
                         {}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record is emptied and an old error planted before each row, so the single request
        // and the changed error below can come from this call alone.
        g_renderer->Clear();
        DlnaJni_SetError(55, "previous", kUdn);
        EXPECT_EQ(c.call(), c.result);
        std::vector<Request> requests = g_renderer->Requests();
        if (c.action == nullptr) {
            EXPECT_TRUE(requests.empty());
            EXPECT_EQ(LastError(kUdn), -1);
            continue;
        }
        // This assertion is fatal because the next lines read the first element. It also catches a
        // native that sends its request twice.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].action, c.action);
        EXPECT_EQ(requests[0].args, c.args);
        if (c.result != -1) {
            EXPECT_EQ(LastError(kUdn), 0); // success clears the device's entry
            EXPECT_EQ(LastMessage(kUdn), "");
        }
    }
    // The loop compares codes and not texts for the refused calls, so two of them are repeated
    // here to check their messages.
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcSeek(env, nullptr, Udn(), 0, 9, Str("7")), -1);
    EXPECT_EQ(LastMessage(kUdn), "Seek: Invalid arg");
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcSetNextAVTransportURI(env, nullptr, Udn(), 0,
                                                                              Str("n"), nullptr),
              -1);
    EXPECT_EQ(LastMessage(kUdn), "SetNextAVTransportURI: Internal Error");
}

// A renderer fault: the URI natives return its code, the others -1 or null; the store holds
// the code and the renderer's description.
TEST_F(DlnaDmcJniNetTest, RendererFaultsReachTheStore)
{
    // The action name of a row does three jobs: it selects which answer becomes a fault, labels
    // the trace and must occur in the stored message. It therefore has to be the name used on the
    // wire, such as X_PlayURI.
    struct Case {
        const char* action;
        std::function<bool()> failed;
    };
    const Case cases[] = {
        {"SetAVTransportURI",
         [&] {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcSetAVTransportURI(env, nullptr, Udn(), 0,
                                                                                Str("u"), Str("")) == 714;
         }},
        {"SetNextAVTransportURI",
         [&] {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcSetNextAVTransportURI(env, nullptr, Udn(), 0,
                                                                                    Str("u"), Str("")) == 714;
         }},
        {"X_PlayURI",
         [&] {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcXPlayURI(env, nullptr, Udn(), 0, Str("u"),
                                                                       Str(""), Str(""), Str("1")) == 714;
         }},
        {"Play",
         [&] {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcPlay(env, nullptr, Udn(), 0, Str("1")) == -1;
         }},
        {"GetMediaInfo",
         [&] {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetMediaInfo(env, nullptr, Udn(), 0) == nullptr;
         }},
        {"GetPositionInfo",
         [&] {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetPositionInfo(env, nullptr, Udn(), 0) ==
                    nullptr;
         }},
        {"GetCurrentTransportActions",
         [&] {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetCurrentTransportActions(env, nullptr, Udn(),
                                                                                         0) == nullptr;
         }},
        {"GetVolume",
         [&] {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcGetVolume(env, nullptr, Udn(), 0,
                                                                          Str("Master")) == -1;
         }},
        {"ListPresets",
         [&] {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcListPreset(env, nullptr, Udn(), 0) == nullptr;
         }},
        {"GetProtocolInfo",
         [&] {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetDmrProtocolInfo(env, nullptr, Udn()) ==
                    nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // Each pass replaces the script, so the fault of the row before is gone. In the first
        // three rows the native itself must return 714; in the others that number can be seen in
        // the last error alone.
        g_renderer->Answers(std::string(c.action) + "!fault=714\n");
        EXPECT_TRUE(c.failed());
        EXPECT_EQ(LastError(kUdn), 714);
        EXPECT_NE(LastMessage(kUdn).find(c.action), std::string::npos) << LastMessage(kUdn);
    }
}

// Result objects filled field by field; text through the UTF-8 decoder both ways.
TEST_F(DlnaDmcJniNetTest, ResultObjectsAndTextRoundTrip)
{
    // The title mixes XML escapes, quotes, two BMP characters and one symbol outside the BMP. In
    // UTF-16 that symbol is a surrogate pair; on the wire it must be the four bytes F0 9F 8E B5.
    // Modified UTF-8 would give six bytes instead, so comparing with the second constant catches a
    // conversion that uses the JVM's own encoding.
    const std::u16string metadata =
        u"<DIDL-Lite><item><dc:title>Tom &amp; \"Jerry\" \u6771\u4eac \U0001F3B5</dc:title>"
        u"</item></DIDL-Lite>";
    const std::string metadata8 = "<DIDL-Lite><item><dc:title>Tom &amp; \"Jerry\" \xE6\x9D\xB1\xE4\xBA\xAC "
                                  "\xF0\x9F\x8E\xB5</dc:title></item></DIDL-Lite>";
    // This call also prepares the rest of the test: the renderer keeps the URI and metadata, and
    // the two queries below must bring them back.
    ASSERT_EQ(Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcSetAVTransportURI(
                  env, nullptr, Udn(), 0, Str("http://x/a.wav"), Str16(metadata)),
              0);
    std::vector<Request> requests = g_renderer->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].args["CurrentURIMetaData"], metadata8); // standard UTF-8 on the wire

    // The script covers just the named arguments. The URI and the metadata in the results come
    // from what the renderer stored above, so scripted and remembered values are checked in the
    // same objects.
    g_renderer->Answers(
        "GetMediaInfo.NrTracks=3\nGetMediaInfo.MediaDuration=0:03:00\nGetMediaInfo.WriteStatus=PROTECTED\n"
        "GetPositionInfo.RelTime=0:00:05\nGetPositionInfo.AbsCount=-7\n");
    jobject media = Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetMediaInfo(env, nullptr, Udn(), 0);
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(IntField(media, "mNrTracks"), 3);
    EXPECT_EQ(StrField(media, "mMediaDuration"), "0:03:00");
    EXPECT_EQ(StrField(media, "mCurrentURI"), "http://x/a.wav");
    EXPECT_EQ(Text16(Field(media, "mCurrentURIMetaData", "Ljava/lang/String;")), metadata);
    EXPECT_EQ(IntField(media, "mWriteStatus"), 1);
    jobject position = Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetPositionInfo(env, nullptr, Udn(), 0);
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(IntField(position, "mTrack"), 1);
    EXPECT_EQ(Text16(Field(position, "mTrackMetaData", "Ljava/lang/String;")), metadata);
    EXPECT_EQ(StrField(position, "mTrackURI"), "http://x/a.wav");
    EXPECT_EQ(StrField(position, "mRelTime"), "0:00:05");
    EXPECT_EQ(IntField(position, "mAbsCount"), -7);

    // The two enumerations through their whole ranges.
    const char* states[] = {"STOPPED",          "PLAYING",   "TRANSITIONING",   "PAUSED_PLAYBACK",
                            "PAUSED_RECORDING", "RECORDING", "NO_MEDIA_PRESENT"};
    // The position in the list is the number the Java object must hold, so PAUSED_PLAYBACK has to
    // arrive as 3. The test against the independent renderer relies on the same numbers when it
    // waits for 1, 3 and 0.
    for (int i = 0; i < 7; ++i) {
        g_renderer->Answers(std::string("GetTransportInfo.CurrentTransportState=") + states[i] +
                            "\nGetTransportInfo.CurrentSpeed=2\n");
        jobject info = Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetTransportInfo(env, nullptr, Udn(), 0);
        ASSERT_NE(info, nullptr) << states[i];
        EXPECT_EQ(IntField(info, "mState"), i) << states[i];
        EXPECT_EQ(StrField(info, "mStatus"), "OK");
        EXPECT_EQ(StrField(info, "mSpeed"), "2");
        env->DeleteLocalRef(info);
    }
    const char* writes[] = {"WRITABLE", "PROTECTED", "NOT_WRITABLE", "UNKNOWN", "NOT_IMPLEMENTED"};
    // The same scheme for the write status. It agrees with the single check above, where PROTECTED
    // gave 1.
    for (int i = 0; i < 5; ++i) {
        g_renderer->Answers(std::string("GetMediaInfo.WriteStatus=") + writes[i] + "\n");
        jobject info = Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetMediaInfo(env, nullptr, Udn(), 0);
        ASSERT_NE(info, nullptr) << writes[i];
        EXPECT_EQ(IntField(info, "mWriteStatus"), i) << writes[i];
        env->DeleteLocalRef(info);
    }

    // These answers exercise the splitting of comma lists. An empty value must become an empty
    // array and not one empty string, the uneven spaces in "Play, Stop,  Pause" must vanish, and
    // the sink text must fall into three entries.
    g_renderer->Answers(
        "GetDeviceCapabilities.PlayMedia=NETWORK,HDD\nGetDeviceCapabilities.RecQualityModes=\n"
        "GetDeviceCapabilities.RecMedia=NOT_IMPLEMENTED\n"
        "GetTransportSettings.PlayMode=NORMAL\nGetTransportSettings.RecQualityMode=NOT_IMPLEMENTED\n"
        "GetCurrentTransportActions.Actions=Play, Stop,  Pause\n"
        "ListPresets.CurrentPresetNameList=FactoryDefaults,Night\n"
        "GetProtocolInfo.Source=\nGetProtocolInfo.Sink=http-get:*:audio/wav:*,"
        "http-get:*:audio/mpeg:*,http-get:*:video/mp4:*\n");
    jobject caps = Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetDeviceCapabilities(env, nullptr, Udn(), 0);
    ASSERT_NE(caps, nullptr);
    EXPECT_EQ(ArrayField(caps, "playMedia"), (std::vector<std::string>{"NETWORK", "HDD"}));
    EXPECT_EQ(ArrayField(caps, "recMedia"), (std::vector<std::string>{"NOT_IMPLEMENTED"}));
    EXPECT_EQ(ArrayField(caps, "recQualityModes"), std::vector<std::string>{});
    jobject settings = Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetTransportSettings(env, nullptr, Udn(), 0);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(StrField(settings, "mPlayMode"), "NORMAL");
    EXPECT_EQ(StrField(settings, "mRecQualityMode"), "NOT_IMPLEMENTED");
    EXPECT_EQ(
        Strings(Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetCurrentTransportActions(env, nullptr, Udn(), 0)),
        (std::vector<std::string>{"Play", "Stop", "Pause"}));
    jobject presets = Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcListPreset(env, nullptr, Udn(), 0);
    ASSERT_NE(presets, nullptr);
    EXPECT_EQ(ArrayField(presets, "mPresetNameList"), (std::vector<std::string>{"FactoryDefaults", "Night"}));

    // Two natives of different classes ask for the same information, so both run against the same
    // answer. The planted error shows that success clears the device's entry in each of them.
    for (int dmc = 0; dmc < 2; ++dmc) {
        SCOPED_TRACE(dmc ? "dlnadmcGetDmrProtocolInfo" : "dlnaGetProtocolInfo");
        DlnaJni_SetError(55, "previous", kUdn);
        jobject info = dmc ? Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetDmrProtocolInfo(env, nullptr, Udn())
                           : Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetProtocolInfo(env, nullptr, Udn());
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(ArrayField(info, "mSource"), std::vector<std::string>{});
        EXPECT_EQ(ArrayField(info, "mSink").size(), 3u);
        EXPECT_EQ(LastError(kUdn), 0);
        EXPECT_EQ(LastMessage(kUdn), "");
    }
}

// The generic call into a registered vendor service, and Fesca's six actions.
TEST_F(DlnaDmcJniNetTest, CallSoapActionAndFesca)
{
    // Fixes the environment and the device, so a row gives just the service type, the action and
    // the two arrays. Each of these may be null.
    auto call = [&](const char* type, const char* action, jobjectArray in, jobjectArray out) {
        return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcCallSoapAction(env, nullptr, Udn(), Str(type),
                                                                        Str(action), in, out);
    };
    struct Case {
        const char* name;
        std::function<int()> run;
        int result;
        const char* message; // null: not checked
    };
    const std::vector<const char*> eleven(11, "1");
    // These calls are decided without an action request to the device. The existence check answers
    // 0 or 7000, and bad arguments, unregistered types, a wrong number of inputs and an action in
    // the wrong letter case give 7000. A message text tells the causes of that shared code apart.
    const Case cases[] = {
        {"present", [&] { return call(kFesca, "CHECK_SERVICE_EXIST", nullptr, nullptr); }, 0, nullptr},
        {"absent", [&] { return call("urn:x-test:service:Other", "CHECK_SERVICE_EXIST", nullptr, nullptr); },
         7000, "CallSoapAction: Dveice not found"},
        {"null type", [&] { return call(nullptr, "X_GetDeviceInfo", nullptr, nullptr); }, 7000,
         "CallSoapAction: Invalid argument"},
        {"null UDN",
         [&] {
             return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcCallSoapAction(
                 env, nullptr, nullptr, Str(kFesca), Str("X_GetState"), nullptr, nullptr);
         },
         7000, "CallSoapAction: Invalid argument"},
        {"unregistered type",
         [&] { return call("urn:schemas-upnp-org:service:AVTransport", "Stop", nullptr, nullptr); }, 7000,
         "CallSoapAction: Unknown service"},
        {"versioned type",
         [&] { return call("urn:schemas-tavo-com:service:Fesca:1", "X_GetDeviceInfo", nullptr, nullptr); },
         7000, "CallSoapAction: Unknown service"},
        {"eleven inputs", [&] { return call(kFesca, "X_Start", StrArray(eleven), nullptr); }, 7000,
         "CallSoapAction: Invalid argument"},
        {"X_Start with one input", [&] { return call(kFesca, "X_Start", StrArray({"SOLO"}), nullptr); }, 7000,
         "internal error"},
        {"letter case", [&] { return call(kFesca, "x_getdeviceinfo", nullptr, nullptr); }, 7000,
         "internal error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_renderer->Clear();
        EXPECT_EQ(c.run(), c.result);
        if (c.message != nullptr) {
            // The global entry is read because one row passes a null UDN and so has no device
            // entry of its own.
            EXPECT_EQ(LastMessage(nullptr), c.message);
        }
        EXPECT_TRUE(g_renderer->Requests().empty()); // nothing sent
    }

    // Out-values in table order; a short out-array takes what fits, a null one nothing.
    const char listeners[] = "uuid:a\\,1,uuid:b\\\\2";
    g_renderer->Answers(
        std::string("X_GetDeviceInfo.SingerCapability=1\nX_GetDeviceInfo.TransportPort=50001\n"
                    "X_GetState.FescaState=SINGING\nX_GetState.FescaMode=PARTY\n"
                    "X_GetState.FescaSong=song\nX_GetState.SessionID=3000000000\n"
                    "X_GetState.NumberOfListeners=2\nX_GetState.ListenerList=") +
        listeners +
        "\nX_GetState.SingerUUID=uuid:singer\nX_GetState.SingerSessionID=4294967295\n"
        "X_Start.SingerSessionID=3000000000\n");
    // The action yields two values and the array has ten places. The eight others must stay null,
    // which shows that the native writes no further than its own results.
    jobjectArray out = StrArray(std::vector<const char*>(10, nullptr));
    ASSERT_EQ(call(kFesca, "X_GetDeviceInfo", nullptr, out), 0);
    EXPECT_EQ(Strings(out), (std::vector<std::string>{"1", "50001", "<null>", "<null>", "<null>", "<null>",
                                                      "<null>", "<null>", "<null>", "<null>"}));
    out = StrArray(std::vector<const char*>(8, nullptr));
    // The third call to this action below has three places for eight values and gets the first
    // three in the same order. The session ids 3000000000 and 4294967295 do not fit a signed
    // 32-bit number, so a signed conversion would show up as a negative text. The listener list
    // must keep its backslashes unchanged.
    ASSERT_EQ(call(kFesca, "X_GetState", nullptr, out), 0);
    EXPECT_EQ(Strings(out), (std::vector<std::string>{"SINGING", "PARTY", "song", "3000000000", "2",
                                                      listeners, "uuid:singer", "4294967295"}));
    out = StrArray({nullptr, nullptr, nullptr});
    ASSERT_EQ(call(kFesca, "X_GetState", nullptr, out), 0);
    EXPECT_EQ(Strings(out), (std::vector<std::string>{"SINGING", "PARTY", "song"}));
    ASSERT_EQ(call(kFesca, "X_GetState", nullptr, nullptr), 0);
    EXPECT_EQ(LastError(nullptr), 0);

    // In-arguments on the wire: a null element is a null text (the empty list here), the
    // session id read as a decimal modulo 2^32.
    std::string longUdn = "uuid:" + std::string(70, ',');
    std::string longEscaped = "uuid:";
    // Each of the 70 commas is written with a backslash before it, which makes 140 characters, or
    // 145 with the prefix, well past the 68 that the check below is about.
    for (int i = 0; i < 70; ++i) {
        longEscaped += "\\,";
    }
    struct Wire {
        const char* action;
        std::vector<const char*> in;
        std::map<std::string, std::string> args;
    };
    // The expected ids show how the text is read: "abc" has no digits and gives 0, while
    // 4294967297 is 2^32 + 1 and wraps to 1. 3000000000 fits in 32 unsigned bits and passes
    // unchanged.
    const Wire wires[] = {
        {"X_Start", {"SOLO", nullptr}, {{"FescaMode", "SOLO"}, {"ListenerList", ""}}},
        {"X_Start", {"PARTY", "uuid:a,uuid:b"}, {{"FescaMode", "PARTY"}, {"ListenerList", "uuid:a,uuid:b"}}},
        {"X_Entry", {"abc", "uuid:a"}, {{"SingerSessionID", "0"}, {"ListenerList", "uuid:a"}}},
        {"X_Leave", {"3000000000", ""}, {{"SingerSessionID", "3000000000"}, {"ListenerList", ""}}},
        {"X_Abort", {"4294967297"}, {{"SingerSessionID", "1"}}},
    };
    for (const Wire& w : wires) {
        SCOPED_TRACE(w.action);
        g_renderer->Clear();
        out = StrArray({nullptr});
        ASSERT_EQ(call(kFesca, w.action, StrArray(w.in), out), 0);
        std::vector<Request> requests = g_renderer->Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].args, w.args);
        // The script from above is still in force and holds a session id for X_Start, so the
        // out-array can be checked for that action. For the others just the request is compared.
        if (strcmp(w.action, "X_Start") == 0) {
            EXPECT_EQ(Strings(out), std::vector<std::string>{"3000000000"});
        }
    }
    // A listener list whose element passes 68 characters once escaped arrives whole.
    g_renderer->Answers("X_GetState.ListenerList=" + longEscaped + ",uuid:z\n");
    out = StrArray(std::vector<const char*>(8, nullptr));
    ASSERT_EQ(call(kFesca, "X_GetState", nullptr, out), 0);
    // Index 5 is the place of the listener list among the eight values of X_GetState, as in the
    // full comparison above.
    EXPECT_EQ(Strings(out)[5], longEscaped + ",uuid:z");

    // A fault of the device: its code, stored under the UDN.
    g_renderer->Answers("X_Abort!fault=402\n");
    EXPECT_EQ(call(kFesca, "X_Abort", StrArray({"1"}), nullptr), 402);
    EXPECT_EQ(LastError(kUdn), 402);
}

// The document is compared byte for byte, so the line breaks between the attributes and after the
// opening tag are part of the expectation.
const std::string kWfdHead = "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\"\n"
                             "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
                             "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\"\n"
                             "xmlns:av=\"urn:schemas-tavo-com:av\">\n";

// Runs the content-directory queries first and the Wi-Fi Display start second, each with a listed
// device, an unlisted one and a fault. The display cases compare the complete XML argument,
// because the rules about which elements keep their attributes can be seen nowhere else.
TEST_F(DlnaDmcJniNetTest, CapabilitiesUpdateIdAndWifiDisplay)
{
    g_renderer->Answers("GetSearchCapabilities.SearchCaps=a,b\nGetSystemUpdateID.Id=17\n");
    EXPECT_EQ(Strings(Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetSearchCapabilities(env, nullptr, Udn())),
              (std::vector<std::string>{"a", "b"}));
    // No sort capabilities are scripted and the result must be an empty array. The unlisted device
    // further down gives null instead, so a caller can tell the two apart.
    EXPECT_EQ(Strings(Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetSortCapabilities(env, nullptr, Udn())),
              std::vector<std::string>{});
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetSystemUpdateID(env, nullptr, Udn()), 17);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetSortCapabilities(env, nullptr, Str(kNobody)), nullptr);
    EXPECT_EQ(LastMessage(kNobody), "GetSortCapabilities: no service(uuid:nobody)");
    // For this native a missing service gives 0 and a fault gives -1. Since 0 can also be a real
    // id, the stored message is what marks the first case as a failure.
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetSystemUpdateID(env, nullptr, Str(kNobody)), 0);
    EXPECT_EQ(LastMessage(kNobody), "GetSystemUpdateID: no service(uuid:nobody)");
    g_renderer->Answers("GetSystemUpdateID!fault=501\n");
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetSystemUpdateID(env, nullptr, Udn()), -1);
    EXPECT_EQ(LastError(kUdn), 501);

    struct Case {
        const char* name;
        std::function<int()> run;
        const char* item; // null: no Elements argument
    };
    // The two names are taken as Java strings so that a row can build one from UTF-16 text; the
    // other texts go through Str, where a C null becomes a Java null.
    auto wfd = [&](const char* id, const char* srcIp, int srcPort, int srcCp, jstring srcName, int srcAudio,
                   const char* sinkIp, int sinkPort, int sinkCp, jstring sinkName, int sinkAudio,
                   const char* secIp, int secPort, int secCp, const char* secName, const char* mode) {
        return Java_com_tavo_pirl_dlna_DlnaJni_dlnaStartWfd(
            env, nullptr, Udn(), Str(id), Str(srcIp), srcPort, srcCp, srcName, srcAudio, Str(sinkIp),
            sinkPort, sinkCp, sinkName, sinkAudio, Str(secIp), secPort, secCp, Str(secName), Str(mode));
    };
    g_renderer->Answers("");
    const Case cases[] = {
        {"full values",
         [&] {
             // Markup characters in values must come out escaped, so "wfd&1" turns into
             // "wfd&amp;1", and the accented letter must be the UTF-8 bytes C3 A9. The port -1 is
             // written as it is, without a range check, and the second sink has no audio
             // attribute.
             return wfd("wfd&1", "192.168.49.1", 7236, 1, Str("Src \"<1>\""), 0, "192.168.49.2", 7237, 0,
                        Str16(u"Sink\u00e9"), 1, "192.168.49.3", -1, 1, "Sec", "seamless");
         },
         "<item id=\"wfd&amp;1\"><sourceDeviceParam ipAddress=\"192.168.49.1\" rtspPort=\"7236\" "
         "cpProtectionBit=\"1\" deviceName=\"Src &quot;&lt;1&gt;&quot;\" audioOnlySupportBit=\"0\">"
         "</sourceDeviceParam><sinkDeviceParam ipAddress=\"192.168.49.2\" rtspPort=\"7237\" "
         "cpProtectionBit=\"0\" deviceName=\"Sink\xc3\xa9\" audioOnlySupportBit=\"1\"></sinkDeviceParam>"
         "<secSinkDeviceParam ipAddress=\"192.168.49.3\" rtspPort=\"-1\" cpProtectionBit=\"1\" "
         "deviceName=\"Sec\"></secSinkDeviceParam><av:seamlessSwitchMode>seamless</av:seamlessSwitchMode>"
         "</item>"},
        {"an empty sink address",
         [&] {
             // An empty address leaves the sink element without any attributes, even though a port
             // and a name were given.
             return wfd("0", "10.0.0.1", 7236, 0, Str("Src"), 1, "", 7237, 0, Str("Sink"), 0, "10.0.0.3",
                        7238, 0, "Sec", "");
         },
         "<item id=\"0\"><sourceDeviceParam ipAddress=\"10.0.0.1\" rtspPort=\"7236\" cpProtectionBit=\"0\" "
         "deviceName=\"Src\" "
         "audioOnlySupportBit=\"1\"></sourceDeviceParam><sinkDeviceParam></sinkDeviceParam>"
         "<secSinkDeviceParam ipAddress=\"10.0.0.3\" rtspPort=\"7238\" cpProtectionBit=\"0\" "
         "deviceName=\"Sec\">"
         "</secSinkDeviceParam><av:seamlessSwitchMode></av:seamlessSwitchMode></item>"},
        {"null strings",
         [&] {
             // The elements differ here: the source keeps its attributes with empty texts for null
             // values, while the first sink loses them all for a null name although its address is
             // set. The second sink, with a null address and name, is empty too.
             return wfd(nullptr, nullptr, 7236, 0, nullptr, 0, "10.0.0.2", 1, 1, nullptr, 1, nullptr, 0, 0,
                        nullptr, "off");
         },
         "<item id=\"\"><sourceDeviceParam ipAddress=\"\" rtspPort=\"7236\" cpProtectionBit=\"0\" "
         "deviceName=\"\" "
         "audioOnlySupportBit=\"0\"></sourceDeviceParam><sinkDeviceParam></"
         "sinkDeviceParam><secSinkDeviceParam>"
         "</secSinkDeviceParam><av:seamlessSwitchMode>off</av:seamlessSwitchMode></item>"},
        {"a null switch mode",
         [&] {
             // With a null mode the request still goes out, but without its one argument.
             return wfd("0", "10.0.0.1", 7236, 0, Str("Src"), 0, "10.0.0.2", 1, 0, Str("Sink"), 0, nullptr, 0,
                        0, nullptr, nullptr);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_renderer->Clear();
        int rc = c.run();
        std::vector<Request> requests = g_renderer->Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].action, "X_StartWFD");
        if (c.item == nullptr) {
            EXPECT_EQ(requests[0].args.count("Elements"), 0u);
            EXPECT_EQ(rc, 402); // the renderer refuses the request without its argument
            continue;
        }
        EXPECT_EQ(rc, 0);
        // The expected document is put together from the fixed head, the item of the row and the
        // closing tag with its line break.
        EXPECT_EQ(requests[0].args["Elements"], kWfdHead + c.item + "</DIDL-Lite>\n");
    }
    g_renderer->Answers("X_StartWFD!fault=402\n");
    EXPECT_EQ(wfd("0", "1", 1, 0, Str("a"), 0, "2", 1, 0, Str("b"), 0, "3", 1, 0, "c", "on"), 402);
    EXPECT_EQ(LastError(kUdn), 402);
    EXPECT_EQ(wfd("0", "1", 1, 0, Str("a"), 0, "2", 1, 0, Str("b"), 0, "3", 1, 0, "c", "on"), 402);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaStartWfd(env, nullptr, Str(kNobody), nullptr, nullptr, 0, 0,
                                                           nullptr, 0, nullptr, 0, 0, nullptr, 0, nullptr, 0,
                                                           0, nullptr, nullptr),
              -1);
    EXPECT_EQ(LastMessage(kNobody), "X_StartWfd: no service(uuid:nobody)");
}

// The independent server's SystemUpdateID and capabilities, against its own answer to a
// SOAP request of our own.
TEST_F(DlnaDmcJniNetTest, IndependentServer)
{
    if (g_minidlna == nullptr) {
        GTEST_SKIP() << "minidlna is not installed or did not start (scripts/install-deps.sh)";
    }
    ASSERT_TRUE(WaitListed(kMinidlnaUdn)) << "minidlna was never listed";
    // The same question is put to the server by curl, outside the code under test, so the native
    // is compared with the server's own word and not with a number fixed here. Port and path
    // belong to the server; the port is set in the configuration that Start writes.
    const std::string request =
        "curl -s -m 5 -H 'Content-Type: text/xml; charset=\"utf-8\"' -H 'SOAPACTION: "
        "\"urn:schemas-upnp-org:service:ContentDirectory:1#GetSystemUpdateID\"' --data '<?xml "
        "version=\"1.0\"?>"
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:GetSystemUpdateID "
        "xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\"/></s:Body></s:Envelope>' http://" +
        g_minidlna->address + ":8200/ctl/ContentDir > " + g_minidlna->base + "/id.xml";
    ASSERT_EQ(system(request.c_str()), 0);
    std::ifstream in(g_minidlna->base + "/id.xml");
    std::string answer((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = answer.find("<Id>");
    ASSERT_NE(at, std::string::npos) << answer;
    // The offset 4 skips "<Id>", and atoi stops at the next tag, so "<Id>12</Id>" gives 12. The
    // comparison after it assumes that the id does not change between the two requests.
    const int id = atoi(answer.c_str() + at + 4);
    jstring udn = Str(kMinidlnaUdn);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetSystemUpdateID(env, nullptr, udn), id);
    std::vector<std::string> search =
        Strings(Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetSearchCapabilities(env, nullptr, udn));
    // One capability is looked for rather than the full list, so the test does not depend on
    // everything this server happens to offer.
    EXPECT_NE(std::find(search.begin(), search.end(), "dc:title"), search.end());
    std::vector<std::string> sort =
        Strings(Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetSortCapabilities(env, nullptr, udn));
    EXPECT_NE(std::find(sort.begin(), sort.end(), "dc:title"), sort.end());
    jobject info = Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetProtocolInfo(env, nullptr, udn);
    ASSERT_NE(info, nullptr);
    EXPECT_GT(ArrayField(info, "mSource").size(), 3u);
    // A server is no renderer.
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcStop(env, nullptr, udn, 0), -1);
    EXPECT_EQ(LastMessage(kMinidlnaUdn), "Invalid MediaRenderer");
}

// The independent renderer plays a WAV served inside the namespace and reports what its own
// state says.
TEST_F(DlnaDmcJniNetTest, IndependentRenderer)
{
    if (g_gmr == nullptr) {
        GTEST_SKIP() << "gmediarender is not installed or did not start (scripts/install-deps.sh)";
    }
    const std::string udnText = std::string("uuid:") + kGmrUuid;
    // Every failure below says how the renderer stands, so a renderer that crashed or left is
    // told apart from a fault of the control point.
    auto why = [&] { return "\n" + LastMessage(udnText.c_str()) + "\n" + g_gmr->Report(); };
    // The media server listens on the near end of the renderer's pair, where the renderer can
    // reach it. The URI is taken from the object, so the test holds no fixed port.
    PirlRoutePeer media(g_gmrPeer->LocalAddr().c_str(), 0);
    ASSERT_TRUE(media.IsListening());
    media.Set("/a.wav", PirlRoutePeer::Ok(Wav(), "audio/x-wav"));
    const std::string uri = media.Url("/a.wav");
    jstring udn = Str(udnText.c_str());
    // Returns the number of the transport state, or -1 when the query failed. No awaited state has
    // that value, so a failed query just leads to another poll.
    auto state = [&] {
        jobject info = Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetTransportInfo(env, nullptr, udn, 0);
        int s = info != nullptr ? IntField(info, "mState") : -1;
        if (info != nullptr) {
            env->DeleteLocalRef(info);
        }
        return s;
    };
    // One pass through the transport; the first step that goes wrong, or "".
    auto transport = [&]() -> std::string {
        // Failures are returned as text and not asserted, because the loop at the end must first
        // find out whether the renderer crashed and may try again. The steps build on each other:
        // a URI has to be set before Play, and playing has to be seen before Pause.
        if (Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcSetAVTransportURI(env, nullptr, udn, 0,
                                                                        Str(uri.c_str()), nullptr) != 0) {
            return "SetAVTransportURI failed";
        }
        if (Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcPlay(env, nullptr, udn, 0, Str("1")) != 0) {
            return "Play failed";
        }
        if (!PirlWaitUntil([&] { return state() == 1; }, 15000, 200)) {
            return "never PLAYING";
        }
        // The state alone could be claimed without any work, so the test also requires that the
        // file was asked for at least once.
        if (!PirlWaitUntil([&] { return media.Requests("/a.wav") >= 1; }, 10000, 50)) {
            return "the WAV never fetched";
        }
        jobject position = Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetPositionInfo(env, nullptr, udn, 0);
        if (position == nullptr) {
            return "GetPositionInfo failed";
        }
        if (StrField(position, "mTrackURI") != uri) {
            return "GetPositionInfo: track URI " + StrField(position, "mTrackURI");
        }
        jobject info = Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetMediaInfo(env, nullptr, udn, 0);
        if (info == nullptr) {
            return "GetMediaInfo failed";
        }
        if (StrField(info, "mCurrentURI") != uri) {
            return "GetMediaInfo: current URI " + StrField(info, "mCurrentURI");
        }
        // Pause has to arrive while the clip is still playing. The clip lasts 30 s and the
        // renderer's audio sink is started with sync=true, which makes it keep real time; a
        // shorter file or an unsynchronised sink could reach the end first.
        if (Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcPause(env, nullptr, udn, 0) != 0) {
            return "Pause failed";
        }
        if (!PirlWaitUntil([&] { return state() == 3; }, 10000, 200)) {
            return "never PAUSED_PLAYBACK";
        }
        if (Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcStop(env, nullptr, udn, 0) != 0) {
            return "Stop failed";
        }
        if (!PirlWaitUntil([&] { return state() == 0; }, 10000, 200)) {
            return "never STOPPED";
        }
        return "";
    };
    // Then its rendering control: volume and mute, set and read back.
    auto control = [&]() -> std::string {
        const jstring master = Str("Master");
        if (Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcGetVolume(env, nullptr, udn, 0, master) < 0) {
            return "GetVolume failed";
        }
        auto setMute = [&](jboolean mute) {
            return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcSetMute(env, nullptr, udn, 0, master, mute);
        };
        auto getMute = [&] {
            return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcGetMute(env, nullptr, udn, 0, master);
        };
        // A step passes when its result lies within the margin of the wanted value. Reading the
        // volume after setting 30 has a margin of 1, so 29 to 31 are accepted; the other steps
        // must match exactly.
        struct Step {
            const char* name;
            std::function<int()> call;
            int want;
            int margin;
        };
        const Step steps[] = {
            {"SetVolume 30",
             [&] {
                 return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcSetVolume(env, nullptr, udn, 0, master,
                                                                              30);
             },
             0, 0},
            {"GetVolume after SetVolume 30",
             [&] {
                 return Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcGetVolume(env, nullptr, udn, 0, master);
             },
             30, 1},
            {"SetMute on", [&] { return setMute(JNI_TRUE); }, 0, 0},
            {"GetMute after SetMute on", getMute, 1, 0},
            {"SetMute off", [&] { return setMute(JNI_FALSE); }, 0, 0},
            {"GetMute after SetMute off", getMute, 0, 0},
        };
        // The steps run in table order, since each reading depends on the setting before it. The
        // first mismatch ends the pass with both numbers in the text.
        for (const Step& step : steps) {
            const int got = step.call();
            if (std::abs(got - step.want) > step.margin) {
                return std::string(step.name) + ": " + std::to_string(got) + ", not " +
                       std::to_string(step.want);
            }
        }
        return "";
    };
    // gmediarender 0.1 updates its LastChange from its player thread and its SOAP threads without
    // a common lock, and now and then aborts on its own assertion under load. Only that crash
    // earns a fresh renderer and another pass; a renderer that is still running and fails, or
    // ends any other way, fails the test.
    std::string failed;
    // At most three passes are made. A crash in the third leaves the failure text in place, so the
    // assertion after the loop still fails the test.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        ASSERT_TRUE(g_gmr->Running()) << why();
        ASSERT_TRUE(WaitListed(udnText.c_str())) << "gmediarender was never listed" << why();
        failed = transport();
        if (failed.empty()) {
            failed = control();
        }
        // Success ends the loop, and so does any failure that is not the known crash. The text is
        // empty in the first case and names the failed step in the second.
        if (failed.empty() || !g_gmr->CrashedOnItsAssertion()) {
            break;
        }
        // The report is printed before the restart, because Stop deletes the directory that holds
        // the logs it quotes.
        std::cout << "[ NOTE ] pass " << attempt << ": " << failed << "; " << why()
                  << "\n[ NOTE ] restarting it" << std::endl;
        g_gmr->Stop();
        ASSERT_TRUE(g_gmr->Start(*g_gmrPeer)) << "gmediarender did not start again";
        // The new process uses the same port and may spend a minute retrying it, so this wait is a
        // little longer than that.
        ASSERT_TRUE(PirlWaitUntil([&] { return g_gmr->Ready(); }, 70000, 100)) << why();
    }
    ASSERT_EQ(failed, "") << why();

    jobject info = Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetDmrProtocolInfo(env, nullptr, udn);
    ASSERT_NE(info, nullptr) << why();
    std::vector<std::string> sinks = ArrayField(info, "mSink");
    EXPECT_FALSE(sinks.empty());
    // Only the presence of some audio type is required, as the full list depends on the media
    // plugins that are installed.
    EXPECT_NE(std::find_if(sinks.begin(), sinks.end(),
                           [](const std::string& e) { return e.find("audio/") != std::string::npos; }),
              sinks.end());
    EXPECT_EQ(LastError(udnText.c_str()), 0) << why();
    EXPECT_TRUE(g_gmr->Running()) << why();
}

// A renderer that holds its answer past the SOAP time-out: the native returns with the
// time-out's code; a device native on another thread waits for the device-list mutex meanwhile
// and then proceeds, and a stop waits for the call to end. Last: it stops the control point.
TEST_F(DlnaDmcJniNetTest, StalledRendererHoldsTheDeviceListUntilTheTimeOut)
{
    // The answer is held back longer than the native is expected to wait. A native without a
    // time-out would get a proper answer in the end and return an object, so the null result is
    // what proves that it gave up.
    g_renderer->Answers("GetTransportInfo!stall=36000\n");
    std::atomic<bool> callDone{false}, otherDone{false}, stopDone{false};
    std::atomic<int64_t> callEnd{0}, otherEnd{0}, stopEnd{0};
    std::atomic<int> exists{-1};
    const int64_t start = PirlNowMs();
    std::thread other, stopper;
    // A JNIEnv belongs to one thread. The bodies of these threads therefore use the one they are
    // handed and create their strings with it, not with the helpers of the fixture.
    std::thread caller = PirlJavaThread([&](JNIEnv* e) {
        jstring udn = e->NewStringUTF(kUdn);
        jobject info = Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetTransportInfo(e, nullptr, udn, 0);
        EXPECT_EQ(info, nullptr);
        callEnd = PirlNowMs();
        callDone = true;
        e->DeleteLocalRef(udn);
    });
    // The recorded request shows that the first call is under way. The second thread must not
    // start earlier, or it could take the mutex first and never have to wait.
    ASSERT_TRUE(PirlWaitUntil([&] { return !g_renderer->Requests().empty(); }, 10000, 20));
    other = PirlJavaThread([&](JNIEnv* e) {
        jstring udn = e->NewStringUTF(kUdn);
        exists = Java_com_tavo_pirl_dlna_DlnaJni_dlnaIsExistServer(e, nullptr, udn);
        otherEnd = PirlNowMs();
        otherDone = true;
        e->DeleteLocalRef(udn);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // it waits for the list first
    stopper = std::thread([&] {
        EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaStop(nullptr, nullptr), 0);
        stopEnd = PirlNowMs();
        stopDone = true;
    });
    // Long enough for both waiting threads to finish if nothing held them, and far below the 25
    // seconds the stalled call takes at the least. All three flags must still be false at this
    // point.
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    EXPECT_FALSE(callDone.load());
    EXPECT_FALSE(otherDone.load()); // waits for the device-list mutex
    EXPECT_FALSE(stopDone.load());  // waits for the native to end
    caller.join();
    other.join();
    stopper.join();
    // The limits leave room around the time-out: returning before 25 seconds would mean that the
    // call failed for another reason or was cut short by the stop.
    EXPECT_GE(callEnd - start, 25000);
    EXPECT_LT(callEnd - start, 40000);
    // Equal times are allowed because the clock counts whole milliseconds and the waiting threads
    // may go on within the same one.
    EXPECT_GE(otherEnd.load(), callEnd.load());
    EXPECT_GE(stopEnd.load(), callEnd.load());
    EXPECT_EQ(exists.load(), 1); // it ran before the stop took the list away
    // The stop emptied the per-device entries; the global outcome is the call's.
    EXPECT_EQ(LastError(nullptr), VASK_ERR_TIMEOUT);
    EXPECT_EQ(LastMessage(nullptr), "Internal code: 2006");
}

} // namespace
