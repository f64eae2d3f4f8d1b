// Search: one Browse or Search answer of the media database. Fixed containers answer from the
// main list, every other container from a 50-object page of the browse cache or, on a miss,
// from a content-tree node that asks the media source. The answer is a window of deep copies,
// so it stays valid when the cache evicts its page or the main list changes.
#ifndef PIRL_DMS_SEARCH_H
#define PIRL_DMS_SEARCH_H

#include <stdint.h>

class UpnpCdsSearchCriteria;

namespace pirldms
{

class ObjectList;
class ObjectListHandle;
class object;

class Search
{
  public:
    Search() = default;
    virtual ~Search();

    // The window of children (empty criteria) or of search results; total receives the number
    // of matches. 0 or a database code (PirlDmsResult.h).
    int SearchObject(ObjectList const* list, char const* id, char const* criteria, char const* sort,
                     uint32_t start, uint32_t count, uint32_t* total);
    // The metadata lookup of one object; 0 or -11.
    int SearchObject(ObjectList const* list, char const* id);
    // The next object of the answer, null after the last (or after count when count is not 0).
    object* GetNextObject();
    ObjectListHandle* GetResult() const { return m_result; }
    uint32_t GetResultSize() const { return m_resultSize; }

    // The object with that ID, looked up in the main list or in its parent's page; null when
    // it is unknown. The handle belongs to the caller.
    ObjectListHandle* search(ObjectList const* list, char const* id);
    // Evaluates a criteria tree against a list (no caller in the server).
    ObjectListHandle* calc(UpnpCdsSearchCriteria* criteria, ObjectList const* list);

    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

  private:
    int browseDirectChildren(ObjectList const* list, char const* id, char const* sort, uint32_t start,
                             uint32_t count, uint32_t* total);
    int search(ObjectList const* list, char const* id, char const* criteria, char const* sort, uint32_t start,
               uint32_t count, uint32_t* total);
    int dynamicPage(char const* id, char const* key, char const* criteria, char const* sort, uint32_t start,
                    uint32_t count, uint32_t* total);

    ObjectListHandle* m_result = nullptr;
    uint32_t m_start = 0;
    uint32_t m_count = 0;
    uint32_t m_resultSize = 0;
    uint32_t m_handedOut = 0;
};

} // namespace pirldms

#endif
