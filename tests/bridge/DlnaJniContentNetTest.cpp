// The content natives in a real VM against a hosted MediaServer on the far end of a veth pair:
// Browse and Search written into the app's SQLite cache and read back with SQL, the database
// handle rules, CreateObject, UpdateObject and DestroyObject as the device receives them, the
// device's metadata, services, actions and state variables, and GENA subscriptions.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../av/AvServiceTestSupport.h"
#include "CclDevice.h"
#include "CclDeviceList.h"
#include "DlnaJniLastError.h"
#include "DlnaUploadJni.h"
#include "PirlAndroidLogCapture.h"
#include "PirlBridge.h"
#include "PirlCpLookup.h"
#include "PirlJniLoad.h"
#include "PirlPeerChild.h"
#include "PirlRoutePeer.h"
#include "PirlTestFile.h"
#include "PirlTestJvm.h"
#include "PirlTestJvmLoaded.h"
#include "PirlTestWait.h"
#include "PirlVethPeer.h"
#include "PplString.h"
#include "UpnpCdsObject.h"
#include "UpnpCdsResult.h"
#include "upnpCdsActions.h"

extern "C" {
// The tests call these natives as plain C functions with a null class argument. C linkage carries
// no parameter types, so a declaration here that differs from the definition would still link and
// pass wrong arguments; keep both in step by hand.
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaStart(JNIEnv*, jclass, jobject, jint);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaStop(JNIEnv*, jclass);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetNwInterface(JNIEnv*, jclass, jstring);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetEventPort(JNIEnv*, jclass, jint, jint);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaRefreshDmsList(JNIEnv*, jclass, jobject, jint, jstring);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaNotifyGenaEvents(JNIEnv*, jclass, jobject);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetDbDir(JNIEnv*, jclass, jstring);
jlong Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetWritableDatabase(JNIEnv*, jclass, jstring, jobject);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaBeginTransaction(JNIEnv*, jclass, jlong);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaEndTransaction(JNIEnv*, jclass, jlong);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaCloseDatabase(JNIEnv*, jclass, jlong);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaClearColumnCache(JNIEnv*, jclass);
jobject Java_com_tavo_pirl_dlna_DlnaJni_dlnaBrowse(JNIEnv*, jclass, jlong, jstring, jstring, jint, jstring,
                                                   jint, jint, jstring);
jobject Java_com_tavo_pirl_dlna_DlnaJni_dlnaSearch(JNIEnv*, jclass, jlong, jstring, jstring, jstring, jstring,
                                                   jint, jint, jstring);
jobject Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetDeviceMetadata(JNIEnv*, jclass, jstring);
jobjectArray Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetServices(JNIEnv*, jclass, jstring);
jobjectArray Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetActions(JNIEnv*, jclass, jstring, jint);
jobject Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetStateVariables(JNIEnv*, jclass, jstring, jint);
jlong Java_com_tavo_pirl_dlna_DlnaJni_dlnaSubscribe(JNIEnv*, jclass, jstring, jstring);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaUnsubscribe(JNIEnv*, jclass, jlong);
}

namespace
{

// Description() writes this id over the one in the base description, so it is the key under which
// the control point lists the hosted device and keeps its last error.
const char kUdn[] = "uuid:7d1e3c52-8a4b-4f6e-9b0c-1a2b3c4d5e6f";
const char kCds[] = "urn:schemas-upnp-org:service:ContentDirectory";
// Given without the ":1" version that the device's own service list carries; the subscription
// tests pass it in this short form.
const char kCms[] = "urn:schemas-upnp-org:service:ConnectionManager";
// Titles a peer may send: markup, quotes, Latin, CJK and emoji.
const char* const kTitles[] = {
    "it's \"quoted\" <b>bold</b> & more",
    "Gr\xC3\xBC\xC3\x9F"
    "e \xC3\x86r\xC3\xB8",
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
    "emoji \xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB6",
    "plain",
};
// Sent down the pipe to the child, which stores it as SourceProtocolInfo. It has to fit the
// child's 255 usable bytes per read and must not begin with "quit".
const char kEmojiValue[] = "http-get:*:audio/x-\xF0\x9F\x8E\xB5:*";

// Works byte by byte, which is sound for UTF-8 because the bytes of a multi-byte character are all
// 0x80 or above and cannot equal one of the five markup characters. For example "a & <b>" becomes
// "a &amp; &lt;b&gt;". Text passed twice is escaped twice.
std::string Xml(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Cycles through the five hard titles and appends the index, so titles stay distinct past the
// fifth item: Title(7) takes kTitles[7 % 5], the CJK one, followed by " 7". The index must not be
// negative.
std::string Title(int i)
{
    return std::string(kTitles[i % 5]) + " " + std::to_string(i);
}

// Escapes the id, parent and title itself, so callers pass them raw; the result is ready for Didl.
std::string Item(const std::string& id, const std::string& parent, const std::string& title)
{
    return "<item id=\"" + Xml(id) + "\" parentID=\"" + Xml(parent) + "\" restricted=\"1\"><dc:title>" +
           Xml(title) + "</dc:title><upnp:class>object.item.audioItem.musicTrack</upnp:class></item>";
}

// Puts the objects in unescaped, because they are markup already. An empty string gives a valid
// document with no objects, which the upload test uses for calls that must fail before anything is
// sent.
std::string Didl(const std::string& objects)
{
    return "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\">" +
           objects + "</DIDL-Lite>";
}

// ---- the hosted device (a forked child in the peer namespace) ----

std::string g_records; // file the child appends "key=value" lines to

// Opens, appends and closes on each call, so the line is in the file before the action handler
// returns and thus before the device answers. The test process can therefore read the record as
// soon as its native call is back. Readers work line by line, so a value with a line break would
// be cut.
void Record(const std::string& key, const std::string& value)
{
    std::ofstream out(g_records, std::ios::app);
    out << key << "=" << value << "\n";
}

// A null list gives an empty string. A null element counts as empty but keeps its separator, so
// the positions in the recorded text still match those in the list.
std::string Joined(const UpnpCsvString* list)
{
    std::string text;
    for (int i = 0; list != nullptr && i < const_cast<UpnpCsvString*>(list)->GetCount(); ++i) {
        text += (i > 0 ? "|" : "") + std::string(list->GetElement(i) != nullptr ? list->GetElement(i) : "");
    }
    return text;
}

// The test ContentDirectory with UpdateObject and DestroyObject handled, and every object
// request recorded.
class RecordingCds : public avsvc::TestCds
{
  public:
    // The base constructor has run by now, so m_actionCount already stands past whatever it
    // registered and these two actions are appended after it. Without them the device would have
    // no handler entry for the two requests that the upload test sends.
    RecordingCds()
    {
        m_actions[m_actionCount++] = new upnpCdsDestroyObject(this);
        m_actions[m_actionCount++] = new upnpCdsUpdateObject(this);
    }
    // Records "container|title" from the first object and then leaves the answer to the base
    // class, which gets its result from Create through SetCreateMaker. Missing elements or a
    // missing title are recorded as "(none)" instead of passing null to std::string.
    int DoCreateObject(const char* containerId, const UpnpCdsResult* elements, char** objectId,
                       UpnpCdsResult** result) override
    {
        const UpnpCdsObject* object = elements != nullptr ? elements->GetObject(0) : nullptr;
        const char* title = object != nullptr ? object->GetPropertyValue("dc:title", 0) : nullptr;
        Record("create", std::string(containerId) + "|" + (title != nullptr ? title : "(none)"));
        return avsvc::TestCds::DoCreateObject(containerId, elements, objectId, result);
    }
    // Records "id#current#next" with the tag values as the service parsed them from SOAP, so the
    // test compares what arrived and not what was sent. It changes nothing on the device and
    // reports success.
    int DoUpdateObject(const char* objectId, const UpnpCsvString* current, const UpnpCsvString* next) override
    {
        Record("update", std::string(objectId) + "#" + Joined(current) + "#" + Joined(next));
        return 0;
    }
    // The id "bad" is the switch for the failure path: it answers 701, ContentDirectory's code for
    // an object that does not exist, and any other id succeeds. Both outcomes are recorded first.
    int DoDestroyObject(const char* objectId) override
    {
        Record("destroy", objectId);
        return strcmp(objectId, "bad") == 0 ? 701 : 0;
    }
};

class ContentServer : public UpnpMediaServer
{
  public:
    // Hosts three services, and the metadata test relies on it: it expects three entries from
    // dlnaGetServices and the three types joined in this order in service_type.
    ContentServer(const char* ip, const char* port, const char* description, const char* root)
        : UpnpMediaServer(ip, port, root, "/upnp/desc.xml", description, nullptr)
    {
        m_pContentDirectory = new RecordingCds();
        m_pConnectionManager = new UpnpConnectionManager(UpnpConnectionManager::m_CONTROL_URL,
                                                         UpnpConnectionManager::m_EVENT_SUB_URL);
        m_pThirdService = new UpnpXScheduledRecording(
            UpnpXScheduledRecording::m_CONTROL_URL, UpnpXScheduledRecording::m_EVENT_SUB_URL,
            UpnpXSrsHandleActionRequest, UpnpXSrsHandleSubscriptionRequest);
    }
    // The downcast holds because the constructor stores a RecordingCds in m_pContentDirectory;
    // replacing that object with another type would break it.
    RecordingCds* Cds() { return static_cast<RecordingCds*>(m_pContentDirectory); }
    UpnpConnectionManager* Cms() { return m_pConnectionManager; }
};

// Answers both Browse and Search for the hosted device. The flag selects the case: negative is a
// search, 0 asks for the object's own metadata, and other values ask for its children.
int Serve(const avsvc::Query& q, UpnpCdsResult** result, uint32_t* returned, uint32_t* total,
          uint32_t* updateId)
{
    // Recorded before the id is looked at, so refused requests show up as well. The form is
    // "id|flag|first filter|sort count:first sort|criteria"; a plain children request for c25 with
    // null filter and sort reads "c25|1|*|1:|".
    Record(q.flag < 0 ? "search" : "browse", q.id + "|" + std::to_string(q.flag) + "|" + q.filterFirst + "|" +
                                                 std::to_string(q.sortCount) + ":" + q.sortFirst + "|" +
                                                 q.criteria);
    // Fails without touching the out parameters, so the test sees the device's fault code and no
    // result.
    if (q.id == "missing") {
        return 701;
    }
    std::string objects;
    uint32_t count = 0, matches = 0;
    // Metadata is one container carrying the title with quotes and markup, and both counts are 1
    // whatever range was asked for.
    if (q.flag == 0) {
        objects = "<container id=\"" + Xml(q.id) + "\" parentID=\"0\" restricted=\"1\"><dc:title>" +
                  Xml(kTitles[0]) + "</dc:title><upnp:class>object.container</upnp:class></container>";
        count = matches = 1;
    } else {
        const uint32_t size = q.id == "c1000" ? 1000 : 25;
        matches = size;
        // Stops at the end of the container or at the requested count, whichever comes first,
        // while the total stays at the full size. With 25 items, start 10 and count 10 give items
        // 10 to 19; start 20 and count 5 give 20 to 24; start 24 and count 10 give one item.
        for (uint32_t i = q.startingIndex; i < size && count < q.requestedCount; ++i, ++count) {
            objects += Item(q.id + "-" + std::to_string(i), q.id, Title(static_cast<int>(i)));
        }
    }
    *result = new UpnpCdsResult(Didl(objects).c_str());
    *returned = count;
    *total = matches;
    *updateId = 7;
    return 0;
}

// Both results are allocated here and handed over to the caller. The object id must stay
// "created-1", which the test expects in mObjectId.
int Create(char** objectId, UpnpCdsResult** result)
{
    // A created object with res, protocolInfo and importUri: well over 2 KB once encoded.
    const std::string path(900, 'p');
    // The run of 600 equal letters is a marker that the test searches for in the returned Result:
    // a cut or a lost piece in the middle would break the run.
    const std::string import = "http://198.18.4.2:49300/upload/" + std::string(600, 'u');
    const std::string item = "<item id=\"created-1\" parentID=\"c25\" restricted=\"0\"><dc:title>" +
                             Xml(kTitles[0]) +
                             "</dc:title><upnp:class>object.item.imageItem.photo</upnp:class>"
                             "<res protocolInfo=\"http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_LRG\" importUri=\"" +
                             import + "\">http://198.18.4.2:49300/" + path + "</res></item>";
    *objectId = PplStrDup("created-1");
    *result = new UpnpCdsResult(Didl(item).c_str());
    return 0;
}

// Builds the device description by editing the fixture's text in place. Each value put in here has
// a matching row in the metadata test's table, so change the two together.
std::string Description()
{
    std::string d = avsvc::MediaServerDescription();
    // X_DLNADOC appears twice on purpose: the metadata test checks that repeated elements are
    // joined into one field, "DMS-1.50; M-DMS-1.50; ". The two icons differ in type and size so
    // that a mixed-up order would be noticed.
    const std::string extra =
        "<friendlyName>Pirl \xF0\x9F\x8E\xB5 Server</friendlyName><manufacturer>pirl</manufacturer>"
        "<manufacturerURL>http://example.invalid/m</manufacturerURL><modelDescription>d</modelDescription>"
        "<modelName>test</modelName><modelNumber>42</modelNumber><modelURL>http://example.invalid/model</"
        "modelURL>"
        "<serialNumber>SN-1</serialNumber><UPC>012345678905</UPC>"
        "<dlna:X_DLNADOC>DMS-1.50</dlna:X_DLNADOC><dlna:X_DLNADOC>M-DMS-1.50</dlna:X_DLNADOC>"
        "<dlna:X_DLNACAP>av-upload,image-upload</dlna:X_DLNACAP>"
        "<iconList><icon><mimetype>image/png</mimetype><width>48</width><height>48</height><depth>24</depth>"
        "<url>/icon48.png</url></icon><icon><mimetype>image/jpeg</mimetype><width>120</width>"
        "<height>120</height><depth>24</depth><url>/icon120.jpg</url></icon></iconList>";
    const std::string maker = "<presentationURL>/index.html</presentationURL>"
                              "<av:standardCDS>cds-a</av:standardCDS><av:standardCDS>cds-b</av:standardCDS>"
                              "<av:X_StandardDMR>dmr-a</av:X_StandardDMR><av:videoRoot>v0</av:videoRoot>"
                              "<av:musicRoot>m0</av:musicRoot><av:photoRoot>p0</av:photoRoot>"
                              "<av:X_MaxBGMCount>3</av:X_MaxBGMCount>"
                              "<av:videoAutoSyncContainer>vas</av:videoAutoSyncContainer>"
                              "<av:X_WakeupOnLAN>1</av:X_WakeupOnLAN>"
                              "<av:videoLiveTunerContainer>vlt</av:videoLiveTunerContainer>";
    // Replaces the first match and leaves the text as it is when nothing matches. If the base
    // description is reworded, an edit drops out silently and shows up later as missing metadata
    // or as a device that is never listed under kUdn.
    auto replace = [&d](const std::string& from, const std::string& to) {
        size_t at = d.find(from);
        if (at != std::string::npos) {
            d.replace(at, from.size(), to);
        }
    };
    // Declares the dlna and av prefixes on the root element. The elements added below use them,
    // and a namespace-aware XML parser rejects a prefix that was never declared.
    replace("<root xmlns=\"urn:schemas-upnp-org:device-1-0\">",
            "<root xmlns=\"urn:schemas-upnp-org:device-1-0\" xmlns:dlna=\"urn:schemas-dlna-org:device-1-0\" "
            "xmlns:av=\"urn:schemas-tavo-com:av\">");
    replace("<friendlyName>pirl test media server</friendlyName><manufacturer>pirl</manufacturer>"
            "<modelName>test</modelName>",
            extra);
    replace("uuid:2f0c7a51-4b6e-4d1a-9c3e-5a6b7c8d9e0f", kUdn);
    // Puts the closing tag back and adds the extra elements after it, so they become children of
    // the device element, next to the service list and not inside it.
    replace("</serviceList>", "</serviceList>" + maker);
    return d;
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
}

// An untagged MP3 (frames of silence): minidlna titles it by its file name.
std::string SilentMp3()
{
    std::string mp3;
    for (int i = 0; i < 64; ++i) {
        // At the bit rate and sampling rate named here a frame is 144 * 128000 / 44100 = 417.9
        // bytes, cut to 417 when unpadded. The next header has to start exactly there, or a reader
        // loses the frame sequence. The count constructor keeps the zero bytes that a string
        // literal would end at.
        std::string frame(417, '\0'); // 128 kbit/s, 44.1 kHz, no padding
        frame[0] = '\xff';
        frame[1] = '\xfb';
        frame[2] = '\x90';
        frame[3] = '\x64';
        mp3 += frame;
    }
    return mp3;
}

// Titles of the minidlna files (without the ".mp3" the server drops). It leaves out a file
// whose name holds markup and double quotes; the hosted server's titles carry those.
const char* const kFileTitles[] = {
    "Rock 'n' Roll & more",
    "\xC3\x9cn\xC3\xAF\x63\xC3\xB6\x64\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC",
    "emoji \xF0\x9F\x8E\xB5",
};
// Minidlna is optional: when this program is absent or not executable the environment starts
// nothing, and the test that needs it is skipped.
const char kMinidlna[] = "/usr/sbin/minidlnad";
// Kept with its "uuid:" prefix because the control point lists devices that way. The server's
// configuration wants the bare id, so StartMinidlna skips these five characters.
const char kMinidlnaUdn[] = "uuid:4d696e69-444c-164e-9d41-0000000000b2";

// Each pair is an argument name and its related state variable. A leading '>' marks an output
// argument and is stripped: {">ObjectID", "A_ARG_TYPE_ObjectID"} becomes an argument named
// ObjectID with direction out. The variables named must exist in the service's state table.
std::string Action(const std::string& name, const std::vector<std::pair<std::string, std::string>>& args)
{
    std::string a = "<action><name>" + name + "</name><argumentList>";
    for (const auto& arg : args) {
        const bool out = arg.first[0] == '>';
        a += "<argument><name>" + arg.first.substr(out ? 1 : 0) + "</name><direction>" +
             (out ? "out" : "in") + "</direction><relatedStateVariable>" + arg.second +
             "</relatedStateVariable></argument>";
    }
    return a + "</argumentList></action>";
}

// The SCPDs the device serves: the fixture's ContentDirectory with the object actions added,
// a ConnectionManager with many state variables and allowed values (within the control
// point's SCPD size limit), a small third service.
void WriteRoot(const std::string& root)
{
    const std::string fixtures = std::string(PIRL_TEST_FIXTURES_DIR) + "/mediaserver-root/upnp/scpd/";
    // mkdir creates one level at a time, so each parent comes before its child.
    mkdir((root + "/upnp").c_str(), 0755);
    mkdir((root + "/upnp/scpd").c_str(), 0755);
    mkdir((root + "/xsrs").c_str(), 0755);
    mkdir((root + "/xsrs/scpd").c_str(), 0755);
    std::string cds = PirlReadFile(fixtures + "ContentDirectory.xml");
    const std::string actions = Action("CreateObject", {{"ContainerID", "A_ARG_TYPE_ObjectID"},
                                                        {"Elements", "A_ARG_TYPE_Result"},
                                                        {">ObjectID", "A_ARG_TYPE_ObjectID"},
                                                        {">Result", "A_ARG_TYPE_Result"}}) +
                                Action("DestroyObject", {{"ObjectID", "A_ARG_TYPE_ObjectID"}}) +
                                Action("UpdateObject", {{"ObjectID", "A_ARG_TYPE_ObjectID"},
                                                        {"CurrentTagValue", "A_ARG_TYPE_TagValueList"},
                                                        {"NewTagValue", "A_ARG_TYPE_TagValueList"}});
    // A replaced length of 0 makes this an insertion in front of the closing tag. If the fixture
    // had no such tag, find would return npos and replace would throw std::out_of_range, ending
    // the setup loudly instead of serving an unedited file.
    cds.replace(cds.find("</actionList>"), 0, actions);
    // The two tag arguments of UpdateObject refer to this variable, so it has to be in the table
    // for the description to be consistent.
    cds.replace(
        cds.find("</serviceStateTable>"), 0,
        "<stateVariable sendEvents=\"no\"><name>A_ARG_TYPE_TagValueList</name><dataType>string</dataType>"
        "</stateVariable>");
    WriteFile(root + "/upnp/scpd/ContentDirectory.xml", cds);

    std::string cms = PirlReadFile(fixtures + "ConnectionManager.xml");
    // The single variable with a numeric range. The metadata test expects it back as "1,0,100,1":
    // has a range, minimum, maximum, step.
    std::string vars = "<stateVariable sendEvents=\"no\"><name>X_Volume</name><dataType>ui2</dataType>"
                       "<allowedValueRange><minimum>0</minimum><maximum>100</maximum><step>1</step>"
                       "</allowedValueRange></stateVariable>";
    // Makes 40 variables with 28 values each, 1120 in all, named by their position: the last value
    // of the last variable is "39-27". The metadata test checks that one and the total, so a list
    // cut short anywhere is caught.
    for (int v = 0; v < 40; ++v) {
        vars += "<stateVariable sendEvents=\"no\"><name>X_Var" + std::to_string(v) +
                "</name><dataType>string</dataType><allowedValueList>";
        for (int k = 0; k < 28; ++k) {
            vars += "<allowedValue>" + std::to_string(v) + "-" + std::to_string(k) + "</allowedValue>";
        }
        vars += "</allowedValueList></stateVariable>";
    }
    cms.replace(cms.find("</serviceStateTable>"), 0, vars);
    WriteFile(root + "/upnp/scpd/ConnectionManager.xml", cms);
    WriteFile(
        root + "/xsrs/scpd/XScheduledRecording.xml",
        "<?xml version=\"1.0\"?>\n<scpd xmlns=\"urn:schemas-upnp-org:service-1-0\"><specVersion><major>1"
        "</major><minor>0</minor></specVersion><actionList>" +
            Action("X_GetStateUpdateID", {{">Id", "X_StateUpdateID"}}) +
            "</actionList><serviceStateTable><stateVariable sendEvents=\"yes\"><name>X_StateUpdateID"
            "</name><dataType>ui4</dataType></stateVariable></serviceStateTable></scpd>\n");
}

// Handle on the forked device process. Start blocks until the child reports, Send passes it a new
// event value, and Quit ends it; the environment calls Quit before deleting the object.
struct RemoteServer {
    void Start(PirlVethPeer& peer, const std::string& root)
    {
        const std::string address = peer.PeerAddr();
        const std::string description = Description();
        // This lambda is the child's whole life: it reads commands from in, answers on out and
        // returns its exit status. The device lives in the child's memory, so the test can
        // influence it through the pipe and observe it through the network and the records file,
        // but cannot call it.
        child.Start(peer, [address, description, root](int in, int out) {
            std::unique_ptr<ContentServer> server(
                new ContentServer(address.c_str(), "49300", description.c_str(), root.c_str()));
            // Both makers are installed before StartDevice, so no request can arrive while the
            // service still lacks them.
            server->Cds()->SetMaker(Serve, true);
            server->Cds()->SetCreateMaker(Create);
            // Leaves without writing "ready", so the parent's comparison fails and each test stops
            // in SetUp with a clear message instead of waiting for a device that is not there.
            if (server->StartDevice() != 0) {
                return 1;
            }
            (void)!write(out, "ready\n", 6);
            char line[256];
            ssize_t n = 0;
            // Also ends when read returns 0 or an error, so the child does not outlive a test
            // process that died without sending "quit". One byte of the buffer is held back for
            // the terminator.
            while ((n = read(in, line, sizeof line - 1)) > 0) {
                line[n] = '\0';
                if (strncmp(line, "quit", 4) == 0) {
                    break;
                }
                // Anything other than "quit" becomes the new SourceProtocolInfo. Setting this
                // evented variable is what makes the device notify its subscribers, and the
                // subscription test waits for that event.
                server->Cms()->GetStateVariable()->SetValue(UpnpConnectionManager::SOURCE_PROTOCOL_INFO,
                                                            line);
            }
            server.reset();
            return 0;
        });
        // Start returns normally even when the device failed; the flag carries the outcome, and
        // the fixture asserts it before each test.
        ready = child.Answer() == "ready";
    }
    void Send(const char* line) { child.Send(line); }
    void Quit() { child.Quit(); }
    PirlPeerChild child;
    bool ready = false;
};

// Process-wide because the network pair and the device are set up once for all tests. They stay
// null when the environment gave up early, which is why the fixture checks g_server first.
PirlVethPeer* g_peer = nullptr;
RemoteServer* g_server = nullptr;
std::string g_dir;     // the test's temporary directory
pid_t g_minidlna = -1; // minidlnad in the peer's namespace, when installed

// Builds the shared surroundings once per test program: directory, served files, network pair,
// hosted device and, where installed, minidlna. A step that fails returns early and leaves the
// later globals unset; the fixture then reports it in each test.
class PeerEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        if (!PirlInPrivateNetns()) {
            return;
        }
        // mkdtemp writes the generated name over the X characters, so this must be a writable
        // array and not a pointer to a literal.
        char dir[] = "/tmp/pirl-content-XXXXXX";
        if (mkdtemp(dir) == nullptr) {
            return;
        }
        g_dir = dir;
        // Has to be set before the server is started: the child gets its copy of this path at the
        // fork, and a later assignment in the parent would not reach it. The served files are
        // likewise written before the device that reads them starts.
        g_records = g_dir + "/records.txt";
        mkdir((g_dir + "/root").c_str(), 0755);
        mkdir((g_dir + "/db").c_str(), 0755);
        WriteRoot(g_dir + "/root");
        g_peer = new PirlVethPeer(4);
        if (!g_peer->Up()) {
            return;
        }
        g_server = new RemoteServer;
        g_server->Start(*g_peer, g_dir + "/root");
        StartMinidlna();
    }
    // Debian's minidlna on a directory of small files named with the hard titles.
    void StartMinidlna()
    {
        if (access(kMinidlna, X_OK) != 0) {
            return;
        }
        const std::string dir = g_dir + "/minidlna";
        // The empty entry comes first because it creates the minidlna directory itself, which the
        // other three need as their parent.
        for (const char* sub : {"", "/music", "/db", "/log"}) {
            mkdir((dir + sub).c_str(), 0700);
        }
        for (const char* title : kFileTitles) {
            WriteFile(dir + "/music/" + title + ".mp3", SilentMp3());
        }
        const std::string conf = dir + "/minidlna.conf";
        // The music files are written before the server starts, so it needs no watching for
        // changes. The short notify interval makes it announce itself every few seconds, well
        // inside the time that Listed waits. Adding 5 to the id skips "uuid:".
        WriteFile(conf, "media_dir=A," + dir + "/music\ndb_dir=" + dir + "/db\nlog_dir=" + dir +
                            "/log\nport=8200\nnetwork_interface=" + g_peer->PeerIf() +
                            "\nfriendly_name=Pirl minidlna\ninotify=no\nnotify_interval=2\nuuid=" +
                            std::string(kMinidlnaUdn + 5) + "\nstrict_dlna=no\n");
        const std::string log = dir + "/log/stdout.txt";
        // The strings are captured by value because the lambda runs in another process, started in
        // the peer's network namespace, where the server must open its sockets.
        g_minidlna = g_peer->StartInPeer([conf, log, dir] {
            int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
            }
            // A successful execl does not return and keeps the process id, so g_minidlna names the
            // server that TearDown signals. The return below is reached when the program could not
            // be started.
            execl(kMinidlna, "minidlnad", "-S", "-f", conf.c_str(), "-P", (dir + "/pid").c_str(),
                  static_cast<char*>(nullptr));
            return 127;
        });
    }
    // Takes things down in reverse: the processes that use the peer namespace end first, then the
    // network pair is deleted, and the directory goes last because the servers read and write in
    // it until they exit.
    void TearDown() override
    {
        if (g_server != nullptr) {
            g_server->Quit();
        }
        if (g_minidlna > 0) {
            kill(g_minidlna, SIGTERM);
            // Reaps the process after the signal, allowing it ten seconds, so that it no longer
            // writes below g_dir when the directory is removed.
            PirlVethPeer::Wait(g_minidlna, 10000);
        }
        delete g_server;
        delete g_peer;
        // g_dir stays empty when SetUp left early, and then there is nothing to remove.
        if (!g_dir.empty()) {
            (void)!system(("rm -rf " + g_dir).c_str());
        }
    }
};
::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new PeerEnvironment);

// The last record of a kind, or "<none>".
std::string LastRecord(const std::string& key)
{
    std::istringstream in(PirlReadFile(g_records));
    std::string line, last = "<none>";
    while (std::getline(in, line)) {
        // The "=" is part of the comparison, so a key does not match a longer one that starts with
        // it. What follows the first "=" is returned whole, even when the value contains further
        // equals signs, as search criteria may.
        if (line.compare(0, key.size() + 1, key + "=") == 0) {
            last = line.substr(key.size() + 1);
        }
    }
    return last;
}

// The file grows across all tests and is not reset, so a count means something as a difference
// taken before and after a call.
int RecordCount(const std::string& key)
{
    std::istringstream in(PirlReadFile(g_records));
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        n += line.compare(0, key.size() + 1, key + "=") == 0 ? 1 : 0;
    }
    return n;
}

// One SQL query on the cache file: the rows, each as its columns joined by "|".
std::vector<std::string> Query(const std::string& file, const std::string& sql)
{
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    // Read-only, so a check can neither create a missing cache nor change it. This is a second
    // connection beside the native's handle, so it sees committed rows only. SQLite may hand out a
    // connection object even when opening fails, hence the close on that path.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {"<cannot open>"};
    }
    sqlite3_stmt* stmt = nullptr;
    // A broken statement yields one row with SQLite's message, which then appears in the failed
    // comparison. stmt stays null in that case, so the loop is skipped and the finalize has
    // nothing to do.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        rows.push_back(std::string("<bad sql> ") + sqlite3_errmsg(db));
    }
    while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
        std::string row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            // SQLite converts numbers to text here, so counts compare as strings such as
            // "0|19|20". A null pointer stands for an SQL NULL and is spelled out to keep it apart
            // from an empty text.
            const unsigned char* text = sqlite3_column_text(stmt, c);
            row += (c > 0 ? "|" : "") +
                   std::string(text != nullptr ? reinterpret_cast<const char*>(text) : "NULL");
        }
        rows.push_back(row);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// Gives each test a JVM environment, a frame for its local references and helpers that turn Java
// results into C++ values. The control point is one per process and is not stopped in TearDown, so
// a test may find it running or stopped; tests that need a device begin with Listed, which copes
// with both.
class DlnaJniContentNetTest : public PirlJvmTest
{
  protected:
    void SetUp() override
    {
        PIRL_REQUIRE_PRIVATE_NETNS();
        // A fatal failure inside a called function returns from that function alone. The wrapper
        // makes SetUp stop here too, before env is used.
        ASSERT_NO_FATAL_FAILURE(PirlJvmTest::SetUp());
        // All local references a test creates live in this frame and are freed together in
        // TearDown. The tests can therefore create strings and objects freely without deleting
        // each one.
        ASSERT_EQ(env->PushLocalFrame(512), 0);
        ASSERT_NE(g_server, nullptr);
        ASSERT_TRUE(g_server->ready) << "the hosted MediaServer did not start";
        // Only while stopped: re-enabling the interface of a running control point can stall
        // against an alive command that is building a device (the discovery layer's locks).
        if (!PirlBridge().running.load()) {
            // Puts the control point on this side of the network pair, which is where the hosted
            // device can be reached; it has to happen before dlnaStart.
            Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetNwInterface(env, nullptr, Str(g_peer->LocalIf().c_str()));
            Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetEventPort(env, nullptr, 40621, 0);
        }
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when SetUp stopped early, and then there may be no
        // environment and no frame to pop.
        if (env == nullptr) {
            return;
        }
        // Catches a Java exception that a native or helper left pending, which would otherwise
        // surface in some later JNI call of another test.
        EXPECT_FALSE(env->ExceptionCheck());
        env->PopLocalFrame(nullptr);
    }

    // Starts the control point (when stopped) and waits until the hosted device is active.
    void Listed(const char* udn = kUdn)
    {
        // Starts only when needed, since a previous test may have left the control point running
        // with the device already known.
        if (!PirlBridge().running.load()) {
            ASSERT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaStart(env, nullptr, nullptr, 1), 0);
        }
        jobject callback = New("com/tavo/pirl/dlna/RecordingDeviceListCallback");
        jclass cls = env->GetObjectClass(callback);
        jmethodID stateOf = env->GetMethodID(cls, "stateOf", "(Ljava/lang/String;)I");
        int last = -1;
        // Refreshes and asks again every 300 ms for up to 40 seconds, because discovery and
        // fetching the descriptions run in the background. Each round has its own local frame;
        // over a hundred rounds would otherwise pile their strings up in the test's frame. State 1
        // is the active state.
        ASSERT_TRUE(PirlWaitUntil(
            [&] {
                env->PushLocalFrame(32);
                Java_com_tavo_pirl_dlna_DlnaJni_dlnaRefreshDmsList(env, nullptr, callback, 1, nullptr);
                int state = env->CallIntMethod(callback, stateOf, env->NewStringUTF(udn));
                EXPECT_FALSE(env->ExceptionCheck());
                last = state;
                env->PopLocalFrame(nullptr);
                return state == 1;
            },
            40000, 300))
            << udn << " never became active (check its SCPDs): state " << last << ", error " << DeviceError();
    }

    // The error code of the hosted device's snapshot entry.
    int DeviceError()
    {
        // Takes the lifetime lock before the device list mutex and keeps both while the device
        // pointer is in use, so the list cannot change under it. A result of -100 says that there
        // was no list or no such entry, as opposed to a code stored in the device.
        PirlCP& holder = PirlBridge().holder;
        std::shared_lock<PirlLifetimeLock> lifetime(PirlBridgeLifetime());
        VaskMutexGuard guard(*GetDeviceListMutex());
        CclDevice* device =
            holder.GetDeviceList() != nullptr ? holder.GetDeviceList()->GetDevice(kUdn) : nullptr;
        return device != nullptr ? static_cast<int>(device->GetDeviceErrorCode()) : -100;
    }
    // NewStringUTF expects Java's modified UTF-8, which encodes characters above U+FFFF
    // differently, so text with emoji has to go through Utf8 instead. Null stays null, which lets
    // tests pass null arguments to the natives.
    jstring Str(const char* text) { return text != nullptr ? env->NewStringUTF(text) : nullptr; }
    // A Java string of standard UTF-8 text (emoji included).
    jstring Utf8(const std::string& text)
    {
        std::u16string units;
        for (size_t i = 0; i < text.size();) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            uint32_t cp = c;
            // The first byte tells the sequence length: below 0x80 one byte, below 0xE0 two, below
            // 0xF0 three, otherwise four. The decoder relies on well-formed input and does not
            // validate it.
            int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            if (n > 1) {
                // Strips the length bits from the first byte: the mask is 0x1F for two bytes, 0x0F
                // for three and 0x07 for four. Each following byte adds six bits, so F0 9F 8E B5
                // gives 0x1F3B5.
                cp = c & (0x7F >> n);
                for (int k = 1; k < n; ++k) {
                    cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
                }
            }
            // Java strings hold UTF-16, so a code point above 0xFFFF becomes a surrogate pair. For
            // 0x1F3B5 the remainder is 0xF3B5; its upper ten bits, 0x3C, give 0xD83C and its lower
            // ten, 0x3B5, give 0xDFB5.
            if (cp >= 0x10000) {
                units += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
                units += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                units += static_cast<char16_t>(cp);
            }
            i += n;
        }
        // NewString takes UTF-16 units and a length, so no modified UTF-8 is involved and emoji
        // arrive as proper pairs.
        return env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
    }
    // The Java string as standard UTF-8.
    std::string Text(jstring s)
    {
        // A visible marker keeps a null reference apart from an empty Java string in comparisons.
        if (s == nullptr) {
            return "<null>";
        }
        // Reads the UTF-16 units rather than GetStringUTFChars, whose modified UTF-8 would give
        // six bytes for an emoji and never equal the four-byte text in the tests.
        const jchar* chars = env->GetStringChars(s, nullptr);
        const jsize n = env->GetStringLength(s);
        std::string out;
        for (jsize i = 0; i < n; ++i) {
            uint32_t cp = chars[i];
            // Joins a surrogate pair and moves past its second unit: D83C DFB5 gives 0x10000 +
            // (0x3C << 10) + 0x3B5 = 0x1F3B5, written below as F0 9F 8E B5. The bound keeps a high
            // surrogate at the very end from reading past the array.
            if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < n) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (chars[++i] - 0xDC00);
            }
            if (cp < 0x80) {
                out += static_cast<char>(cp);
            } else if (cp < 0x800) {
                out += static_cast<char>(0xC0 | (cp >> 6));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            } else if (cp < 0x10000) {
                out += static_cast<char>(0xE0 | (cp >> 12));
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            } else {
                out += static_cast<char>(0xF0 | (cp >> 18));
                out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            }
        }
        env->ReleaseStringChars(s, chars);
        return out;
    }
    jobject New(const char* name) { return PirlTestJvm::NewObject(env, name); }
    // The signature must match the Java declaration exactly, or GetFieldID returns null with an
    // error pending. The class reference is dropped at once because loops call this repeatedly;
    // the returned value stays a local reference of the current frame.
    jobject Field(jobject obj, const char* name, const char* sig)
    {
        jclass cls = env->GetObjectClass(obj);
        jobject value = env->GetObjectField(obj, env->GetFieldID(cls, name, sig));
        env->DeleteLocalRef(cls);
        return value;
    }
    std::string TextField(jobject obj, const char* name)
    {
        return Text(static_cast<jstring>(Field(obj, name, "Ljava/lang/String;")));
    }
    int IntField(jobject obj, const char* name)
    {
        jclass cls = env->GetObjectClass(obj);
        int value = env->GetIntField(obj, env->GetFieldID(cls, name, "I"));
        env->DeleteLocalRef(cls);
        return value;
    }
    // Calls a Java method that takes no arguments and returns int. A thrown exception is reported
    // as a test failure here, close to its cause.
    int Call(jobject obj, const char* method)
    {
        jclass cls = env->GetObjectClass(obj);
        int value = env->CallIntMethod(obj, env->GetMethodID(cls, method, "()I"));
        EXPECT_FALSE(env->ExceptionCheck());
        env->DeleteLocalRef(cls);
        return value;
    }
    // A null array gives an empty vector, and a null element becomes "<null>". The size of the
    // result therefore equals the Java array's length.
    std::vector<std::string> Texts(jobjectArray array)
    {
        std::vector<std::string> out;
        for (jsize i = 0; array != nullptr && i < env->GetArrayLength(array); ++i) {
            out.push_back(Text(static_cast<jstring>(env->GetObjectArrayElement(array, i))));
        }
        return out;
    }
    // A null udn reaches the native as null and reads the entry that is not tied to a device, the
    // same one that DlnaJni_SetError fills when its device argument is null. With a udn it reads
    // that device's own entry.
    int LastError(const char* udn)
    {
        return Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetLastError(env, nullptr, Str(udn));
    }
    std::string LastMessage(const char* udn)
    {
        return Text(Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetLastErrorMsg(env, nullptr, Str(udn)));
    }

    // The app's database object and a handle on cache "name".
    jlong Open(jobject db, const char* name)
    {
        return Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetWritableDatabase(env, nullptr, Str(name), db);
    }
    // Creates the row in which the cache keeps its counts for one request. The key is the
    // container id for children, the id with ".metadata" for the object itself and the id with
    // ".search" for a search; the tests add the keys before the first request.
    void AddCacheEntry(jobject db, const char* key)
    {
        jclass cls = env->GetObjectClass(db);
        jint rc = env->CallIntMethod(db, env->GetMethodID(cls, "addCacheEntry", "(Ljava/lang/String;)I"),
                                     Utf8(key));
        EXPECT_FALSE(env->ExceptionCheck());
        EXPECT_EQ(rc, 0);
        env->DeleteLocalRef(cls);
    }
    // The id is tested for null before the conversion because Utf8 takes a std::string, which
    // cannot be built from a null pointer. The other texts go through Str, which passes null on.
    jobject Browse(jlong db, const char* udn, const char* id, int flag, const char* filter, int start,
                   int count, const char* sort)
    {
        return Java_com_tavo_pirl_dlna_DlnaJni_dlnaBrowse(env, nullptr, db, Str(udn), id ? Utf8(id) : nullptr,
                                                          flag, Str(filter), start, count, Str(sort));
    }
    // Fixed to the hosted device with null filter and sort. Tests that search another device call
    // the native directly.
    jobject Search(jlong db, const char* id, const std::string& criteria, int start, int count)
    {
        return Java_com_tavo_pirl_dlna_DlnaJni_dlnaSearch(env, nullptr, db, Str(kUdn), Utf8(id),
                                                          Utf8(criteria), nullptr, start, count, nullptr);
    }
    // Packs the answer into "result/returned/total/update id", so one comparison covers four
    // values: "0/10/25/7" is a success with 10 of 25 items at update id 7. With no result it gives
    // the error code and message instead, which a failed comparison then prints.
    std::string Counts(jobject result)
    {
        if (result == nullptr) {
            return "<null: " + std::to_string(LastError(kUdn)) + " " + LastMessage(kUdn) + ">";
        }
        return std::to_string(Call(result, "getResult")) + "/" +
               std::to_string(Call(result, "getNumberReturned")) + "/" +
               std::to_string(Call(result, "getTotalMatches")) + "/" +
               std::to_string(Call(result, "getUpdateID"));
    }
};

// Runs first: nothing opens without a directory, and names never leave it.
TEST_F(DlnaJniContentNetTest, DatabaseNamesAndHandles)
{
    jobject db = New("com/tavo/pirl/dlna/CacheDatabase");
    // Has to come before any dlnaSetDbDir in the process, since the directory stays set for later
    // tests; that is why this test is placed ahead of the others.
    EXPECT_EQ(Open(db, "cache"), 0) << "no directory set";
    EXPECT_EQ(LastMessage(nullptr), "internal error");
    ASSERT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetDbDir(env, nullptr, Str((g_dir + "/db").c_str())), 0);
    // Null is refused and leaves the earlier directory in force: the handle opened further down
    // still creates its file there.
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetDbDir(env, nullptr, nullptr), -1);
    // Covers an empty name, a separator, a step upwards and two dots alone. "x..y" names no parent
    // directory but is refused as well, so two dots in a row are enough.
    const char* const refused[] = {"", "a/b", "../x", "..", "x..y"};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        // Clears the error first, so that the -1 read below comes from this name and not from the
        // one before.
        DlnaJni_SetError(0, nullptr, nullptr);
        EXPECT_EQ(Open(db, name), 0);
        EXPECT_EQ(LastError(nullptr), -1);
    }
    EXPECT_EQ(Open(db, nullptr), 0);
    // The places where two of the refused names would have landed: "../x" beside the db directory
    // and "a/b" in a subdirectory. Neither may exist.
    EXPECT_EQ(access((g_dir + "/x.db").c_str(), F_OK), -1);
    EXPECT_EQ(access((g_dir + "/db/a").c_str(), F_OK), -1);

    // For a null handle, begin and end fail with -1 while close succeeds, so a caller may close
    // without first checking whether the open worked.
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaEndTransaction(env, nullptr, 0), -1);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaCloseDatabase(env, nullptr, 0), 0);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaBeginTransaction(env, nullptr, 0), -1);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaClearColumnCache(env, nullptr), 0);
    EXPECT_EQ(Browse(0, kUdn, "0", 1, nullptr, 0, 1, nullptr), nullptr);
    EXPECT_EQ(LastMessage(nullptr), "internal error");

    // A second BEGIN fails in SQLite and closes the handle; nothing reaches Java through it
    // afterwards, and the close still works.
    jlong handle = Open(db, "twice");
    ASSERT_NE(handle, 0);
    // Checked right after opening: the file exists with the ".db" suffix before anything is
    // written through the handle.
    EXPECT_EQ(access((g_dir + "/db/twice.db").c_str(), F_OK), 0);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaBeginTransaction(env, nullptr, handle), 0);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaBeginTransaction(env, nullptr, handle), -1);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaBeginTransaction(env, nullptr, handle), -1);
    // With this handle, ending reports 0 although its connection has been closed, unlike the null
    // handle above. A caller's usual cleanup of end and close therefore works after a failed
    // begin.
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaEndTransaction(env, nullptr, handle), 0);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaCloseDatabase(env, nullptr, handle), 0);
}

// Runs the full path: list the device, open a cache, add its keys, fetch pages inside one
// transaction, commit, and then read the file through a separate SQLite connection. Later steps
// depend on the rows that earlier ones stored.
TEST_F(DlnaJniContentNetTest, BrowseAndSearchFillTheCache)
{
    ASSERT_NO_FATAL_FAILURE(Listed());
    ASSERT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetDbDir(env, nullptr, Str((g_dir + "/db").c_str())), 0);
    jobject db = New("com/tavo/pirl/dlna/CacheDatabase");
    jlong handle = Open(db, "browse");
    ASSERT_NE(handle, 0);
    const std::string file = g_dir + "/db/browse.db";
    for (const char* key : {"c25", "c25.metadata", "c25.search"}) {
        AddCacheEntry(db, key);
    }
    // All four requests below share this transaction. The SQL checks wait until it has ended,
    // because their own connection would not see uncommitted rows.
    ASSERT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaBeginTransaction(env, nullptr, handle), 0);
    // Filter and sort null: "*" and an empty sort at the device.
    EXPECT_EQ(Counts(Browse(handle, kUdn, "c25", 1, nullptr, 0, 10, nullptr)), "0/10/25/7");
    EXPECT_EQ(LastRecord("browse"), "c25|1|*|1:|");
    // The second page of ten. The record below shows "dc:title" alone because the device side
    // notes just the first filter entry.
    EXPECT_EQ(Counts(Browse(handle, kUdn, "c25", 1, "dc:title,res", 10, 10, "+dc:title")), "0/10/25/7");
    EXPECT_EQ(LastRecord("browse"), "c25|1|dc:title|1:+dc:title|");
    // Flag 0 asks for the container itself, so one object of one comes back and is stored in the
    // metadata table, apart from the children.
    EXPECT_EQ(Counts(Browse(handle, kUdn, "c25", 0, "", 0, 1, "")), "0/1/1/7");
    // Holds an apostrophe, a backslash and inner quotes. It has to survive the escaping in the
    // SOAP request and arrive at the device character for character.
    const std::string criteria = "dc:title contains \"it's \\\"q\"";
    EXPECT_EQ(Counts(Search(handle, "c25", criteria, 0, 5)), "0/5/25/7");
    EXPECT_EQ(LastRecord("search"), "c25|-1|*|1:|" + criteria);
    ASSERT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaEndTransaction(env, nullptr, handle), 0);

    // Two pages of ten give rows numbered 0 to 19. The number includes the starting index: if each
    // page counted from 0, the maximum would be 9.
    EXPECT_EQ(Query(file, "SELECT MIN(_num_), MAX(_num_), COUNT(*) FROM children"),
              std::vector<std::string>{"0|19|20"});
    // CACHED_ITEMS adds up over pages, 10 + 10 = 20 for the children, while TOTAL_MATCHES is what
    // the server reported. Metadata and search keep their own rows, so they do not disturb the
    // children's count.
    EXPECT_EQ(Query(file, "SELECT ID, CACHED_ITEMS, TOTAL_MATCHES FROM cachemgr ORDER BY ID"),
              (std::vector<std::string>{"c25|20|25", "c25.metadata|1|1", "c25.search|5|25"}));
    EXPECT_EQ(Query(file, "SELECT _atm_id, dc_col_title FROM metadata"),
              std::vector<std::string>{std::string("c25|") + kTitles[0]});
    EXPECT_EQ(
        Query(file,
              "SELECT COUNT(*), MIN(_num_), MAX(_num_) FROM search WHERE __search_container_id__='c25'"),
        std::vector<std::string>{"5|0|4"});
    // Titles exactly as the server sent them.
    for (int i = 0; i < 5; ++i) {
        // The first five items cover each of the five hard titles once, since Title picks by the
        // index modulo 5.
        SCOPED_TRACE(i);
        EXPECT_EQ(
            Query(file, "SELECT dc_col_title FROM children WHERE _atm_id='c25-" + std::to_string(i) + "'"),
            std::vector<std::string>{Title(i)});
    }

    // The same page again: its rows are refused by _atm_id UNIQUE, the counts still come back.
    EXPECT_EQ(Counts(Browse(handle, kUdn, "c25", 1, nullptr, 0, 10, nullptr)), "0/10/25/7");
    EXPECT_FALSE(env->ExceptionCheck());
    // Still 20: the repeated page added no second copy of its rows.
    EXPECT_EQ(Query(file, "SELECT COUNT(*) FROM children"), std::vector<std::string>{"20"});

    // Failures as a table; a success clears the device's entry.
    struct Case {
        const char* udn;
        const char* id;
        int code;
        // Null means that the message is not compared, which is used where the text belongs to the
        // fault and not to this test.
        const char* message;
    };
    // Kept as a named string because the table stores its c_str pointer, which has to stay valid
    // while the loop runs.
    const std::string noService = "Browse: no service(uuid:nobody)";
    // The order matters: the 701 for the hosted device comes before a success for the same device,
    // so the final row proves that the success wiped the stored error.
    const Case cases[] = {
        {"uuid:nobody", "c25", -1, noService.c_str()},
        {kUdn, "missing", 701, nullptr},
        {kUdn, "c25", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Asks for items 20 to 24, which were not fetched before, so the successful row is not
        // affected by duplicates in the cache.
        jobject result = Browse(handle, c.udn, c.id, 1, nullptr, 20, 5, nullptr);
        EXPECT_EQ(result == nullptr, c.code != 0);
        EXPECT_EQ(LastError(c.udn), c.code);
        if (c.message != nullptr) {
            EXPECT_EQ(LastMessage(c.udn), c.message);
        }
    }
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaSearch(env, nullptr, handle, Str("uuid:nobody"), Str("c25"),
                                                         nullptr, nullptr, 0, 5, nullptr),
              nullptr);
    EXPECT_EQ(LastMessage("uuid:nobody"), "Search: no service(uuid:nobody)");
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaCloseDatabase(env, nullptr, handle), 0);
}

TEST_F(DlnaJniContentNetTest, UploadNatives)
{
    // Stopped: null and internal error.
    Java_com_tavo_pirl_dlna_DlnaJni_dlnaStop(nullptr, nullptr);
    PirlAndroidLogCapture log;
    // No device is needed here: the call has to give up because the control point is stopped,
    // whatever the earlier tests left running.
    EXPECT_EQ(DlnaUploadJni_native_createObject(env, nullptr, Str(kUdn), Str("c25"), Str(Didl("").c_str())),
              nullptr);
    EXPECT_EQ(LastMessage(nullptr), "internal error");
    EXPECT_TRUE(log.Contains("native_createObject: not running."));

    ASSERT_NO_FATAL_FAILURE(Listed());
    EXPECT_EQ(DlnaUploadJni_native_createObject(env, nullptr, Str("uuid:nobody"), Str("c25"),
                                                Str(Didl("").c_str())),
              nullptr);
    EXPECT_EQ(LastMessage("uuid:nobody"), "native_createObject: no service(uuid:nobody)");

    // An emoji title reaches the device as standard UTF-8; a long Result comes back whole.
    const std::string title = "up \xF0\x9F\x8E\xB5 & <co>";
    // The title is escaped once for the DIDL document; the SOAP layer escapes the document again
    // on the way. The id is empty because the server is the one to assign it.
    const std::string elements =
        Didl("<item id=\"\" parentID=\"c25\" restricted=\"0\"><dc:title>" + Xml(title) +
             "</dc:title><upnp:class>object.item.imageItem.photo</upnp:class></item>");
    jobject created = DlnaUploadJni_native_createObject(env, nullptr, Str(kUdn), Str("c25"), Utf8(elements));
    ASSERT_NE(created, nullptr) << LastMessage(nullptr);
    // The device records the title after parsing, so equality with the raw text shows that each
    // layer of escaping was undone exactly once.
    EXPECT_EQ(LastRecord("create"), "c25|" + title);
    EXPECT_EQ(TextField(created, "mObjectId"), "created-1");
    const std::string result = TextField(created, "mResult");
    // A 2048-byte buffer would hold at most 2047 characters, so a longer text shows that no such
    // limit applied. The marker run and the encoded closing tag then show that neither the middle
    // nor the end is missing.
    EXPECT_GT(result.size(), 2047u);
    EXPECT_NE(result.find("importUri="), std::string::npos);
    EXPECT_NE(result.find(std::string(600, 'u')), std::string::npos);
    EXPECT_NE(result.find("&lt;/DIDL-Lite&gt;"), std::string::npos) << "entity-encoded whole";
    EXPECT_EQ(LastError(kUdn), 0);

    // UpdateTagValue as a table.
    struct Tag {
        const char* name;
        const char* value;
        // A text and not a number because the Java class declares mAttrCount as an array of
        // strings, so it can hold something that is not numeric.
        const char* attrCount;
        int pairs; // attribute pairs given
    };
    struct Case {
        const char* label;
        int tagCount;
        std::vector<Tag> tags;
        // Whether a request should reach the device at all; when false, the recorded count has to
        // stay the same.
        bool sent;
        const char* current; // what the device received, when sent
        int lastError;
    };
    // Reading the rows: "2" with three pairs sends a0 and a1; "x" counts as no attributes; "9"
    // with seven pairs stops at five, a0 to a4; a count of 3 with one tag sends that one tag. With
    // no tags nothing is sent and the earlier error 55 remains, while a negative count is an
    // error, -1.
    const Case cases[] = {
        {"no tags", 0, {}, false, "", 55},
        {"two pairs",
         1,
         {{"dc:title", "old", "2", 3}},
         true,
         "<dc:title a0=\"v0\" a1=\"v1\">old</dc:title>",
         0},
        {"not a number", 1, {{"dc:title", "old", "x", 3}}, true, "<dc:title>old</dc:title>", 0},
        {"at most five",
         1,
         {{"dc:title", "old", "9", 7}},
         true,
         "<dc:title a0=\"v0\" a1=\"v1\" a2=\"v2\" a3=\"v3\" a4=\"v4\">old</dc:title>",
         0},
        {"arrays shorter than the count",
         3,
         {{"dc:title", "old", "0", 0}},
         true,
         "<dc:title>old</dc:title>",
         0},
        {"negative count", -1, {}, false, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case builds many arrays and strings, so they get a frame of their own, popped at
        // the end of the round.
        env->PushLocalFrame(64);
        // Fills a Java UpdateTagValue from the table. The count is set separately from the array
        // lengths, which lets a case claim more tags than it supplies.
        auto build = [&](const std::vector<Tag>& tags, int count) {
            jobject obj = New("com/tavo/pirl/dlna/UpdateTagValue");
            jclass cls = env->GetObjectClass(obj);
            jclass str = env->FindClass("java/lang/String");
            jclass strArray = env->FindClass("[Ljava/lang/String;");
            const jsize n = static_cast<jsize>(tags.size());
            jobjectArray names = env->NewObjectArray(n, str, nullptr);
            jobjectArray values = env->NewObjectArray(n, str, nullptr);
            jobjectArray counts = env->NewObjectArray(n, str, nullptr);
            jobjectArray attrs = env->NewObjectArray(n, strArray, nullptr);
            jobjectArray attrValues = env->NewObjectArray(n, strArray, nullptr);
            for (jsize i = 0; i < n; ++i) {
                env->SetObjectArrayElement(names, i, Str(tags[i].name));
                env->SetObjectArrayElement(values, i, Utf8(tags[i].value));
                env->SetObjectArrayElement(counts, i, Str(tags[i].attrCount));
                // Holds all the given pairs even when the attribute count says fewer or more, so
                // the case tests which of the two the native goes by.
                jobjectArray a = env->NewObjectArray(tags[i].pairs, str, nullptr);
                jobjectArray v = env->NewObjectArray(tags[i].pairs, str, nullptr);
                for (int k = 0; k < tags[i].pairs; ++k) {
                    env->SetObjectArrayElement(a, k, Str(("a" + std::to_string(k)).c_str()));
                    env->SetObjectArrayElement(v, k, Str(("v" + std::to_string(k)).c_str()));
                }
                env->SetObjectArrayElement(attrs, i, a);
                env->SetObjectArrayElement(attrValues, i, v);
            }
            env->SetIntField(obj, env->GetFieldID(cls, "mTagCount", "I"), count);
            env->SetObjectField(obj, env->GetFieldID(cls, "mTag", "[Ljava/lang/String;"), names);
            env->SetObjectField(obj, env->GetFieldID(cls, "mTagValue", "[Ljava/lang/String;"), values);
            env->SetObjectField(obj, env->GetFieldID(cls, "mAttrCount", "[Ljava/lang/String;"), counts);
            env->SetObjectField(obj, env->GetFieldID(cls, "mAttr", "[[Ljava/lang/String;"), attrs);
            env->SetObjectField(obj, env->GetFieldID(cls, "mAttrValue", "[[Ljava/lang/String;"), attrValues);
            return obj;
        };
        jobject current = build(c.tags, c.tagCount);
        jobject next = build({{"dc:title", "new \xF0\x9F\x8E\xB5", "0", 0}}, 1);
        // The sentinel is set after the objects are built and directly before the call, so the
        // code read afterwards tells three outcomes apart: 55 for untouched, 0 for a success and
        // another value for a failure.
        DlnaJni_SetError(55, "sentinel", nullptr);
        // Needed because LastRecord would still show the previous case's update when this one
        // sends nothing.
        const int before = RecordCount("update");
        DlnaUploadJni_native_updateObject(env, nullptr, Str(kUdn), Str("c25-1"), current, next);
        EXPECT_FALSE(env->ExceptionCheck());
        EXPECT_EQ(RecordCount("update"), before + (c.sent ? 1 : 0));
        if (c.sent) {
            EXPECT_EQ(LastRecord("update"),
                      std::string("c25-1#") + c.current + "#<dc:title>new \xF0\x9F\x8E\xB5</dc:title>");
        }
        EXPECT_EQ(LastError(nullptr), c.lastError);
        env->PopLocalFrame(nullptr);
    }

    // DestroyObject: the device's fault with its description, and a success.
    DlnaUploadJni_native_destroyObject(env, nullptr, Str(kUdn), Str("bad"));
    EXPECT_EQ(LastRecord("destroy"), "bad");
    EXPECT_EQ(LastError(kUdn), 701);
    EXPECT_NE(LastMessage(kUdn), "");
    // A success for the same device has to replace the 701 that the previous call left in its
    // entry.
    DlnaUploadJni_native_destroyObject(env, nullptr, Str(kUdn), Str("c25-2"));
    EXPECT_EQ(LastRecord("destroy"), "c25-2");
    EXPECT_EQ(LastError(kUdn), 0);
}

TEST_F(DlnaJniContentNetTest, DeviceMetadataServicesActionsAndStateVariables)
{
    ASSERT_NO_FATAL_FAILURE(Listed());
    jobject m = Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetDeviceMetadata(env, nullptr, Str(kUdn));
    ASSERT_NE(m, nullptr);
    struct Expect {
        const char* field;
        std::string value;
    };
    // Mirrors Description(). Elements that can repeat come back with "; " after each value, so
    // even a single one reads "dmr-a; "; the service types are joined by commas in the order of
    // the description.
    const Expect fields[] = {
        {"friendly_name", "Pirl \xF0\x9F\x8E\xB5 Server"},
        {"manufacturer", "pirl"},
        {"model_name", "test"},
        {"model_number", "42"},
        {"serial_number", "SN-1"},
        {"upc", "012345678905"},
        {"udn", kUdn},
        {"device_type", "urn:schemas-upnp-org:device:MediaServer:1"},
        {"service_type", "urn:schemas-upnp-org:service:ContentDirectory:1,"
                         "urn:schemas-upnp-org:service:ConnectionManager:1," +
                             std::string(UpnpXScheduledRecording::m_SERVICE_TYPE)},
        {"x_dlnadoc", "DMS-1.50; M-DMS-1.50; "},
        {"x_dlnacap", "av-upload,image-upload"},
        {"standard_cds", "cds-a; cds-b; "},
        {"standard_dmr", "dmr-a; "},
        {"video_root", "v0"},
        {"music_root", "m0"},
        {"photo_root", "p0"},
        {"video_auto_sync_container", "vas"},
        {"video_live_tuner_container", "vlt"},
        {"x_wakeup_on_lan", "1"},
        {"max_bgmcount", "3"},
        {"host", g_peer->PeerAddr()},
    };
    for (const Expect& f : fields) {
        EXPECT_EQ(TextField(m, f.field), f.value) << f.field;
    }
    EXPECT_NE(TextField(m, "location").find("/upnp/desc.xml"), std::string::npos);
    EXPECT_EQ(IntField(m, "device_state"), 1);
    // The value that an active device without a fault carries here; the test with the stalled
    // server expects the same.
    EXPECT_EQ(IntField(m, "device_error_code"), -1);
    jobject icons = Field(m, "iconList", "Lcom/tavo/pirl/dlna/IconList;");
    ASSERT_NE(icons, nullptr);
    EXPECT_EQ(IntField(icons, "nIconList"), 2);
    EXPECT_EQ(Texts(static_cast<jobjectArray>(Field(icons, "mimetype", "[Ljava/lang/String;"))),
              (std::vector<std::string>{"image/png", "image/jpeg"}));
    jintArray widths = static_cast<jintArray>(Field(icons, "width", "[I"));
    // Fatal on purpose: the copy below reads two elements, and a shorter array would raise a Java
    // exception.
    ASSERT_EQ(env->GetArrayLength(widths), 2);
    jint w[2];
    env->GetIntArrayRegion(widths, 0, 2, w);
    EXPECT_EQ(w[0], 48);
    EXPECT_EQ(w[1], 120);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetDeviceMetadata(env, nullptr, Str("uuid:nobody")),
              nullptr);
    EXPECT_EQ(LastMessage("uuid:nobody"), "GetDeviceMetadata: uuid:nobody not exists");

    EXPECT_EQ(Texts(Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetServices(env, nullptr, Str(kUdn))).size(), 3u);
    std::vector<std::string> actions =
        Texts(Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetActions(env, nullptr, Str(kUdn), 0));
    EXPECT_NE(std::find(actions.begin(), actions.end(), "Browse"), actions.end());
    // UpdateObject is not a stock action of the fixture but was added by WriteRoot, so finding it
    // shows that the list comes from the description the device served.
    EXPECT_NE(std::find(actions.begin(), actions.end(), "UpdateObject"), actions.end());
    DlnaJni_SetError(0, nullptr, nullptr);
    // The device has three services, so index 4 is out of range and gives null with an internal
    // error.
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetActions(env, nullptr, Str(kUdn), 4), nullptr);
    EXPECT_EQ(LastMessage(nullptr), "internal error");
    // Index 2 gives null for the state variables even though the device offers three services.
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetStateVariables(env, nullptr, Str(kUdn), 2), nullptr);

    // Many variables with many allowed values: complete, and no local reference left over.
    jobject vars = Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetStateVariables(env, nullptr, Str(kUdn), 1);
    ASSERT_NE(vars, nullptr);
    jobjectArray array =
        static_cast<jobjectArray>(Field(vars, "mVariables", "[Lcom/tavo/pirl/dlna/StateVar;"));
    ASSERT_NE(array, nullptr);
    int values = 0;
    bool volume = false, plain = false;
    for (jsize i = 0; i < env->GetArrayLength(array); ++i) {
        // One frame per variable keeps the references for names, types and value lists from adding
        // up over more than forty rounds. The values needed later are copied into C++ first.
        env->PushLocalFrame(16);
        jobject v = env->GetObjectArrayElement(array, i);
        ASSERT_NE(v, nullptr);
        const std::string name = TextField(v, "mName");
        // Joined as "has range,minimum,maximum,step", so one comparison checks all four and a
        // variable without a range must read "0,0,0,0".
        const std::string range = std::to_string(IntField(v, "mHasAllowedRange")) + "," +
                                  std::to_string(IntField(v, "mAllowedRangeMin")) + "," +
                                  std::to_string(IntField(v, "mAllowedRangeMax")) + "," +
                                  std::to_string(IntField(v, "mAllowedRangeStep"));
        std::vector<std::string> allowed =
            Texts(static_cast<jobjectArray>(Field(v, "mAllowedValues", "[Ljava/lang/String;")));
        values += static_cast<int>(allowed.size());
        if (name == "X_Volume") {
            volume = true;
            EXPECT_EQ(TextField(v, "mDataType"), "ui2");
            EXPECT_EQ(range, "1,0,100,1");
        }
        // The last generated variable, with its 28th value checked by text, so a limit on either
        // the variables or the values would show here.
        if (name == "X_Var39") {
            plain = true;
            EXPECT_EQ(range, "0,0,0,0");
            ASSERT_EQ(allowed.size(), 28u);
            EXPECT_EQ(allowed[27], "39-27");
        }
        env->PopLocalFrame(nullptr);
    }
    EXPECT_TRUE(volume);
    EXPECT_TRUE(plain);
    // At least 40 * 28 = 1120, and not exactly, because the fixture's own variables may bring
    // allowed values too.
    EXPECT_GE(values, 40 * 28);
}

TEST_F(DlnaJniContentNetTest, SubscriptionDeliversEventsAndEnds)
{
    ASSERT_NO_FATAL_FAILURE(Listed());
    PirlAndroidLogCapture log;
    jlong handle = Java_com_tavo_pirl_dlna_DlnaJni_dlnaSubscribe(env, nullptr, Str(kUdn), Str(kCms));
    // Both 0 and -1 count as failures here, so each is ruled out before the handle is used.
    ASSERT_NE(handle, 0);
    ASSERT_NE(handle, -1);
    jobject observer = New("com/tavo/pirl/dlna/RecordingGenaObserver");
    jclass cls = env->GetObjectClass(observer);
    jmethodID size = env->GetMethodID(cls, "size", "()I");
    jmethodID get = env->GetMethodID(cls, "get", "(I)Lcom/tavo/pirl/dlna/PirlGenaEvent;");
    // A stop frees the pump should the device never send.
    std::atomic<bool> finished{false};
    // Waits up to 300 * 100 ms, 30 seconds, looking at the flag in between so that a normal finish
    // ends it quickly. The stop makes a waiting dlnaNotifyGenaEvents return, and pumpUntil then
    // sees that the control point is no longer running. This thread is not attached to the VM,
    // hence the null environment.
    std::thread watchdog([&] {
        for (int i = 0; i < 300 && !finished.load(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!finished.load()) {
            Java_com_tavo_pirl_dlna_DlnaJni_dlnaStop(nullptr, nullptr);
        }
    });
    // The value of SourceProtocolInfo in event i.
    auto valueOf = [&](int i) {
        // The event and its arrays belong to this frame. The value is copied into a std::string
        // before the frame is popped, so it may be returned.
        env->PushLocalFrame(32);
        jobject event = env->CallObjectMethod(observer, get, i);
        EXPECT_FALSE(env->ExceptionCheck());
        std::string value = "<none>";
        jobjectArray names = static_cast<jobjectArray>(Field(event, "mName", "[Ljava/lang/String;"));
        jobjectArray vals = static_cast<jobjectArray>(Field(event, "mValue", "[Ljava/lang/String;"));
        for (jsize k = 0; names != nullptr && k < env->GetArrayLength(names); ++k) {
            if (Text(static_cast<jstring>(env->GetObjectArrayElement(names, k))) == "SourceProtocolInfo") {
                value = Text(static_cast<jstring>(env->GetObjectArrayElement(vals, k)));
            }
        }
        env->PopLocalFrame(nullptr);
        return value;
    };
    // Looks through the events already received before it asks for more, so one that came in an
    // earlier batch is found without waiting again. It gives up after 20 calls, or at once when a
    // call delivered nothing and the control point has stopped.
    auto pumpUntil = [&](const std::function<bool(int)>& found) {
        for (int calls = 0; calls < 20; ++calls) {
            const int n = env->CallIntMethod(observer, size);
            EXPECT_FALSE(env->ExceptionCheck());
            for (int i = 0; i < n; ++i) {
                if (found(i)) {
                    return true;
                }
            }
            if (Java_com_tavo_pirl_dlna_DlnaJni_dlnaNotifyGenaEvents(env, nullptr, observer) == 0 &&
                !PirlBridge().running.load()) {
                return false;
            }
        }
        return false;
    };
    auto seqOf = [&](int i) {
        env->PushLocalFrame(8);
        jobject event = env->CallObjectMethod(observer, get, i);
        EXPECT_FALSE(env->ExceptionCheck());
        int seq = IntField(event, "mSEQ");
        env->PopLocalFrame(nullptr);
        return seq;
    };
    // In GENA the first message after a subscription has sequence 0 and carries the current
    // values. Waiting for it before the change below ensures that the new value arrives in an
    // event of its own.
    EXPECT_TRUE(pumpUntil([&](int i) { return seqOf(i) == 0; })) << "no initial event";
    g_server->Send(kEmojiValue);
    // Other events with a higher sequence number may come first, so both the number and the value
    // have to match.
    EXPECT_TRUE(pumpUntil([&](int i) { return seqOf(i) > 0 && valueOf(i) == kEmojiValue; }))
        << "no event with the new value";
    // The flag is set and the thread joined before unsubscribing, so the watchdog cannot stop the
    // control point in between. A thread object that is still joinable would end the program when
    // destroyed.
    finished.store(true);
    watchdog.join();
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaUnsubscribe(env, nullptr, handle), 0);
    // The first call removed the subscription, so the same handle is unknown now: -1, plus a log
    // line naming it in hexadecimal.
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaUnsubscribe(env, nullptr, handle), -1);
    char line[64];
    snprintf(line, sizeof line, "no subscription: %llx", static_cast<unsigned long long>(handle));
    EXPECT_TRUE(log.Contains(line));
}

// Two Java threads subscribe and unsubscribe in a loop while the control point stops and
// starts: the subscriptions list stays whole and every subscription is freed.
TEST_F(DlnaJniContentNetTest, SubscribeRacingStopAndStart)
{
    ASSERT_NO_FATAL_FAILURE(Listed());
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {
            JNIEnv* e = nullptr;
            // A JNIEnv is valid in its own thread only, so each worker attaches and uses the one
            // it gets, not the fixture's env.
            ASSERT_EQ(gVM->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr), JNI_OK);
            while (!done.load()) {
                // A native thread does not return to Java between rounds, so without this frame
                // its strings would stay referenced until the thread detaches.
                e->PushLocalFrame(8);
                jlong h = Java_com_tavo_pirl_dlna_DlnaJni_dlnaSubscribe(e, nullptr, e->NewStringUTF(kUdn),
                                                                        e->NewStringUTF(kCms));
                // While the control point is stopped a subscription simply fails with 0 or -1.
                // That is expected in this race and there is nothing to release.
                if (h != 0 && h != -1) {
                    Java_com_tavo_pirl_dlna_DlnaJni_dlnaUnsubscribe(e, nullptr, h);
                }
                e->PopLocalFrame(nullptr);
            }
            gVM->DetachCurrentThread();
        });
    }
    // With a pause of 150 ms per round this gives at most about twenty stop and start cycles in
    // three seconds, each meeting the workers at a different point.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        ASSERT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaStop(nullptr, nullptr), 0);
        ASSERT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaStart(env, nullptr, nullptr, 1), 0);
    }
    done.store(true);
    for (std::thread& t : threads) {
        t.join();
    }
    // Stops once more after the workers have ended, so no new subscription can appear behind it.
    // The next Listed starts the control point again.
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaStop(nullptr, nullptr), 0);
}

// A server that answers its description and SCPD, then holds the Browse answer: a stop waits
// for the Browse, which ends with the SOAP time-out, and returns; a device without icons has
// no IconList.
TEST_F(DlnaJniContentNetTest, StopWhileBrowseWaitsOnAStalledServer)
{
    ASSERT_NO_FATAL_FAILURE(Listed());
    const char udn[] = "uuid:0c3e9d2a-5f61-4e2b-8a7d-stalled00001";
    const int port = 49400;
    std::unique_ptr<PirlRoutePeer> http;
    int ssdp = -1;
    // On Linux the network namespace belongs to the thread, so a short-lived thread enters the
    // peer's and the test thread stays in its own. Sockets keep the namespace in which they were
    // created, so both can be used from here after the join.
    std::thread([&] {
        if (g_peer->EnterPeer()) {
            http.reset(new PirlRoutePeer(g_peer->PeerAddr().c_str(), port));
            ssdp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        }
    }).join();
    ASSERT_TRUE(http != nullptr && http->IsListening());
    ASSERT_GE(ssdp, 0);
    const std::string type = "urn:schemas-upnp-org:device:MediaServer:1";
    http->Set("/d.xml",
              PirlRoutePeer::Ok(
                  "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\"><specVersion>"
                  "<major>1</major><minor>0</minor></specVersion><device><deviceType>" +
                  type +
                  "</deviceType><friendlyName>stalled</friendlyName><manufacturer>pirl</manufacturer>"
                  "<modelName>stall</modelName><UDN>" +
                  udn +
                  "</UDN><serviceList><service><serviceType>"
                  "urn:schemas-upnp-org:service:ContentDirectory:1</serviceType><serviceId>"
                  "urn:upnp-org:serviceId:ContentDirectory</serviceId><SCPDURL>/cds.xml</SCPDURL>"
                  "<controlURL>/ctl</controlURL><eventSubURL>/evt</eventSubURL></service>"
                  "</serviceList><presentationURL>/</presentationURL></device></root>"));
    // Serves the same ContentDirectory description as the hosted device, so this server passes the
    // checks that make a device active.
    http->Set("/cds.xml", PirlRoutePeer::Ok(PirlReadFile(g_dir + "/root/upnp/scpd/ContentDirectory.xml")));
    // The control URL is where the Browse request arrives and where its answer is held back.
    http->Set("/ctl", {PirlRoutePeer::Reply{PirlRoutePeer::Status(500, "Internal Server Error"), -1}});
    in_addr local{};
    inet_pton(AF_INET, g_peer->PeerAddr().c_str(), &local);
    // Selects the peer's end of the network pair for outgoing multicast, so the announcement
    // reaches the control point without depending on a default route.
    setsockopt(ssdp, IPPROTO_IP, IP_MULTICAST_IF, &local, sizeof local);
    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = htons(1900);
    inet_pton(AF_INET, "239.255.255.250", &group.sin_addr);
    // An SSDP announcement written by hand. LOCATION leads the control point to the description
    // set above, and the blank line at the end closes the message.
    const std::string alive =
        "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nCACHE-CONTROL: max-age=1800\r\n"
        "LOCATION: http://" +
        g_peer->PeerAddr() + ":" + std::to_string(port) + "/d.xml\r\nNT: " + type +
        "\r\nNTS: ssdp:alive\r\nSERVER: X/1 UPnP/1.0 Y/1\r\nUSN: " + udn + "::" + type + "\r\n\r\n";
    jobject callback = New("com/tavo/pirl/dlna/RecordingDeviceListCallback");
    jclass cls = env->GetObjectClass(callback);
    jmethodID stateOf = env->GetMethodID(cls, "stateOf", "(Ljava/lang/String;)I");
    // The announcement is sent again in each round because it is a datagram and may be lost or
    // arrive before anyone listens. Repeats are harmless: the device is identified by the same
    // USN.
    ASSERT_TRUE(PirlWaitUntil(
        [&] {
            (void)!sendto(ssdp, alive.data(), alive.size(), 0, reinterpret_cast<sockaddr*>(&group),
                          sizeof group);
            env->PushLocalFrame(16);
            Java_com_tavo_pirl_dlna_DlnaJni_dlnaRefreshDmsList(env, nullptr, callback, 1, nullptr);
            int state = env->CallIntMethod(callback, stateOf, env->NewStringUTF(udn));
            EXPECT_FALSE(env->ExceptionCheck());
            env->PopLocalFrame(nullptr);
            return state == 1;
        },
        20000, 300))
        << "the stalled server was never listed";
    // No further announcements are needed: the half hour of max-age keeps the device valid for the
    // rest of the test.
    close(ssdp);
    jobject m = Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetDeviceMetadata(env, nullptr, Str(udn));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Field(m, "iconList", "Lcom/tavo/pirl/dlna/IconList;"), nullptr);
    // An element that the description lacks comes back as an empty string and not as null, which
    // Text would show as "<null>". The icon list is null instead.
    EXPECT_EQ(TextField(m, "x_dlnadoc"), "");
    EXPECT_EQ(IntField(m, "device_error_code"), -1);

    ASSERT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetDbDir(env, nullptr, Str((g_dir + "/db").c_str())), 0);
    jobject db = New("com/tavo/pirl/dlna/CacheDatabase");
    jlong handle = Open(db, "stall");
    ASSERT_NE(handle, 0);
    std::atomic<bool> browsing{false}, browsed{false};
    // Browse blocks until it ends, so it runs in a thread of its own, with its own JNI
    // environment, while the test thread calls the stop.
    std::thread browser([&] {
        JNIEnv* e = nullptr;
        ASSERT_EQ(gVM->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr), JNI_OK);
        browsing.store(true);
        jobject r = Java_com_tavo_pirl_dlna_DlnaJni_dlnaBrowse(
            e, nullptr, handle, e->NewStringUTF(udn), e->NewStringUTF("0"), 1, nullptr, 0, 10, nullptr);
        EXPECT_EQ(r, nullptr);
        EXPECT_FALSE(e->ExceptionCheck());
        browsed.store(true);
        gVM->DetachCurrentThread();
    });
    // Waits until the request has reached the server. A stop issued earlier could come before the
    // Browse began and would not test the overlap.
    ASSERT_TRUE(PirlWaitUntil([&] { return http->Requests("/ctl") > 0; }, 10000));
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaStop(nullptr, nullptr), 0);
    const auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_TRUE(browsed.load()) << "the stop returned before the Browse ended";
    // An upper bound against a stop that hangs; the actual wait is decided by the SOAP time-out.
    EXPECT_LT(waited, std::chrono::seconds(60));
    // The worker uses the database handle, so it has to be finished before the handle is closed
    // below.
    browser.join();
    EXPECT_NE(LastError(nullptr), 0); // the stop forgot the per-device entries
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaCloseDatabase(env, nullptr, handle), 0);
    // Kept until the end because destroying the server earlier could drop the held connection and
    // end the Browse before its time-out.
    http.reset();
}

// The same road against an independent server: minidlna's tree browsed and searched into
// the cache, the titles stored exactly as it sent them.
TEST_F(DlnaJniContentNetTest, BrowseAndSearchMinidlna)
{
    if (g_minidlna <= 0) {
        GTEST_SKIP() << "minidlna is not installed (scripts/install-deps.sh)";
    }
    // Passes the other server's id; the hosted device may be listed at the same time, and the two
    // are told apart by udn.
    ASSERT_NO_FATAL_FAILURE(Listed(kMinidlnaUdn));
    ASSERT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaSetDbDir(env, nullptr, Str((g_dir + "/db").c_str())), 0);
    jobject db = New("com/tavo/pirl/dlna/CacheDatabase");
    jlong handle = Open(db, "minidlna");
    ASSERT_NE(handle, 0);
    const std::string file = g_dir + "/db/minidlna.db";
    AddCacheEntry(db, "0");
    AddCacheEntry(db, "0.search");
    // The scan takes a moment: search until every file is in.
    const std::string criteria = "upnp:class derivedfrom \"object.item.audioItem\"";
    std::string counts;
    ASSERT_TRUE(PirlWaitUntil(
        [&] {
            env->PushLocalFrame(16);
            counts = Counts(
                Java_com_tavo_pirl_dlna_DlnaJni_dlnaSearch(env, nullptr, handle, Str(kMinidlnaUdn), Str("0"),
                                                           Str(criteria.c_str()), nullptr, 0, 50, nullptr));
            env->PopLocalFrame(nullptr);
            // Compares the first six characters, "0/3/3/": success, with three returned of three,
            // one for each name in kFileTitles. The update id after that is the server's own and
            // is left open.
            return counts.compare(0, 6, "0/3/3/") == 0;
        },
        30000, 500))
        << "search: " << counts << " " << LastMessage(kMinidlnaUdn);
    std::vector<std::string> titles = Query(file, "SELECT dc_col_title FROM search ORDER BY dc_col_title");
    std::vector<std::string> expected(std::begin(kFileTitles), std::end(kFileTitles));
    std::sort(expected.begin(), expected.end());
    // Both lists are sorted again here by byte value, so the comparison does not depend on how
    // SQLite orders text.
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, expected);
    EXPECT_EQ(Query(file, "SELECT COUNT(*) FROM search WHERE __search_container_id__='0'"),
              std::vector<std::string>{"3"});
    // The count is 3 although the loop above may have searched several times: repeated results do
    // not inflate it.
    EXPECT_EQ(Query(file, "SELECT CACHED_ITEMS, TOTAL_MATCHES FROM cachemgr WHERE ID='0.search'"),
              std::vector<std::string>{"3|3"});
    jobject root = Browse(handle, kMinidlnaUdn, "0", 1, nullptr, 0, 10, nullptr);
    ASSERT_NE(root, nullptr) << LastMessage(kMinidlnaUdn);
    // How many containers stand at the root is up to the server, so the test asks for at least one
    // and no exact number.
    EXPECT_GT(Call(root, "getNumberReturned"), 0);
    // SQLite evaluates the comparison itself and returns 1 for true, which hides the exact count
    // from the check.
    EXPECT_EQ(Query(file, "SELECT CACHED_ITEMS > 0 FROM cachemgr WHERE ID='0'"),
              std::vector<std::string>{"1"});
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaCloseDatabase(env, nullptr, handle), 0);
}

} // namespace
