// Browse-cache page records.
#include "PirlCacheData.h"

#include <new>

#include "ObjectList.h"
#include "PirlJniLog.h"

namespace pirldms
{

// Bundles a result page with its key, update number and counts, and owns the page once create
// succeeds; on null the page is still the caller's to free.
PirlCacheData* PirlCacheData::create(ObjectList* page, unsigned long const& updateId,
                                     unsigned long const& total, android::String8 const& key)
{
    if (page == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "Parameter is invalid! pObjectList is NULL.");
        return nullptr;
    }
    PirlCacheData* data = new (std::nothrow) PirlCacheData;
    if (data == nullptr) {
        return nullptr;
    }
    data->m_key = key;
    // A length mismatch shows that copying the key failed.
    if (data->m_key.length() != key.length()) {
        delete data;
        return nullptr;
    }
    data->m_page = page;
    data->m_updateId = static_cast<unsigned int>(updateId);
    // Counted once here, so later changes to the page do not show in m_count.
    data->m_count = page->Size();
    data->m_total = total;
    return data;
}

PirlCacheData::~PirlCacheData()
{
    if (m_page != nullptr) {
        m_page->Clean();
        delete m_page;
    }
}

void PirlCacheData::release()
{
    delete this;
}

} // namespace pirldms
