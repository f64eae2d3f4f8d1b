// The Java-backed content handlers through the real streaming server on loopback, the Java
// test app's factory and handlers in a VM (-Xcheck:jni), and the real upload mediator: what
// each Java answer becomes on the wire, and that a misbehaving Java side never overflows,
// writes where no CreateObject announced it, or reaches a closed handler.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../mediaserver/OrvekStreamingTestSupport.h"
#include "DeviceSpecImpl.h"
#include "IntegratedContentHandlerFactoryImpl.h"
#include "PirlContentHandlerCallbacks.h"
#include "PirlContentHandlerNatives.h"
#include "PirlDmsServerTexts.h"
#include "PirlFakeClock.h"
#include "PirlJniLoad.h"
#include "PirlScriptedMsDb.h"
#include "PirlTestFile.h"
#include "PirlTestJvm.h"
#include "PirlTestJvmLoaded.h"
#include "PirlTestMediator.h"
#include "PirlTestWait.h"
#include "PirlVethPeer.h"
#include "SSLauncherImpl.h"
#include "VaskImsMediatorCdsInterface.h"
#include "VaskImsMediatorFacade.h"
#include "VaskImsUrlExt.h"

using namespace orvektest;

namespace
{

// Sends real HTTP requests to a streaming server whose content comes from Java test objects, then
// checks both the reply and the calls Java recorded. SetUp registers the Java factory and
// callback, then starts the mediator and the server. A case scripts the Java side by setting
// fields of the factory before it sends a request; an upload also has to be announced through
// Register. Calls waits until the handlers are closed, then returns and empties the record, so a
// case calls it between requests it wants to tell apart.
bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

class PirlContentHandlerNetTest : public PirlJvmTest
{
  protected:
    static void SetUpTestSuite()
    {
        // A fatal failure inside a called function only returns from that function, so the wrapper
        // is needed to stop the set-up here as well. Loading and binding are done once for the
        // whole suite, not for each test.
        ASSERT_NO_FATAL_FAILURE(PirlLoadOnTestJvm());
        ASSERT_TRUE(PirlRegisterContentHandlerNatives(PirlTestJvm::Env(PIRL_TEST_JAVA_CLASSPATH)));
    }

    void SetUp() override
    {
        PIRL_REQUIRE_PRIVATE_NETNS();
        ASSERT_NO_FATAL_FAILURE(PirlJvmTest::SetUp());
        // mkdtemp writes the final name over the X characters, so the template must be a writable
        // array.
        char tmpl[] = "/tmp/pirl-jch-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        root = tmpl;
        mkdir((root + "/media").c_str(), 0700);
        // mkdir creates one level at a time, so dlna has to exist before dlna/upload.
        mkdir((root + "/dlna").c_str(), 0700);
        mkdir((root + "/dlna/upload").c_str(), 0700);
        // Both objects are made anew for each test, so fields that one case sets, such as
        // openResult or readMode, do not carry over to the next.
        factory = New("com/tavo/pirl/dlna/TestContentHandlerFactory");
        callback = New("com/tavo/pirl/dlna/TestContentHandlerCallback");
        // The callbacks are in place before the server starts, because a request that finds no
        // factory is answered 500.
        ASSERT_EQ(0, PirlDmsContentHandlerFactoryCallback::addCallback(env, factory));
        ASSERT_EQ(0, PirlContentHandlerCallback::addCallback(env, callback));
        action.SetDb(&db);
        action.m_root = root;
        mediator.reset(new PirlTestMediatorFactory(&action));
        ASSERT_EQ(0, mediator->Initialize());
        ServerOptions o;
        o.root = root.c_str();
        ASSERT_EQ(0, server.Start(&handlers, o));
        item = MakeItem("media/song.mp3", 200000);
        // URLs refer to this file by the object id "7". At 10,000 bytes a second its 200,000 bytes
        // last 20 seconds, which the time seek case counts on.
        AddItem("7", root + "/media/song.mp3", "audio/mpeg", 10000);
    }
    void TearDown() override
    {
        // The server goes down before the mediator and the Java callbacks that its handlers use.
        // Some cases have already stopped it themselves, so Stop must accept a second call.
        server.Stop();
        mediator.reset();
        PirlDmsContentHandlerFactoryCallback::removeCallback(env);
        PirlContentHandlerCallback::removeCallback(env);
        // TearDown also runs after SetUp gave up at a failed ASSERT, when these references may
        // still be null.
        if (factory != nullptr) {
            env->DeleteGlobalRef(factory);
        }
        if (callback != nullptr) {
            env->DeleteGlobalRef(callback);
        }
        EXPECT_FALSE(env->ExceptionCheck());
        // Makes a test fail for wrong use of JNI even when all its replies were right.
        EXPECT_FALSE(PirlTestJvm::CheckerComplained());
        std::string command = "rm -rf '" + root + "'";
        EXPECT_EQ(0, system(command.c_str()));
    }

    jobject New(const char* name) { return PirlTestJvm::NewGlobal(env, name); }
    void AddItem(const char* id, const std::string& path, const char* mime, long rate)
    {
        jclass cls = env->GetObjectClass(factory);
        jmethodID add =
            env->GetMethodID(cls, "addItem", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;J)V");
        jstring a = env->NewStringUTF(id), b = env->NewStringUTF(path.c_str()), c = env->NewStringUTF(mime);
        // The argument list is variadic, so the compiler does not convert the number to the J of
        // the signature; without the jlong cast, a 32-bit long would be read wrongly.
        env->CallVoidMethod(factory, add, a, b, c, jlong(rate));
        ASSERT_FALSE(env->ExceptionCheck());
        env->DeleteLocalRef(a);
        env->DeleteLocalRef(b);
        env->DeleteLocalRef(c);
        env->DeleteLocalRef(cls);
    }
    void SetInt(const char* name, int value)
    {
        jclass cls = env->GetObjectClass(factory);
        // The name is resolved at run time. One that is no int field of the Java factory gives a
        // null field id and a pending NoSuchFieldError, not a compile error.
        env->SetIntField(factory, env->GetFieldID(cls, name, "I"), value);
        env->DeleteLocalRef(cls);
    }
    void SetBool(const char* name, bool value)
    {
        jclass cls = env->GetObjectClass(factory);
        env->SetBooleanField(factory, env->GetFieldID(cls, name, "Z"), value ? JNI_TRUE : JNI_FALSE);
        env->DeleteLocalRef(cls);
    }
    void SetString(const char* name, const char* value)
    {
        jclass cls = env->GetObjectClass(factory);
        // Null stores a Java null, which is how a case takes back a text it set earlier, such as
        // startUploadUrl.
        jstring s = value != nullptr ? env->NewStringUTF(value) : nullptr;
        env->SetObjectField(factory, env->GetFieldID(cls, name, "Ljava/lang/String;"), s);
        if (s != nullptr) {
            env->DeleteLocalRef(s);
        }
        env->DeleteLocalRef(cls);
    }
    void SetEnum(const char* field, const char* type, const char* constant)
    {
        // JNI joins a nested class to its outer one with a dollar sign, so ReadMode becomes
        // TestContentHandlerFactory$ReadMode. The same signature serves twice, since an enum
        // constant is a static field of the enum's own type.
        std::string cname = std::string("com/tavo/pirl/dlna/TestContentHandlerFactory$") + type;
        std::string sig = "L" + cname + ";";
        jclass enumClass = env->FindClass(cname.c_str());
        jobject value =
            env->GetStaticObjectField(enumClass, env->GetStaticFieldID(enumClass, constant, sig.c_str()));
        jclass cls = env->GetObjectClass(factory);
        env->SetObjectField(factory, env->GetFieldID(cls, field, sig.c_str()), value);
        env->DeleteLocalRef(cls);
        env->DeleteLocalRef(value);
        env->DeleteLocalRef(enumClass);
    }
    // The calls so far, once every opened handler was closed (the response goes out before
    // the close); the record is emptied.
    std::vector<std::string> Calls()
    {
        jclass cls = env->GetObjectClass(factory);
        jmethodID settled = env->GetMethodID(cls, "settled", "()Z");
        // A timeout is only an EXPECT failure, so the record is still read and emptied.
        EXPECT_TRUE(PirlWaitUntil(
            [&] {
                bool done = env->CallBooleanMethod(factory, settled) != JNI_FALSE;
                EXPECT_FALSE(env->ExceptionCheck());
                return done;
            },
            5000));
        jobjectArray calls = static_cast<jobjectArray>(
            env->CallObjectMethod(factory, env->GetMethodID(cls, "calls", "()[Ljava/lang/String;")));
        EXPECT_FALSE(env->ExceptionCheck());
        std::vector<std::string> out = PirlTestJvm::Strings(env, calls);
        env->CallVoidMethod(factory, env->GetMethodID(cls, "clearCalls", "()V"));
        EXPECT_FALSE(env->ExceptionCheck());
        env->DeleteLocalRef(calls);
        env->DeleteLocalRef(cls);
        return out;
    }
    static bool Has(const std::vector<std::string>& calls, const std::string& prefix)
    {
        for (const std::string& c : calls) {
            // An entry shorter than the prefix is compared at its own length and does not match.
            // The equals sign in a prefix matters: "startUpload=" does not match an entry
            // "startUpload2=10001", and "updateRes=" matches whatever the result was.
            if (c.compare(0, prefix.size(), prefix) == 0) {
                return true;
            }
        }
        return false;
    }
    std::string MakeItem(const std::string& name, size_t n)
    {
        std::string data(n, '\0');
        for (size_t i = 0; i < n; ++i) {
            // The first term alone would repeat every 256 bytes; the second shifts the pattern by
            // one every 251 bytes. Byte 0 is 0 and byte 256 is 1, so a body read 256 bytes too far
            // on does not compare equal.
            data[i] = char((i * 7919 + i / 251) & 0xff);
        }
        // The stream is a temporary, so the file is closed at the end of this statement and is
        // complete on disk before a request can ask for it.
        std::ofstream(root + "/" + name, std::ios::binary) << data;
        return data;
    }
    // The content URL's path and query for an object, as Browse publishes it.
    std::string ContentPath(const char* path, const char* objectId)
    {
        VaskImsUrlExt url;
        EXPECT_EQ(0, url.SetParam("127.0.0.1", server.Port(), path));
        EXPECT_EQ(0, url.SetObjectId(objectId));
        EXPECT_EQ(0, url.SetProtocolInfo("http-get:*:audio/mpeg:*"));
        std::string whole = url.Encode();
        return whole.substr(whole.find('/', strlen("http://")));
    }
    // CreateObject's side of an upload: the database object and the mediator registration.
    void Register(const std::string& importPath)
    {
        PirlTestRegistObject object;
        PirlSetText(object.m_importPath, importPath);
        unsigned char id[MDB_TEXT_SIZE];
        // The database comes first because it hands out the id. The registration then ties that id
        // to the URL path and to the file path, which is the root with the same path appended.
        ASSERT_EQ(0, db.CreateUploadObject(&object, nullptr, &id, nullptr));
        VaskImsMediatorCdsInterface cds(VaskImsMediatorFacade::GetInstance()->GetClient());
        ASSERT_EQ(0, cds.SetCreateObjectInfo(PirlText(id).c_str(), importPath.c_str(),
                                             (root + importPath).c_str(), nullptr));
    }
    nurbtest::Reply Post(const std::string& path, const std::string& body, int timeoutMs = 5000)
    {
        return Exchange(server.Port(),
                        "POST " + path + " HTTP/1.1\r\nHost: h\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\n\r\n" + body,
                        nullptr, false, timeoutMs);
    }

    jobject factory = nullptr;
    jobject callback = nullptr;
    std::string root;
    std::string item;
    // Declaration order matters here: members are destroyed from last to first. The server uses
    // handlers, the mediator uses action, and action uses db, so each one outlives its user.
    PirlScriptedMsDb db;
    PirlTestMediatorAction action;
    std::unique_ptr<PirlTestMediatorFactory> mediator;
    IntegratedContentHandlerFactoryImpl handlers;
    StreamingServer server;
};

TEST_F(PirlContentHandlerNetTest, OpenResultsOnTheWire)
{
    const std::string path = ContentPath("/media/other-name.mp3", "7");
    // 1001 gives a length, 0 chunks; HEAD sends the head alone. The request path's name does
    // not matter: the handler serves the object's own file.
    nurbtest::Reply length = Exchange(server.Port(), Get(path, "X-AV-Client-Info: av=5.0; cn=\"T\"\r\n"));
    EXPECT_EQ(200, length.status);
    EXPECT_STREQ("200000", length.Field("Content-Length"));
    EXPECT_STREQ("audio/mpeg", length.Field("Content-Type"));
    EXPECT_EQ(item, length.body);
    std::vector<std::string> calls = Calls();
    EXPECT_TRUE(Has(calls, "setCallback=true"));
    // Java sees the client's address and the client info header with its quotes intact.
    EXPECT_TRUE(Has(calls, "open=10,-1,127.0.0.1,av=5.0; cn=\"T\""));
    EXPECT_EQ("close", calls.back());

    SetInt("openResult", 0);
    nurbtest::Reply chunked = Exchange(server.Port(), Get(path));
    EXPECT_EQ(200, chunked.status);
    EXPECT_STREQ("chunked", chunked.Field("Transfer-Encoding"));
    EXPECT_EQ(nullptr, chunked.Field("Content-Length"));
    EXPECT_EQ(item, chunked.body);

    // openResult is still 0, so this is the head of the chunked answer.
    nurbtest::Reply head = Exchange(server.Port(), Get(path, "", "HTTP/1.1", "HEAD"), nullptr, true);
    EXPECT_EQ(200, head.status);
    EXPECT_TRUE(head.body.empty());
    // Drops the record of the two requests above; their close entries would otherwise spoil the
    // check below that a failed open is not closed.
    Calls();

    // 404 from Java is answered 404, and a failed open is never closed.
    SetInt("openResult", 404);
    EXPECT_EQ(404, Exchange(server.Port(), Get(path)).status);
    calls = Calls();
    EXPECT_TRUE(Has(calls, "open="));
    EXPECT_FALSE(Has(calls, "close"));
    // An unknown object is not served whatever the path names.
    SetInt("openResult", 1001);
    EXPECT_EQ(404, Exchange(server.Port(), Get(ContentPath("/media/song.mp3", "99"))).status);
    EXPECT_EQ(404, Exchange(server.Port(), Get("/media/song.mp3")).status);
}

TEST_F(PirlContentHandlerNetTest, EmptyContentIsATerminatedBody)
{
    MakeItem("media/empty.mp3", 0);
    AddItem("8", root + "/media/empty.mp3", "audio/mpeg", 10000);
    SetInt("openResult", 0);
    bool closed = false;
    nurbtest::Reply reply =
        Exchange(server.Port(), Get(ContentPath("/media/empty.mp3", "8")), &closed, false, 5000, 500);
    EXPECT_EQ(200, reply.status);
    EXPECT_STREQ("chunked", reply.Field("Transfer-Encoding"));
    // With no length in the head, the zero-size chunk is what tells the client that the body is
    // over. Without it a client on this open connection would keep waiting.
    EXPECT_EQ("0\r\n\r\n", reply.rawBody);
    EXPECT_FALSE(closed);
}

TEST_F(PirlContentHandlerNetTest, NoFactoryOrNoHandlerGives500)
{
    const std::string path = ContentPath("/media/song.mp3", "7");
    SetBool("returnNull", true);
    EXPECT_EQ(500, Exchange(server.Port(), Get(path)).status);
    // Cleared before the factory is removed, so that the next 500 has just one possible cause. The
    // 200 at the end shows that neither failure outlasts its reason.
    SetBool("returnNull", false);
    ASSERT_EQ(0, PirlDmsContentHandlerFactoryCallback::removeCallback(env));
    EXPECT_EQ(500, Exchange(server.Port(), Get(path)).status);
    ASSERT_EQ(0, PirlDmsContentHandlerFactoryCallback::addCallback(env, factory));
    EXPECT_EQ(200, Exchange(server.Port(), Get(path)).status);
}

TEST_F(PirlContentHandlerNetTest, BrokenReadsCloseTheConnection)
{
    // 70,000 bytes claimed for a 65,536-byte piece, and an exception: both are read errors
    // after the head went out, so the body stops short and the connection closes.
    for (const char* mode : {"OVERSIZE", "THROW"}) {
        SetEnum("readMode", "ReadMode", mode);
        // The reply is never completed, so the case waits for the server to close the connection
        // instead of reading a whole reply.
        nurbtest::RawClient client;
        ASSERT_TRUE(client.Connect(server.Port()));
        ASSERT_TRUE(client.Send(Get(ContentPath("/media/song.mp3", "7"))));
        std::string received;
        EXPECT_TRUE(client.WaitClosed(5000, &received)) << mode;
        // The status is still 200 because the head was sent before the first read failed; the
        // client can tell the failure only by the early close.
        EXPECT_NE(std::string::npos, received.find("HTTP/1.1 200 OK")) << mode;
        EXPECT_LT(received.size(), item.size()) << mode;
        std::vector<std::string> calls = Calls();
        EXPECT_TRUE(Has(calls, "read")) << mode;
        EXPECT_EQ("close", calls.back()) << mode;
    }
}

TEST_F(PirlContentHandlerNetTest, ContentTypeWithALineBreakIsRefused)
{
    // Copied into the head as it stands, this text would end the Content-Type line and add a
    // header of its own.
    SetString("contentType", "audio/mpeg\r\nX-Injected: 1");
    nurbtest::Reply reply = Exchange(server.Port(), Get(ContentPath("/media/song.mp3", "7")));
    EXPECT_EQ(500, reply.status);
    EXPECT_EQ(nullptr, reply.Field("X-Injected"));
    // The rule covers more than line breaks: a single control character is refused too.
    SetString("contentType", "audio/mpeg\x01");
    EXPECT_EQ(500, Exchange(server.Port(), Get(ContentPath("/media/song.mp3", "7"))).status);
}

TEST_F(PirlContentHandlerNetTest, SeeksComeFromTheHandler)
{
    const std::string path = ContentPath("/media/song.mp3", "7");
    nurbtest::Reply range = Exchange(server.Port(), Get(path, "Range: bytes=100-199\r\n"));
    EXPECT_EQ(206, range.status);
    EXPECT_STREQ("bytes 100-199/200000", range.Field("Content-Range"));
    // Both ends of a byte range are included, so 100-199 is 100 bytes. Java is given the two ends
    // unchanged.
    EXPECT_EQ(item.substr(100, 100), range.body);
    EXPECT_TRUE(Has(Calls(), "byteSeek=100,199"));

    // 10,000 bytes a second: seconds 2 to 3 are bytes 20,000 to 29,999.
    nurbtest::Reply time = Exchange(server.Port(), Get(path, "TimeSeekRange.dlna.org: npt=2-3\r\n"));
    EXPECT_EQ(200, time.status);
    EXPECT_NE(nullptr, time.Field("TimeSeekRange.dlna.org"));
    EXPECT_EQ(item.substr(20000, 10000), time.body);
    // The seconds of the request reach Java as milliseconds. Calls emptied the record after the
    // byte seek, so this entry belongs to the time seek.
    EXPECT_TRUE(Has(Calls(), "timeSeek=2000,3000"));
}

TEST_F(PirlContentHandlerNetTest, UnsafePathsNeverReachJava)
{
    // The first path hides its two dots behind percent codes, and the second encodes a zero byte,
    // which would end a C string early. Both are refused with the same 400 as the plain form.
    for (const char* path : {"/%2e%2e/etc/passwd", "/a%00b", "/media/../../etc/passwd"}) {
        EXPECT_EQ(400, Exchange(server.Port(), Get(path)).status) << path;
    }
    EXPECT_TRUE(Calls().empty());
}

TEST_F(PirlContentHandlerNetTest, UploadsOnlyWhereCreateObjectAnnouncedThem)
{
    // The Java side names another URL: the upload is still the request's own.
    Register("/dlna/upload/new.mp3");
    SetString("startUploadUrl", "/somewhere/else.mp3");
    // 70,003 bytes; the different ending shows whether the last bytes arrived as well.
    const std::string body = std::string(70000, 'u') + "end";
    nurbtest::Reply ok = Post("/dlna/upload/new.mp3", body);
    EXPECT_EQ(200, ok.status);
    EXPECT_EQ(body, PirlReadFile(root + "/dlna/upload/new.mp3"));
    std::vector<std::string> calls = Calls();
    EXPECT_TRUE(Has(calls, "startUpload=0"));
    EXPECT_TRUE(Has(calls, "updateRes=0"));
    ASSERT_EQ(1u, db.Uploads().size());
    EXPECT_TRUE(db.Uploads()[0].complete);
    SetString("startUploadUrl", nullptr);

    // A second startUpload is refused and the first upload goes on.
    Register("/dlna/upload/twice.mp3");
    SetBool("startUploadTwice", true);
    EXPECT_EQ(200, Post("/dlna/upload/twice.mp3", body).status);
    EXPECT_TRUE(Has(Calls(), "startUpload2=10001"));
    EXPECT_EQ(body, PirlReadFile(root + "/dlna/upload/twice.mp3"));
    SetBool("startUploadTwice", false);

    // Never announced: 403 from the handler, nothing written.
    EXPECT_EQ(403, Post("/dlna/upload/stray.mp3", body).status);
    EXPECT_TRUE(Has(Calls(), "startUpload=10001"));
    EXPECT_FALSE(Exists(root + "/dlna/upload/stray.mp3"));

    // A handler that ignores the refusal still writes nothing.
    SetBool("ignoreStartUpload", true);
    EXPECT_EQ(500, Post("/dlna/upload/stray.mp3", body).status);
    // The refusal does not depend on Java's cooperation: the body is not even passed to its write
    // method, and the client gets 500 in place of 403.
    EXPECT_FALSE(Has(Calls(), "write="));
    EXPECT_FALSE(Exists(root + "/dlna/upload/stray.mp3"));
}

TEST_F(PirlContentHandlerNetTest, AgedRegistrationIsRefused)
{
    {
        // Registration and ageing run on the same fake clock, so the record is 36,000 ms old when
        // AgeRecords is called, without any real waiting. The clock is gone before the request is
        // sent.
        PirlFakeClock clock(PirlFakeClock::kTickClock, 1000, 0);
        Register("/dlna/upload/late.mp3");
        clock.AdvanceMs(36000);
        ASSERT_EQ(0, mediator->Server()->AgeRecords());
    }
    EXPECT_EQ(403, Post("/dlna/upload/late.mp3", "late").status);
    EXPECT_TRUE(Has(Calls(), "startUpload=10001"));
    EXPECT_FALSE(Exists(root + "/dlna/upload/late.mp3"));
}

TEST_F(PirlContentHandlerNetTest, BrokenWritesEndTheUpload)
{
    struct Case {
        const char* mode;
    };
    const Case cases[] = {{"ZERO"}, {"TOO_MANY"}, {"THROW"}};
    int n = 0;
    for (const Case& c : cases) {
        // Each mode gets its own file and registration, w0.mp3 to w2.mp3, so one broken upload
        // cannot affect the next.
        const std::string path = "/dlna/upload/w" + std::to_string(n++) + ".mp3";
        Register(path);
        SetEnum("writeMode", "WriteMode", c.mode);
        nurbtest::Reply reply = Post(path, std::string(1000, 'w'), 3000);
        EXPECT_EQ(500, reply.status) << c.mode;
        std::vector<std::string> calls = Calls();
        // Shows that the upload had been accepted and broke in write itself. Java is then told a
        // result other than 0.
        EXPECT_TRUE(Has(calls, "write=")) << c.mode;
        EXPECT_TRUE(Has(calls, "updateRes=")) << c.mode;
        EXPECT_FALSE(Has(calls, "updateRes=0")) << c.mode;
    }
}

TEST_F(PirlContentHandlerNetTest, UploadNativesNeedALiveStartedHandler)
{
    // Before startUpload there is no upload: 10001.
    Register("/dlna/upload/early.mp3");
    SetBool("uploadSucceededFirst", true);
    // The refused early call does no harm: the same handler can still start its upload and finish
    // it.
    EXPECT_EQ(200, Post("/dlna/upload/early.mp3", "data").status);
    EXPECT_TRUE(Has(Calls(), "uploadSucceeded=10001"));

    // After close the Java object no longer reaches the native one.
    jclass cls = env->GetObjectClass(factory);
    // This reference keeps the Java handler alive after the server has let go of it, so its
    // natives can still be called.
    jobject last =
        env->GetObjectField(factory, env->GetFieldID(cls, "last", "Lcom/tavo/pirl/dlna/TestContentHandler;"));
    ASSERT_NE(last, nullptr);
    jclass handlerClass = env->GetObjectClass(last);
    jfieldID pointer = env->GetFieldID(handlerClass, "mNativeObjectPointer", "J");
    // The pointer is cleared on a server thread and possibly after the client has its reply, so it
    // is polled and not read once.
    EXPECT_TRUE(PirlWaitUntil([&] { return env->GetLongField(last, pointer) == 0; }, 5000));
    // With the pointer at 0 each of the three natives has to return 10001, without touching a
    // native handler and without throwing.
    EXPECT_EQ(10001,
              env->CallIntMethod(last, env->GetMethodID(handlerClass, "uploadSucceeded", "(J)I"), jlong(4)));
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_EQ(10001, env->CallIntMethod(last, env->GetMethodID(handlerClass, "uploadFailed", "()I")));
    EXPECT_FALSE(env->ExceptionCheck());
    jstring url = env->NewStringUTF("/dlna/upload/early.mp3");
    EXPECT_EQ(10001, env->CallIntMethod(
                         last, env->GetMethodID(handlerClass, "startUpload", "(Ljava/lang/String;)I"), url));
    EXPECT_FALSE(env->ExceptionCheck());
    env->DeleteLocalRef(url);
    env->DeleteLocalRef(handlerClass);
    env->DeleteLocalRef(last);
    env->DeleteLocalRef(cls);
}

TEST_F(PirlContentHandlerNetTest, LinkProtectedIsServedInsideTheSubnet)
{
    // This result makes the content link-protected, yet the loopback client lies inside the
    // server's subnet and gets the whole file.
    SetInt("openResult", 0x10000);
    nurbtest::Reply reply = Exchange(server.Port(), Get(ContentPath("/media/song.mp3", "7")));
    EXPECT_EQ(200, reply.status);
    EXPECT_EQ(item, reply.body);
    EXPECT_EQ("close", Calls().back());
}

// From the peer's namespace: a GET from source (bound first), and the status's first digit as
// the exit code (9 for no answer).
int StatusFromPeer(const std::string& source, const std::string& server, unsigned short port,
                   const std::string& path)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &a.sin_addr);
    sockaddr_in b{};
    b.sin_family = AF_INET;
    b.sin_port = htons(port);
    inet_pton(AF_INET, server.c_str(), &b.sin_addr);
    // A server that never answers ends as 9 after five seconds instead of hanging the test.
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // The source port was left at 0, so the system picks one; only the source address is fixed,
    // since that is what the subnet check looks at.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&b), sizeof b) != 0) {
        return 9;
    }
    std::string request = "GET " + path + " HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n";
    if (send(fd, request.data(), request.size(), 0) != ssize_t(request.size())) {
        return 9;
    }
    char head[16] = {0};
    // TCP may deliver fewer bytes at a time, so the call waits for all 12: nine of "HTTP/1.1 " and
    // the three status digits.
    ssize_t n = recv(fd, head, 12, MSG_WAITALL);
    close(fd);
    // An exit code holds no more than 255, so 404 would not fit. For "HTTP/1.1 404" the character
    // at index 9 is '4', which gives 4.
    return n == 12 && strncmp(head, "HTTP/1.1 ", 9) == 0 ? head[9] - '0' : 9;
}

TEST_F(PirlContentHandlerNetTest, LinkProtectedIsRefusedOutsideTheSubnet)
{
    // The fixture's server is replaced by one on the pair's address, so that requests arrive from
    // another host's addresses.
    server.Stop();
    PirlVethPeer veth(6);
    ASSERT_TRUE(veth.Up()) << veth.Error();
    // A second address of the peer outside the subnet, routed over the pair.
    ASSERT_EQ(0, PirlVethPeer::Sh("ip route add 10.99.0.2/32 dev " + veth.LocalIf()));
    ASSERT_EQ(
        0, veth.RunInPeer([&] { return PirlVethPeer::Sh("ip addr add 10.99.0.2/32 dev " + veth.PeerIf()); }));
    ServerOptions o;
    o.ip = veth.LocalAddr().c_str();
    std::string mask = veth.Netmask();
    o.netmask = mask.c_str();
    o.root = root.c_str();
    ASSERT_EQ(0, server.Start(&handlers, o));
    SetInt("openResult", 0x10000);
    const std::string path = ContentPath("/media/song.mp3", "7");
    const std::string local = veth.LocalAddr(), inside = veth.PeerAddr();
    const unsigned short port = server.Port();
    EXPECT_EQ(2, veth.RunInPeer([&] { return StatusFromPeer(inside, local, port, path); }));
    EXPECT_EQ(4, veth.RunInPeer([&] { return StatusFromPeer("10.99.0.2", local, port, path); }));
    std::vector<std::string> calls = Calls();
    // Two closes mean that the refused request had opened its handler too: the subnet is checked
    // only once open has returned its result, and the refusal still closes the handler.
    EXPECT_EQ(2, std::count(calls.begin(), calls.end(), std::string("close")));
}

TEST_F(PirlContentHandlerNetTest, LauncherServesWithItsOwnCopies)
{
    server.Stop();
    ASSERT_EQ(0, PirlDmsServerTexts::SetServerInfo("5.0", nullptr, "Tavo", "Pirl", "1.0"));
    DeviceSpecImpl spec(nullptr);
    SSLauncherImpl launcher;
    // These texts form the Server header checked at the end, "Linux/6.1 UPnP/1.0 Pirl/2.0". The
    // server info record is passed as a pointer, so the launcher needs its own copy to outlast
    // changes to it.
    ASSERT_EQ(
        0, launcher.Init("Linux", "6.1", "Pirl", "2.0", spec.GetX_AV_Server_Info(), root.c_str(), nullptr));
    EXPECT_EQ(8u, launcher.GetParam()->maxWorkers);
    EXPECT_EQ(1u, launcher.GetParam()->minWorkers);
    EXPECT_EQ(0x100000u, launcher.GetParam()->stackSize);
    EXPECT_EQ(-1, launcher.GetParam()->sendTimeout1);
    EXPECT_EQ(300, launcher.GetParam()->sendTimeout2);
    char ip[] = "127.0.0.1", mask[] = "255.0.0.0";
    unsigned short port = nurbtest::NextPort();
    VaskImsNwAddress address{ip, mask, port};
    ASSERT_EQ(0, launcher.Start(&address, 1));

    // A stream in progress while the texts and the shared record are replaced and freed.
    nurbtest::RawClient slow;
    ASSERT_TRUE(slow.Connect(port));
    ASSERT_TRUE(slow.Send(Get(ContentPath("/media/song.mp3", "7"))));
    ASSERT_EQ(0, PirlDmsServerTexts::SetServerInfo("6.0", "h", "Other", "M", "2"));
    // Asks for the record again after the texts changed. The pointer given to Init may no longer
    // be valid from here on, while the first stream is still unread.
    ASSERT_NE(nullptr, spec.GetX_AV_Server_Info());
    nurbtest::Reply first;
    ASSERT_TRUE(slow.ReadReply(&first));
    EXPECT_EQ(item, first.body);

    nurbtest::Reply reply = Exchange(port, Get(ContentPath("/media/song.mp3", "7")));
    EXPECT_EQ(200, reply.status);
    EXPECT_STREQ("Linux/6.1 UPnP/1.0 Pirl/2.0", reply.Field("Server"));
    ASSERT_NE(nullptr, reply.Field("X-AV-Server-Info"));
    // This is a new request made after the change to "Other", and it still carries the old name,
    // so the launcher does not read the shared texts again.
    EXPECT_NE(nullptr, strstr(reply.Field("X-AV-Server-Info"), "cn=\"Tavo\""));
    EXPECT_EQ(0, launcher.Stop());
    EXPECT_EQ(nullptr, launcher.GetServer());
    // The texts belong to the whole process and not to the fixture, so they are reset here to keep
    // them out of later tests.
    PirlDmsServerTexts::Reset();
}

} // namespace
