// The media database instance: its parts, their creation from the set-up files, the records
// from Java and the SystemUpdateID changes of the UpdateID native.
#include "MsDBManagerImpl.h"

#include <string.h>
#include <unistd.h>

#include <memory>
#include <new>

#include "CapabilitiesList.h"
#include "MdbBrowseImpl.h"
#include "MdbCommonImpl.h"
#include "MdbUploadImpl.h"
#include "ObjectList.h"
#include "PirlCacheManager.h"
#include "PirlDBWrapper.h"
#include "PirlDmsResult.h"
#include "PirlFixedContainer.h"
#include "PirlJniLog.h"
#include "ProtocolInfoList.h"
#include "SetUp.h"
#include "SystemUpdateID.h"
#include "UpnpDaUtil.h"

namespace pirldms
{

// Set by both constructors, so the newest instance is the registered one. It is atomic because
// GetMsDBManager reads it without the database mutex.
std::atomic<MsDBManagerImpl*> MsDBManagerImpl::m_pMsDBManager{nullptr};

namespace
{

// Sleeps a second after each failed attempt, the fifth included, so the caller is blocked for
// about five seconds before it gets null.
template <typename T> T* TryFiveTimes()
{
    for (int giveup = 5; giveup > 0; --giveup) {
        T* part = new (std::nothrow) T;
        if (part != nullptr) {
            return part;
        }
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "Memory Allocation ERROR in %s (giveup=%d)", "MsDBManagerImpl",
                      giveup);
        sleep(1);
    }
    return nullptr;
}

} // namespace

MsDBManagerImpl::MsDBManagerImpl()
    : m_owner(true), m_mutex(VASK_LOCK_RANK_IMS_DATABASE, "media database"), m_wrapperQuery(nullptr)
{
    m_pMsDBManager = this;
    // Tried only once. Without it Create returns -1.
    m_setUp = new (std::nothrow) SetUp;
    m_wrapper = TryFiveTimes<PirlDBWrapper>();
    m_cache = TryFiveTimes<PirlCacheManager>();
    // The bridge was built over null because the wrapper did not exist yet. It keeps its own
    // pointer, so it must be replaced whenever m_wrapper changes, as Create also does.
    m_wrapperQuery = PirlDBWrapperQuery(m_wrapper);
}

// With m_owner false, Create returns -1, Destroy does nothing, and the destructor only takes back
// the registration.
MsDBManagerImpl::MsDBManagerImpl(ObjectList* objects, PirlDBWrapper* wrapper, PirlCacheManager* cache,
                                 SystemUpdateID* updateId)
    : m_updateId(updateId), m_objects(objects), m_wrapper(wrapper), m_cache(cache), m_owner(false),
      m_mutex(VASK_LOCK_RANK_IMS_DATABASE, "media database"), m_wrapperQuery(wrapper)
{
    m_pMsDBManager = this;
}

MsDBManagerImpl::~MsDBManagerImpl()
{
    if (m_owner) {
        // A non-null m_common marks a Create that has not been undone. Destroy also deletes
        // m_setUp and clears it, so the delete further down then has no effect.
        if (m_common != nullptr) {
            Destroy(); // the core normally did; frees what Create made
        }
        delete m_cache;
        if (m_wrapper != nullptr) {
            m_wrapper->Term();
            delete m_wrapper;
        }
        delete m_setUp;
    }
    MsDBManagerImpl* self = this;
    // Clears the registration only if it still names this instance. If B was made after A,
    // deleting A leaves B registered.
    m_pMsDBManager.compare_exchange_strong(self, nullptr);
}

MsDBManagerImpl* MsDBManagerImpl::GetMsDBManager()
{
    return m_pMsDBManager;
}

// A source given to SetMediaQuery comes before the bridge. The bridge is a member, so its address
// is good only as long as this manager.
PirlMediaQuery* MsDBManagerImpl::GetMediaQuery()
{
    if (m_query != nullptr) {
        return m_query;
    }
    return m_wrapper != nullptr ? &m_wrapperQuery : nullptr;
}

void MsDBManagerImpl::SetResourcePath(char const* path)
{
    if (m_setUp != nullptr) {
        m_setUp->SetResourcePath(path);
    }
}

int MsDBManagerImpl::Create()
{
    // Refuses a second Create while the first is in force. Destroy deletes m_setUp, so an instance
    // that has been destroyed cannot be created again either.
    if (!m_owner || m_setUp == nullptr || m_common != nullptr) {
        return -1;
    }
    ObjectList* objects = nullptr;
    SystemUpdateID* updateId = nullptr;
    ProtocolInfoList* protocolInfo = nullptr;
    CapabilitiesList* capabilities = nullptr;
    if (m_setUp->Read(&objects, &updateId, &protocolInfo, &capabilities) != 0) {
        return -1;
    }
    {
        // The lock covers only the handover of the parts. It has to end before the check below,
        // because Destroy takes the same mutex.
        VaskMutexGuard lock(m_mutex);
        m_objects = objects;
        m_updateId = updateId;
        m_protocolInfo = protocolInfo;
        m_capabilities = capabilities;
        m_protocolInfoCallbacks = new (std::nothrow) ProtocolInfoCBList;
        m_updateIdCallbacks = new (std::nothrow) SystemUpdateIDCBList;
        m_common = new (std::nothrow) MdbCommonImpl(this);
        m_browse = new (std::nothrow) MdbBrowseImpl(this);
        m_upload = new (std::nothrow) MdbUploadImpl(this);
    }
    if (m_protocolInfoCallbacks == nullptr || m_updateIdCallbacks == nullptr || m_common == nullptr ||
        m_browse == nullptr || m_upload == nullptr) {
        Destroy();
        return -1;
    }
    // The database works without the Java bridge: the wrapper is dropped, GetMediaQuery returns
    // null unless another source was set, and Create still returns 0. The bridge is reset so that
    // it does not keep the deleted pointer.
    if (m_wrapper != nullptr && m_wrapper->Init() != 0) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "m_pDBWrapper->Init() Failed. BUT, CONTINUE");
        delete m_wrapper;
        m_wrapper = nullptr;
        m_wrapperQuery = PirlDBWrapperQuery(nullptr);
    }
    VaskMutexGuard lock(m_mutex);
    m_protocolInfo->SetCallbackList(m_protocolInfoCallbacks);
    m_updateId->SetCBList(m_updateIdCallbacks);
    return 0;
}

int MsDBManagerImpl::Destroy()
{
    if (!m_owner) {
        return 0;
    }
    if (m_setUp != nullptr) {
        VaskMutexGuard lock(m_mutex);
        // Writing needs the lists, so it comes before anything is deleted.
        m_setUp->Write(m_objects, m_updateId, m_protocolInfo, m_capabilities);
    }
    VaskMutexGuard lock(m_mutex);
    // The adapters go first, as they work on the parts deleted after them. The callback lists go
    // after the two objects that Create attached them to.
    delete m_common;
    delete m_browse;
    delete m_upload;
    m_common = nullptr;
    m_browse = nullptr;
    m_upload = nullptr;
    delete m_capabilities;
    delete m_protocolInfo;
    delete m_updateId;
    delete m_protocolInfoCallbacks;
    delete m_updateIdCallbacks;
    m_capabilities = nullptr;
    m_protocolInfo = nullptr;
    m_updateId = nullptr;
    m_protocolInfoCallbacks = nullptr;
    m_updateIdCallbacks = nullptr;
    if (m_objects != nullptr) {
        m_objects->Clean();
        delete m_objects;
        m_objects = nullptr;
    }
    delete m_setUp;
    // With this and the other members null, a second Destroy writes nothing, frees nothing and
    // returns 0. The wrapper and the cache stay until the destructor.
    m_setUp = nullptr;
    return 0;
}

// Null before Create and after Destroy, as are the two adapters below. The manager keeps
// ownership.
MdbCommon* MsDBManagerImpl::GetCommon()
{
    return m_common;
}

MdbBrowse* MsDBManagerImpl::GetBrowse()
{
    return m_browse;
}

MdbUpload* MsDBManagerImpl::GetUpload()
{
    return m_upload;
}

// Only logs; the wrapper is started in Create.
int MsDBManagerImpl::InitDBConnection()
{
    PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "MsDBManagerImpl::InitDBConnection(): SUCCESS");
    return 0;
}

int MsDBManagerImpl::TermDBConnection()
{
    PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "MsDBManagerImpl::TermDBConnection(): DBWrapper->Term()");
    return 0;
}

// The values are a flat run of pairs in which "{" and "}" enclose a record. For "{", "@id",
// "dc:title", "}" the title is set at the closing brace if the ID is that of a fixed container.
// Pairs outside braces are ignored in this pass.
int MsDBManagerImpl::SetCDSObject(android::List<_PirlContentValues*>& values)
{
    PirlFixedContainer* fixed = PirlFixedContainer::GetInstance();
    android::String8 id;
    android::String8 title;
    bool inRecord = false;
    for (_PirlContentValues* pair : values) {
        if (pair == nullptr) {
            continue;
        }
        char const* name = pair->mName.string();
        if (strcmp(name, "{") == 0) {
            inRecord = true;
            // Emptied for each record, so one without a title cannot take over the title of the
            // record before it.
            id.clear();
            title.clear();
        } else if (!inRecord) {
            continue;
        } else if (strcmp(name, "}") == 0) {
            inRecord = false;
            if (fixed == nullptr || id.length() == 0 || title.length() == 0) {
                continue;
            }
            for (int i = 0; i < PirlFixedContainer::COUNT; ++i) {
                if (strcmp(id.string(), PirlFixedContainer::getContainerID(i)) == 0) {
                    fixed->setTitle(i, title.string());
                    break;
                }
            }
        } else if (strcmp(name, "@id") == 0) {
            id.setTo(pair->mValue.string());
        } else if (strcmp(name, "dc:title") == 0) {
            title.setTo(pair->mValue.string());
        }
    }
    // The fixed titles have been set by now, so they stay changed even when -1 is returned.
    VaskMutexGuard lock(m_mutex);
    if (m_setUp == nullptr || m_objects == nullptr) {
        return -1;
    }
    return m_setUp->SetCDSObject(m_objects, values);
}

bool MsDBManagerImpl::IsSupportedAction(char const* name)
{
    char path[SetUp::PATH_SIZE];
    char const* base = m_setUp != nullptr ? m_setUp->GetResourcePath() : "";
    int n = snprintf(path, sizeof path, "%s%s", base, "/ContentDirectorySCPD.xml");
    // A result as large as the buffer means the path was cut short; it is refused rather than
    // opened.
    if (n < 0 || n >= static_cast<int>(sizeof path)) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "UpnpDaUtilReadAFile ERROR in %s (filepath:%s),(Status=%d)",
                      "IsSupportedAction", base, -1);
        return false;
    }
    char* content = nullptr;
    int status = UpnpDaUtilReadAFile(path, &content);
    if (status != 0 || content == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "UpnpDaUtilReadAFile ERROR in %s (filepath:%s),(Status=%d)",
                      "IsSupportedAction", path, status);
        delete[] content;
        return false;
    }
    // The search must finish before the buffer is freed. A null name counts as not found.
    bool found = name != nullptr && strstr(content, name) != nullptr;
    delete[] content;
    if (!found) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "Action is not found");
    }
    return found;
}

int MsDBManagerImpl::UpdateID()
{
    VaskMutexGuard lock(m_mutex);
    if (m_updateId == nullptr) {
        return PIRL_DMS_MISSING;
    }
    return m_updateId->Update();
}

} // namespace pirldms
