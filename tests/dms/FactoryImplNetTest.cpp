// The whole media server as the application assembles it, on a veth interface inside the
// private namespace: the media-server factory over the media database of the fixture base
// directory, the Java test library, the Java content handlers and the real core. The
// description over HTTP, Browse and a stream with the server's own headers, and an upload
// announced by CreateObject and posted through the Java handler.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../http/NurbHttpServerTestSupport.h"
#include "FactoryImpl.h"
#include "MsDBManagerImpl.h"
#include "PirlCdsCreateObjectImpl.h"
#include "PirlContentHandlerCallbacks.h"
#include "PirlContentHandlerNatives.h"
#include "PirlDmsBaseDir.h"
#include "PirlDmsCallback.h"
#include "PirlDmsConfig.h"
#include "PirlDmsDeviceSpec.h"
#include "PirlDmsServerTexts.h"
#include "PirlJniLoad.h"
#include "PirlJniUtil.h"
#include "PirlTestCdsActions.h"
#include "PirlTestJvm.h"
#include "PirlTestJvmLoaded.h"
#include "PirlTestWait.h"
#include "PirlVethPeer.h"
#include "UpnpCdsResult.h"
#include "UpnpDaUtil.h"
#include "UpnpSimulSoapClient.h"
#include "VaskImsUrlExt.h"
#include "VaskStatus.h"

using namespace pirldms;

namespace
{

const char kCdsType[] = "urn:schemas-upnp-org:service:ContentDirectory:1";
const char kCdsControl[] = "/upnp/control/ContentDirectory";
// Two listeners are expected: the description and the SOAP actions are requested on kCorePort,
// content and uploads on kStreamingPort. SetUp puts both numbers into the device spec, and the
// tests check that the URLs handed out by the server name the streaming port.
const int kCorePort = 47950;
const int kStreamingPort = 47951;
typedef std::vector<std::pair<std::string, std::string>> Pairs;

// Result of one SOAP call. rc starts at -1, so an Answer that was never filled cannot pass the
// checks against 0.
struct Answer {
    int rc = -1;
    int errorCode = 0;
    std::map<std::string, std::string> out;
};

// Start callback; the pointer must be the address of a std::atomic<int>. The increment is atomic
// because Start() polls the counter while the server may call from another thread.
void Started(void* flag)
{
    static_cast<std::atomic<int>*>(flag)->fetch_add(1);
}

class FactoryImplNetTest : public PirlJvmTest
{
  protected:
    // Runs once before the first test of the suite, as loading the library and registering the
    // natives belong to the process-wide Java VM and not to a single test.
    static void SetUpTestSuite()
    {
        ASSERT_NO_FATAL_FAILURE(PirlLoadOnTestJvm());
        ASSERT_TRUE(PirlRegisterContentHandlerNatives(PirlTestJvm::Env(PIRL_TEST_JAVA_CLASSPATH)));
    }
    void SetUp() override
    {
        PIRL_REQUIRE_PRIVATE_NETNS();
        ASSERT_NO_FATAL_FAILURE(PirlJvmTest::SetUp());
        ASSERT_TRUE(veth.Up()) << veth.Error();
        const std::string served = PIRL_TEST_FIXTURES_DIR "/mediaserver-root";
        // mkdir creates no missing parents, so /upnp and /dlna come before their subdirectories.
        mkdir((dir.path + "/upnp").c_str(), 0700);
        mkdir((dir.path + "/upnp/scpd").c_str(), 0700);
        mkdir((dir.path + "/dlna").c_str(), 0700);
        mkdir((dir.path + "/dlna/upload").c_str(), 0700);
        mkdir((dir.path + "/media").c_str(), 0700);
        for (const char* name :
             {"/MediaServer.xml", "/upnp/scpd/ContentDirectory.xml", "/upnp/scpd/ConnectionManager.xml"}) {
            PirlWriteFile(dir.path + name, PirlReadFile(served + name));
        }
        // The body is 50003 bytes. The distinct tail shows that the last bytes of the file arrive,
        // and in their place.
        song = std::string(50000, 's') + "end";
        PirlWriteFile(dir.path + "/media/song.mp3", song);

        // These texts are static state shared by the process, which is why TearDown resets them.
        // The %s of the UDN format is filled from the MAC address of the interface.
        ASSERT_EQ(0, PirlDmsServerTexts::SetDocumentRoot(dir.path.c_str()));
        ASSERT_EQ(0, PirlDmsServerTexts::SetUdnFormat("uuid:00000000-0000-1000-8000-%s"));
        ASSERT_EQ(0, PirlDmsServerTexts::SetServerInfo("5.0", nullptr, "Tavo", "Pirl", "1.0"));

        library = New("com/tavo/pirl/dlna/TestMediaLibrary", "(III)V", 6, 2, 2);
        ASSERT_EQ(0, pirl_add_dms_cb_handler(env, library));
        handlers = New("com/tavo/pirl/dlna/TestContentHandlerFactory");
        callback = New("com/tavo/pirl/dlna/TestContentHandlerCallback");
        ASSERT_EQ(0, PirlDmsContentHandlerFactoryCallback::addCallback(env, handlers));
        ASSERT_EQ(0, PirlContentHandlerCallback::addCallback(env, callback));
        PirlDmsConfig::GetInstance()->setMediaConfig(PirlDmsConfig::MUSIC | PirlDmsConfig::PHOTO |
                                                     PirlDmsConfig::VIDEO);
        // The Java object is filled before it is registered and before PirlDmsDeviceSpec is
        // constructed, so the values are present whenever native code first reads them.
        specObject = New("com/tavo/pirl/dlna/TestDeviceSpec");
        Put("os_name", "Linux");
        Put("os_version", "6.1");
        // The product version here is 2.0 while SetServerInfo above got 1.0, and the OS version is
        // 6.1 against 5.0. The differing values let the Server header check tell which source was
        // used.
        Put("product_name", "Pirl");
        Put("product_version", "2.0");
        Put("contents_root", dir.path.c_str());
        Put("port_number", kCorePort);
        Put("streaming_port_number", kStreamingPort);
        Put("cds_result_max", 50);
        ASSERT_EQ(0, PirlDmsDeviceSpec::AddJObject(env, specObject));
        spec.reset(new PirlDmsDeviceSpec(nullptr));
        db.reset(new MsDBManagerImpl);
        db->SetResourcePath(dir.path.c_str());
    }
    void TearDown() override
    {
        // TearDown also runs after a fatal failure in SetUp or Start, so the client is finalized
        // only if its Initialize succeeded.
        if (soapUp) {
            soap.Finalize();
            soapUp = false;
        }
        // The factory goes first because it was built with the raw pointers of db and spec. The
        // Java registrations follow once these native objects are gone.
        factory.reset();
        db.reset();
        spec.reset();
        PirlDmsDeviceSpec::RemoveJObject(env);
        PirlDmsContentHandlerFactoryCallback::removeCallback(env);
        PirlContentHandlerCallback::removeCallback(env);
        pirl_remove_dms_cb_handler(env);
        // The references are global and would keep the Java objects alive until deleted. Entries
        // still null belong to a SetUp that stopped early.
        for (jobject o : {library, handlers, callback, specObject}) {
            if (o != nullptr) {
                env->DeleteGlobalRef(o);
            }
        }
        PirlDmsServerTexts::Reset();
        EXPECT_FALSE(env->ExceptionCheck());
        EXPECT_FALSE(PirlTestJvm::CheckerComplained());
    }
    // Returns a global reference that the caller must delete. The three integers matter only as
    // far as the constructor signature takes them: "(III)V" uses all, the default "()V" none.
    jobject New(const char* name, const char* sig = "()V", int a = 0, int b = 0, int c = 0)
    {
        return PirlTestJvm::NewGlobal(env, name, sig, a, b, c);
    }
    // Calls put(String, Object) on the spec object. The local references are deleted by hand
    // because this thread does not return to Java, which would otherwise release them; value stays
    // with the caller.
    void PutObject(const char* key, jobject value)
    {
        jclass cls = env->GetObjectClass(specObject);
        jstring k = env->NewStringUTF(key);
        env->CallVoidMethod(
            specObject, env->GetMethodID(cls, "put", "(Ljava/lang/String;Ljava/lang/Object;)V"), k, value);
        EXPECT_FALSE(env->ExceptionCheck());
        env->DeleteLocalRef(k);
        env->DeleteLocalRef(cls);
    }
    void Put(const char* key, const char* value)
    {
        jstring v = env->NewStringUTF(value);
        PutObject(key, v);
        env->DeleteLocalRef(v);
    }
    // put takes an Object, so the int has to be boxed through Integer.valueOf first. The two Put
    // overloads are chosen by the type of the value.
    void Put(const char* key, int value)
    {
        jclass c = env->FindClass("java/lang/Integer");
        jobject boxed = env->CallStaticObjectMethod(
            c, env->GetStaticMethodID(c, "valueOf", "(I)Ljava/lang/Integer;"), value);
        EXPECT_FALSE(env->ExceptionCheck());
        PutObject(key, boxed);
        env->DeleteLocalRef(boxed);
        env->DeleteLocalRef(c);
    }
    void AddItem(const std::string& id, const std::string& path)
    {
        jclass cls = env->GetObjectClass(handlers);
        jmethodID add =
            env->GetMethodID(cls, "addItem", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;J)V");
        jstring a = env->NewStringUTF(id.c_str()), b = env->NewStringUTF(path.c_str()),
                c = env->NewStringUTF("audio/mpeg");
        // The cast to jlong is required: CallVoidMethod is variadic and reads a 64-bit value for
        // the J of the signature, while a plain literal would be passed as an int.
        env->CallVoidMethod(handlers, add, a, b, c, jlong(10000));
        EXPECT_FALSE(env->ExceptionCheck());
        env->DeleteLocalRef(a);
        env->DeleteLocalRef(b);
        env->DeleteLocalRef(c);
        env->DeleteLocalRef(cls);
    }
    // Builds the server through the core and starts it on the veth interface.
    void Start(const char* friendlyName)
    {
        // The factory receives raw pointers, so db and spec must outlive it.
        factory.reset(new FactoryImpl(db.get(), nullptr, spec.get()));
        ASSERT_EQ(0, factory->Initialize());
        // Registered before Start(), otherwise a start reported early could be missed and the wait
        // below would run out.
        ASSERT_EQ(0, factory->GetInterface()->AddStartCallback(Started, &started));
        ASSERT_EQ(0, factory->AddMonitor(veth.LocalIf().c_str()));
        ASSERT_EQ(0, factory->GetInterface()->SetFriendlyName(friendlyName));
        ASSERT_EQ(0, factory->GetInterface()->SetNwIf(veth.LocalIf().c_str()));
        ASSERT_EQ(0, factory->GetInterface()->Start());
        // A zero from Start() is not taken as proof that the server is up; the requests wait for
        // the callback.
        ASSERT_TRUE(PirlWaitUntil([&] { return started.load() >= 1; }, 15000));
        ASSERT_EQ(0, soap.Initialize(2));
        // Set only after Initialize succeeded, since TearDown takes it as the sign that Finalize
        // is due.
        soapUp = true;
    }
    // Sends one request on a fresh connection. The checks are EXPECT and not ASSERT because ASSERT
    // cannot be used in a function that returns a value; after a failure the caller gets whatever
    // the reply holds.
    nurbtest::Reply Http(int port, const std::string& request)
    {
        nurbtest::RawClient client;
        EXPECT_TRUE(client.Connect(uint16_t(port), veth.LocalAddr().c_str()));
        EXPECT_TRUE(client.Send(request));
        nurbtest::Reply reply;
        EXPECT_TRUE(client.ReadReply(&reply, 10000)) << request;
        return reply;
    }
    // The SOAP client sends argument values as they stand: they are given in their XML form.
    Answer Cds(const char* action, const Pairs& given)
    {
        std::vector<std::string> values;
        for (const auto& p : given) {
            // Six characters is the longest predefined XML entity, plus one for the terminator: a
            // single apostrophe becomes &apos; and needs 1 * 6 + 1 = 7 bytes. An empty value still
            // gets one byte.
            std::vector<char> escaped(p.second.size() * 6 + 1);
            EXPECT_EQ(0, UpnpDaUtilEscapeXML(escaped.data(), p.second.c_str(), escaped.size()));
            values.push_back(escaped.data());
        }
        // The arguments point into the strings of given and values. They are built in a second
        // loop because growing values moves its strings and would leave earlier pointers dangling.
        // Both vectors must stay unchanged until the request returns.
        std::vector<UpnpArgument> args;
        for (size_t i = 0; i < given.size(); ++i) {
            args.push_back({const_cast<char*>(given[i].first.c_str()), const_cast<char*>(values[i].c_str())});
        }
        Answer a;
        UpnpArgument* out = nullptr;
        int outCount = 0;
        const char* text = nullptr;
        // &args[0] needs at least one argument; both callers in this fixture pass some.
        a.rc = soap.SendRequest(1, veth.LocalAddr().c_str(), kCorePort, kCdsControl, kCdsType, action,
                                &args[0], int(args.size()), &out, &outCount, &a.errorCode, &text);
        // The output is copied into the map before FreeRequest releases it. If a name came twice,
        // the last value would stay.
        for (int i = 0; i < outCount && out != nullptr; i++) {
            a.out[out[i].name] = out[i].value;
        }
        soap.FreeRequest(1, out, outCount, text);
        return a;
    }
    Answer Browse(const std::string& id, const char* flag)
    {
        return Cds("Browse", {{"ObjectID", id},
                              {"BrowseFlag", flag},
                              {"Filter", "*"},
                              {"StartingIndex", "0"},
                              {"RequestedCount", "2"},
                              {"SortCriteria", ""}});
    }
    // CreateObject announces the upload, the POST goes through the Java handler, and the new
    // object's metadata shows what arrived.
    void Upload(const std::string& pathPrefix)
    {
        VaskImsUrlExt decoded;
        // The item has an empty id: the server assigns one and returns it as ObjectID, which the
        // Browse below uses. The markup is left unescaped here because Cds escapes it.
        std::string elements =
            std::string(UpnpCdsResult::HEADER) +
            "<item id=\"\" parentID=\"DLNA.ORG_AnyContainer\" restricted=\"0\">"
            "<dc:title>Upload</dc:title><upnp:class>object.item.audioItem.musicTrack</upnp:class>"
            "<res protocolInfo=\"http-get:*:audio/mpeg:DLNA.ORG_PN=MP3\"></res></item>" +
            UpnpCdsResult::FOOTER;
        Answer created =
            Cds("CreateObject", {{"ContainerID", "DLNA.ORG_AnyContainer"}, {"Elements", elements}});
        ASSERT_EQ(0, created.rc) << created.errorCode;
        std::unique_ptr<UpnpCdsResult> object(new UpnpCdsResult(created.out["Result"].c_str()));
        ASSERT_EQ(0, object->Status());
        // The upload address comes from the answer and is not built by the test. A find result of
        // 0 means that the URL starts with the given host and streaming port.
        std::string import = PirlOr(object->GetObject(0)->GetPropertyAttributeValue("res", "importUri", 0));
        ASSERT_EQ(0u, import.find("http://" + veth.LocalAddr() + ":" + std::to_string(kStreamingPort)))
            << import;
        const std::string body(20000, 'u');
        nurbtest::Reply posted =
            Http(kStreamingPort, "POST " + PathOf(import) + " HTTP/1.1\r\nHost: h\r\nContent-Length: " +
                                     std::to_string(body.size()) + "\r\n\r\n" + body);
        EXPECT_EQ(200, posted.status);
        ASSERT_EQ(0, decoded.Decode(import.c_str(), nullptr));
        // The decoded path is relative to the base directory, hence the concatenation below. Its
        // prefix tells who created the object: the tests expect "M" for the default handler and
        // "java-" for the Java one.
        EXPECT_EQ(0u, std::string(decoded.GetPath()).find(pathPrefix)) << import;
        EXPECT_EQ(body, PirlReadFile(dir.path + decoded.GetPath()));

        Answer metadata = Browse(created.out["ObjectID"], "BrowseMetadata");
        ASSERT_EQ(0, metadata.rc) << metadata.errorCode;
        std::unique_ptr<UpnpCdsResult> uploaded(new UpnpCdsResult(metadata.out["Result"].c_str()));
        ASSERT_EQ(0, uploaded->Status()) << metadata.out["Result"];
        ASSERT_EQ(1, uploaded->GetCount());
        // The announced item carried no size, so 20000 can only come from the upload itself.
        EXPECT_EQ("20000", PirlOr(uploaded->GetObject(0)->GetPropertyAttributeValue("res", "size", 0)));
        EXPECT_NE(std::string::npos,
                  PirlOr(uploaded->GetObject(0)->GetPropertyAttributeValue("res", "protocolInfo", 0))
                      .find("DLNA.ORG_FLAGS=01100000000000000000000000000000"))
            << metadata.out["Result"];
    }
    static std::string PathOf(const std::string& url)
    {
        size_t slash = url.find('/', strlen("http://"));
        return slash == std::string::npos ? url : url.substr(slash);
    }

    PirlVethPeer veth{7};
    PirlDmsBaseDir dir;
    std::string song;
    jobject library = nullptr, handlers = nullptr, callback = nullptr, specObject = nullptr;
    std::unique_ptr<PirlDmsDeviceSpec> spec;
    std::unique_ptr<MsDBManagerImpl> db;
    std::unique_ptr<FactoryImpl> factory;
    // Its address is registered with the server, so it has to live until the factory is gone;
    // TearDown resets the factory while the fixture members still exist.
    std::atomic<int> started{0};
    UpnpSimulSoapClient soap;
    bool soapUp = false;
};

TEST_F(FactoryImplNetTest, ServesDescriptionContentAndUploads)
{
    // The name contains an ampersand, an apostrophe and both angle brackets, so the description is
    // well formed only if they are escaped.
    Start("Tom & Jerry's <Music>");

    // The description from the document root with the escaped name and the UDN of the MAC.
    nurbtest::Reply description = Http(kCorePort, "GET /MediaServer.xml HTTP/1.1\r\nHost: h\r\n\r\n");
    EXPECT_EQ(200, description.status);
    EXPECT_NE(std::string::npos,
              description.body.find("<friendlyName>Tom &amp; Jerry&apos;s &lt;Music&gt;</friendlyName>"))
        << description.body;
    EXPECT_NE(std::string::npos,
              description.body.find("<UDN>uuid:00000000-0000-1000-8000-020000000701</UDN>"))
        << description.body;
    // CopyUdn returns an array that the caller owns.
    std::unique_ptr<char[]> udn(PirlDmsServerTexts::CopyUdn());
    EXPECT_STREQ("uuid:00000000-0000-1000-8000-020000000701", udn.get());

    // A track's content URL served by the Java handler with the server's own headers.
    Answer tracks = Browse("AllMusicTracks", "BrowseDirectChildren");
    ASSERT_EQ(0, tracks.rc) << tracks.errorCode;
    std::unique_ptr<UpnpCdsResult> result(new UpnpCdsResult(tracks.out["Result"].c_str()));
    ASSERT_EQ(0, result->Status());
    ASSERT_GT(result->GetCount(), 0);
    std::string url = result->GetObject(0)->GetPropertyValue("res", 0);
    VaskImsUrlExt decoded;
    ASSERT_EQ(0, decoded.Decode(url.c_str(), nullptr)) << url;
    EXPECT_EQ(unsigned(kStreamingPort), decoded.GetPort());
    // The Java handler must know the object before the GET. Its id is known only from the URL the
    // server generated, so the item is added after the Browse.
    AddItem(decoded.GetObjectId(), dir.path + "/media/song.mp3");
    nurbtest::Reply stream = Http(kStreamingPort, "GET " + PathOf(url) + " HTTP/1.1\r\nHost: h\r\n\r\n");
    EXPECT_EQ(200, stream.status);
    EXPECT_EQ(song, stream.body);
    // 6.1 and 2.0 are the values of the device spec, not the 5.0 and 1.0 given to SetServerInfo;
    // the "Tavo" checked below is from SetServerInfo.
    EXPECT_STREQ("Linux/6.1 UPnP/1.0 Pirl/2.0", stream.Field("Server"));
    // Fatal on null, because strstr below would dereference the missing header.
    ASSERT_NE(nullptr, stream.Field("X-AV-Server-Info"));
    EXPECT_NE(nullptr, strstr(stream.Field("X-AV-Server-Info"), "cn=\"Tavo\""));

    Upload("/dlna/upload/M");
}

// The create-object handler comes from the Java factory, asked on the core's dispatch thread.
TEST_F(FactoryImplNetTest, UploadThroughTheJavaCreateObject)
{
    jobject actions = New("com/tavo/pirl/dlna/TestCdsActionFactory");
    ASSERT_EQ(0, PirlCdsActionFactoryCallback::addCallback(env, actions));
    // Server information never set: the parts are empty texts and the server starts.
    PirlDmsServerTexts::Reset();
    // Reset also dropped the document root and the UDN format of SetUp, so these two are set again
    // and only the server information stays unset.
    ASSERT_EQ(0, PirlDmsServerTexts::SetDocumentRoot(dir.path.c_str()));
    ASSERT_EQ(0, PirlDmsServerTexts::SetUdnFormat("uuid:00000000-0000-1000-8000-%s"));
    Start("Java");
    Upload("/dlna/upload/java-");
    jclass cls = env->GetObjectClass(actions);
    // One upload must have asked the Java factory for exactly one handler.
    EXPECT_EQ(1, env->GetIntField(actions, env->GetFieldID(cls, "made", "I")));
    env->DeleteLocalRef(cls);
    // The server is stopped here and not left to TearDown, so that it is gone before its action
    // factory is unregistered. TearDown then finds soapUp false and the factory empty, and its own
    // steps do nothing.
    if (soapUp) {
        soap.Finalize();
        soapUp = false;
    }
    factory.reset();
    PirlCdsActionFactoryCallback::removeCallback(env);
    // A local of this test and not in the list of TearDown, so its global reference is released
    // here.
    env->DeleteGlobalRef(actions);
}

TEST_F(FactoryImplNetTest, OversizedDescriptionStopsTheInitialisation)
{
    // The text is well-formed XML of 6 + 1048576 + 7 = 1048589 bytes, so its size and not its
    // syntax is what the initialisation has to refuse.
    PirlWriteFile(dir.path + "/MediaServer.xml", "<root>" + std::string(1048576, ' ') + "</root>");
    // Built directly because Start() asserts that Initialize succeeds.
    factory.reset(new FactoryImpl(db.get(), nullptr, spec.get()));
    EXPECT_NE(0, factory->Initialize());
    // After a failed Initialize there is no interface, and AddMonitor must answer with an error
    // code instead of using it.
    EXPECT_EQ(nullptr, factory->GetInterface());
    EXPECT_EQ(VASK_ERR_FAILURE, factory->AddMonitor(veth.LocalIf().c_str()));
}

} // namespace
