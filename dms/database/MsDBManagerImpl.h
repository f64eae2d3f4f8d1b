// The media database instance as the content tree reaches it: the main object list, the Java
// query bridge, the browse cache and the media source the nodes query. This holds the parts
// the tree needs; the database interfaces of the core build on it.
#ifndef PIRL_MS_DB_MANAGER_IMPL_H
#define PIRL_MS_DB_MANAGER_IMPL_H

#include <atomic>

#include "PirlMediaQuery.h"

class PirlDBWrapper;

namespace pirldms
{

class ObjectList;
class PirlCacheManager;

class MsDBManagerImpl
{
  public:
    // Registers the instance; only one exists at a time. Nothing given is owned.
    MsDBManagerImpl(ObjectList* objects, PirlDBWrapper* wrapper, PirlCacheManager* cache);
    virtual ~MsDBManagerImpl();

    static MsDBManagerImpl* GetMsDBManager();

    ObjectList* GetObjectList() const { return m_objects; }
    PirlDBWrapper* GetDBWrapper() const { return m_wrapper; }
    PirlCacheManager* GetCacheManager() const { return m_cache; }
    // The source the nodes query: the query bridge unless another was set (null: none).
    PirlMediaQuery* GetMediaQuery();
    void SetMediaQuery(PirlMediaQuery* query) { m_query = query; }

    MsDBManagerImpl(const MsDBManagerImpl&) = delete;
    MsDBManagerImpl& operator=(const MsDBManagerImpl&) = delete;

  private:
    static std::atomic<MsDBManagerImpl*> m_pMsDBManager;

    ObjectList* m_objects;
    PirlDBWrapper* m_wrapper;
    PirlCacheManager* m_cache;
    PirlDBWrapperQuery m_wrapperQuery;
    PirlMediaQuery* m_query = nullptr;
};

} // namespace pirldms

#endif
