// The node list of the media database: adding, copying, finding and removing objects, the
// result handle's cursor, its set operations and its stable sort with typed comparison.
#include "ObjectList.h"

#include <stdint.h>
#include <string.h>

#include <memory>
#include <new>

#include "MdbDataRegistResourceImpl.h"
#include "OrvekUtil.h"
#include "PirlCacheIndexFactory.h"
#include "PirlDmsResult.h"
#include "PirlJniLog.h"
#include "PplString.h"
#include "VaskISO8601Format.h"
#include "VaskUtil.h"

namespace pirldms
{

// Keeps objects in a doubly linked list of nodes; parents also point at child nodes they do not
// own. Objects enter through AddNode, or as deep copies through CopyNode, and leave through
// RemoveNode or Clean, which free node, object and properties together. Searches return a separate
// handle that holds copies or, for uploads, borrowed pointers. A handle adds a cursor, which
// GetNextObject moves along until it returns null. Sort puts that cursor back at the head, so a
// start index has to be set after sorting.
objectNode::~objectNode() = default;

void objectNode::updateChildren() {}

int objectNode::cacheChildren(char const*, unsigned int, unsigned int, unsigned int, ObjectList*,
                              unsigned int*, char const*, char const*)
{
    PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "objectNode::cacheChildren() called!");
    return PIRL_DMS_PAGE_KEPT;
}

int objectNode::createObject(PropertyList*)
{
    return 0;
}

int objectNode::createObject(ObjectList*, PropertyList*)
{
    PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "objectNode::createObject() called!");
    return 0;
}

long objectNode::getDBId(int k) const
{
    // Objects made by CopyNode carry no object ID, so they give -1 here.
    if (m_object == nullptr || m_object->m_objectId == nullptr) {
        return -1;
    }
    return PirlCacheIndexFactory::getSegmentNumber(m_object->m_objectId, k, false);
}

ObjectList::~ObjectList() = default;

void ObjectList::Append(objectNode* node)
{
    // Both links are cleared first: walks stop at a null m_next, and Unlink takes a null
    // m_previous as the mark of the head.
    node->m_next = nullptr;
    node->m_previous = nullptr;
    if (m_head == nullptr) {
        m_head = node;
    } else {
        objectNode* tail = m_head;
        while (tail->m_next != nullptr) {
            tail = tail->m_next;
        }
        tail->m_next = node;
        node->m_previous = tail;
    }
    ++m_count;
}

// The node must be in this list, as membership is not checked. Removing A from A, B, C finds a
// null m_previous, so m_head moves to B and B becomes the new start.
void ObjectList::Unlink(objectNode* node)
{
    if (node->m_previous != nullptr) {
        node->m_previous->m_next = node->m_next;
    } else {
        m_head = node->m_next;
    }
    if (node->m_next != nullptr) {
        node->m_next->m_previous = node->m_previous;
    }
    node->m_next = nullptr;
    node->m_previous = nullptr;
    --m_count;
}

// Does not unlink the node: the caller must have taken it out of the chain or saved m_next first.
// Children are left alone, since AddNode puts them in the list as nodes of their own.
void ObjectList::FreeOwned(objectNode* node)
{
    object* obj = node->m_object;
    if (obj != nullptr) {
        if (obj->m_properties != nullptr) {
            obj->m_properties->Clean();
            delete obj->m_properties;
        }
        delete[] obj->m_registId;
        delete obj;
    }
    delete node;
}

int ObjectList::AddNode(object* obj, char const* parentId, _PirlNodeType type)
{
    objectNode* node = CreateObjectNode(obj, type);
    if (node == nullptr) {
        return -1;
    }
    if (parentId != nullptr) {
        // The loop does not stop at the first hit: if two nodes share the ID, both list the child
        // and m_parent is the later one. m_parent stays unset when the vector could not take the
        // child.
        for (objectNode* n = m_head; n != nullptr; n = n->m_next) {
            if (n->m_object != nullptr && n->m_object->m_objectId != nullptr &&
                strcmp(n->m_object->m_objectId, parentId) == 0) {
                if (n->m_children.add(node) >= 0) {
                    node->m_parent = n;
                }
            }
        }
    }
    Append(node);
    return 0;
}

int ObjectList::CopyNode(object* obj)
{
    if (obj == nullptr || obj->m_properties == nullptr) {
        return -1;
    }
    std::unique_ptr<PropertyListHandle> properties(obj->m_properties->DeepCopy());
    if (!properties) {
        return -1;
    }
    object* copy = CreateObject(properties.get(), obj->m_container, obj->m_registId, nullptr, -1);
    if (copy == nullptr) {
        // CreateObject takes the properties only on success, so they are emptied here and the
        // unique_ptr then deletes the list itself.
        properties->Clean();
        return -1;
    }
    properties.release();
    // identity() passes on the first original, so a copy of a copy still matches it and results of
    // Or and And can be combined again.
    copy->m_origin = obj->identity();
    objectNode* node = new (std::nothrow) objectNode;
    if (node == nullptr) {
        copy->m_properties->Clean();
        delete copy->m_properties;
        delete[] copy->m_registId;
        delete copy;
        return -1;
    }
    node->m_object = copy;
    Append(node);
    return 0;
}

// Copies both strings but takes the property list as it is. On null the caller still owns the
// properties.
object* ObjectList::CreateObject(PropertyList* properties, bool container, char const* registId,
                                 char const* objectId, long value)
{
    std::unique_ptr<char[]> regist(registId != nullptr ? vaskUtilStrDup(registId) : nullptr);
    std::unique_ptr<char[]> id(objectId != nullptr ? vaskUtilStrDup(objectId) : nullptr);
    if ((registId != nullptr && !regist) || (objectId != nullptr && !id)) {
        return nullptr;
    }
    object* obj = new (std::nothrow) object(properties, container, regist.get(), id.get(), value);
    if (obj != nullptr) {
        regist.release();
        id.release();
    }
    return obj;
}

// Null means either that nothing matched or that a copy failed; the caller cannot tell which. A
// returned handle belongs to the caller.
ObjectListHandle* ObjectList::Search(char const* name, char const* value, int op) const
{
    std::unique_ptr<ObjectListHandle> result;
    for (objectNode* n = m_head; n != nullptr; n = n->m_next) {
        if (n->m_object == nullptr || n->m_object->m_properties == nullptr) {
            continue;
        }
        // The match is only a test; CopyNode below copies the whole object.
        std::unique_ptr<PropertyList> match(n->m_object->m_properties->Search(name, value, op));
        if (!match) {
            continue;
        }
        if (!result) {
            result.reset(new (std::nothrow) ObjectListHandle);
            if (!result) {
                return nullptr;
            }
        }
        if (result->CopyNode(n->m_object) != 0) {
            return nullptr; // the handle's destructor frees what was copied
        }
    }
    if (result) {
        result->Init();
    }
    return result.release();
}

// Unlike Search, gives an empty handle when nothing qualifies. The handle points at this list's
// objects, so it must not be read after they are removed.
ObjectListHandle* ObjectList::SearchIncompleteUpload()
{
    std::unique_ptr<ObjectListHandle> result(new (std::nothrow) ObjectListHandle(false));
    if (!result) {
        return nullptr;
    }
    for (objectNode* n = m_head; n != nullptr; n = n->m_next) {
        if (n->m_object != nullptr && n->m_object->m_registId != nullptr &&
            result->AddView(n->m_object) != 0) {
            return nullptr;
        }
    }
    result->Init();
    return result.release();
}

uint32_t ObjectList::Size() const
{
    return m_count;
}

// Walks i links from the head, so an index at or past the end gives null, and stepping through a
// list by index takes quadratic time.
object* ObjectList::GetObject(uint32_t i) const
{
    objectNode* n = m_head;
    for (uint32_t k = 0; n != nullptr && k < i; ++k) {
        n = n->m_next;
    }
    return n != nullptr ? n->m_object : nullptr;
}

void ObjectList::Clean()
{
    while (m_head != nullptr) {
        objectNode* next = m_head->m_next;
        FreeOwned(m_head);
        m_head = next;
    }
    m_count = 0;
}

objectNode* ObjectList::GetHead() const
{
    return m_head;
}

void ObjectList::Dump()
{
    int i = 0;
    for (objectNode* n = m_head; n != nullptr; n = n->m_next, ++i) {
        object* obj = n->m_object;
        PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "[%4d]====================================", i);
        if (obj == nullptr) {
            continue;
        }
        PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "%s", obj->m_container ? " [CONTAINER]" : " [ITEM]");
        if (obj->m_registId != nullptr) {
            PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, " registID = %s\n", obj->m_registId);
        }
        if (obj->m_properties != nullptr) {
            obj->m_properties->Dump();
        }
        PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "\n");
    }
}

void ObjectList::Dump(PplFd* fd)
{
    for (objectNode* n = m_head; n != nullptr; n = n->m_next) {
        if (n->m_object != nullptr && n->m_object->m_properties != nullptr) {
            n->m_object->m_properties->Dump(fd);
        }
    }
}

// Compares the "@id" property, not m_objectId, so copies without an object ID are found too. Every
// match is removed; 0 means there was at least one.
int ObjectList::Remove(char const* id)
{
    if (id == nullptr) {
        return -1;
    }
    int result = -1;
    objectNode* n = m_head;
    while (n != nullptr) {
        objectNode* next = n->m_next;
        PropertyList* properties = n->m_object != nullptr ? n->m_object->m_properties : nullptr;
        char const* value = properties != nullptr ? properties->SearchExists("@id") : nullptr;
        if (value != nullptr && strcmp(value, id) == 0) {
            RemoveNode(n);
            result = 0;
        }
        n = next;
    }
    return result;
}

objectNode* ObjectList::SearchByRegistID(char const* registId) const
{
    if (registId == nullptr) {
        return nullptr;
    }
    for (objectNode* n = m_head; n != nullptr; n = n->m_next) {
        if (n->m_object != nullptr && n->m_object->m_registId != nullptr &&
            strcmp(n->m_object->m_registId, registId) == 0) {
            return n;
        }
    }
    return nullptr;
}

int ObjectList::RemoveNode(objectNode* node)
{
    if (node == nullptr) {
        return -1;
    }
    // A parent that listed the node forgets it, so no child vector points at freed memory.
    if (node->m_parent != nullptr) {
        // The whole list is scanned because AddNode can list a node under several parents with the
        // same ID.
        for (objectNode* n = m_head; n != nullptr; n = n->m_next) {
            // Counting down keeps the remaining indexes valid after removeAt. With children A, N,
            // N, the hits at 2 and 1 both go; counting up would skip the second.
            for (size_t i = n->m_children.size(); i > 0; --i) {
                if (n->m_children[i - 1] == node) {
                    n->m_children.removeAt(i - 1);
                }
            }
        }
    }
    Unlink(node);
    FreeOwned(node);
    return 0;
}

// Null has two meanings, told apart by failed: false for a record without a resource value, true
// when building broke off. A returned resource belongs to the caller until a property list takes
// it.
st_resourceNode* ObjectList::MakeResource(MdbDataRegistResourceImpl const* record, bool* failed)
{
    *failed = false;
    if (record == nullptr || record->m_value[0] == '\0') {
        return nullptr;
    }
    auto text = [](unsigned char const* field) { return reinterpret_cast<char const*>(field); };
    struct Attribute {
        char const* name;
        unsigned char const* value;
    };
    const Attribute attributes[] = {{"res@protocolInfo", record->m_protocolInfo},
                                    {"res@importUri", record->m_importPath},
                                    {"res@size", record->m_size},
                                    {"res@duration", record->m_duration},
                                    {"res@bitrate", record->m_bitrate},
                                    {"res@nrAudioChannels", record->m_nrAudioChannels},
                                    {"res@bitsPerSample", record->m_bitsPerSample},
                                    {"res@sampleFrequency", record->m_sampleFrequency},
                                    {"res@resolution", record->m_resolution},
                                    {"res@dlna:ifoFileURI", record->m_ifoFileURI}};
    PropertyList builder;
    st_resourceNode* resource = builder.CreateResource(text(record->m_value));
    if (resource == nullptr) {
        *failed = true;
        return nullptr;
    }
    // Empty fields are left out, so a record with only a size gives a resource with just res@size.
    for (Attribute const& a : attributes) {
        if (a.value[0] == '\0') {
            continue;
        }
        st_property* property = builder.CreateProperty(a.name, text(a.value));
        if (property == nullptr || builder.AddAttribute(resource, property) != 0) {
            PropertyList::FreeProperty(property);
            PropertyList::FreeResource(resource);
            *failed = true;
            return nullptr;
        }
    }
    return resource;
}

int ObjectList::UpdateResource(char const* registId, MdbDataRegistResourceImpl const* record)
{
    objectNode* node = SearchByRegistID(registId);
    if (node == nullptr || node->m_object == nullptr || node->m_object->m_properties == nullptr) {
        return PIRL_DMS_NO_OBJECT;
    }
    bool failed = false;
    // Built before anything is changed, so a failure here leaves the object as it was, still
    // findable by its registration ID.
    st_resourceNode* resource = MakeResource(record, &failed);
    if (failed) {
        return PIRL_DMS_FAILED;
    }
    object* obj = node->m_object;
    delete[] obj->m_registId;
    // From here that ID no longer finds this object, so further resources have to be added through
    // AddResource before this call.
    obj->m_registId = nullptr;
    obj->m_properties->CleanResourceHead();
    if (resource != nullptr && obj->m_properties->InsertResourceNodeHead(resource) != 0) {
        PropertyList::FreeResource(resource);
        return PIRL_DMS_FAILED;
    }
    return PIRL_DMS_OK;
}

int ObjectList::AddResource(char const* registId, MdbDataRegistResourceImpl const* record)
{
    objectNode* node = SearchByRegistID(registId);
    if (node == nullptr || node->m_object == nullptr || node->m_object->m_properties == nullptr) {
        return PIRL_DMS_NO_OBJECT;
    }
    bool failed = false;
    st_resourceNode* resource = MakeResource(record, &failed);
    if (failed) {
        return PIRL_DMS_FAILED;
    }
    // The resource passes to the property list only on 0; otherwise it is still ours to free.
    if (resource != nullptr && node->m_object->m_properties->AddResourceNode(resource) != 0) {
        PropertyList::FreeResource(resource);
        return PIRL_DMS_FAILED;
    }
    return PIRL_DMS_OK;
}

// A plain list has no cursor: the methods from here to compare are neutral defaults that
// ObjectListHandle overrides.
int ObjectList::Init()
{
    return 0;
}

object* ObjectList::GetNextObject()
{
    return nullptr;
}

ObjectListHandle* ObjectList::Or(ObjectListHandle*, ObjectListHandle*)
{
    return nullptr;
}

ObjectListHandle* ObjectList::And(ObjectListHandle*, ObjectListHandle*)
{
    return nullptr;
}

int ObjectList::SetStartIndex(uint32_t)
{
    return -1;
}

int ObjectList::Sort(char const*, int)
{
    return -1;
}

bool ObjectList::compare(char const*, int, char const*, char const*)
{
    return false;
}

// Clean would free the objects as well, and a view must leave those to the list it looks at. The
// base destructor frees nothing, so the nodes have to go here.
ObjectListHandle::~ObjectListHandle()
{
    while (m_head != nullptr) {
        objectNode* next = m_head->m_next;
        if (m_ownsObjects) {
            FreeOwned(m_head);
        } else {
            delete m_head;
        }
        m_head = next;
    }
    m_count = 0;
}

int ObjectListHandle::AddView(object* obj)
{
    // A node has one pair of links and can be in one list only, so the view needs its own.
    objectNode* node = new (std::nothrow) objectNode;
    if (node == nullptr) {
        return -1;
    }
    node->m_object = obj;
    Append(node);
    return 0;
}

int ObjectListHandle::Init()
{
    m_cursor = m_head;
    return 0;
}

object* ObjectListHandle::GetNextObject()
{
    objectNode* n = m_cursor;
    if (n == nullptr) {
        return nullptr;
    }
    m_cursor = n->m_next;
    return n->m_object;
}

// Counts from the head, not from the current position. In A, B, C index 2 makes C the next object;
// 3 or more leaves a null cursor, so GetNextObject returns null at once.
int ObjectListHandle::SetStartIndex(uint32_t index)
{
    m_startIndex = index;
    m_cursor = m_head;
    for (uint32_t i = 0; m_cursor != nullptr && i < index; ++i) {
        m_cursor = m_cursor->m_next;
    }
    return 0;
}

namespace
{

// Compares addresses, so two objects with equal properties still count as different. Each call
// walks the list, which makes Or and And cost the product of both sizes.
bool Contains(ObjectListHandle* list, st_propertyNode const* identity)
{
    for (objectNode* n = list->GetHead(); n != nullptr; n = n->m_next) {
        if (n->m_object != nullptr && n->m_object->identity() == identity) {
            return true;
        }
    }
    return false;
}

} // namespace

// The set operations copy what they keep, and tell objects apart by the object each copy was
// made from, so they combine the results of leaf searches over one list.
ObjectListHandle* ObjectListHandle::Or(ObjectListHandle* a, ObjectListHandle* b)
{
    std::unique_ptr<ObjectListHandle> result(new (std::nothrow) ObjectListHandle);
    if (!result) {
        return nullptr;
    }
    // The order is that of a, followed by what b adds: 1, 3 and 3, 4 give 1, 3, 4. A null side
    // counts as empty, which fits Search returning null for no match.
    for (ObjectListHandle* side : {a, b}) {
        if (side == nullptr) {
            continue;
        }
        for (objectNode* n = side->GetHead(); n != nullptr; n = n->m_next) {
            if (n->m_object == nullptr || n->m_object->m_properties == nullptr) {
                continue;
            }
            if (side == b && a != nullptr && Contains(a, n->m_object->identity())) {
                continue;
            }
            if (result->CopyNode(n->m_object) != 0) {
                return nullptr;
            }
        }
    }
    result->Init();
    return result.release();
}

ObjectListHandle* ObjectListHandle::And(ObjectListHandle* a, ObjectListHandle* b)
{
    std::unique_ptr<ObjectListHandle> result(new (std::nothrow) ObjectListHandle);
    if (!result) {
        return nullptr;
    }
    // The result keeps a's order: 1, 3 and 3, 4 give 3. With a null side it stays an empty handle,
    // not null.
    if (a != nullptr && b != nullptr) {
        for (objectNode* n = a->GetHead(); n != nullptr; n = n->m_next) {
            if (n->m_object != nullptr && n->m_object->m_properties != nullptr &&
                Contains(b, n->m_object->identity()) && result->CopyNode(n->m_object) != 0) {
                return nullptr;
            }
        }
    }
    result->Init();
    return result.release();
}

// A selection sort that relinks nodes: each round moves the best remaining one to the end of the
// sorted chain. With sizes B=30, A=10, C=10 and D without a value, order 0 gives A, C, B, D and
// any other order B, A, C, D. Objects stay untouched, so sorting a view does not reorder its
// source.
int ObjectListHandle::Sort(char const* name, int order)
{
    if (name == nullptr) {
        return 0;
    }
    objectNode* unsorted = m_head;
    objectNode* sortedHead = nullptr;
    objectNode* sortedTail = nullptr;
    auto moveToSorted = [&](objectNode* n) {
        // Unlink n from the unsorted chain and append it to the sorted one.
        if (n->m_previous != nullptr) {
            n->m_previous->m_next = n->m_next;
        } else {
            unsorted = n->m_next;
        }
        if (n->m_next != nullptr) {
            n->m_next->m_previous = n->m_previous;
        }
        n->m_previous = sortedTail;
        n->m_next = nullptr;
        if (sortedTail != nullptr) {
            sortedTail->m_next = n;
        } else {
            sortedHead = n;
        }
        sortedTail = n;
    };
    while (unsorted != nullptr) {
        objectNode* candidate = nullptr;
        char const* candidateValue = nullptr;
        for (objectNode* n = unsorted; n != nullptr; n = n->m_next) {
            char const* value = n->m_object != nullptr && n->m_object->m_properties != nullptr
                                    ? n->m_object->m_properties->SearchExists(name)
                                    : nullptr;
            if (value == nullptr) {
                continue;
            }
            // compare is true only if value belongs strictly before the candidate, so of equal
            // values the earlier node wins. This keeps the sort stable.
            if (candidate == nullptr || compare(name, order, candidateValue, value)) {
                candidate = n;
                candidateValue = value;
            }
        }
        if (candidate == nullptr) {
            // The rest has no value: it follows in the order it had.
            unsorted->m_previous = sortedTail;
            if (sortedTail != nullptr) {
                sortedTail->m_next = unsorted;
            } else {
                sortedHead = unsorted;
            }
            unsorted = nullptr;
            break;
        }
        moveToSorted(candidate);
    }
    m_head = sortedHead;
    m_cursor = m_head;
    return 0;
}

namespace
{

// These compare as numbers, because as text "1000" would come before "999".
bool IsUInt32Name(const char* name)
{
    static const char* const names[] = {"res@size", "res@bitrate", "res@nrAudioChannels", "res@bitsPerSample",
                                        "res@sampleFrequency"};
    for (const char* n : names) {
        if (strcmp(name, n) == 0) {
            return true;
        }
    }
    return false;
}

// width x height as a 64-bit product; false without 'x', or when a part is not an unsigned
// 32-bit decimal of at most 99 characters.
bool ParseResolution(const char* text, uint64_t* product)
{
    const char* x = strchr(text, 'x');
    if (x == nullptr) {
        return false;
    }
    size_t widthLength = static_cast<size_t>(x - text);
    if (widthLength > 99 || strlen(x + 1) > 99) {
        return false;
    }
    // Room for 99 characters and the terminator. The width needs a copy that ends at the x, while
    // the height already ends with the string.
    char width[100];
    memcpy(width, text, widthLength);
    width[widthLength] = '\0';
    uint32_t w = 0;
    uint32_t h = 0;
    // The product needs 64 bits: 65536x65536 is 4294967296, which 32 bits would reduce to 0.
    // Different shapes can tie, as 720x480 and 640x540 both give 345600.
    if (PplStrToUInt32(width, &w) != PPL_STATUS_OK || PplStrToUInt32(x + 1, &h) != PPL_STATUS_OK) {
        return false;
    }
    *product = static_cast<uint64_t>(w) * h;
    return true;
}

// -1, 0 or 1 as b is below, equal to or above a; false when the pair cannot be compared.
template <typename T> int Order(T a, T b)
{
    // Comparing avoids unsigned wraparound: 10 - 30 would become 4294967276 and look larger.
    return b < a ? -1 : (a < b ? 1 : 0);
}

} // namespace

// True when b belongs strictly before a; order 0 is ascending, any other value descending. The
// name picks the type. For res@size with a=30 and b=10 relation is -1, so order 0 gives true and
// order 1 false. Equal values give false either way.
bool ObjectListHandle::compare(char const* name, int order, char const* a, char const* b)
{
    if (name == nullptr || a == nullptr || b == nullptr) {
        return false;
    }
    int relation = 0; // <0: b smaller than a
    if (IsUInt32Name(name)) {
        uint32_t x = 0;
        uint32_t y = 0;
        if (PplStrToUInt32(a, &x) != PPL_STATUS_OK || PplStrToUInt32(b, &y) != PPL_STATUS_OK) {
            return false;
        }
        relation = Order(x, y);
    } else if (strcmp(name, "res@duration") == 0) {
        long x = 0;
        long y = 0;
        // An unreadable duration counts as 0 instead of making the pair incomparable, so it sorts
        // with the shortest.
        if (!OrvekUtil::NptToMilliSeconds(a, &x)) {
            x = 0;
        }
        if (!OrvekUtil::NptToMilliSeconds(b, &y)) {
            y = 0;
        }
        relation = Order(x, y);
    } else if (strcmp(name, "res@resolution") == 0) {
        uint64_t x = 0;
        uint64_t y = 0;
        if (!ParseResolution(a, &x) || !ParseResolution(b, &y)) {
            return false;
        }
        relation = Order(x, y);
    } else if (strcmp(name, "dc:date") == 0 || strcmp(name, "av:dateTime") == 0) {
        int status = 0;
        std::unique_ptr<VaskDate> x(VaskISO8601Format::ISO8601Parse(a, &status));
        if (!x || status != 0) {
            return false;
        }
        std::unique_ptr<VaskDate> y(VaskISO8601Format::ISO8601Parse(b, &status));
        if (!y || status != 0) {
            return false;
        }
        // b is compared to a, in that order, to keep the sign rule of relation.
        int c = y->CompareTo(*x);
        relation = c < 0 ? -1 : (c > 0 ? 1 : 0);
    } else {
        // Text compares byte by byte, so case matters: "Zoo" comes before "apple".
        int c = strcmp(b, a);
        relation = c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return order == 0 ? relation < 0 : relation > 0;
}

} // namespace pirldms
