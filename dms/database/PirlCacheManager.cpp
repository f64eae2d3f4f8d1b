// The browse cache: lookup, storing, and eviction by recency under the object bound.
#include "PirlCacheManager.h"

#include <algorithm>
#include <new>

#include "ObjectList.h"
#include "PirlCacheIndexFactory.h"
#include "PirlJniLog.h"
#include "PplThread.h"

namespace pirldms
{

// Keeps fetched pages for reuse, with records reachable by key through the map and by recency
// through the list. The list decides lifetime: a stored record stays listed until it is released,
// while its map entry may go earlier because it is stale or replaced. find turns its arguments
// into a key, checks the update ID and moves a hit to the front. addCache builds the key the same
// way and stores without evicting, so resizeCache has to be called to bring the cache back under
// its bounds.
bool PirlCacheListManager::pushFront(PirlCacheData* data)
{
    try {
        m_list.insert(m_list.begin(), data);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void PirlCacheListManager::updateRanking(PirlCacheData* data)
{
    auto it = std::find(m_list.begin(), m_list.end(), data);
    if (it == m_list.end()) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "CacheIndex not found!");
        return;
    }
    // Moves one record to the front and shifts those before it: for C, [A, B, C] becomes [C, A,
    // B]. No memory is needed, so a hit cannot fail here.
    std::rotate(m_list.begin(), it, it + 1);
}

PirlCacheData* PirlCacheListManager::findBack() const
{
    return m_list.empty() ? nullptr : m_list.back();
}

void PirlCacheListManager::popBack()
{
    if (!m_list.empty()) {
        m_list.pop_back();
    }
}

PirlCacheData* PirlCacheMapManager::find(android::String8 const& key) const
{
    auto it = m_map.find(key);
    return it == m_map.end() ? nullptr : it->second;
}

bool PirlCacheMapManager::insert(android::String8 const& key, PirlCacheData* data)
{
    auto it = m_map.find(key);
    if (it != m_map.end()) {
        // The old record stays in the recency list until it is evicted.
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "CacheData exist! This CacheData is deleted. [%s]", key.string());
        m_map.erase(it);
    }
    // If this fails, the key has no entry at all, since the old one is already gone, and the next
    // lookup misses.
    try {
        m_map.emplace(key, data);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void PirlCacheMapManager::erase(android::String8 const& key)
{
    m_map.erase(key);
}

PirlCacheManager::PirlCacheManager()
{
    // Each round retries only the part that is still null. After five failed rounds the object
    // exists with a null part, so the methods that use both check them first.
    for (int giveup = 5; giveup > 0; --giveup) {
        if (m_map == nullptr) {
            m_map = new (std::nothrow) PirlCacheMapManager;
        }
        if (m_list == nullptr) {
            m_list = new (std::nothrow) PirlCacheListManager;
        }
        if (m_map != nullptr && m_list != nullptr) {
            return;
        }
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "Memory Allocation ERROR in %s (giveup=%d)", "PirlCacheManager",
                      giveup);
        PplThreadSleep(1000);
    }
}

PirlCacheManager::~PirlCacheManager()
{
    if (m_list != nullptr) {
        // Walks the list and not the map, because stale, replaced and unmapped records are found
        // only here.
        while (PirlCacheData* data = m_list->findBack()) {
            m_list->popBack();
            data->release();
        }
    }
    delete m_list;
    delete m_map;
}

PirlCacheData* PirlCacheManager::findKey(android::String8 const& key, unsigned int updateId)
{
    if (key.isEmpty()) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "makeCacheIndex failed.");
        return nullptr;
    }
    if (m_map == nullptr || m_list == nullptr) {
        return nullptr;
    }
    PirlCacheData* data = m_map->find(key);
    if (data == nullptr) {
        return nullptr;
    }
    // Only an equal update ID is a hit; a lower or a higher one makes the page stale.
    if (data->isValid(updateId)) {
        m_list->updateRanking(data);
        return data;
    }
    // Stale: forgotten by key now, released at a later eviction.
    m_map->erase(key);
    return nullptr;
}

PirlCacheData* PirlCacheManager::find(char const* id, unsigned long const& start,
                                      unsigned int const& updateId)
{
    return findKey(PirlCacheIndexFactory::makeCacheIndex(id, start), updateId);
}

PirlCacheData* PirlCacheManager::find(char const* id, char const* criteria, char const* sort,
                                      unsigned long const& start, unsigned int const& updateId)
{
    // Null texts are passed as empty ones to keep the long key form; two nulls would select the
    // browse key instead.
    return findKey(PirlCacheIndexFactory::makeCacheIndex(id, criteria != nullptr ? criteria : "",
                                                         sort != nullptr ? sort : "", start),
                   updateId);
}

int PirlCacheManager::store(android::String8 const& key, unsigned int updateId, ObjectList* page,
                            unsigned int total)
{
    if (key.isEmpty()) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "makeCacheIndex failed.");
        return -1;
    }
    PirlCacheData* data =
        m_map != nullptr && m_list != nullptr ? PirlCacheData::create(page, updateId, total, key) : nullptr;
    if (data == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "Create PirlCacheData failed.");
        return -1;
    }
    // The list comes before the map so that a failure here leaves no map entry pointing at a
    // released record.
    if (!m_list->pushFront(data)) {
        data->m_page = nullptr; // the page stays with the caller
        data->release();
        return -1;
    }
    if (!m_map->insert(key, data)) {
        // Listed but not findable: it is evicted in its turn like a stale page.
        m_size += data->getCacheNum();
        // The record already owns the page, so -1 here would have the caller free it a second
        // time.
        return 0;
    }
    m_size += data->getCacheNum();
    return 0;
}

int PirlCacheManager::addCache(char const* id, unsigned long const& start, unsigned int const& updateId,
                               ObjectList* page, unsigned int const& total)
{
    return store(PirlCacheIndexFactory::makeCacheIndex(id, start), updateId, page, total);
}

int PirlCacheManager::addCache(char const* id, char const* criteria, char const* sort,
                               unsigned long const& start, unsigned int const& updateId, ObjectList* page,
                               unsigned int const& total)
{
    return store(PirlCacheIndexFactory::makeCacheIndex(id, criteria != nullptr ? criteria : "",
                                                       sort != nullptr ? sort : "", start),
                 updateId, page, total);
}

void PirlCacheManager::resizeCache(unsigned int const& updateId)
{
    (void)updateId;
    if (m_map == nullptr || m_list == nullptr) {
        return;
    }
    // Empty pages weigh nothing in objects; the page bound keeps their records bounded too.
    while (m_size > MAX_OBJECTS || m_list->size() > MAX_PAGES) {
        PirlCacheData* data = m_list->findBack();
        // With a size above the bound and nothing listed, the loop would never end without this
        // exit.
        if (data == nullptr) {
            PIRL_JNI_DLOG(ANDROID_LOG_ERROR,
                          "CacheData not found in list. resizeCache() can't work correctly.");
            return;
        }
        // A newer record stored under the same key keeps its entry.
        if (m_map->find(data->getKey()) == data) {
            m_map->erase(data->getKey());
        }
        // With 5030 objects and a 50-object page at the back, the size drops to 4980, which
        // satisfies the object bound. The count is read before release() destroys the record.
        decreaseCacheSize(data->getCacheNum());
        m_list->popBack();
        data->release();
    }
}

} // namespace pirldms
