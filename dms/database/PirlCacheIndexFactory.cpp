// Browse-cache keys and the "database:index" numbers of object IDs.
#include "PirlCacheIndexFactory.h"

#include <stdint.h>
#include <string.h>

#include "ObjectList.h"
#include "PirlJniLog.h"
#include "PplString.h"

namespace pirldms
{

namespace
{

// Builds the text keys under which pages are cached and reads numbers back out of object IDs. Key
// building rounds the start down to its page, so each index within a page leads to the same key.
// Number parsing walks the '/' separated segments from the end and converts the text on one side
// of a ':'. getCacheIndex joins the two, taking index and parent from a page's first object.
// Nothing is kept between calls. Number parsing reads at most this many bytes of an ID, and its
// buffer is sized to match.
const size_t ID_EXAMINED = 256;

} // namespace

android::String8 PirlCacheIndexFactory::makeCacheIndex(char const* id, unsigned long const& start)
{
    return makeCacheIndex(id, nullptr, nullptr, start);
}

android::String8 PirlCacheIndexFactory::makeCacheIndex(char const* id, char const* criteria, char const* sort,
                                                       unsigned long const& start)
{
    android::String8 key;
    // One non-null text is enough for the long form, so two empty strings give "id///0" while two
    // nulls give "id/0".
    bool search = criteria != nullptr || sort != nullptr;
    // The chain stops at the first failed append and the half-built key is dropped, since a
    // shortened key could match another page. Start 73 ends the key in "/50".
    if (id == nullptr || key.append(id) != android::OK ||
        (search &&
         (key.append("/") != android::OK || key.append(criteria != nullptr ? criteria : "") != android::OK ||
          key.append("/") != android::OK || key.append(sort != nullptr ? sort : "") != android::OK)) ||
        key.appendFormat("/%lu", getCacheFrontIndex(start)) != android::OK) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "Create string for cache index was failed.");
        return android::String8();
    }
    return key;
}

namespace
{

// The number's place in the ID, for the log lines.
struct Span {
    int front = -1;
    int back = -1;
};

long SegmentNumber(char const* id, int k, bool index, Span* span);

} // namespace

long PirlCacheIndexFactory::getSegmentNumber(char const* id, int k, bool index)
{
    Span span;
    return SegmentNumber(id, k, index, &span);
}

namespace
{

long SegmentNumber(char const* id, int k, bool index, Span* span)
{
    if (id == nullptr) {
        return -1;
    }
    size_t length = strnlen(id, ID_EXAMINED);
    size_t end = length; // the segment is [begin, end)
    size_t begin = 0;
    if (k >= 0) {
        // For "3:1/7:12", level 0 gives [4, 8), which is "7:12". With k = 1 the next round ends at
        // 3, finds no further '/' and returns -1, so text before the first '/' is reached only
        // with a negative k.
        for (int level = 0;; ++level) {
            size_t slash = end;
            while (slash > 0 && id[slash - 1] != '/') {
                --slash;
            }
            if (slash == 0) {
                return -1; // fewer '/' than levels asked for
            }
            begin = slash;
            if (level == k) {
                break;
            }
            end = slash - 1;
        }
    }
    const char* colon = static_cast<const char*>(memchr(id + begin, ':', end - begin));
    if (colon == nullptr) {
        return -1;
    }
    // From "7:12" the index side is "12" and the other side is "7".
    size_t from = index ? static_cast<size_t>(colon - id) + 1 : begin;
    size_t to = index ? end : static_cast<size_t>(colon - id);
    span->front = static_cast<int>(from);
    span->back = static_cast<int>(to);
    // The parser needs a terminated string, but the segment may end at a '/'. The extra byte
    // leaves room for the terminator after 256 bytes.
    char number[ID_EXAMINED + 1];
    memcpy(number, id + from, to - from);
    number[to - from] = '\0';
    int32_t value = 0;
    if (PplStrToInt32(number, &value) != PPL_STATUS_OK) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "strtol failed. frontIndex(%d) backIndex(%d)", static_cast<int>(from),
                      static_cast<int>(to));
        return -1;
    }
    return value;
}

} // namespace

long PirlCacheIndexFactory::getIndex(char const* id, int k)
{
    Span span;
    long value = SegmentNumber(id, k, true, &span);
    PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "Index[%ld] id[%.256s] frontIndex[%d] backIndex[%d]", value,
                 id != nullptr ? id : "(null)", span.front, span.back);
    return value;
}

android::String8 PirlCacheIndexFactory::getParentObjectID(char const* id)
{
    android::String8 parent;
    if (id == nullptr) {
        return parent;
    }
    size_t length = strnlen(id, 255);
    const char* slash = static_cast<const char*>(memrchr(id, '/', length));
    if (slash != nullptr) {
        parent.append(id, static_cast<size_t>(slash - id));
    }
    return parent;
}

android::String8 PirlCacheIndexFactory::getCacheIndex(ObjectList* page)
{
    object* first = page != nullptr ? page->GetObject(0) : nullptr;
    char const* id = first != nullptr && first->m_properties != nullptr
                         ? first->m_properties->SearchExists("@id")
                         : nullptr;
    if (id == nullptr) {
        return android::String8();
    }
    long index = getIndex(id, 0);
    // An ID without a usable index counts as 0, so the key names the container's first page.
    unsigned long start = index < 0 ? 0 : static_cast<unsigned long>(index);
    return makeCacheIndex(getParentObjectID(id).string(), start);
}

} // namespace pirldms
