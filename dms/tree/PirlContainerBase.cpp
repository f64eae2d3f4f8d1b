// The node bases of the content tree: one page of children from the media source, turned
// into property lists and objects of the page, stored in the browse cache. Both bases share
// the helpers of this file.
#include "PirlContainerBase.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <memory>
#include <new>

#include "MsDBManagerImpl.h"
#include "PirlCacheManager.h"
#include "PirlDmsResult.h"
#include "PirlFixedContainer.h"
#include "PirlJniLog.h"
#include "VaskUtil.h"

namespace pirldms
{

namespace
{

// Both limits count bytes and are handed to pirlAddProperty as max: the container limit for the
// properties of containers, the item limit for those of content items. A longer text is shortened,
// not refused.
const size_t CONTAINER_VALUE_MAX = 255;
const size_t ITEM_VALUE_MAX = 2048;

// Turns a table row into a query for this node. An id in the row is either a plain number, passed
// on as it stands, or a marker from DbLevel(0) to DbLevel(8), replaced by the database ID the node
// has at that level: DbLevel(2) becomes node.getDBId(2). A plain number must therefore stay
// outside the marker range, or it is taken for a level.
PirlDBWrapper::QueryInfo MakeQuery(PirlNodeRow const& row, objectNode const& node)
{
    PirlDBWrapper::QueryInfo q;
    q.kind = row.kind;
    q.media = row.media;
    q.view = row.view;
    int32_t ids[4];
    for (int i = 0; i < 4; ++i) {
        int32_t v = row.ids[i];
        // getDBId gives -1 for a number outside the signed 32-bit range, so nothing wraps here.
        ids[i] = v >= DbLevel(0) && v <= DbLevel(8) ? static_cast<int32_t>(node.getDBId(v - DbLevel(0))) : v;
    }
    q.id0 = ids[0];
    q.id1 = ids[1];
    q.id2 = ids[2];
    q.id3 = ids[3];
    return q;
}

// Brings a total into the range of the unsigned int the callers report: -1 becomes 0, and
// 5,000,000,000 becomes 4,294,967,295. Callers add in long long first, so that the sum is clamped
// here instead of wrapping in 32 bits.
unsigned int ClampTotal(long long total)
{
    if (total < 0) {
        return 0;
    }
    return total > UINT_MAX ? UINT_MAX : static_cast<unsigned int>(total);
}

// Adds the object for a filled property list to list: its "@id" becomes the object ID, its
// "@parentID" links it under a parent already in the list. Takes the property list.
int AddChild(ObjectList* list, PropertyList* properties, bool container, _PirlNodeType type)
{
    // Ownership is taken before the first check, so every return below frees the list. Callers
    // pass release() and must not touch the list again, even after -1. Each failure path calls
    // Clean before the list is deleted.
    std::unique_ptr<PropertyList> owned(properties);
    if (list == nullptr || !owned) {
        if (owned) {
            owned->Clean();
        }
        return -1;
    }
    char const* id = owned->SearchExists("@id");
    char const* parentId = owned->SearchExists("@parentID");
    if (id == nullptr || parentId == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, id == nullptr ? "@id not found!" : "@parentID not found!");
        owned->Clean();
        return -1;
    }
    object* obj = list->CreateObject(owned.get(), container, nullptr, id, -1);
    if (obj == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "CreateObject failed!");
        owned->Clean();
        return -1;
    }
    // From here the object holds the list as m_properties. Keeping it in owned as well would
    // delete it a second time when the function returns.
    owned.release();
    // An object that was not linked belongs to nobody, so it is taken apart by hand. The property
    // list goes first, because it is reached through the object.
    if (list->AddNode(obj, parentId, type) != 0) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "CreateObject failed!");
        obj->m_properties->Clean();
        delete obj->m_properties;
        delete obj;
        return -1;
    }
    return 0;
}

// Null when there is no manager. AddChild accepts that, frees the properties it was given and
// returns -1, so callers need no check of their own.
ObjectList* GlobalList()
{
    MsDBManagerImpl* db = MsDBManagerImpl::GetMsDBManager();
    return db != nullptr ? db->GetObjectList() : nullptr;
}

// Texts are built whole and cut afterwards, when they are added, at a whole UTF-8 character.
bool Format(android::String8* out, char const* container, long long a, long long b)
{
    // appendFormat adds to what the string already holds, so a reused string has to be emptied
    // first.
    out->clear();
    return out->appendFormat("%s/%lld:%lld", container, a, b) == android::OK;
}

// The ID of a child: "parent/id:index", or "parent/id" for index -1.
bool FormatChildId(android::String8* out, char const* parent, long long id, long long index)
{
    // With parent "0/5" and id 12, index 3 gives "0/5/12:3" and index -1 gives "0/5/12".
    if (index == -1) {
        out->clear();
        return out->appendFormat("%s/%lld", parent, id) == android::OK;
    }
    return Format(out, parent, id, index);
}

} // namespace

// Adds one name and value to the list; a null value is stored as an empty text. False means that
// the property was not added and that nothing of it is left behind, so callers can chain calls
// with && and stop at the first failure.
bool pirlAddProperty(PropertyList* properties, char const* name, char const* value, size_t max)
{
    if (value == nullptr) {
        value = "";
    }
    // A copy is made only when something has to go, which shows in value[n] not being the
    // terminator. The cut can fall below max: with max 255 and a three-byte character starting at
    // offset 254, n is 254. The copy is held outside the if so that it is still alive when
    // CreateProperty reads it.
    size_t n = vaskUtilUtf8CutLength(value, max);
    std::unique_ptr<char[]> cut;
    if (value[n] != '\0') {
        cut.reset(vaskUtilStrDup(value, n));
        if (!cut) {
            return false;
        }
        value = cut.get();
    }
    st_property* property = properties->CreateProperty(name, value);
    if (property == nullptr) {
        return false;
    }
    // The property belongs to the list only once AddNode has returned 0; until then it has to be
    // freed here.
    if (properties->AddNode(property) != 0) {
        PropertyList::FreeProperty(property);
        return false;
    }
    return true;
}

// Gives an empty text instead of null for a node without an object or object ID, so the result can
// go straight into a format or a property.
char const* PirlContainerBase::ownId() const
{
    return m_object != nullptr && m_object->m_objectId != nullptr ? m_object->m_objectId : "";
}

// Fetches one page of child containers through the media query. The array left in list passes to
// the caller, and cacheJavaChildren deletes it with delete[]. A missing manager or query counts as
// a failed query.
int PirlContainerBase::getContainerInfoList(PirlDBWrapper::ContainerInfo** list, long& total, long start,
                                            long count, long* returned)
{
    MsDBManagerImpl* db = MsDBManagerImpl::GetMsDBManager();
    PirlMediaQuery* query = db != nullptr ? db->GetMediaQuery() : nullptr;
    PirlDBWrapper::QueryInfo path = MakeQuery(m_row, *this);
    if (query == nullptr || query->GetContainerInfoList(path, list, total, start, count, returned) != 0) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "%s: Error", "getContainerInfoList");
        return -1;
    }
    return 0;
}

// Fills properties for one container, with index becoming the last part of its "@id". After -1 the
// list may be partly filled, and the caller has to Clean it.
int PirlContainerBase::setContainerProperty(PirlDBWrapper::ContainerInfo* info, char const* parentId,
                                            PropertyList* properties, long index, char const* containerClass)
{
    if (info == nullptr || properties == nullptr) {
        return -1;
    }
    android::String8 id;
    // The record's title may fill its whole field without a terminator, so it is copied into a
    // buffer one byte longer and terminated there.
    char title[sizeof(info->title) + 1];
    memcpy(title, info->title, sizeof(info->title));
    title[sizeof(info->title)] = '\0';
    // The null parent is replaced here because it goes into a %s format; pirlAddProperty handles
    // null by itself. The && chain stops at the first property that fails.
    bool ok = FormatChildId(&id, parentId != nullptr ? parentId : "", info->id, index) &&
              pirlAddProperty(properties, "@id", id.string(), CONTAINER_VALUE_MAX) &&
              pirlAddProperty(properties, "@parentID", parentId, CONTAINER_VALUE_MAX) &&
              pirlAddProperty(properties, "@restricted", "1", CONTAINER_VALUE_MAX) &&
              pirlAddProperty(properties, "dc:title", title, CONTAINER_VALUE_MAX) &&
              pirlAddProperty(properties, "upnp:class", "object.container", CONTAINER_VALUE_MAX) &&
              (containerClass == nullptr ||
               pirlAddProperty(properties, "av:containerClass", containerClass, CONTAINER_VALUE_MAX));
    return ok ? 0 : -1;
}

// Adds to the manager's own object list, while the overload below adds to the page the caller is
// building. Both take the property list, also on failure, and give the child the type named by the
// row.
int PirlContainerBase::createObject(PropertyList* properties)
{
    int result = AddChild(GlobalList(), properties, true, m_row.childType);
    if (result != 0) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "%s: Error", "createObject");
    }
    return result;
}

int PirlContainerBase::createObject(ObjectList* list, PropertyList* properties)
{
    return AddChild(list, properties, true, m_row.childType);
}

// Puts the fixed children at the head of a first page. Their position i becomes the index in their
// IDs, so they use 0 up to m_extraCount - 1 and the media's children are numbered after them. A
// child that fails is logged and skipped, and the rest are still added.
void PirlContainerBase::addExtraChildren(ObjectList* out)
{
    PirlFixedContainer* fixed = PirlFixedContainer::GetInstance();
    for (int i = 0; i < m_extraCount; ++i) {
        PirlExtraChild const& extra = m_extras[i];
        PirlDBWrapper::ContainerInfo info;
        info.id = extra.dbId;
        if (fixed != nullptr) {
            android::String8 title = fixed->getTitle(extra.titleIndex);
            // One byte of the field is held back for the terminator written at title[n].
            size_t n = vaskUtilUtf8CutLength(title.string(), sizeof(info.title) - 1);
            memcpy(info.title, title.string(), n);
            info.title[n] = '\0';
        }
        std::unique_ptr<PropertyList> properties(new (std::nothrow) PropertyList);
        if (!properties) {
            PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "%s: Error", "cacheChildren");
            continue;
        }
        if (setContainerProperty(&info, ownId(), properties.get(), i, extra.containerClass) != 0) {
            properties->Clean();
            PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "%s: Error", "cacheChildren");
            continue;
        }
        // AddChild is called directly because each extra child has its own type, where
        // createObject would give it the row's childType. It frees the list on failure, so no
        // Clean follows.
        if (AddChild(out, properties.release(), true, extra.type) != 0) {
            PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "%s: Error", "cacheChildren");
        }
    }
}

// Maps a page of the combined listing, extra children first, to a page of the media's own
// children. With 2 extras, a request for 10 from 0 adds both and asks the media for 8 from 0; the
// next request, from 10, asks for 10 from 8, so nothing is repeated or missed.
int PirlContainerBase::cacheChildren(char const* id, unsigned int start, unsigned int count,
                                     unsigned int updateId, ObjectList* out, unsigned int* total, char const*,
                                     char const*)
{
    unsigned int extras = static_cast<unsigned int>(getAdditionalContainerNum());
    if (extras == 0) {
        return cacheJavaChildren(id, start, count, updateId, out, total);
    }
    // These numbers are unsigned, so a start below the number of extras is mapped to 0;
    // subtracting would wrap to a huge offset.
    if (start != 0) {
        // Later pages: the media's own children are numbered after the extra ones.
        return cacheJavaChildren(id, start >= extras ? start - extras : 0, count, updateId, out, total);
    }
    // cacheJavaChildren makes the same check, but it has to come before addExtraChildren here, so
    // that a call without a manager leaves out untouched.
    if (MsDBManagerImpl::GetMsDBManager() == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "Can't get MsDBManager.");
        return PIRL_DMS_NO_OBJECT;
    }
    addExtraChildren(out);
    // A count no larger than the number of extras becomes 0 instead of wrapping. The call is still
    // needed then, since it is what stores the page and sets the total.
    return cacheJavaChildren(id, 0, count > extras ? count - extras : 0, updateId, out, total);
}

// Here start counts only the media's own children. The extras are added back for the child IDs,
// the cached start and the total, so that these follow the numbering the client sees.
int PirlContainerBase::cacheJavaChildren(char const* id, unsigned int start, unsigned int count,
                                         unsigned int updateId, ObjectList* out, unsigned int* total)
{
    MsDBManagerImpl* db = MsDBManagerImpl::GetMsDBManager();
    if (db == nullptr || out == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "Can't get MsDBManager.");
        return PIRL_DMS_NO_OBJECT;
    }
    PirlCacheManager* cache = db->GetCacheManager();
    unsigned int extras = static_cast<unsigned int>(getAdditionalContainerNum());
    PirlDBWrapper::ContainerInfo* list = nullptr;
    long javaTotal = 0;
    long returned = 0;
    // The return value is not used: list starts as null, and whether it is still null afterwards
    // decides how the call goes on. The unique_ptr takes the array at once, so every return below
    // frees it.
    getContainerInfoList(&list, javaTotal, start, count, &returned);
    std::unique_ptr<PirlDBWrapper::ContainerInfo[]> entries(list);
    if (!entries) {
        // Without extras there is nothing to store, and the total is 0. With extras the code goes
        // on with zero media children, so the page is still cached and its total is the number of
        // extras.
        if (extras == 0) {
            if (total != nullptr) {
                *total = 0;
            }
            return PIRL_DMS_PAGE_KEPT;
        }
        // The extra children stay listed and counted when the media has nothing.
        javaTotal = 0;
        returned = 0;
    }
    // Has to be read before the loop adds children: it tells a first page, which already holds its
    // extra children, from a later one that starts empty.
    uint32_t sizeBefore = out->Size();
    for (long i = 0; i < returned; ++i) {
        std::unique_ptr<PropertyList> properties(new (std::nothrow) PropertyList);
        if (!properties) {
            break;
        }
        // With 2 extras and start 8, the first record gets index 10. The index follows i, so a
        // record that is skipped leaves a gap and does not renumber those after it.
        if (setContainerProperty(&entries[i], ownId(), properties.get(),
                                 static_cast<long>(start) + i + extras, nullptr) != 0) {
            properties->Clean();
            continue;
        }
        createObject(out, properties.release());
    }
    entries.reset();
    // Turns start back into the client's numbering. With 2 extras, a request from 10 arrives here
    // as 8 with an empty out and is cached at 10; the first page already holds its extras and is
    // cached at 0. An out with entries is read as a first page, so a later page has to come in
    // empty.
    unsigned long cachedStart = start + (sizeBefore == 0 ? extras : 0);
    unsigned int cachedTotal = ClampTotal(static_cast<long long>(javaTotal) + extras);
    int result = PIRL_DMS_PAGE_KEPT;
    // PIRL_DMS_OK is returned only when the cache stored the page; a null cache or a failed
    // addCache gives PIRL_DMS_PAGE_KEPT. The total is set in both cases. The cache is resized only
    // after a page went in.
    if (cache != nullptr && cache->addCache(id, cachedStart, updateId, out, cachedTotal) == 0) {
        result = PIRL_DMS_OK;
        cache->resizeCache(updateId);
    }
    if (total != nullptr) {
        *total = cachedTotal;
    }
    return result;
}

char const* PirlContentContainerBase::ownId() const
{
    return m_object != nullptr && m_object->m_objectId != nullptr ? m_object->m_objectId : "";
}

// The item counterpart of getContainerInfoList, with the same handover of the array. The kind of
// the row decides whether criteria and sort reach the query: only kind 2 passes them on, other
// rows send null for both.
int PirlContentContainerBase::getContentInfoList(PirlDBWrapper::ContentInfo** list, long& total, long start,
                                                 long count, long* returned, char const* criteria,
                                                 char const* sort)
{
    MsDBManagerImpl* db = MsDBManagerImpl::GetMsDBManager();
    PirlMediaQuery* query = db != nullptr ? db->GetMediaQuery() : nullptr;
    PirlDBWrapper::QueryInfo path = MakeQuery(m_row, *this);
    bool search = m_row.kind == 2;
    if (query == nullptr ||
        query->GetContentInfoList(path, list, total, start, count, returned, search ? criteria : nullptr,
                                  search ? sort : nullptr) != 0) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "%s: Error", "getContentInfoList");
        return -1;
    }
    return 0;
}

// The same two ways of adding as in PirlContainerBase, but the child is created as an item and not
// as a container.
int PirlContentContainerBase::createObject(PropertyList* properties)
{
    int result = AddChild(GlobalList(), properties, false, m_row.childType);
    if (result != 0) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "%s: Error", "createObject");
    }
    return result;
}

int PirlContentContainerBase::createObject(ObjectList* list, PropertyList* properties)
{
    return AddChild(list, properties, false, m_row.childType);
}

// Builds and stores one page of items. There are no extra children here, so start goes to the
// query unchanged. Criteria that are not null make it a search page, which changes both the IDs of
// the items and the way the page is cached.
int PirlContentContainerBase::cacheChildren(char const* id, unsigned int start, unsigned int count,
                                            unsigned int updateId, ObjectList* out, unsigned int* total,
                                            char const* criteria, char const* sort)
{
    MsDBManagerImpl* db = MsDBManagerImpl::GetMsDBManager();
    if (db == nullptr || out == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "Can't get MsDBManager.");
        return PIRL_DMS_NO_OBJECT;
    }
    PirlCacheManager* cache = db->GetCacheManager();
    PirlDBWrapper::ContentInfo* list = nullptr;
    long javaTotal = 0;
    long returned = 0;
    getContentInfoList(&list, javaTotal, start, count, &returned, criteria, sort);
    std::unique_ptr<PirlDBWrapper::ContentInfo[]> entries(list);
    if (!entries) {
        if (total != nullptr) {
            *total = 0;
        }
        return PIRL_DMS_PAGE_KEPT;
    }
    uint32_t sizeBefore = out->Size();
    bool search = criteria != nullptr;
    for (long i = 0; i < returned; ++i) {
        std::unique_ptr<PropertyList> properties(new (std::nothrow) PropertyList);
        if (!properties) {
            break;
        }
        // The index continues after the objects already in out: with start 20 and 3 objects
        // present, the first record gets 23. In a search the index is not used, since the ID is
        // built from the record's reference numbers.
        if (setContentProperty(&entries[i], ownId(), properties.get(),
                               static_cast<long>(start) + static_cast<long>(sizeBefore) + i, search) != 0) {
            properties->Clean();
            continue;
        }
        createObject(out, properties.release());
    }
    entries.reset();
    unsigned int cachedTotal = ClampTotal(static_cast<long long>(sizeBefore) + javaTotal);
    // Starting at -1 makes a missing cache end like a failed addCache, with PIRL_DMS_PAGE_KEPT.
    int stored = -1;
    if (cache != nullptr) {
        // A search page is stored together with its criteria and sort; a plain page goes in under
        // id and start alone.
        stored = search ? cache->addCache(id, criteria, sort, start, updateId, out, cachedTotal)
                        : cache->addCache(id, start, updateId, out, cachedTotal);
        if (stored == 0) {
            cache->resizeCache(updateId);
        }
    }
    if (total != nullptr) {
        *total = ClampTotal(javaTotal);
    }
    return stored == 0 ? PIRL_DMS_OK : PIRL_DMS_PAGE_KEPT;
}

namespace
{

// The values are indexes into allIndex and classes in setContentProperty, so a new kind or another
// order has to be carried into both tables.
enum Kind { KIND_VIDEO, KIND_AUDIO, KIND_IMAGE, KIND_OTHER };

// Compares only the start of the type and minds upper and lower case. "application/ogg" is named
// apart because its prefix does not say audio. An empty or unknown type gives KIND_OTHER.
Kind KindOf(char const* mime)
{
    if (strncmp(mime, "video", 5) == 0) {
        return KIND_VIDEO;
    }
    if (strncmp(mime, "audio", 5) == 0 || strncmp(mime, "application/ogg", 15) == 0) {
        return KIND_AUDIO;
    }
    if (strncmp(mime, "image", 5) == 0) {
        return KIND_IMAGE;
    }
    return KIND_OTHER;
}

// A field of the record as a terminated text, whatever the record holds.
template <size_t N> struct Text {
    // Taking the field as an array reference lets the compiler supply N, and a plain pointer does
    // not fit. All N bytes are copied and a terminator is put behind them, so a field filled to
    // its last byte can still be read as a text.
    explicit Text(char const (&field)[N])
    {
        memcpy(m_text, field, N);
        m_text[N] = '\0';
    }
    char const* c_str() const { return m_text; }
    bool empty() const { return m_text[0] == '\0'; }
    char m_text[N + 1];
};

} // namespace

// Fills the list for one item: IDs first, then the descriptive properties, then the resources.
// Once ok turns false the later additions are skipped and the result is -1; the list may then be
// partly filled, and the caller has to Clean it.
int PirlContentContainerBase::setContentProperty(PirlDBWrapper::ContentInfo* info, char const* parentId,
                                                 PropertyList* properties, long index, bool searchResult)
{
    if (info == nullptr || properties == nullptr) {
        return -1;
    }
    if (PirlFixedContainer::GetInstance() == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "Internal Error: FixedContainer");
        return -1;
    }
    if (parentId == nullptr) {
        parentId = "";
    }
    const size_t max = ITEM_VALUE_MAX;
    Text<sizeof(info->mimeType)> mime(info->mimeType);
    Kind kind = KindOf(mime.c_str());
    static const int allIndex[] = {PirlFixedContainer::ALL_VIDEOS, PirlFixedContainer::ALL_MUSIC_TRACKS,
                                   PirlFixedContainer::ALL_PHOTOS, -1};
    // An item of another kind has no "All" container: its search ID has an empty container part.
    char const* all = allIndex[kind] >= 0 ? PirlFixedContainer::getContainerID(allIndex[kind]) : "";

    android::String8 id;
    android::String8 ref;
    bool ok = pirlAddProperty(properties, "@restricted", "1", max);
    // A search result is named by its place in the "All" container of its kind: refId 40 and
    // refIdIdx 7 give that container's ID followed by "/40:7". A browsed item is named below the
    // container being listed, from its own id and its index in the listing.
    if (searchResult) {
        ok = ok && Format(&id, all, info->refId, info->refIdIdx);
    } else {
        ok = ok && FormatChildId(&id, parentId, info->id, index);
    }
    ok = ok && pirlAddProperty(properties, "@id", id.string(), max);
    char const* parent = parentId;
    // In a search the first 12 characters of the parent ID are dropped. The length test keeps the
    // pointer inside the text: an ID of 12 characters or fewer gives an empty parent.
    if (searchResult) {
        parent = strlen(parentId) >= 12 ? parentId + 12 : "";
    }
    ok = ok && pirlAddProperty(properties, "@parentID", parent, max);
    // A browsed item also points to its entry in the "All" container. When both IDs are equal the
    // item is that entry, and no reference to itself is written. KIND_OTHER has no such container
    // to refer to.
    if (ok && !searchResult && kind != KIND_OTHER) {
        ok = Format(&ref, all, info->refId, info->refIdIdx);
        if (ok && strncmp(ref.string(), id.string(), max) != 0) {
            ok = pirlAddProperty(properties, "@refID", ref.string(), max);
        }
    }
    Text<sizeof(info->title)> title(info->title);
    ok = ok && pirlAddProperty(properties, "dc:title", title.c_str(), max);
    static char const* const classes[] = {"object.item.videoItem", "object.item.audioItem",
                                          "object.item.imageItem", "object.item"};
    if (kind == KIND_OTHER) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Unknown mimeType: %s", mime.c_str());
    }
    ok = ok && pirlAddProperty(properties, "upnp:class", classes[kind], max);
    Text<sizeof(info->genre)> genre(info->genre);
    if (ok && !genre.empty()) {
        ok = pirlAddProperty(properties, "upnp:genre", genre.c_str(), max);
    }
    Text<sizeof(info->album)> album(info->album);
    if (ok && !album.empty()) {
        ok = pirlAddProperty(properties, "upnp:album", album.c_str(), max);
    }
    // The record's date is in milliseconds, and 0 or less means that no date is written. The text
    // is in the device's local time and carries no zone. tm_year counts from 1900 and tm_mon from
    // 0, hence the + 1900 and + 1.
    if (ok && info->date > 0) {
        time_t seconds = static_cast<time_t>(info->date / 1000);
        struct tm local = {};
        if (localtime_r(&seconds, &local) == nullptr) {
            local = tm{};
        }
        char date[64];
        snprintf(date, sizeof(date), "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                 local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        ok = pirlAddProperty(properties, "dc:date", date, max) &&
             pirlAddProperty(properties, "av:dateTime", date, max);
    }
    Text<sizeof(info->artist)> artist(info->artist);
    // Unlike genre and album, an empty artist is written too, so a completed item has both
    // properties.
    ok = ok && pirlAddProperty(properties, "upnp:artist", artist.c_str(), max) &&
         pirlAddProperty(properties, "dc:creator", artist.c_str(), max);
    Text<sizeof(info->albumArtUri)> art(info->albumArtUri);
    if (ok && !art.empty()) {
        ok = pirlAddProperty(properties, "upnp:albumArtURI", art.c_str(), max) &&
             pirlAddProperty(properties, "av:coverImageURI", art.c_str(), max);
    }
    Text<sizeof(info->path)> path(info->path);
    // Makes one resource for each protocolInfo, all with the same path. The first empty entry ends
    // the loop, so the record has to fill its entries from the front without gaps.
    for (int r = 0; ok && r < 6; ++r) {
        Text<sizeof(info->protocolInfo[r])> pinfo(info->protocolInfo[r]);
        if (pinfo.empty()) {
            break;
        }
        st_resourceNode* resource = properties->CreateResource(path.c_str());
        if (resource == nullptr) {
            ok = false;
            break;
        }
        // Adds one attribute to the current resource. A property that could not be attached
        // belongs to nobody and is freed here.
        auto attribute = [&](char const* name, char const* value) {
            st_property* p = properties->CreateProperty(name, value);
            if (p == nullptr || properties->AddAttribute(resource, p) != 0) {
                PropertyList::FreeProperty(p);
                return false;
            }
            return true;
        };
        ok = attribute("res@protocolInfo", pinfo.c_str());
        Text<sizeof(info->resolution[r])> resolution(info->resolution[r]);
        if (ok && !resolution.empty()) {
            ok = attribute("res@resolution", resolution.c_str());
        }
        // Java reports an unknown duration as -1: no duration then.
        if (ok && (kind == KIND_VIDEO || kind == KIND_AUDIO) && info->duration >= 0) {
            // The duration is in milliseconds and is split into hours, minutes, seconds and
            // thousandths: 3,723,045 gives "01:02:03.045". Hours are not wrapped at 24.
            long long d = info->duration;
            char duration[64];
            snprintf(duration, sizeof(duration), "%02lld:%02lld:%02lld.%03lld", d / 3600000,
                     d % 3600000 / 60000, d / 1000 % 60, d % 1000);
            ok = attribute("res@duration", duration);
        }
        // In DLNA, CI=0 marks content that was not converted, so the size of the stored file holds
        // for it. Other resources get no size.
        if (ok && strstr(pinfo.c_str(), "DLNA.ORG_CI=0") != nullptr) {
            char size[32];
            snprintf(size, sizeof(size), "%lld", static_cast<long long>(info->size));
            ok = attribute("res@size", size);
        }
        // Reached also after a failed attribute, so a resource that was created is handed to the
        // list in every case and is not leaked.
        properties->AddResourceNode(resource);
    }
    Text<sizeof(info->thumbnailPath)> thumb(info->thumbnailPath);
    Text<sizeof(info->thumbnailProtocolInfo)> thumbInfo(info->thumbnailProtocolInfo);
    // The thumbnail becomes one more resource, after those of the item itself. It needs both a
    // path and a protocolInfo, and only videos and images get one.
    if (ok && (kind == KIND_VIDEO || kind == KIND_IMAGE) && !thumb.empty() && !thumbInfo.empty()) {
        st_resourceNode* resource = properties->CreateResource(thumb.c_str());
        st_property* p = properties->CreateProperty("res@protocolInfo", thumbInfo.c_str());
        // Neither node is in the list yet, and a property that failed to attach is not held by the
        // resource, so both are freed separately here.
        if (resource == nullptr || p == nullptr || properties->AddAttribute(resource, p) != 0) {
            PropertyList::FreeProperty(p);
            PropertyList::FreeResource(resource);
            ok = false;
        } else {
            properties->AddResourceNode(resource);
        }
    }
    return ok ? 0 : -1;
}

} // namespace pirldms
