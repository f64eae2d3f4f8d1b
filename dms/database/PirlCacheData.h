// One page of the browse cache: up to 50 children of a container from a 50-aligned start,
// tagged with the SystemUpdateID of its fetch, the container's total, and the key it is
// stored under (also for search pages, whose key cannot be rebuilt from their objects).
#ifndef PIRL_CACHE_DATA_H
#define PIRL_CACHE_DATA_H

#include <stdint.h>

#include "PirlString8.h"

namespace pirldms
{

class ObjectList;

class PirlCacheData
{
  public:
    // Takes the page only when a record is returned; null for a null page or without memory.
    static PirlCacheData* create(ObjectList* page, unsigned long const& updateId, unsigned long const& total,
                                 android::String8 const& key);
    // Deletes the record, and cleans and deletes its page.
    void release();

    bool isValid(unsigned int updateId) const { return m_updateId == updateId; }
    unsigned int getCacheNum() const { return m_count; }
    uint64_t getTotalMatch() const { return m_total; }
    ObjectList* getCache() const { return m_page; }
    android::String8 const& getKey() const { return m_key; }

  private:
    friend class PirlCacheManager; // takes the page back when it cannot list the record
    PirlCacheData() = default;
    ~PirlCacheData();

    unsigned int m_updateId = 0;
    ObjectList* m_page = nullptr;
    unsigned int m_count = 0;
    uint64_t m_total = 0;
    android::String8 m_key;
};

} // namespace pirldms

#endif
