// Object IDs as a client sends them in Browse and Search, through classification, node
// creation, the ID numbers, the cache keys and one page fill over a local media source. The
// classification must always be a defined type, and nothing may read past the ID.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

#include "MsDBManagerImpl.h"
#include "ObjectList.h"
#include "PirlCacheIndexFactory.h"
#include "PirlCacheManager.h"
#include "PirlMediaQueryStandIn.h"

using namespace pirldms;

namespace
{

bool Defined(int type)
{
    static const int types[] = {-1, 1,  2,  3,  4,  5,  6,  8,  9,  10, 11, 12, 13, 14, 15,
                                16, 17, 18, 19, 20, 21, 24, 25, 26, 27, 28, 29, 30, 33, 35};
    for (int t : types) {
        if (t == type) {
            return true;
        }
    }
    return false;
}

struct Database {
    ObjectList main;
    PirlCacheManager cache;
    PirlMediaQueryStandIn source;
    MsDBManagerImpl db{&main, nullptr, &cache};
    Database()
    {
        source.total = 60;
        db.SetMediaQuery(&source);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Database* database = new Database;
    if (size > 4096) {
        return 0;
    }
    // Exactly the ID's bytes and its NUL: a read past it is a heap overflow.
    std::unique_ptr<char[]> id(new char[size + 1]);
    memcpy(id.get(), data, size);
    id[size] = '\0';

    ObjectList& list = database->main;
    int type = list.getObjectType(id.get());
    if (!Defined(type)) {
        abort();
    }
    for (int k = -1; k < 4; ++k) {
        PirlCacheIndexFactory::getIndex(id.get(), k);
    }
    android::String8 parent = PirlCacheIndexFactory::getParentObjectID(id.get());
    if (parent.length() > size) {
        abort();
    }
    PirlCacheIndexFactory::makeCacheIndex(id.get(), 49);
    PirlCacheIndexFactory::makeCacheIndex(id.get(), id.get(), "", 51);

    database->source.queries.clear();
    objectNode* node = list.CreateObjectNode(id.get(), nullptr, true, nullptr);
    if ((node == nullptr) != (type == -1)) {
        abort(); // every defined type but -1 gives a node while all media are shared
    }
    if (node != nullptr) {
        for (int k = 0; k < 4; ++k) {
            node->getDBId(k);
        }
        ObjectList* page = new ObjectList;
        unsigned int total = 0;
        const char* criteria = type == PIRL_NODE_SEARCH ? id.get() : nullptr;
        int stored = node->cacheChildren(id.get(), 0, 50, 1, page, &total, criteria, "");
        if (stored != 0) {
            page->Clean();
            delete page;
        }
        delete node->m_object;
        delete node;
    }
    return 0;
}
