// What devices on the far end of veth pairs see of the control-point natives in a real VM:
// the X-AV headers of its searches and description fetches, the interfaces it searches on,
// the search targets and MX of the refresh natives and of the mode-7 control point, the GENA
// callback port, and how hosted devices (the test host program, one process each) whose SCPDs
// fail are listed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CclDevice.h"
#include "CclDeviceList.h"
#include "CclNacEntryImpl.h"
#include "CclNacImpl.h"
#include "PirlBridge.h"
#include "PirlCpLookup.h"
#include "PirlJniLoad.h"
#include "PirlTestHostProcess.h"
#include "PirlTestJvm.h"
#include "PirlTestJvmLoaded.h"
#include "PirlTestWait.h"
#include "PirlVethPeer.h"
#include "PirlWireDevice.h"
#include "UpnpCpService.h"
#include "upnpCpStateManager.h"

extern "C" {
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaStart(JNIEnv*, jclass, jobject, jint);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaStop(JNIEnv*, jclass);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetNwInterface(JNIEnv*, jclass, jstring);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetEventPort(JNIEnv*, jclass, jint, jint);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetXAvClientInfo(JNIEnv*, jclass, jstring, jstring, jstring, jstring,
                                                          jstring);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetXAvPhysicalUnitInfo(JNIEnv*, jclass, jstring, jstring);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaUpdateDeviceList(JNIEnv*, jclass, jobject);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaRefreshDmsList(JNIEnv*, jclass, jobject, jint, jstring);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaRefreshDeviceList(JNIEnv*, jclass, jobject, jint, jstring);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaClearAndRefreshDmrList(JNIEnv*, jclass, jobject, jint, jstring);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaClearAndRefreshDeviceList(JNIEnv*, jclass, jobject, jint, jstring);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetProperty(JNIEnv*, jclass, jstring, jstring);
}

namespace
{

using pirlwire::HeaderOf;
using pirlwire::Heard;
using pirlwire::WireDevice;

const char kCallbackClass[] = "com/tavo/pirl/dlna/RecordingDeviceListCallback";
const char kMediaServer1[] = "urn:schemas-upnp-org:device:MediaServer:1";
const char kCds[] = "urn:schemas-upnp-org:service:ContentDirectory";

// Four pairs, made before the VM exists (a pair's namespace is held by a forked child); the
// last two are enabled by one test only.
PirlVethPeer* g_peers[4] = {nullptr, nullptr, nullptr, nullptr};

class PeerEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        if (!PirlInPrivateNetns()) {
            return;
        }
        for (int i = 0; i < 4; ++i) {
            g_peers[i] = new PirlVethPeer(6 + i);
            if (!g_peers[i]->Up()) {
                delete g_peers[i];
                g_peers[i] = nullptr;
            }
        }
    }
    void TearDown() override
    {
        for (PirlVethPeer*& peer : g_peers) {
            delete peer;
            peer = nullptr;
        }
    }
};
::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new PeerEnvironment);

// Every SSDP datagram that reaches the group on a peer's end, recorded on a thread that
// lives in the peer's namespace.
class PeerEar
{
  public:
    explicit PeerEar(PirlVethPeer& peer) : m_peer(peer)
    {
        std::atomic<int> opened{0};
        m_thread = std::thread([this, &opened] {
            bool ok = m_peer.EnterPeer() && m_ear.Open(m_peer.PeerAddr());
            opened.store(ok ? 1 : -1);
            while (ok && !m_stop.load()) {
                Heard heard;
                if (m_ear.Receive(20, &heard)) {
                    std::lock_guard<std::mutex> guard(m_mutex);
                    m_heard.push_back(heard);
                }
            }
        });
        PirlWaitUntil([&] { return opened.load() != 0; }, 5000);
        m_open = opened.load() == 1;
    }
    ~PeerEar()
    {
        m_stop.store(true);
        m_thread.join();
    }
    bool IsOpen() const { return m_open; }
    std::vector<Heard> All() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_heard;
    }
    // The M-SEARCHes heard so far whose ST is target ("" any).
    std::vector<Heard> Searches(const std::string& target = "") const
    {
        std::vector<Heard> out;
        for (const Heard& h : All()) {
            if (h.text.compare(0, 8, "M-SEARCH") == 0 &&
                (target.empty() || HeaderOf(h.text, "ST") == target)) {
                out.push_back(h);
            }
        }
        return out;
    }
    bool WaitForSearch(const std::string& target, size_t count, int timeoutMs) const
    {
        return PirlWaitUntil([&] { return Searches(target).size() >= count; }, timeoutMs, 5);
    }

  private:
    PirlVethPeer& m_peer;
    pirlwire::SsdpEar m_ear;
    std::atomic<bool> m_stop{false};
    bool m_open = false;
    mutable std::mutex m_mutex;
    std::vector<Heard> m_heard;
    std::thread m_thread;
};

class DlnaJniWireNetTest : public PirlJvmTest
{
  protected:
    void SetUp() override
    {
        PIRL_REQUIRE_PRIVATE_NETNS();
        ASSERT_NE(g_peers[0], nullptr);
        ASSERT_NE(g_peers[1], nullptr);
        ASSERT_NE(g_peers[2], nullptr);
        ASSERT_NE(g_peers[3], nullptr);
        ASSERT_NO_FATAL_FAILURE(PirlJvmTest::SetUp());
        ASSERT_EQ(env->PushLocalFrame(256), 0);
        SetInterfaces(g_peers[0]->LocalIf());
        Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetEventPort(env, nullptr, 0, 0);
    }
    void TearDown() override
    {
        if (env == nullptr) {
            return;
        }
        EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaStop(nullptr, nullptr), 0);
        EXPECT_FALSE(env->ExceptionCheck());
        env->PopLocalFrame(nullptr);
    }

    jstring Str(const char* text) { return text != nullptr ? env->NewStringUTF(text) : nullptr; }
    jobject Callback()
    {
        jclass cls = env->FindClass(kCallbackClass);
        jobject object = env->NewObject(cls, env->GetMethodID(cls, "<init>", "()V"));
        env->DeleteLocalRef(cls);
        return object;
    }
    void SetInterfaces(const std::string& names)
    {
        ASSERT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetNwInterface(env, nullptr, Str(names.c_str())), 0);
    }
    int Start(int mode) { return Java_com_tavo_pirl_dlna_DlnaJni_dlnaStart(env, nullptr, nullptr, mode); }
    // The state and error of a device in the callback's last snapshot; state 0 when absent.
    std::pair<int, int> StateOf(jobject callback, const std::string& udn)
    {
        jclass cls = env->GetObjectClass(callback);
        jobjectArray udns = static_cast<jobjectArray>(
            env->GetObjectField(callback, env->GetFieldID(cls, "udns", "[Ljava/lang/String;")));
        jintArray states =
            static_cast<jintArray>(env->GetObjectField(callback, env->GetFieldID(cls, "states", "[I")));
        jintArray errors =
            static_cast<jintArray>(env->GetObjectField(callback, env->GetFieldID(cls, "errors", "[I")));
        env->DeleteLocalRef(cls);
        std::pair<int, int> found(0, 0);
        for (jsize i = 0; udns != nullptr && i < env->GetArrayLength(udns); ++i) {
            jstring s = static_cast<jstring>(env->GetObjectArrayElement(udns, i));
            const char* chars = env->GetStringUTFChars(s, nullptr);
            bool match = udn == chars;
            env->ReleaseStringUTFChars(s, chars);
            env->DeleteLocalRef(s);
            if (match) {
                jint state = 0, error = 0;
                env->GetIntArrayRegion(states, i, 1, &state);
                env->GetIntArrayRegion(errors, i, 1, &error);
                found = {state, error};
            }
        }
        return found;
    }
    // Pulls snapshots through the pump (which sends no search) until pred holds for one.
    bool PumpUntil(jobject callback, const std::function<bool()>& pred, int timeoutMs)
    {
        const int64_t end = PirlNowMs() + timeoutMs;
        std::atomic<bool> done{false};
        // The pump blocks until the list changes: a stop from the watchdog frees it at the end.
        std::thread watchdog([&] {
            while (!done.load() && PirlNowMs() < end) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (!done.load()) {
                PirlUpdateDeviceSignal().WakeAll();
            }
        });
        bool held = false;
        while (!held && PirlNowMs() < end) {
            env->PushLocalFrame(32);
            Java_com_tavo_pirl_dlna_DlnaJni_dlnaUpdateDeviceList(env, nullptr, callback);
            held = pred();
            env->PopLocalFrame(nullptr);
        }
        done.store(true);
        watchdog.join();
        return held;
    }
    // A hosted device in the first peer's namespace, a process of its own.
    bool Host(PirlTestHostProcess& host, std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--ip", g_peers[0]->PeerAddr()});
        return host.Start(*g_peers[0],
                          std::string(
#ifdef PIRL_TEST_EMULATOR
                              PIRL_TEST_EMULATOR " "
#endif
                              ) +
                              PIRL_AV_TEST_HOST,
                          args);
    }
    // Entries of the holder's access table.
    int TableSize()
    {
        struct Counter : CclNacVisitor {
            bool Visit(VaskString const&, CclNacEntry const&, VaskNacState) override
            {
                ++n;
                return true;
            }
            int n = 0;
        } counter;
        std::shared_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
        CclNacImpl* nac = PirlBridge().holder.GetNac();
        if (nac != nullptr) {
            nac->AcceptVisitor(counter);
        }
        return counter.n;
    }
    // NOTIFYs of the device heard on the peer's link.
    static int Notifies(const std::string& udn, const PeerEar& ear)
    {
        int n = 0;
        for (const Heard& h : ear.All()) {
            n += h.text.compare(0, 6, "NOTIFY") == 0 &&
                 HeaderOf(h.text, "USN").compare(0, udn.size(), udn) == 0;
        }
        return n;
    }
    // A device in the first peer's namespace.
    std::unique_ptr<WireDevice> Device(int port, const std::string& udn, const std::string& type,
                                       std::vector<std::string> serviceTypes)
    {
        PirlVethPeer* peer = g_peers[0];
        std::unique_ptr<WireDevice> device(
            new WireDevice(peer->PeerAddr(), port, udn, type, std::move(serviceTypes)));
        EXPECT_TRUE(device->Start([peer] { return peer->EnterPeer(); }));
        return device;
    }
};

// The stored X-AV values reach the searches and the description fetches; a later null hn
// keeps the one set before, empty fields take the defaults.
TEST_F(DlnaJniWireNetTest, ClientAndPhysicalUnitInfoOnSearchesAndFetches)
{
    std::unique_ptr<WireDevice> device =
        Device(49300, "uuid:wire-info", kMediaServer1, {std::string(kCds) + ":1"});
    ASSERT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetXAvClientInfo(env, nullptr, Str("1.0"), Str("kitchen"),
                                                                   Str("Co"), Str("M"), Str("3")),
              0);
    ASSERT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetXAvClientInfo(env, nullptr, Str(""), nullptr, Str(""),
                                                                   Str(""), Str("")),
              0);
    ASSERT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetXAvPhysicalUnitInfo(env, nullptr, Str("Living \"room\""),
                                                                         Str("Shelf")),
              0);
    ASSERT_EQ(Start(1), 0);
    const char clientInfo[] =
        "av=5.0; hn=\"kitchen\"; cn=\"Tavo Corporation\"; mn=\"Pirl_SampleCP\"; mv=\"2.8\";";
    const char physical[] = "pa=\"Living \\\"room\\\"\"; pl=U2hlbGY=;";
    ASSERT_TRUE(PirlWaitUntil([&] { return !device->Searches().empty(); }, 10000));
    const Heard search = device->Searches().front();
    EXPECT_EQ(HeaderOf(search.text, "X-AV-Client-Info"), clientInfo) << search.text;
    EXPECT_EQ(HeaderOf(search.text, "X-AV-Physical-Unit-Info"), physical) << search.text;
    EXPECT_EQ(HeaderOf(search.text, "ST"), kMediaServer1);

    // The description and SCPD fetches of the answering server carry them too.
    ASSERT_TRUE(PirlWaitUntil([&] { return device->Requests().size() >= 2; }, 15000))
        << "no description and SCPD fetch";
    for (const Heard& request : device->Requests()) {
        SCOPED_TRACE(request.text.substr(0, request.text.find("\r\n")));
        EXPECT_EQ(HeaderOf(request.text, "X-AV-Client-Info"), clientInfo);
        EXPECT_EQ(HeaderOf(request.text, "X-AV-Physical-Unit-Info"), physical);
    }
}

// The refresh native searches with its default target and the given MX, and reports the list
// as it is at once, whatever the answers.
TEST_F(DlnaJniWireNetTest, RefreshDmsListSearchesMediaServersWithTheGivenMx)
{
    PeerEar ear(*g_peers[0]);
    ASSERT_TRUE(ear.IsOpen());
    ASSERT_EQ(Start(4), 0);
    ASSERT_TRUE(ear.WaitForSearch("ssdp:all", 1, 10000)); // the start's own search
    jobject callback = Callback();
    const int64_t before = PirlNowMs();
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaRefreshDmsList(env, nullptr, callback, 3, nullptr), 42);
    EXPECT_LT(PirlNowMs() - before, 1000); // not the MX of the search
    ASSERT_TRUE(ear.WaitForSearch(kMediaServer1, 1, 10000));
    const Heard search = ear.Searches(kMediaServer1).front();
    EXPECT_EQ(HeaderOf(search.text, "MX"), "3");
    EXPECT_EQ(HeaderOf(search.text, "MAN"), "\"ssdp:discover\"");
    EXPECT_EQ(search.from.substr(0, search.from.find(':')), g_peers[0]->LocalAddr());
}

// No interface: the control point starts and refreshes, and no SSDP leaves on any link.
TEST_F(DlnaJniWireNetTest, NoInterfaceSendsNoSsdp)
{
    PeerEar first(*g_peers[0]);
    PeerEar second(*g_peers[1]);
    ASSERT_TRUE(first.IsOpen() && second.IsOpen());
    SetInterfaces("");
    ASSERT_EQ(Start(3), 0);
    jobject callback = Callback();
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaRefreshDeviceList(env, nullptr, callback, 1, nullptr), 42);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaRefreshDmsList(env, nullptr, callback, 1, nullptr), 42);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(first.All().empty());
    EXPECT_TRUE(second.All().empty());
}

// Two names are enabled in the order given (the reverse of the links' own order here), and
// the control point searches on both links, each from its own address.
TEST_F(DlnaJniWireNetTest, TwoInterfacesAreEnabledInTheirOrder)
{
    PirlVethPeer& first = *g_peers[3];
    PirlVethPeer& second = *g_peers[2];
    ASSERT_EQ(Start(3), 0);
    PeerEar firstEar(first);
    PeerEar secondEar(second);
    ASSERT_TRUE(firstEar.IsOpen() && secondEar.IsOpen());
    SetInterfaces(first.LocalIf() + "," + second.LocalIf());
    ASSERT_TRUE(firstEar.WaitForSearch("ssdp:all", 1, 10000));
    ASSERT_TRUE(secondEar.WaitForSearch("ssdp:all", 1, 10000));
    const Heard a = firstEar.Searches().front();
    const Heard b = secondEar.Searches().front();
    EXPECT_EQ(a.from.substr(0, a.from.find(':')), first.LocalAddr());
    EXPECT_EQ(b.from.substr(0, b.from.find(':')), second.LocalAddr());
    // The discovery daemon's enabled interfaces, in the order they were first enabled; the
    // earlier tests' link was disabled by the call.
    upnpCpStateManager* manager = upnpCpStateManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    std::vector<std::string> enabled;
    for (int i = 0; i < manager->GetNwIfCount(); ++i) {
        std::unique_ptr<char[]> name(manager->GetNwIfName(i));
        if (name) {
            enabled.push_back(name.get());
        }
    }
    EXPECT_EQ(enabled, (std::vector<std::string>{first.LocalIf(), second.LocalIf()}));
}

// The event port set before a start is where the GENA callback server listens after it.
TEST_F(DlnaJniWireNetTest, EventPortTakesEffectAtTheNextStart)
{
    auto accepts = [](int port) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to = pirlwire::Ipv4(g_peers[0]->LocalAddr(), port);
        bool ok = connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
        close(fd);
        return ok;
    };
    Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetEventPort(env, nullptr, 40711, 0);
    ASSERT_EQ(Start(1), 0);
    EXPECT_TRUE(PirlWaitUntil([&] { return accepts(40711); }, 5000));
    Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetEventPort(env, nullptr, 40712, 0);
    EXPECT_TRUE(accepts(40711)); // kept until the next start
    EXPECT_FALSE(accepts(40712));
    ASSERT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaStop(nullptr, nullptr), 0);
    ASSERT_EQ(Start(1), 0);
    EXPECT_TRUE(PirlWaitUntil([&] { return accepts(40712); }, 5000));
    EXPECT_FALSE(accepts(40711));
}

// The mode-7 control point searches everything when its interface comes up, and a server whose
// start-up NOTIFYs went out before it started is found by that search alone; its
// ContentDirectory is found by version 0 whether it is version 1 or 3 (a version asked for finds
// that one or a later one). Re-enabling the interface searches everything again.
TEST_F(DlnaJniWireNetTest, ModeSevenSearchFindsServersAnnouncedBeforeTheStart)
{
    PeerEar ear(*g_peers[0]);
    ASSERT_TRUE(ear.IsOpen());
    PirlTestHostProcess v1, v3;
    ASSERT_TRUE(
        Host(v1, {"--port", "49201", "--device", "server", "--cds-version", "1", "--udn", "uuid:host-cds1"}));
    ASSERT_TRUE(
        Host(v3, {"--port", "49202", "--device", "server", "--cds-version", "3", "--udn", "uuid:host-cds3"}));
    ASSERT_TRUE(PirlWaitUntil(
        [&] { return Notifies("uuid:host-cds1", ear) > 0 && Notifies("uuid:host-cds3", ear) > 0; }, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // the start-up burst is over
    const int announced = Notifies("uuid:host-cds1", ear) + Notifies("uuid:host-cds3", ear);
    ASSERT_EQ(Start(7), 0);
    ASSERT_TRUE(ear.WaitForSearch("ssdp:all", 1, 10000));
    jobject callback = Callback();
    ASSERT_TRUE(PumpUntil(
        callback,
        [&] {
            return StateOf(callback, "uuid:host-cds1").first == 1 &&
                   StateOf(callback, "uuid:host-cds3").first == 1;
        },
        20000))
        << "the servers (ContentDirectory and ConnectionManager SCPDs) never became active";
    EXPECT_EQ(Notifies("uuid:host-cds1", ear) + Notifies("uuid:host-cds3", ear), announced); // none since
    EXPECT_EQ(ear.Searches().size(), ear.Searches("ssdp:all").size());
    {
        std::shared_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
        VaskMutexGuard guard(*GetDeviceListMutex());
        struct Case {
            const char* udn;
            int version;
        };
        const Case cases[] = {{"uuid:host-cds1", 1}, {"uuid:host-cds3", 3}};
        for (const Case& c : cases) {
            UpnpCpService* service = GetUpnpCpService_NoLock(c.udn, kCds, 0);
            ASSERT_NE(service, nullptr) << c.udn;
            EXPECT_EQ(std::string(service->GetServiceType()),
                      std::string(kCds) + ":" + std::to_string(c.version));
            EXPECT_EQ(GetUpnpCpService_NoLock(c.udn, kCds, c.version), service);
            EXPECT_EQ(GetUpnpCpService_NoLock(c.udn, kCds, 1), service);
            EXPECT_EQ(GetUpnpCpService_NoLock(c.udn, kCds, c.version + 1), nullptr);
        }
    }
    const size_t searches = ear.Searches("ssdp:all").size();
    SetInterfaces(g_peers[0]->LocalIf());
    EXPECT_TRUE(ear.WaitForSearch("ssdp:all", searches + 1, 10000));
    EXPECT_EQ(ear.Searches().size(), ear.Searches("ssdp:all").size());
}

// A server one of whose SCPDs is missing or broken is listed in error with the mapped code
// (0: neither failure has a code of its own), never active, and without a device tree.
TEST_F(DlnaJniWireNetTest, ServerWithAFailingScpdIsListedInError)
{
    PirlTestHostProcess missing, broken;
    ASSERT_TRUE(Host(
        missing, {"--port", "49203", "--device", "server", "--udn", "uuid:host-404", "--scpd-404", "cms"}));
    ASSERT_TRUE(Host(broken, {"--port", "49204", "--device", "server", "--udn", "uuid:host-broken",
                              "--scpd-malformed", "cds"}));
    ASSERT_EQ(Start(1), 0);
    jobject callback = Callback();
    bool everActive = false;
    ASSERT_TRUE(PumpUntil(
        callback,
        [&] {
            everActive = everActive || StateOf(callback, "uuid:host-404").first == 1 ||
                         StateOf(callback, "uuid:host-broken").first == 1;
            return StateOf(callback, "uuid:host-404").first == 4 &&
                   StateOf(callback, "uuid:host-broken").first == 4;
        },
        20000))
        << "expected state 4 for the server whose ConnectionManager SCPD is missing and the one whose "
           "ContentDirectory SCPD is broken";
    EXPECT_FALSE(everActive);
    EXPECT_EQ(StateOf(callback, "uuid:host-404").second, 0);
    EXPECT_EQ(StateOf(callback, "uuid:host-broken").second, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    env->PushLocalFrame(32);
    Java_com_tavo_pirl_dlna_DlnaJni_dlnaRefreshDmsList(env, nullptr, callback, 1, nullptr);
    EXPECT_EQ(StateOf(callback, "uuid:host-404").first, 4); // not purged by the offline mask
    env->PopLocalFrame(nullptr);
    std::shared_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
    VaskMutexGuard guard(*GetDeviceListMutex());
    EXPECT_EQ(GetUpnpCpService_NoLock("uuid:host-404", kCds, 0), nullptr);
    EXPECT_EQ(GetUpnpCpService_NoLock("uuid:host-broken", kCds, 0), nullptr);
}

// A hosted server's friendly name with markup and emoji arrives intact through the pump;
// after its byebye the unmasked list reports it inactive (2) instead of dropping it.
TEST_F(DlnaJniWireNetTest, HostedNameArrivesIntactAndAByebyeShowsUnmasked)
{
    const char name[] = "<b>Tom & \"Jerry\"</b> \xF0\x9F\x8E\xB5";
    PirlTestHostProcess host;
    ASSERT_TRUE(Host(
        host, {"--port", "49205", "--device", "server", "--udn", "uuid:host-name", "--friendly-name", name}));
    ASSERT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetProperty(env, nullptr, Str("DEVICE_LISTUP_MODE"),
                                                              Str("UNMASK_OFFLINE_DEVICE")),
              0);
    ASSERT_EQ(Start(1), 0);
    jobject callback = Callback();
    ASSERT_TRUE(PumpUntil(
        callback, [&] { return StateOf(callback, "uuid:host-name").first == 1; }, 20000))
        << "the server (ContentDirectory and ConnectionManager SCPDs) never became active";
    jclass cls = env->GetObjectClass(callback);
    jstring got = static_cast<jstring>(env->CallObjectMethod(
        callback, env->GetMethodID(cls, "nameOf", "(Ljava/lang/String;)Ljava/lang/String;"),
        Str("uuid:host-name")));
    ASSERT_FALSE(env->ExceptionCheck());
    ASSERT_NE(got, nullptr);
    const jchar* chars = env->GetStringChars(got, nullptr);
    std::u16string text(reinterpret_cast<const char16_t*>(chars), env->GetStringLength(got));
    env->ReleaseStringChars(got, chars);
    EXPECT_EQ(text, u"<b>Tom & \"Jerry\"</b> \U0001F3B5");
    EXPECT_EQ(host.Stop(), 0); // byebye
    EXPECT_TRUE(PumpUntil(
        callback, [&] { return StateOf(callback, "uuid:host-name").first == 2; }, 10000));
    ASSERT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetProperty(env, nullptr, Str("DEVICE_LISTUP_MODE"),
                                                              Str("MASK_OFFLINE_DEVICE")),
              0);
}

// Clearing renderers keeps the servers and the renderers not yet fetched (no device type); the
// whole clear empties a full list and a full access table and still reports.
TEST_F(DlnaJniWireNetTest, ClearAndRefreshKeepsWhatItMustAndEmptiesAFullTable)
{
    PirlTestHostProcess server, renderer;
    ASSERT_TRUE(Host(server, {"--port", "49206", "--device", "server", "--udn", "uuid:host-dms"}));
    ASSERT_TRUE(Host(renderer, {"--port", "49207", "--device", "renderer", "--udn", "uuid:host-dmr"}));
    ASSERT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetProperty(env, nullptr, Str("DEVICE_LISTUP_MODE"),
                                                              Str("UNMASK_OFFLINE_DEVICE")),
              0);
    ASSERT_EQ(Start(3), 0);
    jobject callback = Callback();
    ASSERT_TRUE(PumpUntil(
        callback,
        [&] {
            return StateOf(callback, "uuid:host-dms").first == 1 &&
                   StateOf(callback, "uuid:host-dmr").first == 1;
        },
        20000))
        << "the server or the renderer (AVTransport, RenderingControl, ConnectionManager SCPDs) never became "
           "active";
    PirlCP& holder = PirlBridge().holder;
    {
        std::shared_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
        VaskMutexGuard guard(*GetDeviceListMutex());
        CclDevice* pending = new CclDevice("uuid:unfetched-renderer", "later", nullptr);
        pending->SetDeviceState(CCL_DEVICE_STATE_INACTIVE);
        ASSERT_TRUE(holder.GetDeviceList()->AddDevice(pending));
    }
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaClearAndRefreshDmrList(env, nullptr, callback, 1, nullptr),
              42);
    EXPECT_EQ(StateOf(callback, "uuid:host-dms").first, 1);
    EXPECT_EQ(StateOf(callback, "uuid:unfetched-renderer").first, 2);
    EXPECT_NE(StateOf(callback, "uuid:host-dmr").first, 1); // cleared; its search answer may be on its way

    // A full access table (128 allowed, 64 pending) beside the hosted devices.
    {
        std::shared_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
        CclNacImpl* nac = holder.GetNac();
        for (int i = 0; i < 192; ++i) {
            const std::string udn = "uuid:table-" + std::to_string(i);
            CclNacEntryImpl* entry = new CclNacEntryImpl();
            entry->SetUDN(udn.c_str());
            if (nac->AddEntry(VaskString(udn.c_str()), entry,
                              i < 128 ? VASK_NAC_STATE_ALLOWED : VASK_NAC_STATE_PENDING) != 0) {
                delete entry; // the two host entries took room already
            }
        }
    }
    {
        // Each allowed entry got a record of its own.
        std::shared_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
        VaskMutexGuard guard(*GetDeviceListMutex());
        EXPECT_GE(holder.GetDeviceList()->Size(), 128);
    }
    EXPECT_EQ(TableSize(), 192);
    EXPECT_EQ(
        Java_com_tavo_pirl_dlna_DlnaJni_dlnaClearAndRefreshDeviceList(env, nullptr, callback, 1, nullptr),
        42);
    jclass cls = env->GetObjectClass(callback);
    const int count = env->GetIntField(callback, env->GetFieldID(cls, "count", "I"));
    EXPECT_LE(count, 2); // at most the hosted devices answering the new search
    EXPECT_EQ(StateOf(callback, "uuid:table-0").first, 0);
    EXPECT_EQ(StateOf(callback, "uuid:unfetched-renderer").first, 0);
    EXPECT_LE(TableSize(), 2);
    ASSERT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetProperty(env, nullptr, Str("DEVICE_LISTUP_MODE"),
                                                              Str("MASK_OFFLINE_DEVICE")),
              0);
}

} // namespace
