// The CDS action implementations through real SOAP on loopback: the media database over the
// fixture base directory and the Java test library in a VM (-Xcheck:jni), the MediaServer
// device with the application's service factory, and the upload mediator. Every DIDL-Lite
// answer is read back by the DIDL-Lite reader (expat).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CdsActionFactoryImpl.h"
#include "MediatorFactoryImpl.h"
#include "MsDBManagerImpl.h"
#include "PirlCdsCreateObjectImpl.h"
#include "PirlDmsBaseDir.h"
#include "PirlDmsCallback.h"
#include "PirlDmsConfig.h"
#include "PirlDmsSearchCallback.h"
#include "PirlJniLoad.h"
#include "PirlRecordingDeviceSpec.h"
#include "PirlTestCdsActions.h"
#include "PirlTestJvm.h"
#include "PirlTestJvmLoaded.h"
#include "PirlVethPeer.h"
#include "ServiceFactoryImpl.h"
#include "UpnpCdsResult.h"
#include "UpnpDaUtil.h"
#include "UpnpSimulSoapClient.h"
#include "VaskImsCdsBrowse.h"
#include "VaskImsMediaServer.h"
#include "VaskImsUrlExt.h"
#include "vaskImsSpec.h"

using namespace pirldms;

namespace
{

const char kLo[] = "127.0.0.1";
const char kCdsType[] = "urn:schemas-upnp-org:service:ContentDirectory:1";
const char kCdsControl[] = "/upnp/control/ContentDirectory";
typedef std::vector<std::pair<std::string, std::string>> Pairs;

// rc starts at -1, so an Answer whose request was not made does not read as success.
struct Answer {
    int rc = -1;
    int errorCode = 0;
    std::map<std::string, std::string> out;
};

std::string Description()
{
    return PirlReadFile(PIRL_TEST_FIXTURES_DIR "/mediaserver-root/MediaServer.xml");
}

// The DIDL-Lite argument of CreateObject. The class is musicTrack, which is why the native upload
// paths expected further down start with the letter M.
std::string Elements()
{
    return std::string(UpnpCdsResult::HEADER) +
           "<item id=\"\" parentID=\"DLNA.ORG_AnyContainer\" restricted=\"0\"><dc:title>New song</dc:title>"
           "<upnp:class>object.item.audioItem.musicTrack</upnp:class>"
           "<res protocolInfo=\"http-get:*:audio/mpeg:DLNA.ORG_PN=MP3\" size=\"1234\"></res></item>" +
           UpnpCdsResult::FOOTER;
}

class CdsActionsNetTest : public PirlJvmTest
{
  protected:
    void SetUp() override
    {
        PIRL_REQUIRE_PRIVATE_NETNS();
        // A failed ASSERT in the base SetUp returns from that function alone. The wrapper stops
        // this one too, before env is used.
        ASSERT_NO_FATAL_FAILURE(PirlJvmTest::SetUp());
        library = New("com/tavo/pirl/dlna/TestMediaLibrary", "(III)V", 12, 3, 4);
        ASSERT_EQ(pirl_add_dms_cb_handler(env, library), 0);
        {
            jclass cls = env->FindClass("com/tavo/pirl/dlna/TestSearchMediator");
            jobject local = env->NewObject(
                cls, env->GetMethodID(cls, "<init>", "(Lcom/tavo/pirl/dlna/TestMediaLibrary;)V"), library);
            searchMediator = env->NewGlobalRef(local);
            env->DeleteLocalRef(local);
            env->DeleteLocalRef(cls);
        }
        ASSERT_EQ(0, PirlDmsSearchCallback::GetInstance()->AddCallback(env, searchMediator));
        PirlDmsConfig::GetInstance()->setMediaConfig(PirlDmsConfig::MUSIC | PirlDmsConfig::PHOTO |
                                                     PirlDmsConfig::VIDEO);
        // The spec is in place before Start creates the device. It is handed over by address, so
        // the member has to last until DeleteInstance.
        ASSERT_NE(nullptr, vaskImsSpec::GetInstance(&spec));
    }
    void TearDown() override
    {
        // The device and the client go first, so that no request is being served when the Java
        // callbacks below are taken away.
        Stop();
        vaskImsSpec::DeleteInstance();
        // The result is ignored: tests that register no action factory have nothing to remove
        // here, and CreateObjectFromJavaOrNatively has removed its own already.
        PirlCdsActionFactoryCallback::removeCallback(env);
        pirl_remove_dms_cb_handler(env);
        PirlDmsSearchCallback::GetInstance()->RemoveCallback(env);
        // actions is null in tests that do not call RegisterActions, and after a test has deleted
        // it itself.
        for (jobject o : {library, actions, searchMediator}) {
            if (o != nullptr) {
                env->DeleteGlobalRef(o);
            }
        }
        EXPECT_FALSE(env->ExceptionCheck());
        EXPECT_FALSE(PirlTestJvm::CheckerComplained());
    }
    jobject New(const char* name, const char* sig = "()V", int a = 0, int b = 0, int c = 0)
    {
        return PirlTestJvm::NewGlobal(env, name, sig, a, b, c);
    }
    // The Java CDS action factory in the given mode (NORMAL, THROW, NULL_RESULT).
    void RegisterActions(const char* mode)
    {
        // The field is overwritten without releasing what it held, so a second call in one test
        // needs removeCallback and DeleteGlobalRef first.
        actions = New("com/tavo/pirl/dlna/TestCdsActionFactory");
        jclass enumClass = env->FindClass("com/tavo/pirl/dlna/TestCdsActionFactory$Mode");
        const char* sig = "Lcom/tavo/pirl/dlna/TestCdsActionFactory$Mode;";
        // A Java enum constant is a static field whose type is the enum class, so the same
        // signature finds the constant and the mode field.
        jobject value = env->GetStaticObjectField(enumClass, env->GetStaticFieldID(enumClass, mode, sig));
        jclass cls = env->GetObjectClass(actions);
        env->SetObjectField(actions, env->GetFieldID(cls, "mode", sig), value);
        env->DeleteLocalRef(cls);
        env->DeleteLocalRef(value);
        env->DeleteLocalRef(enumClass);
        // The mode is set before this, so the factory is registered in its final state. Adding
        // while another is still registered fails.
        ASSERT_EQ(0, PirlCdsActionFactoryCallback::addCallback(env, actions));
    }
    int JavaMade()
    {
        jclass cls = env->GetObjectClass(actions);
        int n = env->GetIntField(actions, env->GetFieldID(cls, "made", "I"));
        env->DeleteLocalRef(cls);
        return n;
    }
    // The database over a base directory, the mediator and the device on loopback.
    void Start(const std::map<std::string, std::string>& replaced = {})
    {
        // The order follows the dependencies: the database is given this directory, and the
        // mediator and the device are given the database's address. Stop takes them down in
        // reverse.
        dir.reset(new PirlDmsBaseDir(replaced));
        db.reset(new MsDBManagerImpl);
        db->SetResourcePath(dir->path.c_str());
        ASSERT_EQ(0, db->Create());
        mediator.reset(new MediatorFactoryImpl(db.get()));
        ASSERT_EQ(0, mediator->Initialize());
        // Each Start takes a new port, 47900, then 47901, so a test that restarts the device does
        // not depend on the old port being free again.
        static int nextPort = 47900;
        port = nextPort++;
        UpnpAddress address = {kLo, port};
        description = Description();
        server.reset(new VaskImsMediaServer(&address, 1, nullptr, "/MediaServer.xml", description.c_str(),
                                            &services, db.get()));
        ASSERT_EQ(0, server->GetInitResult());
        ASSERT_EQ(0, server->StartDevice());
        ASSERT_EQ(0, soap.Initialize(2));
        soapUp = true;
    }
    // May be called twice, by a test and again by TearDown: the flag and the reset pointers make
    // the second call do nothing.
    void Stop()
    {
        if (soapUp) {
            soap.Finalize();
            soapUp = false;
        }
        server.reset();
        mediator.reset();
        if (db) {
            db->Destroy();
            db.reset();
        }
        dir.reset();
    }
    // The SOAP client sends argument values as they stand: they are given in their XML form.
    Answer Cds(const char* action, const Pairs& given)
    {
        // Two vectors are needed. in owns the escaped text and is filled completely before args
        // takes pointers into it; growing in afterwards could move short strings such as "0" and
        // leave the pointers dangling.
        Pairs in;
        for (const auto& p : given) {
            // The longest XML escapes, those for quotes, have six characters, so six times the
            // length plus the terminator is enough. A lone quote gets 7 bytes, an empty value gets
            // 1.
            std::vector<char> escaped(p.second.size() * 6 + 1);
            EXPECT_EQ(0, UpnpDaUtilEscapeXML(escaped.data(), p.second.c_str(), escaped.size()));
            in.push_back({p.first, escaped.data()});
        }
        std::vector<UpnpArgument> args;
        for (const auto& p : in) {
            args.push_back({const_cast<char*>(p.first.c_str()), const_cast<char*>(p.second.c_str())});
        }
        Answer a;
        UpnpArgument* out = nullptr;
        int outCount = 0;
        const char* text = nullptr;
        // args[0] must not be formed for an empty vector, so a request without arguments passes
        // nullptr.
        a.rc =
            soap.SendRequest(1, kLo, port, kCdsControl, kCdsType, action, args.empty() ? nullptr : &args[0],
                             int(args.size()), &out, &outCount, &a.errorCode, &text);
        // The values are copied into strings before FreeRequest releases them. A failed request
        // that returns none leaves the map empty, and rc and errorCode tell the rest.
        for (int i = 0; i < outCount && out != nullptr; i++) {
            a.out[out[i].name] = out[i].value;
        }
        soap.FreeRequest(1, out, outCount, text);
        return a;
    }
    Answer Search(const std::string& criteria)
    {
        return Cds("Search", {{"ContainerID", "0"},
                              {"SearchCriteria", criteria},
                              {"Filter", "*"},
                              {"StartingIndex", "0"},
                              {"RequestedCount", "5"},
                              {"SortCriteria", ""}});
    }
    Answer Browse(const char* id, const char* flag)
    {
        return Cds("Browse", {{"ObjectID", id},
                              {"BrowseFlag", flag},
                              {"Filter", "*"},
                              {"StartingIndex", "0"},
                              {"RequestedCount", "3"},
                              {"SortCriteria", ""}});
    }
    Answer CreateObject()
    {
        return Cds("CreateObject", {{"ContainerID", "DLNA.ORG_AnyContainer"}, {"Elements", Elements()}});
    }

    jobject library = nullptr;
    jobject actions = nullptr;
    jobject searchMediator = nullptr;
    PirlRecordingDeviceSpec spec;
    std::unique_ptr<PirlDmsBaseDir> dir;
    std::unique_ptr<MsDBManagerImpl> db;
    std::unique_ptr<MediatorFactoryImpl> mediator;
    ServiceFactoryImpl services;
    std::string description;
    std::unique_ptr<VaskImsMediaServer> server;
    UpnpSimulSoapClient soap;
    bool soapUp = false;
    int port = 0;
};

TEST_F(CdsActionsNetTest, SearchTableOverSoap)
{
    Start();
    struct Case {
        const char* criteria;
        int errorCode; // 0: answered
    };
    // The answer depends on the property as well as the operator: = is refused with 708, the
    // ContentDirectory error for unsupported search criteria, on upnp:class, but is answered on
    // upnp:artist. The other operators that pass are exists, derivedfrom and contains, also when
    // joined by and.
    const Case cases[] = {
        {"upnp:class = \"object.item.audioItem.musicTrack\"", 708},
        {"upnp:class derivedfrom \"object.item.audioItem\"", 0},
        {"upnp:class exists true", 0},
        {"dc:title contains \"Track\"", 0},
        {"dc:title doesNotContain \"Track\"", 708},
        {"dc:title != \"Track\"", 708},
        {"dc:title < \"Track\"", 708},
        {"upnp:artist = \"Artist 1\"", 0},
        {"upnp:class derivedfrom \"object.item.audioItem\" and dc:title contains \"1\"", 0},
    };
    for (const Case& c : cases) {
        Answer a = Search(c.criteria);
        if (c.errorCode == 0) {
            EXPECT_EQ(0, a.rc) << c.criteria << " " << a.errorCode;
            EXPECT_FALSE(a.out["Result"].empty()) << c.criteria;
        } else {
            EXPECT_EQ(c.errorCode, a.errorCode) << c.criteria;
        }
    }
    Answer music = Search("upnp:class derivedfrom \"object.item.audioItem\"");
    std::unique_ptr<UpnpCdsResult> result(new UpnpCdsResult(music.out["Result"].c_str()));
    ASSERT_EQ(0, result->Status());
    EXPECT_GT(result->GetCount(), 0);
}

TEST_F(CdsActionsNetTest, BrowseCarriesTheOptionalProperties)
{
    Start();
    Answer a = Browse("AllMusicTracks", "BrowseDirectChildren");
    ASSERT_EQ(0, a.rc) << a.errorCode;
    const std::string& text = a.out["Result"];
    std::unique_ptr<UpnpCdsResult> result(new UpnpCdsResult(text.c_str()));
    ASSERT_EQ(0, result->Status()) << text;
    ASSERT_GT(result->GetCount(), 0) << text;
    UpnpCdsObject* track = result->GetObject(0);
    EXPECT_NE("(null)", PirlOr(track->GetPropertyValue("upnp:album", 0))) << text;
    EXPECT_NE("(null)", PirlOr(track->GetPropertyValue("upnp:artist", 0))) << text;
    std::string art = PirlOr(track->GetPropertyValue("upnp:albumArtURI", 0));
    EXPECT_EQ(0u, art.find("http://127.0.0.1:")) << text;
    EXPECT_EQ("JPEG_TN", PirlOr(track->GetPropertyAttributeValue("upnp:albumArtURI", "dlna:profileID", 0)));
    VaskImsUrlExt decoded;
    ASSERT_EQ(0, decoded.Decode(art.c_str(), nullptr)) << art;
    // The content URL carries its own protocolInfo, and the profile in it has to agree with the
    // published dlna:profileID.
    EXPECT_STREQ("http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_TN", decoded.GetProtocolInfo());
    // The album comes before the artist, as the property order has it.
    ASSERT_NE(std::string::npos, text.find("<upnp:artist>")) << text;
    // The artist must be known to be present: npos is the largest value, so a missing artist would
    // let this pass. A missing album makes it fail.
    EXPECT_LT(text.find("<upnp:album>"), text.find("<upnp:artist>"));

    // A container that is not searchable says nothing about searching.
    Answer artists = Browse("MusicArtists", "BrowseMetadata");
    ASSERT_EQ(0, artists.rc) << artists.errorCode;
    EXPECT_EQ(std::string::npos, artists.out["Result"].find("searchable")) << artists.out["Result"];
    EXPECT_EQ(std::string::npos, artists.out["Result"].find("searchClass")) << artists.out["Result"];
}

TEST_F(CdsActionsNetTest, CreateObjectNeedsItInTheDescription)
{
    // With NORMAL a registered factory would supply CreateObject from Java, so the zero count at
    // the end shows that it was not asked.
    RegisterActions("NORMAL");
    Start({{"ContentDirectorySCPD.xml",
            PirlReadFile(PirlDmsBaseDir::Fixture() + "/no-create/ContentDirectorySCPD.xml")}});
    EXPECT_EQ(nullptr, services.GetCdsActionFactory()->GetCreateObject());
    // 401 is the UPnP error for an invalid action: the device refuses the call because its service
    // description does not list CreateObject.
    EXPECT_EQ(401, CreateObject().errorCode);
    EXPECT_EQ(0, JavaMade());
}

TEST_F(CdsActionsNetTest, CreateObjectFromJavaOrNatively)
{
    // java tells whether the action object is the Java-backed class. THROW and NULL_RESULT fall
    // back to the native action, whose path has M for an audio class.
    struct Case {
        const char* mode;
        bool java;
        const char* pathPrefix;
    };
    const Case cases[] = {
        {"THROW", false, "/dlna/upload/M"},
        {"NORMAL", true, "/dlna/upload/java-"},
        {"NULL_RESULT", false, "/dlna/upload/M"},
    };
    for (const Case& c : cases) {
        RegisterActions(c.mode);
        Start();
        VaskImsCdsCreateObject* action = services.GetCdsActionFactory()->GetCreateObject();
        ASSERT_NE(nullptr, action) << c.mode;
        EXPECT_EQ(c.java, dynamic_cast<PirlCdsCreateObjectImpl*>(action) != nullptr) << c.mode;
        // In mode THROW the Java exception has to be cleared by the native code before it falls
        // back.
        EXPECT_FALSE(env->ExceptionCheck()) << c.mode;
        Answer a = CreateObject();
        ASSERT_EQ(0, a.rc) << c.mode << " " << a.errorCode;
        std::unique_ptr<UpnpCdsResult> result(new UpnpCdsResult(a.out["Result"].c_str()));
        ASSERT_EQ(0, result->Status()) << a.out["Result"];
        std::string import = PirlOr(result->GetObject(0)->GetPropertyAttributeValue("res", "importUri", 0));
        VaskImsUrlExt decoded;
        ASSERT_EQ(0, decoded.Decode(import.c_str(), nullptr)) << import;
        EXPECT_EQ(0u, std::string(decoded.GetPath()).find(c.pathPrefix)) << c.mode << " " << import;
        // The next round registers a new factory, and that fails while this one is held. Stop
        // comes first so the device no longer uses it; clearing actions keeps TearDown from
        // deleting the reference twice.
        Stop();
        PirlCdsActionFactoryCallback::removeCallback(env);
        env->DeleteGlobalRef(actions);
        actions = nullptr;
    }
}

} // namespace
