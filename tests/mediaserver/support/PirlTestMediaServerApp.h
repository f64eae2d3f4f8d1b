// The test application of the media-server core: a VaskImsFactory whose parts are small native
// stand-ins of an application's, over the scripted database. The description is read from a
// MediaServer.xml under a document root and edited in place, the streaming launcher runs the
// real streaming server over real files under a contents root, and CreateObject, Browse and
// the upload mediator work on that root. Header only (it uses the shared file content handler).
#ifndef PIRL_TEST_MEDIA_SERVER_APP_H
#define PIRL_TEST_MEDIA_SERVER_APP_H

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "PirlFileContentHandler.h"
#include "PirlRecordingDeviceSpec.h"
#include "PirlScriptedMsDb.h"
#include "PirlTestCdsActions.h"
#include "PirlTestMediator.h"
#include "UpnpDaUtil.h"
#include "VaskImsCdsCreateObject.h"
#include "VaskImsCdsSearch.h"
#include "VaskImsConnectionManager.h"
#include "VaskImsContentDirectory.h"
#include "VaskImsFactory.h"
#include "VaskImsStreamingServer.h"

// MediaServer.xml of a document root, kept in memory; the friendly name and the UDN are
// written into the first element of each name.
class PirlFileDeviceDescription : public VaskImsDeviceDescription
{
  public:
    explicit PirlFileDeviceDescription(const std::string& documentRoot) : m_root(documentRoot) {}

    // Loads the whole file as it stands, in binary so that line ends are kept. A second call
    // replaces m_text and so drops earlier edits. A file that cannot be opened gives 2002 and
    // leaves m_text alone.
    int Init() override
    {
        std::ifstream in(m_root + GetFilePath(), std::ios::binary);
        if (!in) {
            return 2002;
        }
        std::stringstream text;
        text << in.rdbuf();
        m_text = text.str();
        return 0;
    }
    // Hands out a pointer into m_text, not a copy; the next Init or successful edit can invalidate
    // it.
    void GetBuffer(const char** buffer) const override { *buffer = m_text.c_str(); }
    // A null name reloads the file, which also undoes an edited UDN. An empty name is refused with
    // 2000, and other names are escaped before they go between the tags.
    int ModifyFriendlyName(const char* name) override
    {
        if (name == nullptr) {
            return Init();
        }
        if (name[0] == '\0') {
            return 2000;
        }
        // The longest predefined XML entities, such as &quot;, take six characters, so six per
        // input byte plus the NUL covers the worst case. "A&B" gets 19 bytes and needs 8 as
        // "A&amp;B".
        std::unique_ptr<char[]> xml(new (std::nothrow) char[strlen(name) * 6 + 1]);
        if (xml == nullptr) {
            return 2002;
        }
        if (UpnpDaUtilEscapeXML(xml.get(), name, strlen(name) * 6 + 1) != 0) {
            return 2000;
        }
        return replace("<friendlyName>", "</friendlyName>", xml.get());
    }
    // The MAC text becomes the last group of a fixed UUID: "aabbccddeeff" gives
    // "uuid:00000000-0000-1000-8000-aabbccddeeff", and null leaves that group empty. The prefix
    // takes 29 characters, so snprintf keeps at most 38 characters of the MAC.
    int ModifyUDN(const char* mac) override
    {
        char udn[68];
        snprintf(udn, sizeof udn, "uuid:00000000-0000-1000-8000-%s", mac != nullptr ? mac : "");
        return replace("<UDN>", "</UDN>", udn);
    }
    const char* GetFilePath() override { return "/MediaServer.xml"; }
    const char* GetDocumentRoot() override { return m_root.c_str(); }

  private:
    // Swaps the text between the first startTag and the next endTag and keeps both tags, so the
    // same element can be edited again. If either tag is missing the result is 2000 and m_text is
    // unchanged. The value goes in as it is, so the caller must have escaped it.
    int replace(const char* startTag, const char* endTag, const char* value)
    {
        size_t start = m_text.find(startTag);
        if (start == std::string::npos) {
            return 2000;
        }
        start += strlen(startTag);
        // The search begins after the start tag, so an end tag earlier in the document is not
        // taken for the matching one.
        size_t end = m_text.find(endTag, start);
        if (end == std::string::npos) {
            return 2000;
        }
        m_text.replace(start, end - start, value);
        return 0;
    }

    std::string m_root;
    std::string m_text;
};

// Adds a contents root to the recording spec; PirlTestMediaServerApp::CreateDeviceSpec fills it in
// before handing the spec over.
class PirlTestCoreSpec : public PirlRecordingDeviceSpec
{
  public:
    // The pointer belongs to m_contentsRoot and goes stale when that string is changed.
    const char* GetContentsRoot() override { return m_contentsRoot.c_str(); }
    std::string m_contentsRoot;
};

// The real streaming server over the files of the contents root (POSTs go through the mediator).
class PirlFileSsLauncher : public VaskImsSSLauncher
{
  public:
    PirlFileSsLauncher() : m_files(1000000) {}
    // The server was given the address of m_files, so it is stopped here while the members are
    // still alive.
    ~PirlFileSsLauncher() override { Stop(); }

    // Only remembers what Start will need. The device information and the nac are borrowed
    // pointers and must stay valid while the server uses them; the root is copied, with null taken
    // as an empty root. The four leading texts are not used.
    int Init(const char*, const char*, const char*, const char*, const PometDeviceInformation* info,
             const char* contentsRoot, VaskHttpNac* nac) override
    {
        m_info = info;
        m_nac = nac;
        m_root = contentsRoot != nullptr ? contentsRoot : "";
        return 0;
    }
    // Builds, initialises and starts a server in a local pointer, and stores it in m_server only
    // after both calls return 0. On failure the local pointer deletes the server, the error code
    // is passed on, and neither m_server nor m_starts changes. Init has to come first, since it
    // supplies the root, the nac and the device information.
    int Start(const VaskImsNwAddress* list, unsigned int count) override
    {
        std::unique_ptr<VaskImsStreamingServer> server(new (std::nothrow) VaskImsStreamingServer);
        if (server == nullptr) {
            return 2002;
        }
        // The braces zero the fields that are not set below.
        OrvekHttpServerParam param{};
        param.maxWorkers = 8;
        param.minWorkers = 1;
        param.idleTime = -1;
        param.stackSize = 0x100000;
        param.workerPriority = 127;
        param.acceptorPriority = 127;
        param.sendTimeout1 = -1;
        param.sendTimeout2 = 300;
        int rc = server->Init(&param, &m_files, m_nac, "Linux/6.1 UPnP/1.0 TestServer/1.0", m_info,
                              m_root.c_str(), list, count, 5);
        if (rc == 0) {
            rc = server->Start();
        }
        if (rc != 0) {
            return rc;
        }
        m_server = std::move(server);
        ++m_starts;
        return 0;
    }
    // Does nothing when no server is held, so repeated calls and the one from the destructor are
    // harmless and m_stops is not counted twice for one server.
    int Stop() override
    {
        if (m_server != nullptr) {
            m_server->Stop();
            m_server.reset();
            ++m_stops;
        }
        return 0;
    }

    // Successful starts, and stops that found a server to stop; atomic so that another thread can
    // read them.
    std::atomic<int> m_starts{0}, m_stops{0};

  private:
    // Declared before m_server, so it is destroyed after the server that uses it.
    PirlFileContentFactory m_files;
    const PometDeviceInformation* m_info = nullptr;
    VaskHttpNac* m_nac = nullptr;
    std::string m_root;
    std::unique_ptr<VaskImsStreamingServer> m_server;
};

// Browse that announces the importUri of an upload still waiting for its POST.
class PirlAppBrowse : public PirlTestCdsBrowse
{
  public:
    PirlAppBrowse(VaskImsCdsActionFactory* factory, PirlScriptedMsDb* db)
        : PirlTestCdsBrowse(factory, db), m_db(db)
    {
    }
    // Replaces the res@size hook of PirlTestCdsBrowse without calling it, so this Browse adds
    // res@importUri or nothing. Having nothing to add counts as success.
    int CollectOptionalResAttributes(const char* objectId, MdbDataCdsResource* resource, const char* host,
                                     unsigned port, const char*, unsigned index,
                                     UpnpCdsResultBuilder* builder) override
    {
        // A path means the resource already has its content, so no upload address is offered.
        if (resource->m_path[0] != '\0') {
            return 0;
        }
        for (const PirlScriptedMsDb::Upload& u : m_db->Uploads()) {
            // Completed uploads are skipped; the first unfinished one with this object id supplies
            // the address.
            if (u.id == objectId && !u.complete) {
                // Nothing is put between the port and importPath, so the path must begin with a
                // slash, as those from PirlAppCreateObject::GetUploadingPath do.
                std::string uri = "http://" + std::string(host) + ":" + std::to_string(port) + u.importPath;
                return builder->SetProperty(index, "res@importUri", uri.c_str());
            }
        }
        return 0;
    }

  private:
    // The same database the base received, kept under its scripted type because Uploads() is
    // needed here.
    PirlScriptedMsDb* m_db;
};

// Supplies the upload path, the test records and the parent id for the real CreateObject action.
class PirlAppCreateObject : public VaskImsCdsCreateObject
{
  public:
    using VaskImsCdsCreateObject::VaskImsCdsCreateObject;
    // Numbers the paths from 1, so the first is "/dlna/upload/1". They differ within one action
    // object, but a new action starts again at 1. snprintf cuts the text to the size given.
    int GetUploadingPath(const char*, int size, char* path) override
    {
        snprintf(path, size, "/dlna/upload/%d", ++m_next);
        return 0;
    }
    // The return value is 0 in either case; an allocation that failed shows as a null pointer.
    int CreateRegistObject(MdbDataRegistObject** object, MdbDataRegistResource** resource) override
    {
        *object = new (std::nothrow) PirlTestRegistObject;
        *resource = new (std::nothrow) PirlTestRegistResource;
        return 0;
    }
    // Deleting null is allowed, so a pair of which only one record was made can be passed too.
    void DestroyRegistObject(MdbDataRegistObject* object, MdbDataRegistResource* resource) override
    {
        delete object;
        delete resource;
    }
    // Places each new object under "0", the root container of a ContentDirectory, whatever else
    // the request says.
    int SetOptionalProperties(const char*, const UpnpCdsObject*, MdbDataRegistObject* object,
                              MdbDataRegistResource*) override
    {
        SetRegistValue(object->m_parentId, "0", sizeof object->m_parentId);
        return 0;
    }

  private:
    int m_next = 0;
};

// Makes the three actions this application offers: its own Browse and CreateObject, and the real
// Search.
class PirlAppActionFactory : public VaskImsCdsActionFactory
{
  public:
    PirlAppActionFactory(VaskImsServiceFactory* owner, PirlScriptedMsDb* db)
        : VaskImsCdsActionFactory(owner), m_db(db)
    {
    }
    // Passes m_db instead of the database argument, because PirlAppBrowse needs the scripted type
    // to list uploads.
    VaskImsCdsBrowse* Create_Browse(VaskImsCdsActionFactory* self, MsDBManager*) override
    {
        return new (std::nothrow) PirlAppBrowse(self, m_db);
    }
    VaskImsCdsSearch* Create_Search(VaskImsCdsActionFactory* self, MsDBManager* db) override
    {
        return new (std::nothrow) VaskImsCdsSearch(self, db);
    }
    VaskImsCdsCreateObject* Create_CreateObject(VaskImsCdsActionFactory* self, MsDBManager* db) override
    {
        return new (std::nothrow) PirlAppCreateObject(self, db);
    }

  private:
    PirlScriptedMsDb* m_db;
};

class PirlAppServiceFactory : public VaskImsServiceFactory
{
  public:
    explicit PirlAppServiceFactory(PirlScriptedMsDb* db) : m_db(db) {}
    // The action factory must exist and be initialised before the ContentDirectory, which receives
    // it as a constructor argument. If either step fails the result is null, and
    // m_pCdsActionFactory keeps whatever was made.
    VaskImsContentDirectory* Create_ContentDirectory(MsDBManager* db) override
    {
        m_pCdsActionFactory = new (std::nothrow) PirlAppActionFactory(this, m_db);
        if (m_pCdsActionFactory == nullptr || m_pCdsActionFactory->Initialize(db) != 0) {
            return nullptr;
        }
        return new (std::nothrow) VaskImsContentDirectory(db, m_pCdsActionFactory);
    }
    VaskImsConnectionManager* Create_ConnectionManager(MsDBManager* db) override
    {
        return new (std::nothrow) VaskImsConnectionManager(db);
    }
    // This application has no scheduled recording service.
    VaskImsXScheduledRecording* Create_XScheduledRecording() override { return nullptr; }

  private:
    PirlScriptedMsDb* m_db;
};

// The whole core over the scripted database: the description from documentRoot, files and
// uploads under contentsRoot, the device and streaming servers on the two ports, the interface
// monitor watching the names given (comma-separated).
class PirlTestMediaServerApp : public VaskImsFactory
{
  public:
    // Stores the settings and prepares the mediator action; the parts themselves are made later by
    // the Create methods below, which read these members.
    PirlTestMediaServerApp(PirlScriptedMsDb* db, const std::string& documentRoot,
                           const std::string& contentsRoot, const std::string& interfaces, uint16_t corePort,
                           uint16_t streamingPort)
        : VaskImsFactory(db, nullptr), m_db(db), m_documentRoot(documentRoot), m_contentsRoot(contentsRoot),
          m_interfaces(interfaces), m_corePort(corePort), m_streamingPort(streamingPort)
    {
        m_action.SetDb(db);
        m_action.m_root = contentsRoot;
    }
    // Frees the parts here, while m_action, which the mediator points to, is alive and the
    // overrides of this class are still in force. Left to the base destructor, both would be gone.
    ~PirlTestMediaServerApp() override { freeInstance(); }

    VaskImsDeviceDescription* CreateDeviceDescription() override
    {
        return new (std::nothrow) PirlFileDeviceDescription(m_documentRoot);
    }
    // The ports and the root are filled in before the spec is returned, so its user never sees it
    // half set.
    VaskImsDeviceSpec* CreateDeviceSpec() override
    {
        PirlTestCoreSpec* spec = new (std::nothrow) PirlTestCoreSpec;
        if (spec != nullptr) {
            spec->m_corePort = m_corePort;
            spec->m_streamingPort = m_streamingPort;
            spec->m_contentsRoot = m_contentsRoot;
        }
        return spec;
    }
    // Keeps a plain pointer for GetSsLauncher beside the one returned, so tests can read the start
    // and stop counters.
    VaskImsSSLauncher* CreateSsLauncher() override
    {
        m_ss = new (std::nothrow) PirlFileSsLauncher;
        return m_ss;
    }
    // With an empty interface text AddNwIf is skipped and the monitor is returned with no names
    // added.
    VaskImsNwIfMonitor* CreateNwIfMonitor() override
    {
        VaskImsNwIfMonitor* monitor = new (std::nothrow) VaskImsNwIfMonitor(100u);
        if (monitor != nullptr && !m_interfaces.empty()) {
            monitor->AddNwIf(m_interfaces.c_str());
        }
        return monitor;
    }
    VaskImsServiceFactory* CreateServiceFactory() override
    {
        return new (std::nothrow) PirlAppServiceFactory(m_db);
    }
    // The mediator factory borrows m_action, which already has its database from the constructor,
    // so the argument is not needed.
    VaskImsMediatorFactory* CreateMediatorFactory(MsDBManager*) override
    {
        m_mediator = new (std::nothrow) PirlTestMediatorFactory(&m_action);
        return m_mediator;
    }

    // GetSsLauncher and GetMediator give null until the matching Create method has run, and their
    // results must not be deleted by the caller.
    VaskImsNwIfMonitor* GetMonitor() const { return m_pMonitor; }
    PirlFileSsLauncher* GetSsLauncher() const { return m_ss; }
    PirlTestMediatorFactory* GetMediator() const { return m_mediator; }

  private:
    PirlScriptedMsDb* m_db;
    std::string m_documentRoot, m_contentsRoot, m_interfaces;
    uint16_t m_corePort, m_streamingPort;
    PirlTestMediatorAction m_action;
    PirlFileSsLauncher* m_ss = nullptr;            // owned by the base
    PirlTestMediatorFactory* m_mediator = nullptr; // owned by the base
};

#endif
