// Keys and indices of the browse cache: the page of an index, the text key of a page, and the
// numbers of an object ID's "database:index" segments.
#ifndef PIRL_CACHE_INDEX_FACTORY_H
#define PIRL_CACHE_INDEX_FACTORY_H

#include "PirlString8.h"

namespace pirldms
{

class ObjectList;

class PirlCacheIndexFactory
{
  public:
    static unsigned long getCacheFrontIndex(unsigned long const& i) { return i / 50 * 50; }
    static unsigned long getMaxCacheBlockNum() { return 50; }

    // "id/pageStart" and "id/criteria/sort/pageStart", built whole from the full texts (null
    // texts count as empty; a null ID or a failed allocation gives the empty key).
    static android::String8 makeCacheIndex(char const* id, unsigned long const& start);
    static android::String8 makeCacheIndex(char const* id, char const* criteria, char const* sort,
                                           unsigned long const& start);

    // The index after the ':' of the k-th segment from the end; -1 when missing or not a signed
    // 32-bit number. A negative k reads the whole ID as one segment.
    static long getIndex(char const* id, int k);
    // The ID up to its last '/' (first 255 bytes considered); empty without '/'.
    static android::String8 getParentObjectID(char const* id);
    // The key of a stored browse page, rebuilt from its first object's ID.
    static android::String8 getCacheIndex(ObjectList* page);

    // The number before (index false) or after (index true) the ':' of the k-th segment from the
    // end of the ID's first 256 bytes; -1 when missing or outside the signed 32-bit range.
    static long getSegmentNumber(char const* id, int k, bool index);
};

} // namespace pirldms

#endif
