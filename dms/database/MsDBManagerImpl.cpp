// The registered database instance of the content tree.
#include "MsDBManagerImpl.h"

namespace pirldms
{

std::atomic<MsDBManagerImpl*> MsDBManagerImpl::m_pMsDBManager{nullptr};

MsDBManagerImpl::MsDBManagerImpl(ObjectList* objects, PirlDBWrapper* wrapper, PirlCacheManager* cache)
    : m_objects(objects), m_wrapper(wrapper), m_cache(cache), m_wrapperQuery(wrapper)
{
    m_pMsDBManager = this;
}

MsDBManagerImpl::~MsDBManagerImpl()
{
    MsDBManagerImpl* self = this;
    m_pMsDBManager.compare_exchange_strong(self, nullptr);
}

MsDBManagerImpl* MsDBManagerImpl::GetMsDBManager()
{
    return m_pMsDBManager;
}

PirlMediaQuery* MsDBManagerImpl::GetMediaQuery()
{
    if (m_query != nullptr) {
        return m_query;
    }
    return m_wrapper != nullptr ? &m_wrapperQuery : nullptr;
}

} // namespace pirldms
