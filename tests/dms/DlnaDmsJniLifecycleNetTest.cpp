// The media server driven through its DlnaDmsJni natives in a real VM (-Xcheck:jni), as an app
// drives it: callbacks registered, initialised from the test plug-in and a base directory,
// started on a veth interface, asked from a client in the peer namespace, and torn down. The
// two pumps run on Java threads of their own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <expat.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "PirlDmsBaseDir.h"
#include "PirlDmsDeviceEvents.h"
#include "PirlDmsServerState.h"
#include "PirlDmsServerTexts.h"
#include "PirlNetworkAccessControl.h"
#include "PirlTestJvmLoaded.h"
#include "PirlTestWait.h"
#include "PirlVethPeer.h"

// Runs the media server through its natives and talks to it over real sockets from a second
// network namespace. The fixture registers a device specification, which Initialize reads;
// StartPumps and StartServer follow, and Ask or Searched then send requests. An access question
// travels from a server worker through a pump thread to a Java object whose verdict the test sets,
// and status lines come back by the other pump. Tests end by stopping the pumps and finalising,
// and TearDown repeats both for those that stopped early.
#define DMS(ret, name, ...)                                                                                  \
    extern "C" ret Java_com_tavo_pirl_dlna_DlnaDmsJni_##name(JNIEnv*, jclass, ##__VA_ARGS__)
DMS(jint, dlnadmsInitialize, jstring, jstring, jstring);
DMS(jint, dlnadmsFinalize);
DMS(jint, dlnadmsStart);
DMS(jint, dlnadmsStop);
DMS(jint, dlnadmsGetStatus);
DMS(jstring, dlnadmsGetUDN);
DMS(jint, dlnadmsSetFN, jstring);
DMS(jint, dlnadmsSetNwIf, jstring);
DMS(jint, dlnadmsGetRegMode);
DMS(jint, dlnadmsSetRegMode, jint);
DMS(jint, dlnadmsGetClientCount, jint);
DMS(jobject, dlnadmsGetClientInfo, jint, jint);
DMS(jint, dlnadmsUpdateClient, jobject);
DMS(jint, dlnadmsAddDmsCallback, jobject);
DMS(jint, dlnadmsRemoveDmsCallback);
DMS(jint, dlnadmsUpdateDmsStatus, jobject, jobject);
DMS(jint, dlnadmsAccessCheckSync, jobject, jobject);
DMS(jint, dlnadmsAddPirlDmsDeviceSpec, jobject);
DMS(jint, dlnadmsRemovePirlDmsDeviceSpec);
DMS(jint, dlnadmsSetXAvServerInfo, jstring, jstring, jstring, jstring, jstring);
DMS(jint, dlnadmsSetProperty, jstring, jstring);
DMS(jint, dlnadmsUpdateID);
// Uses the fixture's env, which belongs to the main test thread. A JNIEnv is not valid on another
// thread, so the pumps and the racing threads call the natives with their own.
#define CALL(name, ...) Java_com_tavo_pirl_dlna_DlnaDmsJni_##name(env, nullptr, ##__VA_ARGS__)

namespace
{

// These ports go into the device specification and are also the ones that requests are sent to.
const int kDevicePort = 50080;
const int kStreamingPort = 50200;
const char kPlugin[] = PIRL_TEST_PLUGIN_DIR "/libpirl_test_plugin_complete.so";

// A status of 0 means that no HTTP status line arrived: the connection was refused, the request
// could not be sent in full, or the wait ran out.
struct Reply {
    int status = 0;
    std::string body;
};

// One request from the peer's namespace to the server's address; every wait is bounded.
Reply Ask(const PirlVethPeer& peer, const std::string& raw, const std::string& host, int port,
          const char* source = nullptr)
{
    Reply reply;
    // Entering the peer's namespace affects the calling thread, so the request gets a thread of
    // its own and the test thread stays on the server's side. The join before the return keeps the
    // captured references valid.
    std::thread client([&] {
        if (!peer.EnterPeer()) {
            return;
        }
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        // The limit holds for a single send or receive, not for the whole exchange. On Linux the
        // send limit bounds connect too.
        timeval limit = {5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
        if (source != nullptr) {
            sockaddr_in from = {};
            // The port stays zero, so the kernel picks one and the bind fixes nothing but the
            // source address.
            from.sin_family = AF_INET;
            inet_pton(AF_INET, source, &from.sin_addr);
            bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof(from));
        }
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, host.c_str(), &to.sin_addr);
        // A send that takes less than the whole request is treated like a failed connection and
        // leaves the status at 0.
        if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0 &&
            send(fd, raw.data(), raw.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(raw.size())) {
            std::string all;
            char buffer[4096];
            ssize_t n;
            // Reads until the server closes, so requests need "Connection: close"; a connection
            // kept open would hold this loop until the five-second limit. After a time-out the
            // bytes read so far are still evaluated.
            while ((n = recv(fd, buffer, sizeof(buffer), 0)) > 0) {
                all.append(buffer, static_cast<size_t>(n));
            }
            // In "HTTP/1.1 403" the code begins at offset 9 and ends at offset 11, so more than 12
            // bytes guarantee that its three digits are present.
            if (all.compare(0, 5, "HTTP/") == 0 && all.size() > 12) {
                reply.status = atoi(all.c_str() + 9);
            }
            // The body is what follows the first empty line, exactly as it came over the wire; a
            // transfer encoding would not be undone here.
            size_t body = all.find("\r\n\r\n");
            reply.body = body != std::string::npos ? all.substr(body + 4) : "";
        }
        close(fd);
    });
    client.join();
    return reply;
}

// An M-SEARCH from the peer over the veth link; true when any answer came within 2.5 s.
bool Searched(const PirlVethPeer& peer)
{
    bool answered = false;
    // Sent from a thread of its own for the same reason as in Ask.
    std::thread client([&] {
        if (!peer.EnterPeer()) {
            return;
        }
        int fd = socket(AF_INET, SOCK_DGRAM, 0);
        // MX: 1 lets a device delay its answer by up to one second, so 2.5 s leaves it time to
        // arrive.
        timeval limit = {2, 500000};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_port = htons(1900);
        inet_pton(AF_INET, "239.255.255.250", &to.sin_addr);
        in_addr out = {};
        inet_pton(AF_INET, peer.PeerAddr().c_str(), &out);
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &out, sizeof(out)); // over the veth link only
        const std::string search =
            "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\n"
            "MX: 1\r\nST: upnp:rootdevice\r\n\r\n";
        sendto(fd, search.data(), search.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
        char buffer[2048];
        // The answer's content is not looked at. False also covers a failed send, so a test that
        // expects silence first has to show that a search can be answered.
        answered = recv(fd, buffer, sizeof(buffer), 0) > 0;
        close(fd);
    });
    client.join();
    return answered;
}

// Asks for the connection to be closed, because Ask reads to the end of the stream.
std::string Get(const std::string& path, const std::string& host)
{
    return "GET " + path + " HTTP/1.1\r\nHOST: " + host + "\r\nConnection: close\r\n\r\n";
}

// Builds a complete SOAP request for the metadata of object 0. It is a control request, which the
// access table judges more strictly than a fetch of the description.
std::string BrowsePost(const std::string& host)
{
    std::string body =
        "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>"
        "<u:Browse xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\"><ObjectID>0</ObjectID>"
        "<BrowseFlag>BrowseMetadata</BrowseFlag><Filter>*</Filter><StartingIndex>0</StartingIndex>"
        "<RequestedCount>0</RequestedCount><SortCriteria></SortCriteria></u:Browse></s:Body>"
        "</s:Envelope>";
    // The length comes from the finished body, so the XML above can be edited without touching a
    // number.
    return "POST /upnp/control/ContentDirectory HTTP/1.1\r\nHOST: " + host +
           "\r\nCONTENT-TYPE: text/xml; charset=\"utf-8\"\r\nSOAPACTION: "
           "\"urn:schemas-upnp-org:service:ContentDirectory:1#Browse\"\r\nCONTENT-LENGTH: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// The last argument of XML_Parse marks the text as final, so a document that was cut off counts as
// an error instead of waiting for more input.
bool ParsesAsXml(const std::string& text)
{
    XML_Parser parser = XML_ParserCreate(nullptr);
    bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok;
}

// Holds the network link, the base directory, the Java objects and the pump threads. The usual
// order is Initialize, StartPumps, StartServer, then StopPumps before the objects that the pumps
// use are released.
class DlnaDmsJniLifecycleNetTest : public PirlJvmTest
{
  protected:
    void SetUp() override
    {
        // Comes before the VM and the link are set up, since the test changes network interfaces
        // and routes.
        PIRL_REQUIRE_PRIVATE_NETNS();
        ASSERT_NO_FATAL_FAILURE(PirlJvmTest::SetUp());
        ASSERT_TRUE(peer.Up()) << peer.Error();
        // The description is copied into the test's own directory, so a test can delete it without
        // touching the fixture file.
        PirlWriteFile(base.path + "/MediaServer.xml",
                      PirlReadFile(PIRL_TEST_FIXTURES_DIR "/mediaserver-root/MediaServer.xml"));
        // Global references are needed here because a local one is valid only on the thread that
        // made it, and the pumps use some of these objects on theirs.
        spec = Global(New("com/tavo/pirl/dlna/TestDeviceSpec"));
        Put("port_number", kDevicePort);
        Put("streaming_port_number", kStreamingPort);
        Put("allowed_list_max", 4);
        Put("denied_list_max", 4);
        Put("pending_list_max", 4);
        Put("cds_result_max", 100);
        PutText("default_friendly_name", "Lifecycle server");
        PutText("default_nwif", peer.LocalIf().c_str());
        PutText("xav_av", "5.0");
        PutText("os_name", "Linux");
        PutText("os_version", "6");
        PutText("product_name", "pirl");
        PutText("product_version", "1.0");
        PutText("contents_root", base.path.c_str());
        // Set to true on purpose: the first test expects automatic registration to be off after
        // initialisation all the same.
        PutBool("default_reg_mode_auto", true);
        // Registered before a test calls Initialize. The object stays the same, and a later Put on
        // it takes effect at the next Initialize.
        ASSERT_EQ(CALL(dlnadmsAddPirlDmsDeviceSpec, spec), 0);
        context = Global(New("android/content/Context"));
        status = Global(New("com/tavo/pirl/dlna/ScriptedDmsStatusCallback"));
        check = Global(New("com/tavo/pirl/dlna/ScriptedDmsAccessCheck"));
        jclass cls = env->FindClass("com/tavo/pirl/dlna/TestMediaLibrary");
        library = Global(env->NewObject(cls, env->GetMethodID(cls, "<init>", "(III)V"), 3, 3, 3));
        env->DeleteLocalRef(cls);
        ASSERT_FALSE(env->ExceptionCheck());
    }
    // The pumps end first, because they use context, status and check until they are joined. The
    // results of the natives are ignored, since many tests have finalised already and a second
    // call then answers with an error.
    void TearDown() override
    {
        StopPumps();
        (void)CALL(dlnadmsFinalize);
        (void)CALL(dlnadmsRemovePirlDmsDeviceSpec);
        for (jobject ref : {spec, context, status, check, library}) {
            // A set-up that ended early leaves some of these null.
            if (ref != nullptr) {
                env->DeleteGlobalRef(ref);
            }
        }
        EXPECT_FALSE(env->ExceptionCheck());
    }
    jobject New(const char* name) { return PirlTestJvm::NewObject(env, name); }
    // Trades a local reference for a global one; the argument is invalid afterwards.
    jobject Global(jobject local)
    {
        jobject global = env->NewGlobalRef(local);
        env->DeleteLocalRef(local);
        return global;
    }
    // Takes over value and deletes it. The first check reports an exception raised while the value
    // was being made, since few JNI calls may follow a pending one.
    void PutObject(const char* key, jobject value)
    {
        EXPECT_FALSE(env->ExceptionCheck());
        jclass cls = env->GetObjectClass(spec);
        jstring k = env->NewStringUTF(key);
        env->CallVoidMethod(spec, env->GetMethodID(cls, "put", "(Ljava/lang/String;Ljava/lang/Object;)V"), k,
                            value);
        EXPECT_FALSE(env->ExceptionCheck());
        env->DeleteLocalRef(k);
        env->DeleteLocalRef(value);
        env->DeleteLocalRef(cls);
    }
    // The Java method takes an Object, so the number is boxed through Integer.valueOf.
    void Put(const char* key, int value)
    {
        jclass integer = env->FindClass("java/lang/Integer");
        PutObject(key,
                  env->CallStaticObjectMethod(
                      integer, env->GetStaticMethodID(integer, "valueOf", "(I)Ljava/lang/Integer;"), value));
        env->DeleteLocalRef(integer);
    }
    // Boxed through Boolean.valueOf for the same reason. The C++ bool is promoted to int in the
    // variable arguments, as JNI expects for a Z parameter.
    void PutBool(const char* key, bool value)
    {
        jclass boolean = env->FindClass("java/lang/Boolean");
        PutObject(key,
                  env->CallStaticObjectMethod(
                      boolean, env->GetStaticMethodID(boolean, "valueOf", "(Z)Ljava/lang/Boolean;"), value));
        env->DeleteLocalRef(boolean);
    }
    void PutText(const char* key, const char* value) { PutObject(key, env->NewStringUTF(value)); }
    // Sets the app's answer to access questions: 0 allows, 1 denies, and -1 gives no verdict, so
    // that the client table decides. It can be changed while the server runs and holds for the
    // questions that follow.
    void SetVerdict(int verdict)
    {
        jclass cls = env->GetObjectClass(check);
        env->SetIntField(check, env->GetFieldID(cls, "verdict", "I"), verdict);
        env->DeleteLocalRef(cls);
    }
    // Fetches the lines that the status callback has recorded so far. They arrive through a pump,
    // so a test that expects one has to wait for it.
    std::vector<std::string> Seen()
    {
        jclass cls = env->GetObjectClass(status);
        jobjectArray lines = static_cast<jobjectArray>(
            env->CallObjectMethod(status, env->GetMethodID(cls, "seen", "()[Ljava/lang/String;")));
        EXPECT_FALSE(env->ExceptionCheck());
        std::vector<std::string> out = PirlTestJvm::Strings(env, lines);
        env->DeleteLocalRef(lines);
        env->DeleteLocalRef(cls);
        return out;
    }
    // Compares whole lines, so the expected text has to match in every character.
    bool SawLine(const std::string& line)
    {
        for (const std::string& s : Seen()) {
            if (s == line) {
                return true;
            }
        }
        return false;
    }
    // Returns the native's code as it is: the tests expect 0 for success, 3 when already
    // initialised, 9 for a refused format or specification and -1 when the core cannot start.
    // Without a format Java null is passed, which is valid, unlike an empty text.
    int Initialize(const char* udnFormat = nullptr)
    {
        jstring plugin = env->NewStringUTF(kPlugin);
        jstring dir = env->NewStringUTF(base.path.c_str());
        jstring format = udnFormat != nullptr ? env->NewStringUTF(udnFormat) : nullptr;
        int result = CALL(dlnadmsInitialize, plugin, dir, format);
        env->DeleteLocalRef(plugin);
        env->DeleteLocalRef(dir);
        if (format != nullptr) {
            env->DeleteLocalRef(format);
        }
        return result;
    }
    // Both pumps on Java threads of their own, until StopPumps removes the callback.
    void StartPumps()
    {
        // The callback has to be registered before the threads start, because a pump leaves its
        // loop as soon as it finds none.
        ASSERT_EQ(CALL(dlnadmsAddDmsCallback, library), 0);
        // Set before the threads exist; otherwise a fast one would see false and end at once.
        pumping.store(true);
        JavaVM* vm = PirlTestJvm::Vm(PIRL_TEST_JAVA_CLASSPATH);
        for (int which = 0; which < 2; ++which) {
            // Pump 0 delivers status changes and notifications to status, and pump 1 puts access
            // questions to check. They are separate because a slow verdict must not hold back the
            // status lines.
            pumps.emplace_back([this, vm, which] {
                JNIEnv* own = nullptr;
                if (vm->AttachCurrentThread(reinterpret_cast<void**>(&own), nullptr) != JNI_OK) {
                    return;
                }
                while (pumping.load()) {
                    if (which == 0) {
                        Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsUpdateDmsStatus(own, nullptr, context,
                                                                                  status);
                    } else {
                        Java_com_tavo_pirl_dlna_DlnaDmsJni_dlnadmsAccessCheckSync(own, nullptr, context,
                                                                                  check);
                    }
                    // Looked at after a native returns, since removing the callback is what brings
                    // a waiting pump back.
                    if (!dmsEventsIsCallbackRegistered() || !pumping.load()) {
                        break;
                    }
                    // After a finalisation the pumps return at once: no busy loop here.
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                // A thread attached to the VM has to detach before it ends.
                vm->DetachCurrentThread();
            });
        }
    }
    // Clears the flag, then removes the callback to wake pumps that wait inside a native, and
    // joins last. Joining without the removal could block for good. Repeated calls find an empty
    // list and do nothing more.
    void StopPumps()
    {
        pumping.store(false);
        (void)CALL(dlnadmsRemoveDmsCallback);
        for (std::thread& t : pumps) {
            t.join();
        }
        pumps.clear();
    }
    // Valid between a successful Initialize and Finalize, because the access control exists only
    // in that time.
    PirlNacImpl* control() { return PirlDmsState().accessControl->getNacInstance(); }
    // dlnadmsStart returns before the server is up, so the status is polled until it reads 2, for
    // at most 15 s. The caller has to check the result before it sends a request.
    bool StartServer()
    {
        jstring nwif = env->NewStringUTF(peer.LocalIf().c_str());
        int set = CALL(dlnadmsSetNwIf, nwif);
        env->DeleteLocalRef(nwif);
        EXPECT_EQ(set, 0);
        EXPECT_EQ(CALL(dlnadmsStart), 0);
        return PirlWaitUntil([this] { return CALL(dlnadmsGetStatus) == 2; }, 15000, 20);
    }

    PirlVethPeer peer{3};
    PirlDmsBaseDir base;
    jobject spec = nullptr, context = nullptr, status = nullptr, check = nullptr, library = nullptr;
    // Atomic because the pump threads read it while the test thread changes it.
    std::atomic<bool> pumping{false};
    std::vector<std::thread> pumps;
};

// Walks through the refusals before the first successful initialisation. A bad argument gives 9
// and a core that cannot start gives -1; neither may leave the server half initialised.
TEST_F(DlnaDmsJniLifecycleNetTest, RefusalsBeforeAndDuringInitialisation)
{
    EXPECT_EQ(CALL(dlnadmsStart), -1);
    EXPECT_EQ(CALL(dlnadmsFinalize), -1);
    EXPECT_EQ(CALL(dlnadmsGetRegMode), -1);
    // A format of 69 characters is too long and an empty one is refused, while no format at all is
    // accepted further down.
    EXPECT_EQ(Initialize(std::string(69, 'u').c_str()), 9);
    EXPECT_EQ(Initialize(""), 9);

    struct Case {
        const char* key;
        int value;
    };
    // One value is broken per row: 1023 is just below the first port accepted, 70000 does not fit
    // into 16 bits, an allowed list needs at least one place, and the result limit may not be
    // negative.
    const Case badSpecs[] = {{"port_number", 1023},
                             {"port_number", 0},
                             {"streaming_port_number", 70000},
                             {"allowed_list_max", 0},
                             {"cds_result_max", -1}};
    for (const Case& c : badSpecs) {
        SCOPED_TRACE(c.key);
        Put(c.key, c.value);
        EXPECT_EQ(Initialize(), 9);
        // The four values are put back whichever was broken, so the next row again has a single
        // fault.
        Put("port_number", kDevicePort);
        Put("streaming_port_number", kStreamingPort);
        Put("allowed_list_max", 4);
        Put("cds_result_max", 100);
    }

    // Without the description the core cannot start; a later try succeeds once it is back.
    unlink((base.path + "/MediaServer.xml").c_str());
    // The failed try must leave nothing behind: the start below is refused, and the next
    // Initialize answers 0 and not 3.
    EXPECT_EQ(Initialize(), -1);
    EXPECT_EQ(CALL(dlnadmsStart), -1);
    PirlWriteFile(base.path + "/MediaServer.xml",
                  PirlReadFile(PIRL_TEST_FIXTURES_DIR "/mediaserver-root/MediaServer.xml"));
    // The %s is replaced by the interface's MAC as twelve hex digits without separators.
    ASSERT_EQ(Initialize("uuid:4c69-%s"), 0);
    EXPECT_EQ(Initialize(), 3); // already initialised
    jstring udn = CALL(dlnadmsGetUDN);
    const char* chars = env->GetStringUTFChars(udn, nullptr);
    EXPECT_STREQ(chars, ("uuid:4c69-02000000" + std::string("0301")).c_str()); // the veth's MAC
    env->ReleaseStringUTFChars(udn, chars);
    env->DeleteLocalRef(udn);
    // Automatic registration is off until the app turns it on, whatever the device specification says.
    EXPECT_EQ(CALL(dlnadmsGetRegMode), 1);
    EXPECT_EQ(CALL(dlnadmsFinalize), 0);
    // The status query still answers after the finalisation and says stopped, where the mode query
    // would give -1.
    EXPECT_EQ(CALL(dlnadmsGetStatus), 1);
}

// What Java set before the initialisation wins over the specification; an interface without a
// MAC gives a UDN ending in twelve zeros.
TEST_F(DlnaDmsJniLifecycleNetTest, EarlySettingsAndAnInterfaceWithoutMac)
{
    jstring av = env->NewStringUTF("9.9"), mn = env->NewStringUTF("Early");
    // The fourth argument is the one read back as mn below; the null second one is left unset.
    EXPECT_EQ(CALL(dlnadmsSetXAvServerInfo, av, nullptr, mn, mn, av), 0);
    env->DeleteLocalRef(av);
    env->DeleteLocalRef(mn);
    // Chosen before the initialisation, because the UDN is made from this interface's MAC. It
    // takes precedence over default_nwif, and the loopback device has no hardware address.
    ASSERT_EQ(PirlDmsSetInterfaces("lo"), 0);
    ASSERT_EQ(Initialize("uuid:%s"), 0);
    PometDeviceInformation info;
    ASSERT_EQ(PirlDmsServerTexts::FillServerInfo(&info), 0);
    EXPECT_STREQ(info.av, "9.9"); // not the specification's 5.0
    EXPECT_STREQ(info.mn, "Early");
    PirlDmsServerTexts::FreeInfo(&info);
    jstring udn = CALL(dlnadmsGetUDN);
    const char* chars = env->GetStringUTFChars(udn, nullptr);
    EXPECT_STREQ(chars, "uuid:000000000000");
    env->ReleaseStringUTFChars(udn, chars);
    env->DeleteLocalRef(udn);
    EXPECT_EQ(CALL(dlnadmsFinalize), 0);
    // The chosen interface survives the finalisation, as the texts do, so both are set back for
    // the tests that follow.
    ASSERT_EQ(PirlDmsSetInterfaces(peer.LocalIf().c_str()), 0);
    PirlDmsServerTexts::Reset();
}

// Follows one client from unknown to pending to allowed by the table, and then shows the app's
// verdict overriding that table. The later half renames the running server and stops it, with the
// status lines checked on the way.
TEST_F(DlnaDmsJniLifecycleNetTest, ClientsDecidedByTheAppAndTheTable)
{
    ASSERT_EQ(Initialize(), 0);
    ASSERT_NO_FATAL_FAILURE(StartPumps());
    ASSERT_TRUE(StartServer());
    // StartServer already saw the status, but the callback line comes through the pump and may be
    // a little later.
    EXPECT_TRUE(PirlWaitUntil([this] { return SawLine("status 2"); }, 5000, 20));
    const std::string host = peer.LocalAddr();

    // No verdict from the app: the description passes, a new client's control goes pending.
    SetVerdict(-1);
    Reply description = Ask(peer, Get("/MediaServer.xml", host), host, kDevicePort);
    EXPECT_EQ(description.status, 200);
    EXPECT_TRUE(ParsesAsXml(description.body));
    EXPECT_EQ(Ask(peer, BrowsePost(host), host, kDevicePort).status, 403);
    // Two requests came from the same client, yet just one entry is pending.
    EXPECT_EQ(CALL(dlnadmsGetClientCount, 1), 1);
    jobject client = CALL(dlnadmsGetClientInfo, 1, 0);
    ASSERT_NE(client, nullptr);
    jclass cls = env->GetObjectClass(client);
    jstring mac = static_cast<jstring>(
        env->GetObjectField(client, env->GetFieldID(cls, "mMacAddress", "Ljava/lang/String;")));
    const char* macChars = env->GetStringUTFChars(mac, nullptr);
    EXPECT_STREQ(macChars, peer.PeerMac().c_str()); // from the kernel's ARP entry
    env->ReleaseStringUTFChars(mac, macChars);
    env->DeleteLocalRef(mac);

    // Allowed by the app's list: control passes.
    env->SetIntField(client, env->GetFieldID(cls, "mModeFlag", "I"), 0);
    EXPECT_EQ(CALL(dlnadmsUpdateClient, client), 0);
    // The check is for anything but 403, because the access decision matters here and not what
    // Browse answers.
    EXPECT_NE(Ask(peer, BrowsePost(host), host, kDevicePort).status, 403);
    env->DeleteLocalRef(cls);
    env->DeleteLocalRef(client);

    // The app's own verdict comes first: a denial refuses even the description.
    SetVerdict(1);
    // The table allows this client by now, so the refusal can come only from the verdict.
    EXPECT_EQ(Ask(peer, Get("/MediaServer.xml", host), host, kDevicePort).status, 403);
    SetVerdict(0);
    EXPECT_EQ(Ask(peer, Get("/MediaServer.xml", host), host, kDevicePort).status, 200);
    EXPECT_TRUE(PirlWaitUntil(
        [this] { return SawLine("notify 1 0 [" + peer.PeerMac() + "] " + peer.PeerAddr() + " [] []"); }, 5000,
        20));

    // A long friendly name with emoji is cut on a character, and the description still parses.
    std::string name = "Emoji ";
    // The same text is built twice, as UTF-8 for the comparison and as UTF-16 for Java. The loop
    // stops at 302 bytes, that is 6 + 74 * 4.
    std::u16string java = u"Emoji ";
    while (name.size() < 300) {
        name += "\xF0\x9F\x8E\xB5"; // U+1F3B5, a surrogate pair in Java
        java += u"\U0001F3B5";
    }
    // NewString takes UTF-16 directly. NewStringUTF expects modified UTF-8, in which an emoji is
    // not the four-byte sequence held in name.
    jstring fn = env->NewString(reinterpret_cast<const jchar*>(java.data()), static_cast<jsize>(java.size()));
    EXPECT_EQ(CALL(dlnadmsSetFN, fn), 0);
    env->DeleteLocalRef(fn);
    // Six bytes and 62 characters make 254. One more character would end at byte 258, past the
    // limit of 255, so the last byte stays unused.
    std::string expected = "<friendlyName>" + name.substr(0, 6 + 62 * 4) + "</friendlyName>";
    std::string body;
    // The description may show the old name for a while after the call, so it is fetched again
    // until the new one appears. The verdict is still 0, so these fetches are not refused.
    EXPECT_TRUE(PirlWaitUntil(
        [&] {
            body = Ask(peer, Get("/MediaServer.xml", host), host, kDevicePort).body;
            return body.find(expected) != std::string::npos;
        },
        15000, 100))
        << body;
    EXPECT_TRUE(ParsesAsXml(body));

    EXPECT_EQ(CALL(dlnadmsStop), 0);
    // Awaited before the pumps stop, since afterwards nothing would deliver the line.
    EXPECT_TRUE(PirlWaitUntil([this] { return SawLine("status 1"); }, 10000, 20));
    StopPumps();
    EXPECT_EQ(CALL(dlnadmsFinalize), 0);
    EXPECT_EQ(CALL(dlnadmsGetStatus), 1);
}

// Builds the requests that Get and BrowsePost do not cover. SUBSCRIBE gets the headers that
// eventing requires, and a body is filled with as many bytes as its length header announces.
std::string Request(const char* head, const std::string& path, const std::string& host, size_t bodyBytes = 0)
{
    std::string raw = std::string(head) + " " + path + " HTTP/1.1\r\nHOST: " + host + "\r\n";
    if (strcmp(head, "SUBSCRIBE") == 0) {
        raw += "CALLBACK: <http://" + host + ":1/>\r\nNT: upnp:event\r\nTIMEOUT: Second-300\r\n";
    }
    if (bodyBytes > 0) {
        raw += "CONTENT-TYPE: audio/mpeg\r\nCONTENT-LENGTH: " + std::to_string(bodyBytes) + "\r\n";
    }
    return raw + "Connection: close\r\n\r\n" + std::string(bodyBytes, 'x');
}

// The app's denial refuses every kind of request, the description included.
TEST_F(DlnaDmsJniLifecycleNetTest, AppDenialRefusesEveryKindOfRequest)
{
    ASSERT_EQ(Initialize(), 0);
    ASSERT_NO_FATAL_FAILURE(StartPumps());
    ASSERT_TRUE(StartServer());
    const std::string host = peer.LocalAddr();
    struct Case {
        const char* name;
        std::string raw;
        int port;
    };
    // Three of the requests go to the device port and two to the streaming port, so both listeners
    // have to ask for the verdict.
    const Case cases[] = {
        {"description", Get("/MediaServer.xml", host), kDevicePort},
        {"control", BrowsePost(host), kDevicePort},
        {"eventing", Request("SUBSCRIBE", "/upnp/event/ContentDirectory", host), kDevicePort},
        {"stream", Get("/content/1", host), kStreamingPort},
        {"upload", Request("POST", "/dlna/upload/1", host, 100000), kStreamingPort},
    };
    SetVerdict(0);
    // Shows that a search reaches the server and its answer comes back. Without this the silence
    // expected below could just as well be a broken link.
    EXPECT_TRUE(Searched(peer));
    SetVerdict(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Ask(peer, c.raw, host, c.port).status, 403);
    }
    EXPECT_FALSE(Searched(peer)); // no answer to a denied search
    EXPECT_TRUE(PirlWaitUntil(
        [this] { return SawLine("notify 3 0 [" + peer.PeerMac() + "] " + peer.PeerAddr() + " [] []"); }, 5000,
        20));
    StopPumps();
}

// Without a readable MAC (skipped, or for a client routed from outside the subnet) a client is
// keyed by its address, and the app sees an empty MAC.
TEST_F(DlnaDmsJniLifecycleNetTest, ClientsWithoutMacAreKeyedByAddress)
{
    ASSERT_EQ(Initialize(), 0);
    ASSERT_NO_FATAL_FAILURE(StartPumps());
    ASSERT_TRUE(StartServer());
    const std::string host = peer.LocalAddr();
    // This address lies outside the link's subnet, so the server has no ARP entry for it to take a
    // MAC from.
    const char routed[] = "198.19.3.2";
    // The peer gets the address, then a route that uses it as the source towards the server, and
    // the server's side gets a route back. Without the last one the replies would not reach the
    // peer.
    ASSERT_EQ(peer.PeerSh(std::string("ip addr add ") + routed + "/32 dev " + peer.PeerIf()), 0);
    ASSERT_EQ(peer.PeerSh("ip route replace " + host + "/32 dev " + peer.PeerIf() + " src " + routed), 0);
    ASSERT_EQ(PirlVethPeer::Sh(std::string("ip route add ") + routed + "/32 dev " + peer.LocalIf()), 0);
    SetVerdict(-1);

    EXPECT_EQ(Ask(peer, BrowsePost(host), host, kDevicePort, routed).status, 403);
    EXPECT_EQ(control()->GetEntryState(VaskString((std::string("ip:") + routed).c_str())),
              VASK_NAC_STATE_PENDING);

    // The property is switched while the server runs and applies to the next request. From then on
    // the peer's ordinary address is keyed by IP too, although its MAC could be read.
    jstring key = env->NewStringUTF("PirlDmsSkipGettingMacAddress"), on = env->NewStringUTF("true");
    EXPECT_EQ(CALL(dlnadmsSetProperty, key, on), 0);
    env->DeleteLocalRef(key);
    env->DeleteLocalRef(on);
    EXPECT_EQ(Ask(peer, BrowsePost(host), host, kDevicePort, peer.PeerAddr().c_str()).status, 403);
    EXPECT_EQ(control()->GetEntryState(VaskString(("ip:" + peer.PeerAddr()).c_str())),
              VASK_NAC_STATE_PENDING);
    // Both entries belong to the same peer, but two addresses make two clients once no MAC is
    // used.
    EXPECT_EQ(CALL(dlnadmsGetClientCount, 1), 2);
    // The app was asked with no MAC, although the peer's ARP entry exists.
    jclass cls = env->GetObjectClass(check);
    // check records the questions it was asked. The last one belongs to the request from the
    // peer's ordinary address, made after the property was set.
    jobjectArray infos = static_cast<jobjectArray>(env->CallObjectMethod(
        check, env->GetMethodID(cls, "infos", "()[Lcom/tavo/pirl/dlna/PirlNacAccessCheckInfo;")));
    ASSERT_FALSE(env->ExceptionCheck());
    jsize n = env->GetArrayLength(infos);
    ASSERT_GE(n, 2);
    jobject last = env->GetObjectArrayElement(infos, n - 1);
    jclass infoClass = env->GetObjectClass(last);
    jstring mac = static_cast<jstring>(
        env->GetObjectField(last, env->GetFieldID(infoClass, "mClientMacAddress", "Ljava/lang/String;")));
    // An absent MAC arrives as an empty string and not as null, or this call would fail.
    EXPECT_EQ(env->GetStringLength(mac), 0);
    for (jobject ref : {static_cast<jobject>(mac), static_cast<jobject>(infoClass), last,
                        static_cast<jobject>(infos), static_cast<jobject>(cls)}) {
        env->DeleteLocalRef(ref);
    }
    // Allowing one leaves the other pending.
    jobject allow = nullptr;
    {
        jclass clientClass = env->FindClass("com/tavo/pirl/dlna/ClientInfo");
        allow = env->NewObject(clientClass, env->GetMethodID(clientClass, "<init>", "()V"));
        const char* fields[] = {"mMacAddress", "mIpAddress", "mFriendlyName", "mAvClientInfo"};
        // The first value has to match the pending entry's key, prefix included. The mode field is
        // left as the constructor sets it, and the update is expected to allow the client.
        std::string values[] = {std::string("ip:") + routed, routed, "Routed", ""};
        for (int i = 0; i < 4; ++i) {
            jstring v = env->NewStringUTF(values[i].c_str());
            env->SetObjectField(allow, env->GetFieldID(clientClass, fields[i], "Ljava/lang/String;"), v);
            env->DeleteLocalRef(v);
        }
        env->DeleteLocalRef(clientClass);
    }
    EXPECT_EQ(CALL(dlnadmsUpdateClient, allow), 0);
    env->DeleteLocalRef(allow);
    // The allowed address now gets past the access check, while the other address is still
    // refused, so the two entries are decided separately.
    EXPECT_NE(Ask(peer, BrowsePost(host), host, kDevicePort, routed).status, 403);
    EXPECT_EQ(Ask(peer, BrowsePost(host), host, kDevicePort, peer.PeerAddr().c_str()).status, 403);
    StopPumps();
}

// A worker that waits for Java's verdict when the server is finalised gets none and finishes
// its request; nothing touches what the finalisation freed (the address sanitizer build says).
TEST_F(DlnaDmsJniLifecycleNetTest, FinalizeReleasesAWorkerWaitingForItsVerdict)
{
    ASSERT_EQ(Initialize(), 0);
    ASSERT_NO_FATAL_FAILURE(StartPumps());
    ASSERT_TRUE(StartServer());
    // Far above the 3 s that Java will take, so running into this limit cannot be what releases
    // the worker.
    dmsSetAccessCheckTimeoutMs(20000);
    jclass cls = env->GetObjectClass(check);
    env->SetLongField(check, env->GetFieldID(cls, "delayMs", "J"), 3000);
    env->DeleteLocalRef(cls);
    const std::string host = peer.LocalAddr();
    Reply reply;
    // Runs beside the test, because Ask blocks until the answer comes and the finalisation has to
    // fall in between.
    std::thread client([&] { reply = Ask(peer, Get("/MediaServer.xml", host), host, kDevicePort); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the pump holds the check now
    int64_t start = PirlNowMs();
    EXPECT_EQ(CALL(dlnadmsFinalize), 0);
    // Half a second of Java's 3 s has passed, so waiting for the verdict would take about 2500 ms
    // more. Anything shorter shows that the finalisation released the worker.
    EXPECT_LT(PirlNowMs() - start, 2500); // the worker did not wait for Java
    // The reply is written by the client thread and may be read only after this join.
    client.join();
    EXPECT_NE(reply.status, 0); // answered, by the table
    EXPECT_EQ(CALL(dlnadmsGetStatus), 1);
    // The pumps are still running after the finalisation. Their natives return at once by then,
    // and removing the callback ends their loops.
    StopPumps();
    // The limit is not part of the fixture and would otherwise carry over into later tests.
    dmsSetAccessCheckTimeoutMs(PIRL_DMS_ACCESS_CHECK_TIMEOUT_MS);
}

// Clients browse, fetch and stream while Java renames the server, changes the X-AV texts and the
// client lists, and stops and starts it. Every answer is a whole HTTP answer; nothing crashes
// or races (the sanitizer builds say).
TEST_F(DlnaDmsJniLifecycleNetTest, ClientsWhileJavaChangesTheServer)
{
    ASSERT_EQ(Initialize(), 0);
    ASSERT_NO_FATAL_FAILURE(StartPumps());
    ASSERT_TRUE(StartServer());
    // Mode 0 turns automatic registration on, so the Browse client does not stay pending and waits
    // for no decision by the app.
    EXPECT_EQ(CALL(dlnadmsSetRegMode, 0), 0); // the peer is registered on its first control request
    const std::string host = peer.LocalAddr();
    // The client threads and the test thread share these without a lock, hence the atomics.
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0}, broken{0};
    std::vector<std::thread> clients;
    // Client 0 browses, client 1 fetches the description and client 2 streams from the other port.
    // The cap of 200 requests bounds a client's work even if the flag were set late.
    for (int c = 0; c < 3; ++c) {
        clients.emplace_back([&, c] {
            for (int i = 0; !stop.load() && i < 200; ++i) {
                std::string raw =
                    c == 0 ? BrowsePost(host) : Get(c == 1 ? "/MediaServer.xml" : "/content/1", host);
                // A status from 200 to 599 counts as answered, so a 403 does too. Another non-zero
                // status counts as broken. A status of 0 adds nothing to either, because a
                // connection refused while the server is stopped is expected.
                Reply r = Ask(peer, raw, host, c == 2 ? kStreamingPort : kDevicePort);
                // A stopped server refuses the connection; a running one answers in full.
                (r.status >= 200 && r.status < 600 ? answered : broken) += r.status != 0 ? 1 : 0;
            }
        });
    }
    for (int round = 0; round < 10; ++round) {
        std::string name = "Server " + std::to_string(round);
        jstring fn = env->NewStringUTF(name.c_str());
        EXPECT_EQ(CALL(dlnadmsSetFN, fn), 0);
        env->DeleteLocalRef(fn);
        jstring av = env->NewStringUTF("5.0"), mn = env->NewStringUTF(name.c_str());
        EXPECT_EQ(CALL(dlnadmsSetXAvServerInfo, av, nullptr, av, mn, av), 0);
        env->DeleteLocalRef(av);
        env->DeleteLocalRef(mn);
        // Takes the first client of the combined lists and writes it back unchanged, to touch the
        // lists while requests read them. It is null as long as no client is registered.
        jobject listed = CALL(dlnadmsGetClientInfo, 100, 0);
        if (listed != nullptr) {
            (void)CALL(dlnadmsUpdateClient, listed);
            env->DeleteLocalRef(listed);
        }
        EXPECT_GE(CALL(dlnadmsGetClientCount, 100), 0);
        // Two of the ten rounds take the server down for 200 ms, so that clients meet refused
        // connections and requests cut short.
        if (round == 3 || round == 7) {
            EXPECT_EQ(CALL(dlnadmsStop), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            EXPECT_EQ(CALL(dlnadmsStart), 0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The flag is set before the joins; the clients would otherwise run on to their cap.
    stop.store(true);
    for (std::thread& t : clients) {
        t.join();
    }
    // Guards against a run in which no request got through and the count of broken answers would
    // mean nothing.
    EXPECT_GT(answered.load(), 0);
    EXPECT_EQ(broken.load(), 0);
    StopPumps();
    EXPECT_EQ(CALL(dlnadmsFinalize), 0);
}

// Repeated cycles leave nothing behind (the leak checker of the sanitizer build says so).
TEST_F(DlnaDmsJniLifecycleNetTest, RepeatedCycles)
{
    // A second Initialize would answer 3 if the finalisation before it had left the server
    // initialised.
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_EQ(Initialize(), 0);
        ASSERT_NO_FATAL_FAILURE(StartPumps());
        ASSERT_TRUE(StartServer());
        EXPECT_EQ(CALL(dlnadmsStop), 0);
        // Waits until the stop has taken effect, so these are orderly cycles. The next test
        // finalises without this wait.
        EXPECT_TRUE(PirlWaitUntil([this] { return CALL(dlnadmsGetStatus) == 1; }, 10000, 20));
        StopPumps();
        ASSERT_EQ(CALL(dlnadmsFinalize), 0);
    }
}

// Java threads use the access control, the client lists, the database and both pumps while the
// main thread builds, runs and tears the server down again and again, as a careless app may: no
// native touches a freed part (the address sanitizer build says), each answers a defined value,
// and every thread ends.
TEST_F(DlnaDmsJniLifecycleNetTest, NativesRacingInitialiseAndFinalize)
{
    // The pumps start before anything is initialised, so they too run through the construction and
    // the teardown.
    ASSERT_NO_FATAL_FAILURE(StartPumps());
    JavaVM* vm = PirlTestJvm::Vm(PIRL_TEST_JAVA_CLASSPATH);
    std::atomic<bool> racing{true};
    std::atomic<int> calls{0}, undefined{0};
    std::vector<std::thread> users;
    // User 0 keeps setting mode 1 while the other two set mode 0, so the mode really changes under
    // the readers.
    for (int u = 0; u < 3; ++u) {
        users.emplace_back([&, u] {
            JNIEnv* own = nullptr;
            if (vm->AttachCurrentThread(reinterpret_cast<void**>(&own), nullptr) != JNI_OK) {
                // A thread that cannot attach counts as a fault; otherwise the test could pass
                // with fewer threads than intended.
                ++undefined;
                return;
            }
// The counterpart of CALL for this thread, with the env it got when it attached.
#define OWN(name, ...) Java_com_tavo_pirl_dlna_DlnaDmsJni_##name(own, nullptr, ##__VA_ARGS__)
            jstring key = own->NewStringUTF("PirlDmsSkipGettingMacAddress");
            jstring value = own->NewStringUTF("false");
            while (racing.load()) {
                int mode = OWN(dlnadmsGetRegMode);
                int set = OWN(dlnadmsSetRegMode, u == 0 ? 1 : 0);
                int count = OWN(dlnadmsGetClientCount, 100);
                jobject listed = OWN(dlnadmsGetClientInfo, 100, 0);
                if (listed != nullptr) {
                    (void)OWN(dlnadmsUpdateClient, listed);
                    own->DeleteLocalRef(listed);
                }
                int property = OWN(dlnadmsSetProperty, key, value);
                int id = OWN(dlnadmsUpdateID);
                // The accepted values cover a server that is up and one that is not: the mode is
                // -1, 0 or 1, setting it gives 0 or -1, the count is never negative, and
                // dlnadmsUpdateID gives 0 or -3. The property has to be accepted in both states.
                if (mode < -1 || mode > 1 || (set != 0 && set != -1) || count < 0 || property != 0 ||
                    (id != 0 && id != -3)) {
                    ++undefined;
                }
                ++calls;
            }
            own->DeleteLocalRef(key);
            own->DeleteLocalRef(value);
            EXPECT_FALSE(own->ExceptionCheck());
#undef OWN
            // The local references are released and the exception check is made before this,
            // because own is invalid after the detach.
            vm->DetachCurrentThread();
        });
    }
    const int64_t start = PirlNowMs();
    for (int cycle = 0; cycle < 4; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_EQ(Initialize(), 0);
        EXPECT_EQ(CALL(dlnadmsStart), 0);
        // The pauses are 0, 40, 80 and 120 ms, so the stop meets the starting server at different
        // stages. The status is not awaited, and the first cycle stops it right after the start.
        std::this_thread::sleep_for(std::chrono::milliseconds(cycle * 40));
        EXPECT_EQ(CALL(dlnadmsStop), 0);
        ASSERT_EQ(CALL(dlnadmsFinalize), 0);
    }
    // The users end before the pumps. A user stuck in a native would show as a hang at the join.
    racing.store(false);
    for (std::thread& t : users) {
        t.join();
    }
    StopPumps();
    // Catches natives that wait for one another until some time limit ends it, which would make
    // the cycles crawl without failing.
    EXPECT_LT(PirlNowMs() - start, 60000);
    EXPECT_GT(calls.load(), 0);
    EXPECT_EQ(undefined.load(), 0);
    // After the last finalisation the mode is unknown again, whatever the racing threads set
    // before.
    EXPECT_EQ(CALL(dlnadmsGetRegMode), -1);
}

} // namespace
