// The browse cache: pages of container children found by text key, dropped when their
// SystemUpdateID is stale, and evicted least recently used first once more than 5000
// objects (or 5000 pages) are held. Callers serialise all use (the ContentDirectory mutex).
#ifndef PIRL_CACHE_MANAGER_H
#define PIRL_CACHE_MANAGER_H

#include <stdint.h>

#include <map>
#include <vector>

#include "PirlCacheData.h"
#include "PirlString8.h"

namespace pirldms
{

class ObjectList;

// The records in recency order, most recent first; owns nothing.
class PirlCacheListManager
{
  public:
    bool pushFront(PirlCacheData* data);
    void updateRanking(PirlCacheData* data);
    PirlCacheData* findBack() const;
    void popBack();
    size_t size() const { return m_list.size(); }

  private:
    std::vector<PirlCacheData*> m_list;
};

// Key to record, keys compared byte-wise; owns nothing.
class PirlCacheMapManager
{
  public:
    PirlCacheData* find(android::String8 const& key) const;
    bool insert(android::String8 const& key, PirlCacheData* data);
    void erase(android::String8 const& key);

  private:
    std::map<android::String8, PirlCacheData*> m_map;
};

class PirlCacheManager
{
  public:
    static constexpr uint64_t MAX_OBJECTS = 5000;
    static constexpr size_t MAX_PAGES = 5000;

    PirlCacheManager();
    // Releases every page still listed.
    virtual ~PirlCacheManager();

    PirlCacheData* find(char const* id, unsigned long const& start, unsigned int const& updateId);
    PirlCacheData* find(char const* id, char const* criteria, char const* sort, unsigned long const& start,
                        unsigned int const& updateId);
    // 0 when the cache took the page; -1 when it could not store it, and the page then stays
    // with the caller, which frees it once it has copied what it answers with.
    int addCache(char const* id, unsigned long const& start, unsigned int const& updateId, ObjectList* page,
                 unsigned int const& total);
    int addCache(char const* id, char const* criteria, char const* sort, unsigned long const& start,
                 unsigned int const& updateId, ObjectList* page, unsigned int const& total);
    void resizeCache(unsigned int const& updateId);

    uint64_t getCacheSize() const { return m_size; }
    size_t getPageCount() const { return m_list != nullptr ? m_list->size() : 0; }
    void increaseCacheSize(uint64_t n) { m_size += n; }
    void decreaseCacheSize(uint64_t n) { m_size = n > m_size ? 0 : m_size - n; }

    PirlCacheManager(const PirlCacheManager&) = delete;
    PirlCacheManager& operator=(const PirlCacheManager&) = delete;

  private:
    PirlCacheData* findKey(android::String8 const& key, unsigned int updateId);
    int store(android::String8 const& key, unsigned int updateId, ObjectList* page, unsigned int total);

    uint64_t m_size = 0;
    PirlCacheMapManager* m_map = nullptr;
    PirlCacheListManager* m_list = nullptr;
};

} // namespace pirldms

#endif
