// Test double of the media database: every part (MsDBManager, MdbCommon, MdbBrowse,
// MdbUpload) in one object over scripted objects, resources, protocolInfo entries,
// capabilities and SystemUpdateID. A test injects the result of any operation, counts the
// handles obtained and released, and fires the change callbacks.
//
// It keeps the database's thread contract: one mutex of its own around every operation, and
// callback lists whose Remove returns only when no call of that callback runs or can follow.
#ifndef PIRL_SCRIPTED_MS_DB_H
#define PIRL_SCRIPTED_MS_DB_H

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "MsDBManager.h"

class PirlScriptedMsDb : public MsDBManager, public MdbCommon, public MdbBrowse, public MdbUpload
{
  public:
    struct Object {
        std::string id, parentId, title, upnpClass, restricted = "1";
    };
    struct Resource {
        std::string path, protocolInfo;
    };
    struct Upload {
        std::string id, parentId, title, upnpClass, importPath, value, protocolInfo;
        std::string restricted;
        bool complete = false;
    };
    // What the handle counters count.
    enum HandleKind { OBJECT_HANDLE, RESOURCE_HANDLE, PINFO_HANDLE, UPLOAD_HANDLE, HANDLE_KINDS };

    PirlScriptedMsDb();
    ~PirlScriptedMsDb() override;

    // Scripting (before or between calls; takes the database's mutex).
    void AddObject(const Object& object);
    void AddResource(const std::string& objectId, const Resource& resource);
    void SetProtocolInfos(const std::vector<std::string>& entries);
    void SetCapabilities(const char* sort, const char* search); // null texts are kept as null
    void SetSystemUpdateId(unsigned int id);
    // The next calls of the named operation (its name as in the interface, "GetObjectHandle")
    // return rc without doing anything; times < 0 means every call.
    void InjectResult(const std::string& operation, int rc, int times = -1);
    // Whether GetCommon, GetBrowse, GetUpload hand their part out.
    void SetParts(bool common, bool browse, bool upload);

    // Observation.
    int Obtained(HandleKind kind);
    int Released(HandleKind kind);
    int Calls(const std::string& operation);
    std::vector<Upload> Uploads();
    // Calls every registered callback of that list (on the calling thread).
    void FireSystemUpdateId(unsigned int id);
    void FirePInfoChanged();

    // MsDBManager
    int Create() override;
    int Destroy() override;
    MdbCommon* GetCommon() override;
    MdbBrowse* GetBrowse() override;
    MdbUpload* GetUpload() override;

    // MdbCommon
    int AddCB_SystemUpdateID(MdbSystemUpdateIdCallback fn, void* context) override;
    int RemoveCB_SystemUpdateID(MdbSystemUpdateIdCallback fn) override;
    int AddCB_PInfo(MdbPInfoCallback fn, void* context) override;
    int RemoveCB_PInfo(MdbPInfoCallback fn) override;
    const char* GetSortCapabilities(MdbUserData* userData) override;
    const char* GetSearchCapabilities(MdbUserData* userData) override;
    int GetSystemUpdateID(unsigned int* id, MdbUserData* userData) override;
    int GetPInfoHandle(int* count, void** handle, MdbUserData* userData) override;
    int GetNextPInfo(void* handle, unsigned char (*entry)[MDB_TEXT_SIZE], MdbUserData* userData) override;
    int ReleasePInfoHandle(void* handle, MdbUserData* userData) override;

    // MdbBrowse: children of parentId for an empty criteria text, every object otherwise. An
    // upload object answers BrowseMetaData too, with one resource of its protocolInfo
    // (its text the one FinishUpload was given).
    int BrowseMetaData(const unsigned char* objectId, MdbDataCdsObject* object,
                       MdbUserData* userData) override;
    int GetObjectHandle(const unsigned char* parentId, const unsigned char* searchCriteria,
                        const unsigned char* sortCriteria, unsigned int startingIndex,
                        unsigned int requestedCount, unsigned int* totalMatches, void** handle,
                        MdbUserData* userData) override;
    int GetNextObject(void* handle, MdbDataCdsObject* object, MdbUserData* userData) override;
    int ReleaseObjectHandle(void* handle, MdbUserData* userData) override;
    int GetResourceHandle(const MdbDataCdsObject& object, unsigned int* count, void** handle,
                          MdbUserData* userData) override;
    int GetNextResource(void* handle, MdbDataCdsResource* resource, MdbUserData* userData) override;
    int ReleaseResourceHandle(void* handle, MdbUserData* userData) override;

    // MdbUpload
    int GetIncompleteUploadHandle(int* count, void** handle, MdbUserData* userData) override;
    int GetNextIncompleteUploadObject(void* handle, MdbDataRegistObject* object,
                                      MdbDataRegistResource* resource, MdbUserData* userData) override;
    int RemoveIncompleteUploadObject(MdbDataRegistObject* object, MdbUserData* userData) override;
    int RemoveObject(const unsigned char* importPath, MdbUserData* userData) override;
    int ReleaseIncompleteUploadHandle(void* handle, MdbUserData* userData) override;
    int CreateUploadObject(const MdbDataRegistObject* object, const MdbDataRegistResource* resource,
                           unsigned char (*objectId)[MDB_TEXT_SIZE], MdbUserData* userData) override;
    int GetImportResource(const unsigned char* importPath, MdbDataRegistResource* resource,
                          MdbUserData* userData) override;
    int FinishUpload(const unsigned char* importPath, const MdbDataRegistResource* resource,
                     MdbUserData* userData) override;
    int AddResource(const unsigned char* importPath, const MdbDataRegistResource* resource,
                    MdbUserData* userData) override;

  private:
    struct Handle;
    template <typename Fn> struct Callback {
        Fn fn;
        void* context;
    };

    // Counts the call; true (with rc set) when an injected result answers it.
    bool injected(const std::string& operation, int* rc);
    Handle* newHandle(HandleKind kind);
    int releaseHandle(void* handle, HandleKind kind);

    std::mutex m_lock; // the database's own mutex
    std::vector<Object> m_objects;
    std::map<std::string, std::vector<Resource>> m_resources;
    std::vector<std::string> m_pinfos;
    std::string m_sort, m_search;
    bool m_hasSort = true, m_hasSearch = true;
    unsigned int m_systemUpdateId = 0;
    std::vector<Upload> m_uploads;
    int m_nextUpload = 1;
    std::map<std::string, std::pair<int, int>> m_injected; // rc, times left
    std::map<std::string, int> m_calls;
    int m_obtained[HANDLE_KINDS] = {};
    int m_released[HANDLE_KINDS] = {};
    bool m_common = true, m_browse = true, m_upload = true;

    // Held while callbacks run, so that a Remove waits for a call in progress.
    std::mutex m_callbackLock;
    std::vector<Callback<MdbSystemUpdateIdCallback>> m_updateCallbacks;
    std::vector<Callback<MdbPInfoCallback>> m_pinfoCallbacks;
};

#endif
