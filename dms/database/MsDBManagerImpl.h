// The media database as the media-server core sees it (MsDBManager) and as the content tree
// reaches it: the main object list with the set-up data, the browse cache, the Java query
// bridge, and the three adapters the core calls.
//
// Locking: one database mutex guards the main list (fixed tree and uploads) and the
// SystemUpdateID. Every adapter operation, SetCDSObject and UpdateID take it; it is released
// before any Java query, so a Java callback that calls back into the natives cannot deadlock.
// The browse cache stays under the caller's ContentDirectory mutex. Order: the ContentDirectory
// mutex, the upload list, the database, the query bridge.
#ifndef PIRL_MS_DB_MANAGER_IMPL_H
#define PIRL_MS_DB_MANAGER_IMPL_H

#include <atomic>

#include "MsDBManager.h"
#include "PirlAndroidContainers.h"
#include "PirlMediaQuery.h"
#include "VaskMutex.h"

class PirlDBWrapper;

namespace pirldms
{

class CapabilitiesList;
class MdbBrowseImpl;
class MdbCommonImpl;
class MdbUploadImpl;
class ObjectList;
class PirlCacheManager;
class ProtocolInfoCBList;
class ProtocolInfoList;
class SetUp;
class SystemUpdateID;
class SystemUpdateIDCBList;
struct _PirlContentValues;

class MsDBManagerImpl : public MsDBManager
{
  public:
    // The database of the media server: makes its set-up reader, query bridge and browse
    // cache (each of the last two tried five times, a second apart) and owns them.
    MsDBManagerImpl();
    // A context over parts that stay the caller's (tests and tools); Create and Destroy are
    // not used with it.
    MsDBManagerImpl(ObjectList* objects, PirlDBWrapper* wrapper, PirlCacheManager* cache,
                    SystemUpdateID* updateId = nullptr);
    ~MsDBManagerImpl() override;

    // The one registered instance, or null.
    static MsDBManagerImpl* GetMsDBManager();

    void SetResourcePath(char const* path);
    // Reads the set-up files and makes the adapters; 0 or -1.
    int Create() override;
    // Writes SystemUpdateID.txt and frees what Create made; 0.
    int Destroy() override;
    MdbCommon* GetCommon() override;
    MdbBrowse* GetBrowse() override;
    MdbUpload* GetUpload() override;

    CapabilitiesList* GetCapabilitiesList() const { return m_capabilities; }
    ProtocolInfoList* GetProtocolInfoList() const { return m_protocolInfo; }
    SystemUpdateID* GetSystemUpdateID() const { return m_updateId; }
    ProtocolInfoCBList* GetProtocolInfoCBList() const { return m_protocolInfoCallbacks; }
    SystemUpdateIDCBList* GetSystemUpdateIDCBList() const { return m_updateIdCallbacks; }
    ObjectList* GetObjectList() const { return m_objects; }
    PirlDBWrapper* GetDBWrapper() const { return m_wrapper; }
    PirlCacheManager* GetCacheManager() const { return m_cache; }
    // The source the nodes query: the query bridge unless another was set (null: none).
    PirlMediaQuery* GetMediaQuery();
    void SetMediaQuery(PirlMediaQuery* query) { m_query = query; }

    int InitDBConnection();
    int TermDBConnection();

    // Records from Java: the fixed containers' titles first, then the objects; 0 or -1.
    int SetCDSObject(android::List<_PirlContentValues*>& values);
    // True when the name occurs anywhere in the base directory's ContentDirectorySCPD.xml.
    bool IsSupportedAction(char const* name);
    // Adds 1 to the SystemUpdateID (the UpdateID native); 0, or -3 without one.
    int UpdateID();

    // The database mutex (see the file comment).
    VaskMutex& GetMutex() { return m_mutex; }

    MsDBManagerImpl(const MsDBManagerImpl&) = delete;
    MsDBManagerImpl& operator=(const MsDBManagerImpl&) = delete;

  private:
    static std::atomic<MsDBManagerImpl*> m_pMsDBManager;

    MdbCommonImpl* m_common = nullptr;
    MdbBrowseImpl* m_browse = nullptr;
    MdbUploadImpl* m_upload = nullptr;
    CapabilitiesList* m_capabilities = nullptr;
    ProtocolInfoList* m_protocolInfo = nullptr;
    SystemUpdateID* m_updateId = nullptr;
    ProtocolInfoCBList* m_protocolInfoCallbacks = nullptr;
    SystemUpdateIDCBList* m_updateIdCallbacks = nullptr;
    ObjectList* m_objects = nullptr;
    SetUp* m_setUp = nullptr;
    PirlDBWrapper* m_wrapper = nullptr;
    PirlCacheManager* m_cache = nullptr;

    bool m_owner; // false for a context over the caller's parts
    VaskMutex m_mutex;
    PirlDBWrapperQuery m_wrapperQuery;
    PirlMediaQuery* m_query = nullptr;
};

} // namespace pirldms

#endif
