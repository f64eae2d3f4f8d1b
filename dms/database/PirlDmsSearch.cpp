// Browse and Search answers of the media database: fixed containers from the main list,
// dynamic containers and searches from one 50-object page of the browse cache (filled through
// the content tree on a miss), windowed and sorted by one criterion.
#include "PirlDmsSearch.h"

#include <stdio.h>
#include <string.h>

#include <memory>
#include <new>

#include "MsDBManagerImpl.h"
#include "ObjectList.h"
#include "PirlCacheData.h"
#include "PirlCacheIndexFactory.h"
#include "PirlCacheManager.h"
#include "PirlDmsResult.h"
#include "PirlFixedContainer.h"
#include "PirlJniLog.h"
#include "SystemUpdateID.h"
#include "UpnpCdsSearchCriteria.h"

namespace pirldms
{

namespace
{

// Answers browse, search and single-object requests with a handle of matching objects. The
// windowed SearchObject clears the previous answer, then picks search or browseDirectChildren by
// whether criteria are given. Fixed containers are read from the main list under the database
// mutex; other containers and searches meet in dynamicPage, which takes a cached page or has
// FillPage fetch one. The window is then sorted and counted, and GetNextObject hands it out. This
// code does not hold the database mutex while a page is filled.
bool IsFixed(char const* id, char const* fixed)
{
    return strncmp(id, fixed, PirlFixedContainer::ID_COMPARED) == 0;
}

// The database and its SystemUpdateID value, read under the database mutex.
MsDBManagerImpl* Database(unsigned int* updateId)
{
    MsDBManagerImpl* db = MsDBManagerImpl::GetMsDBManager();
    if (db == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "Can't get MsDBManager.");
        return nullptr;
    }
    // Held until the function returns, so the number is a snapshot and may have moved on by the
    // time a page is stored under it.
    VaskMutexGuard lock(db->GetMutex());
    SystemUpdateID* id = db->GetSystemUpdateID();
    if (id == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "GetSystemUpdateID failed.");
        return nullptr;
    }
    *updateId = id->Get();
    return db;
}

// The main list is read under the database mutex when there is a database.
class MainListLock
{
  public:
    MainListLock()
    {
        MsDBManagerImpl* db = MsDBManagerImpl::GetMsDBManager();
        // Remembered so that the destructor unlocks exactly what was locked; null means nothing
        // was.
        m_mutex = db != nullptr ? &db->GetMutex() : nullptr;
        if (m_mutex != nullptr) {
            m_mutex->Lock();
        }
    }
    ~MainListLock()
    {
        if (m_mutex != nullptr) {
            m_mutex->Unlock();
        }
    }
    MainListLock(const MainListLock&) = delete;
    MainListLock& operator=(const MainListLock&) = delete;

  private:
    VaskMutex* m_mutex;
};

// Deep copies of the window [skip, skip + count) of the list (count 0: to the end).
ObjectListHandle* Window(ObjectList const* list, uint32_t skip, uint32_t count)
{
    std::unique_ptr<ObjectListHandle> result(new (std::nothrow) ObjectListHandle);
    if (!result) {
        return nullptr;
    }
    uint32_t i = 0;
    uint32_t copied = 0;
    for (objectNode* n = list != nullptr ? list->GetHead() : nullptr; n != nullptr; n = n->m_next, ++i) {
        // With skip 10 and count 5, nodes 10 to 14 are copied. A null list or a skip past the end
        // gives an empty handle, which is not a failure.
        if (i < skip) {
            continue;
        }
        if (count != 0 && copied >= count) {
            break;
        }
        if (result->CopyNode(n->m_object) != 0) {
            // A failed copy drops the whole window, as a shortened one would look like a complete
            // answer.
            return nullptr;
        }
        ++copied;
    }
    result->Init();
    return result.release();
}

// A page the cache did not take: freed once the answer was copied from it.
struct KeptPage {
    ObjectList* page = nullptr;
    ~KeptPage()
    {
        if (page != nullptr) {
            page->Clean();
            delete page;
        }
    }
};

// Fills the page of pageStart for the ID through its content-tree node. The page is the
// cache's when it is found there afterwards, else kept->page holds it.
int FillPage(char const* id, unsigned long pageStart, unsigned int updateId, char const* criteria,
             char const* sort, ObjectList** page, unsigned int* total, KeptPage* kept)
{
    std::unique_ptr<ObjectList> fresh(new (std::nothrow) ObjectList);
    if (!fresh) {
        return PIRL_DMS_MISSING;
    }
    objectNode* node = fresh->CreateObjectNode(id, nullptr, true, nullptr);
    if (node == nullptr) {
        return PIRL_DMS_NO_OBJECT;
    }
    int rc = node->cacheChildren(id, static_cast<unsigned int>(pageStart),
                                 static_cast<unsigned int>(PirlCacheIndexFactory::getMaxCacheBlockNum()),
                                 updateId, fresh.get(), total, criteria, sort);
    // The node served this one fetch. Its object goes first because it is reached through the
    // node.
    delete node->m_object;
    delete node;
    if (rc < 0) {
        fresh->Clean();
        return rc;
    }
    *page = fresh.get();
    if (rc != PIRL_DMS_OK) {
        kept->page = fresh.get(); // the cache did not take it
    }
    // By now the cache or kept owns the page, so the unique_ptr must let go or the page would be
    // deleted twice. A page the cache did not take still counts as success.
    fresh.release();
    return PIRL_DMS_OK;
}

} // namespace

Search::~Search()
{
    delete m_result;
}

int Search::dynamicPage(char const* id, char const* key, char const* criteria, char const* sort,
                        uint32_t start, uint32_t count, uint32_t* total)
{
    unsigned int updateId = 0;
    MsDBManagerImpl* db = Database(&updateId);
    if (db == nullptr) {
        return PIRL_DMS_NO_OBJECT;
    }
    // From here on no database lock is held: the page may come from Java.
    PirlCacheManager* cache = db->GetCacheManager();
    // Start 73 gives page 50. The lookup below takes the unrounded start, since makeCacheIndex
    // rounds it itself.
    unsigned long pageStart = PirlCacheIndexFactory::getCacheFrontIndex(start);
    unsigned long startKey = start;
    PirlCacheData* hit = nullptr;
    if (cache != nullptr) {
        // Non-null criteria select the key that includes criteria and sort, so the same search in
        // another order has its own pages.
        hit = criteria != nullptr ? cache->find(key, criteria, sort, startKey, updateId)
                                  : cache->find(key, startKey, updateId);
    }
    ObjectList* page = nullptr;
    unsigned int pageTotal = 0;
    // Lives to the end of the method, so a page the cache did not take outlasts the copying in
    // Window.
    KeptPage kept;
    if (hit != nullptr) {
        page = hit->getCache();
        pageTotal = static_cast<unsigned int>(hit->getTotalMatch());
    } else {
        int rc = FillPage(key, pageStart, updateId, criteria, sort, &page, &pageTotal, &kept);
        if (rc != PIRL_DMS_OK) {
            return rc;
        }
    }
    (void)id;
    *total = pageTotal;
    if (start > pageTotal) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "nStartIndex(%d) > *pTotalMatches(%d)", static_cast<int>(start),
                      static_cast<int>(pageTotal));
    }
    // A window never spans two pages: it ends with the page.
    uint32_t skip = start > pageStart ? static_cast<uint32_t>(start - pageStart) : 0;
    // For start 73 skip is 23, so at most the 27 objects 73 to 99 are copied, even when count is
    // 40. A start beyond the total gives an empty answer and still succeeds.
    m_result = Window(start > pageTotal ? nullptr : page, skip, count);
    return m_result != nullptr ? PIRL_DMS_OK : PIRL_DMS_MISSING;
}

int Search::browseDirectChildren(ObjectList const* list, char const* id, char const* sort, uint32_t start,
                                 uint32_t count, uint32_t* total)
{
    (void)sort;
    if (strcmp(id, "-1") == 0) {
        return PIRL_DMS_NO_OBJECT;
    }
    struct Fixed {
        char const* id;
        int total; // -1: the number of children
    };
    // A matching entry ends the call inside the loop; only IDs that match none of them go on to
    // dynamicPage.
    static const Fixed fixed[] = {{"0", -1}, {"VideoRoot", 2}, {"MusicRoot", 4}, {"PhotoRoot", 2}};
    for (Fixed const& f : fixed) {
        if (!IsFixed(id, f.id)) {
            continue;
        }
        if (list == nullptr) {
            return PIRL_DMS_MISSING;
        }
        // Declared before the handles, so the mutex is released only after the window is copied
        // and they are destroyed.
        MainListLock lock;
        std::unique_ptr<ObjectListHandle> children(list->Search("@parentID", f.id, 3));
        if (children && children->Size() > 0) {
            *total = f.total < 0 ? children->Size() : static_cast<uint32_t>(f.total);
            // The total describes the container, not the window: VideoRoot asked for one child
            // still reports 2.
            m_result = Window(children.get(), start, count);
            return m_result != nullptr ? PIRL_DMS_OK : PIRL_DMS_MISSING;
        }
        // Without children, the entry itself decides the code: missing gives -11, a container -13,
        // another object -12.
        std::unique_ptr<ObjectListHandle> self(list->Search("@id", id, 3));
        object* obj = self ? self->GetObject(0) : nullptr;
        if (obj == nullptr) {
            return PIRL_DMS_NO_OBJECT;
        }
        return obj->m_container ? PIRL_DMS_NO_CHILDREN : PIRL_DMS_NOT_CONTAINER;
    }
    return dynamicPage(id, id, nullptr, nullptr, start, count, total);
}

int Search::search(ObjectList const*, char const* id, char const* criteria, char const* sort, uint32_t start,
                   uint32_t count, uint32_t* total)
{
    if (strcmp(id, "0") != 0) {
        return PIRL_DMS_BAD_CONTAINER;
    }
    // Holds "SEARCH_NODE#0", 13 characters and the terminator, since other IDs were turned away
    // above. The text is both the ID of the content-tree node and the first part of the cache key.
    char key[19];
    snprintf(key, sizeof key, "SEARCH_NODE#%s", id);
    return dynamicPage(id, key, criteria, sort != nullptr ? sort : "", start, count, total);
}

int Search::SearchObject(ObjectList const* list, char const* id, char const* criteria, char const* sort,
                         uint32_t start, uint32_t count, uint32_t* total)
{
    // Cleared before the arguments are checked, so a failing call leaves no earlier answer to hand
    // out.
    delete m_result;
    m_result = nullptr;
    m_start = start;
    m_count = count;
    m_resultSize = 0;
    m_handedOut = 0;
    uint32_t matches = 0;
    if (id == nullptr || total == nullptr) {
        return PIRL_DMS_BAD_CONTAINER;
    }
    *total = 0;
    int rc;
    if (criteria != nullptr && criteria[0] != '\0') {
        rc = search(list, id, criteria, sort, start, count, &matches);
        if (rc != PIRL_DMS_OK) {
            return rc;
        }
        // No match is a success with an empty answer, and *total stays 0.
        if (matches == 0) {
            delete m_result;
            m_result = nullptr;
            return PIRL_DMS_OK;
        }
    } else {
        rc = browseDirectChildren(list, id, sort, start, count, &matches);
        if (rc != PIRL_DMS_OK) {
            return rc;
        }
    }
    if (m_result != nullptr && sort != nullptr && (sort[0] == '+' || sort[0] == '-')) {
        // Sorts the window alone, after it was cut out. "-dc:title" passes "dc:title" and 1;
        // "+dc:title" passes 0.
        m_result->Sort(sort + 1, sort[0] == '+' ? 0 : 1);
    }
    if (m_result != nullptr) {
        m_result->Init();
        // The size is also the least total reported: 50 objects out of 120 matches report 120, but
        // a match count below 50 would be raised to 50.
        m_resultSize = m_result->Size();
    }
    *total = m_resultSize > matches ? m_resultSize : matches;
    return PIRL_DMS_OK;
}

object* Search::GetNextObject()
{
    // Stops at the end of the answer or at a non-zero count, whichever comes first.
    if (m_result == nullptr || m_handedOut >= m_resultSize || (m_count != 0 && m_handedOut >= m_count)) {
        return nullptr;
    }
    object* obj = m_result->GetNextObject();
    if (obj != nullptr) {
        ++m_handedOut;
    }
    return obj;
}

ObjectListHandle* Search::search(ObjectList const* list, char const* id)
{
    unsigned int updateId = 0;
    MsDBManagerImpl* db = Database(&updateId);
    if (db == nullptr || id == nullptr) {
        return nullptr;
    }
    android::String8 parent = PirlCacheIndexFactory::getParentObjectID(id);
    // An ID without '/' has no parent page and is looked up in the main list. "A/7:120" has parent
    // "A" and index 120, hence the page from 100.
    if (parent.length() == 0) {
        if (list == nullptr) {
            return nullptr;
        }
        VaskMutexGuard lock(db->GetMutex());
        return list->Search("@id", id, 3);
    }
    long index = PirlCacheIndexFactory::getIndex(id, 0);
    // Without an index no page can be chosen, so the object counts as unknown and nothing is
    // fetched.
    if (index < 0) {
        return nullptr;
    }
    unsigned long pageStart = PirlCacheIndexFactory::getCacheFrontIndex(static_cast<unsigned long>(index));
    PirlCacheManager* cache = db->GetCacheManager();
    PirlCacheData* hit = cache != nullptr ? cache->find(parent.string(), pageStart, updateId) : nullptr;
    if (hit != nullptr) {
        return hit->getCache() != nullptr ? hit->getCache()->Search("@id", id, 3) : nullptr;
    }
    ObjectList* page = nullptr;
    unsigned int total = 0;
    KeptPage kept;
    if (FillPage(parent.string(), pageStart, updateId, nullptr, nullptr, &page, &total, &kept) !=
        PIRL_DMS_OK) {
        return nullptr;
    }
    return page->Search("@id", id, 3);
}

int Search::SearchObject(ObjectList const* list, char const* id)
{
    delete m_result;
    m_result = search(list, id);
    m_resultSize = m_result != nullptr ? m_result->Size() : 0;
    m_handedOut = 0;
    // A limit left from an earlier window would cut this answer short.
    m_count = 0;
    return m_result != nullptr ? PIRL_DMS_OK : PIRL_DMS_NO_OBJECT;
}

ObjectListHandle* Search::calc(UpnpCdsSearchCriteria* criteria, ObjectList const* list)
{
    if (criteria == nullptr || list == nullptr) {
        return nullptr;
    }
    if (criteria->IsLeaf()) {
        return list->Search(criteria->GetProperty(), criteria->GetValue(), criteria->GetOperator());
    }
    // Both sides are evaluated over the full list before they are combined. AND then needs both
    // handles, while OR gives up only when both are null.
    std::unique_ptr<ObjectListHandle> a(calc(criteria->GetExp1(), list));
    std::unique_ptr<ObjectListHandle> b(calc(criteria->GetExp2(), list));
    ObjectListHandle combiner;
    switch (criteria->GetOperator()) {
    case UPNP_CDS_SC_AND:
        return a && b ? combiner.And(a.get(), b.get()) : nullptr;
    case UPNP_CDS_SC_OR:
        if (!a && !b) {
            return nullptr;
        }
        return combiner.Or(a.get(), b.get());
    default:
        return nullptr;
    }
}

} // namespace pirldms
