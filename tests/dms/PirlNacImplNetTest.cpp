// The media server's access check on the loopback interface of a private namespace: the
// app's verdict first, then the interface check, local access and the table by request
// class. Client MACs come from an ARP-cache file of the test; a client missing from it fails
// the lookup. The end-to-end case runs the real access-check and status pumps in the VM.
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "PirlDeviceObserverImpl.h"
#include "PirlDmsAccessControl.h"
#include "PirlDmsDeviceEvents.h"
#include "PirlNacImpl.h"
#include "PirlNetworkAccessControl.h"
#include "PirlTestJvmLoaded.h"
#include "PirlTestWait.h"
#include "PplNetTestHooks.h"
#include "VaskDevNacAccessClassifierImpl.h"
#include "VaskHttpAccessInfo.h"
#include "VaskStatus.h"

using namespace _PirlNetworkAccessControlInterface;

namespace
{

// Each test builds a Request, sends it through PirlNacImpl::CheckAccess and compares the return
// code with what the recording app was asked and told. The suite points the ARP lookup at its own
// cache file before the first test, while SetUp gives a fresh nac with an empty table and
// automatic mode off. The classifier turns method and local port into the request class that the
// notifications report as a layer. The last test replaces the recording app with the real
// PirlDmsAccessControl on both nac and observer, so a second thread is needed there to bring the
// verdict.
const unsigned int kDevicePort = 8080;
const unsigned int kStreamingPort = 8200;

// Building a std::string from a null pointer is undefined, and a notification can carry a null
// MAC. The marker keeps that case distinct from an empty MAC, as in the expected "1 0 (null)".
std::string Text(const char* s)
{
    return s != nullptr ? s : "(null)";
}

// The app as a C++ double: a fixed verdict, and copies of what it was asked and told.
class RecordingNac : public IPirlDeviceNac
{
  public:
    struct Checked {
        std::string mac, ip, method, uri, localIp, avClientInfo, physicalUnitInfo, soapAction;
        int port, localPort;
        bool fromLocal;
    };
    int CheckAccess(_ACCESS_CHECK_INFO* info) override
    {
        // The initialisers are positional and must follow the declaration order in Checked: eight
        // texts, two ports, then the flag. Two swapped texts would still compile. The std::string
        // copies keep the record valid however long info lives.
        checks.push_back({info->clientMacAddress, info->clientIpAddress, info->method, info->uri,
                          info->localIpAddress, info->avClientInfo, info->physicalUnitInfo, info->soapAction,
                          info->clientPort, info->localPort, info->accessFromLocal});
        return verdict;
    }
    int DeviceNotify(_ACCESS_NOTIFY_INFO* info) override
    {
        notified.push_back(std::to_string(info->layer) + " " + std::to_string(info->status) + " " +
                           Text(info->clientMacAddress));
        return 0;
    }
    // 0 allows and 1 denies outright. The rows with -1 or 2 expect the check to go on to the
    // interface, local and class rules, so by default the app leaves the decision to nac.
    int verdict = -1;
    std::vector<Checked> checks;
    std::vector<std::string> notified;
};

// One request as the HTTP server hands it to the access control.
struct Request {
    VaskHttpRequest request;
    VaskHttpResponse response;
    VaskAddress client, local;
    // Built from pointers to the four members above, so it is declared last and destroyed first.
    // For the same reason a Request must stay where it was constructed.
    std::unique_ptr<VaskHttpAccessInfo> info;

    Request(const char* method, const char* uri, const char* clientIp, const char* localIp,
            unsigned int localPort)
    {
        request.SetMethod(method);
        request.SetURI(uri);
        client.SetIpAddress(clientIp);
        // A fixed client port, so that the tests can check that it reaches the app and the Java
        // object unchanged.
        client.SetPort(40001);
        local.SetIpAddress(localIp);
        local.SetPort(static_cast<int>(localPort));
        info.reset(new VaskHttpAccessInfo(&request, &response, &client, &local));
    }
};

class PirlNacImplNetTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // The process id in the name keeps test processes running at the same time from
        // overwriting each other's file.
        snprintf(s_arpPath, sizeof(s_arpPath), "/tmp/pirl-nac-arp-%d.txt", static_cast<int>(getpid()));
        FILE* file = fopen(s_arpPath, "w");
        ASSERT_NE(file, nullptr);
        fputs("IP address       HW type     Flags       HW address            Mask     Device\n"
              "127.0.0.2        0x1         0x2         02:00:00:00:00:02     *        lo\n"
              "127.0.0.4        0x1         0x2         02:00:00:00:00:04     *        lo\n",
              file);
        fclose(file);
        // The path is installed only after fclose, when the rows are flushed and a lookup can read
        // all of them.
        PplNetTestSetArpCachePath(s_arpPath);
        PplNetTestSetPingPath("");
    }
    static void TearDownTestSuite()
    {
        // The hooks are process-wide, so they have to be changed back for later suites. This comes
        // before unlink, so that no lookup is pointed at a deleted file.
        PplNetTestSetArpCachePath(nullptr);
        PplNetTestSetPingPath(nullptr);
        unlink(s_arpPath);
    }
    // Also called by hand for each row of the decision table. Replacing nac drops its entries and
    // settings, but app keeps its records and verdict, so a caller that needs those reset must do
    // it itself.
    void SetUp() override
    {
        // A short ARP wait: the clients missing from the cache file never answer.
        nac.reset(new PirlNacImpl(classifier, &observer, 4, 4, 2, 50, 0));
        ASSERT_EQ(nac->SetInterface(VaskCsvString("lo")), VASK_OK);
        ASSERT_EQ(nac->SetAutoMode(false), VASK_OK);
        // The app has two roles, giving verdicts and receiving notifications, and is registered on
        // nac and observer alike. A test that changes the app has to change both.
        nac->SetCallback(&app);
        observer.SetCallback(&app);
    }
    int Ask(Request& r) { return nac->CheckAccess(*r.info); }

    static char s_arpPath[64];
    RecordingNac app;
    // The two ports separate the classes: a GET on 8080 is a description (layer 1), a GET on 8200
    // a stream (layer 3), and a POST on 8080 is control (layer 2).
    VaskDevNacAccessClassifierImpl classifier{kDevicePort, kStreamingPort};
    PirlDeviceObserverImpl observer;
    // Declared after classifier and observer, which it is constructed with, so that it is
    // destroyed before them.
    std::unique_ptr<PirlNacImpl> nac;
};

char PirlNacImplNetTest::s_arpPath[64];

TEST_F(PirlNacImplNetTest, DecidesInOrderAppInterfaceLocalThenTable)
{
    struct Case {
        const char* name;
        int verdict;
        bool autoMode;
        bool skipMac;
        const char* method;
        const char* client;
        const char* local;
        unsigned int port;
        int expected;
        // Null means that no notification at all is expected, as for the unknown method, which
        // belongs to no class.
        const char* notified; // "layer status mac"
        const char* key;      // the table's entry for the client, or null for none
        // Compared only when key is set; the other rows carry VASK_NAC_STATE_NONE as a filler.
        VaskNacState state;
    };
    // Each row is built to be decided by one step. The local POST, for example, would go pending
    // if it reached the table in manual mode, so being allowed without an entry shows that the
    // local rule came first. Likewise BREW runs in automatic mode, where a known class from a new
    // client would be allowed.
    const Case cases[] = {
        {"app allows control", 0, false, false, "POST", "127.0.0.2", "127.0.0.1", kDevicePort,
         VASK_ACCESS_ALLOWED, "2 1 02:00:00:00:00:02", nullptr, VASK_NAC_STATE_NONE},
        {"app denies a stream", 1, false, false, "GET", "127.0.0.2", "127.0.0.1", kStreamingPort,
         VASK_ERR_ACCESS_DENIED, "3 0 02:00:00:00:00:02", nullptr, VASK_NAC_STATE_NONE},
        {"address of no configured interface", -1, false, false, "GET", "127.0.0.2", "127.0.0.9", kDevicePort,
         VASK_ERR_ACCESS_DENIED, "1 0 (null)", nullptr, VASK_NAC_STATE_NONE},
        {"the device itself, before any class", 2, false, false, "POST", "127.0.0.1", "127.0.0.1",
         kDevicePort, VASK_ACCESS_ALLOWED, "2 1 (null)", nullptr, VASK_NAC_STATE_NONE},
        {"search passes without the table", -1, false, false, "M-SEARCH", "127.0.0.2", "127.0.0.1", 1900,
         VASK_ACCESS_ALLOWED, "0 1 02:00:00:00:00:02", nullptr, VASK_NAC_STATE_NONE},
        {"description passes without the table", 2, false, false, "GET", "127.0.0.2", "127.0.0.1",
         kDevicePort, VASK_ACCESS_ALLOWED, "1 1 02:00:00:00:00:02", nullptr, VASK_NAC_STATE_NONE},
        {"a new client's control goes pending", -1, false, false, "POST", "127.0.0.2", "127.0.0.1",
         kDevicePort, VASK_ERR_ACCESS_DENIED, "2 0 02:00:00:00:00:02", "02:00:00:00:00:02",
         VASK_NAC_STATE_PENDING},
        {"auto mode allows a new client", -1, true, false, "GET", "127.0.0.2", "127.0.0.1", kStreamingPort,
         VASK_ACCESS_ALLOWED, "3 1 02:00:00:00:00:02", "02:00:00:00:00:02", VASK_NAC_STATE_ALLOWED},
        {"a failed lookup keys by address", -1, false, false, "POST", "127.0.0.3", "127.0.0.1", kDevicePort,
         VASK_ERR_ACCESS_DENIED, "2 0 ip:127.0.0.3", "ip:127.0.0.3", VASK_NAC_STATE_PENDING},
        {"the skip flag keys by address", -1, true, true, "POST", "127.0.0.2", "127.0.0.1", kDevicePort,
         VASK_ACCESS_ALLOWED, "2 1 ip:127.0.0.2", "ip:127.0.0.2", VASK_NAC_STATE_ALLOWED},
        {"an unknown method is denied", -1, true, false, "BREW", "127.0.0.2", "127.0.0.1", kDevicePort,
         VASK_ERR_ACCESS_DENIED, nullptr, nullptr, VASK_NAC_STATE_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework runs SetUp once per test, but each row needs an empty table. Otherwise the
        // entry left pending for 02:00:00:00:00:02 by one row would mean that the client is no
        // longer new in the automatic-mode row after it.
        SetUp();
        // These records belong to the fixture and survive SetUp, so without clearing them the
        // count of one check per row would fail from the second row on.
        app.checks.clear();
        app.notified.clear();
        app.verdict = c.verdict;
        // Has to follow SetUp, which switches automatic mode off.
        ASSERT_EQ(nac->SetAutoMode(c.autoMode), VASK_OK);
        nac->SetSkipGettingMacAddress(c.skipMac);
        Request r(c.method, "/x", c.client, c.local, c.port);
        EXPECT_EQ(Ask(r), c.expected);
        // A denial also prepares the answer inside CheckAccess: status 403 and a body drop limit
        // of 20480. An allowed request shows a limit of -1.
        if (c.expected == VASK_ERR_ACCESS_DENIED) {
            EXPECT_EQ(r.response.GetStatusCode(), 403);
            EXPECT_EQ(r.info->GetBodyDropLimit(), 20480);
        } else {
            EXPECT_EQ(r.info->GetBodyDropLimit(), -1);
        }
        // The app is asked exactly once in each row, even where its answer doesn't settle the
        // matter, such as a local client or an unknown method.
        ASSERT_EQ(app.checks.size(), 1u);
        // The app sees the MAC as the lookup left it: empty when it failed or was skipped (the
        // lookup needs the interface the request came in on).
        bool known = !c.skipMac && strcmp(c.client, "127.0.0.2") == 0 && strcmp(c.local, "127.0.0.1") == 0;
        EXPECT_EQ(app.checks[0].mac, known ? "02:00:00:00:00:02" : "");
        if (c.notified != nullptr) {
            // Comparing the whole vector also proves that the decision was reported once and not
            // repeated.
            EXPECT_EQ(app.notified, std::vector<std::string>({c.notified}));
        } else {
            EXPECT_TRUE(app.notified.empty());
        }
        // Requests settled by the app, the interface, the local rule or a class that passes freely
        // must leave no entry, whether they were allowed or denied.
        EXPECT_EQ(nac->NumOfEntries(), c.key != nullptr ? 1 : 0);
        if (c.key != nullptr) {
            EXPECT_EQ(nac->GetEntryState(VaskString(c.key)), c.state);
        }
    }
}

// Header values must arrive character for character, with quotes and semicolons, since the app
// gets them as plain text and not as parsed fields.
TEST_F(PirlNacImplNetTest, TheAppReceivesTheRequestAsItCame)
{
    app.verdict = 0;
    Request r("POST", "/upnp/control/ContentDirectory", "127.0.0.2", "127.0.0.1", kDevicePort);
    r.request.SetHeader("X-AV-Client-Info", "av=5.0; cn=\"Maker\"; mn=\"Model\"; mv=\"1.0\";");
    r.request.SetHeader("X-AV-Physical-Unit-Info", "pa=\"Living room\";");
    r.request.SetHeader("SOAPACTION", "\"urn:schemas-upnp-org:service:ContentDirectory:1#Browse\"");
    EXPECT_EQ(Ask(r), VASK_ACCESS_ALLOWED);
    ASSERT_EQ(app.checks.size(), 1u);
    const RecordingNac::Checked& c = app.checks[0];
    EXPECT_EQ(c.method, "POST");
    EXPECT_EQ(c.uri, "/upnp/control/ContentDirectory");
    EXPECT_EQ(c.ip, "127.0.0.2");
    EXPECT_EQ(c.port, 40001);
    EXPECT_EQ(c.localIp, "127.0.0.1");
    EXPECT_EQ(c.localPort, static_cast<int>(kDevicePort));
    EXPECT_FALSE(c.fromLocal);
    EXPECT_EQ(c.avClientInfo, "av=5.0; cn=\"Maker\"; mn=\"Model\"; mv=\"1.0\";");
    EXPECT_EQ(c.physicalUnitInfo, "pa=\"Living room\";");
    EXPECT_EQ(c.soapAction, "\"urn:schemas-upnp-org:service:ContentDirectory:1#Browse\"");

    // Absent headers reach the app as empty texts.
    Request plain("GET", "/d.xml", "127.0.0.1", "127.0.0.1", kDevicePort);
    EXPECT_EQ(Ask(plain), VASK_ACCESS_ALLOWED);
    ASSERT_EQ(app.checks.size(), 2u);
    EXPECT_EQ(app.checks[1].avClientInfo, "");
    EXPECT_EQ(app.checks[1].soapAction, "");
    EXPECT_TRUE(app.checks[1].fromLocal);
}

// Two clients without a readable MAC stay two clients: one allowed does not allow the other.
TEST_F(PirlNacImplNetTest, ClientsWithoutMacAreNotMerged)
{
    nac->SetSkipGettingMacAddress(true);
    Request first("POST", "/c", "127.0.0.4", "127.0.0.1", kDevicePort);
    Request second("POST", "/c", "127.0.0.5", "127.0.0.1", kDevicePort);
    EXPECT_EQ(Ask(first), VASK_ERR_ACCESS_DENIED);
    EXPECT_EQ(Ask(second), VASK_ERR_ACCESS_DENIED);
    EXPECT_EQ(nac->NumOfEntries(VASK_NAC_STATE_PENDING), 2);
    ASSERT_EQ(nac->ChangeEntryState(VaskString("ip:127.0.0.4"), VASK_NAC_STATE_ALLOWED), VASK_OK);
    // New Request objects are used because the first two already carry the 403 of their denial.
    Request again("POST", "/c", "127.0.0.4", "127.0.0.1", kDevicePort);
    // A different class from the client's first request: the entry belongs to the client, so a
    // pending control request also holds back its streams.
    Request other("GET", "/s", "127.0.0.5", "127.0.0.1", kStreamingPort);
    EXPECT_EQ(Ask(again), VASK_ACCESS_ALLOWED);
    EXPECT_EQ(Ask(other), VASK_ERR_ACCESS_DENIED);
    EXPECT_EQ(nac->GetEntryState(VaskString("ip:127.0.0.5")), VASK_NAC_STATE_PENDING);
}

// Automatic registration allows new clients until the allowed list is full; later ones wait.
TEST_F(PirlNacImplNetTest, AutoModeFillsTheAllowedListThenPends)
{
    PirlNacImpl small(classifier, &observer, 1, 2, 2, 50, 0);
    ASSERT_EQ(small.SetInterface(VaskCsvString("lo")), VASK_OK);
    small.SetSkipGettingMacAddress(true);
    ASSERT_EQ(small.SetAutoMode(true), VASK_OK);
    Request first("POST", "/c", "127.0.0.2", "127.0.0.1", kDevicePort);
    Request second("POST", "/c", "127.0.0.4", "127.0.0.1", kDevicePort);
    EXPECT_EQ(small.CheckAccess(*first.info), VASK_ACCESS_ALLOWED);
    EXPECT_EQ(small.CheckAccess(*second.info), VASK_ERR_ACCESS_DENIED);
    EXPECT_EQ(small.GetEntryState(VaskString("ip:127.0.0.2")), VASK_NAC_STATE_ALLOWED);
    EXPECT_EQ(small.GetEntryState(VaskString("ip:127.0.0.4")), VASK_NAC_STATE_PENDING);
}

TEST_F(PirlNacImplNetTest, AssemblyReportsThroughTheRegisteredCallback)
{
    PirlNetworkAccessControl built(VaskCsvString("lo"), kDevicePort, kStreamingPort, 2, 2, 2);
    ASSERT_NE(built.getNacInstance(), nullptr);
    built.registerCallback(&app);
    // Set explicitly, so that the denial doesn't depend on the mode the assembled object starts
    // in. With the app's verdict at -1, the new client goes to the table and has to wait.
    built.getNacInstance()->SetAutoMode(false);
    Request r("GET", "/s", "127.0.0.2", "127.0.0.1", kStreamingPort);
    EXPECT_EQ(built.getNacInstance()->CheckAccess(*r.info), VASK_ERR_ACCESS_DENIED);
    EXPECT_EQ(app.notified, std::vector<std::string>({"3 0 02:00:00:00:00:02"}));
}

// The whole path of one request through the real pumps: the worker waits for Java's verdict,
// and the decision reaches the status pump as a notification.
TEST_F(PirlNacImplNetTest, VerdictThroughTheJavaPumps)
{
    // A fatal assertion inside a helper returns only from that helper. The wrapper ends this test
    // too, before env is used without a VM.
    ASSERT_NO_FATAL_FAILURE(PirlLoadOnTestJvm());
    JNIEnv* env = PirlTestJvm::Env(PIRL_TEST_JAVA_CLASSPATH);
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(dmsEventsInitialize(), 0);
    // Follows the initialisation; the end of the test undoes these steps in reverse, clearing the
    // flag before closing and finalising.
    dmsEventsSetCallbackRegistered(true);
    nac->SetCallback(PirlDmsAccessControl::GetInstance());
    observer.SetCallback(PirlDmsAccessControl::GetInstance());

    // Returns a local reference that the caller must release; the loop at the end of the test does
    // so.
    auto make = [env](const char* name) {
        jclass cls = env->FindClass(name);
        jobject object = env->NewObject(cls, env->GetMethodID(cls, "<init>", "()V"));
        env->DeleteLocalRef(cls);
        return object;
    };
    jobject context = make("android/content/Context");
    jobject check = make("com/tavo/pirl/dlna/ScriptedDmsAccessCheck");
    jobject status = make("com/tavo/pirl/dlna/ScriptedDmsStatusCallback");
    ASSERT_FALSE(env->ExceptionCheck());
    // Both pumps are primed here, before the worker starts. The first call of each returns -1, and
    // only the next one brings a result.
    EXPECT_EQ(dmsAccessCheckSync(env, context, check), -1); // the initial post
    EXPECT_EQ(dmsUpdateDmsStatus(env, context, status), -1);

    Request r("GET", "/verdict/1/item.mp3", "127.0.0.2", "127.0.0.1", kStreamingPort);
    r.request.SetHeader("X-AV-Client-Info", "av=5.0; mn=\"\xC3\xA9\xFF\";"); // malformed byte
    std::atomic<int> result{0};
    std::thread worker([&] { result.store(nac->CheckAccess(*r.info)); });
    // Must run on another thread than CheckAccess, because the worker waits for the verdict that
    // this call fetches from Java. It returns 1, which nac turns into a denial.
    EXPECT_EQ(dmsAccessCheckSync(env, context, check), 1);
    worker.join();
    EXPECT_EQ(result.load(), VASK_ERR_ACCESS_DENIED);
    EXPECT_EQ(r.response.GetStatusCode(), 403);

    jclass cls = env->GetObjectClass(check);
    jobjectArray infos = static_cast<jobjectArray>(env->CallObjectMethod(
        check, env->GetMethodID(cls, "infos", "()[Lcom/tavo/pirl/dlna/PirlNacAccessCheckInfo;")));
    ASSERT_FALSE(env->ExceptionCheck());
    ASSERT_EQ(env->GetArrayLength(infos), 1);
    jobject info = env->GetObjectArrayElement(infos, 0);
    jclass infoClass = env->GetObjectClass(info);
    // GetStringChars gives UTF-16 that need not end in a null, so the length is passed explicitly.
    // The characters are released before the reference to their string, and the field must hold a
    // string, not null.
    auto text = [&](const char* field) {
        jstring s = static_cast<jstring>(
            env->GetObjectField(info, env->GetFieldID(infoClass, field, "Ljava/lang/String;")));
        const jchar* chars = env->GetStringChars(s, nullptr);
        std::u16string value(reinterpret_cast<const char16_t*>(chars), env->GetStringLength(s));
        env->ReleaseStringChars(s, chars);
        env->DeleteLocalRef(s);
        return value;
    };
    EXPECT_EQ(text("mMethod"), u"GET");
    EXPECT_EQ(text("mURI"), u"/verdict/1/item.mp3");
    EXPECT_EQ(text("mClientMacAddress"), u"02:00:00:00:00:02");
    EXPECT_EQ(text("mLocalIpAddress"), u"127.0.0.1");
    // The bytes C3 A9 form one valid character, U+00E9. FF can't occur in UTF-8 and arrives as the
    // replacement character U+FFFD, while the text around it is kept.
    EXPECT_EQ(text("mAvClientInfo"), u"av=5.0; mn=\"\u00E9\uFFFD\";");
    EXPECT_EQ(env->GetIntField(info, env->GetFieldID(infoClass, "mLocalPort", "I")),
              static_cast<int>(kStreamingPort));
    EXPECT_EQ(env->GetIntField(info, env->GetFieldID(infoClass, "mClientPort", "I")), 40001);
    EXPECT_FALSE(env->GetBooleanField(info, env->GetFieldID(infoClass, "mAccessFromLocal", "Z")));

    // Called after the join, when the worker's decision has been made and its notification can be
    // collected.
    EXPECT_EQ(dmsUpdateDmsStatus(env, context, status), 0);
    jclass statusClass = env->GetObjectClass(status);
    jobjectArray seen = static_cast<jobjectArray>(
        env->CallObjectMethod(status, env->GetMethodID(statusClass, "seen", "()[Ljava/lang/String;")));
    ASSERT_FALSE(env->ExceptionCheck());
    ASSERT_EQ(env->GetArrayLength(seen), 1);
    jstring line = static_cast<jstring>(env->GetObjectArrayElement(seen, 0));
    const char* chars = env->GetStringUTFChars(line, nullptr);
    // Layer 3 and status 0 mean a denied stream. The malformed byte shows here as EF BF BD, the
    // UTF-8 form of U+FFFD.
    EXPECT_STREQ(chars, "notify 3 0 [02:00:00:00:00:02] 127.0.0.2 [av=5.0; mn=\"\xC3\xA9\xEF\xBF\xBD\";] []");
    env->ReleaseStringUTFChars(line, chars);

    dmsEventsSetCallbackRegistered(false);
    dmsEventsCloseSync();
    dmsEventsFinalize();
    // This thread doesn't return to Java, which would free its local references, so they are
    // deleted one by one.
    for (jobject ref : {static_cast<jobject>(line), static_cast<jobject>(seen),
                        static_cast<jobject>(statusClass), static_cast<jobject>(infoClass), info,
                        static_cast<jobject>(infos), static_cast<jobject>(cls), context, check, status}) {
        env->DeleteLocalRef(ref);
    }
}

} // namespace
