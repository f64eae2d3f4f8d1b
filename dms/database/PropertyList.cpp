// Property lists: building, the leaf comparisons of a search, lookups by name, dumps and the
// container.txt record form.
#include "PropertyList.h"

#include <stdio.h>
#include <string.h>

#include <memory>
#include <new>
#include <vector>

#include "PirlJniLog.h"
#include "PplString.h"
#include "UpnpCdsSearchCriteria.h"
#include "VaskUtil.h"

namespace pirldms
{

namespace
{

// True for any text that begins with the prefix, so "res", "res@size" and "resolution" all pass
// for "res". Neither argument may be null.
bool StartsWith(const char* text, const char* prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

// Siblings are freed in a loop and attribute chains by recursion, so the stack grows with the
// nesting of attributes and not with the length of the list. A null chain is fine.
void FreeChain(st_propertyNode* node)
{
    while (node != nullptr) {
        // Read before the delete, because node->next is gone once the node is freed.
        st_propertyNode* next = node->next;
        FreeChain(node->attributes);
        PropertyList::FreeProperty(node->property);
        delete node;
        node = next;
    }
}

// The node takes the property over only on success. On null the property is still the caller's to
// free.
st_propertyNode* NewPropertyNode(st_property* property)
{
    st_propertyNode* node = new (std::nothrow) st_propertyNode;
    if (node != nullptr) {
        *node = st_propertyNode{property, nullptr, 0, nullptr, nullptr};
    }
    return node;
}

// Walks to the tail on every call. The node must come with null links, as NewPropertyNode makes
// it: its next is not reset here, and a first node keeps its null previous.
void AppendNode(st_propertyNode** head, st_propertyNode* node)
{
    if (*head == nullptr) {
        *head = node;
        return;
    }
    st_propertyNode* tail = *head;
    while (tail->next != nullptr) {
        tail = tail->next;
    }
    tail->next = node;
    node->previous = tail;
}

// The values a comparison looks at: the resource texts for "res", the resource attributes of
// that name for "res@...", otherwise the properties of that exact name. Returns the number of
// holders found (a resource without text still counts as present).
size_t CollectValues(st_propertyNode* properties, st_resourceNode* resources, const char* name,
                     std::vector<const char*>* values)
{
    // The collected pointers are borrowed from the nodes, so they are good only as long as the
    // nodes live. Two resources of which one has no text give present 2 and one value.
    size_t present = 0;
    if (strcmp(name, "res") == 0) {
        for (st_resourceNode* r = resources; r != nullptr; r = r->next) {
            ++present;
            if (r->text != nullptr) {
                values->push_back(r->text);
            }
        }
    } else if (StartsWith(name, "res@")) {
        for (st_resourceNode* r = resources; r != nullptr; r = r->next) {
            for (st_propertyNode* a = r->attributes; a != nullptr; a = a->next) {
                // Attribute names are stored with their "res@" prefix, so the whole name is
                // compared. One resource can add several values if it repeats an attribute.
                if (strcmp(a->property->name, name) == 0) {
                    ++present;
                    values->push_back(a->property->value);
                }
            }
        }
    } else {
        for (st_propertyNode* p = properties; p != nullptr; p = p->next) {
            if (strcmp(p->property->name, name) == 0) {
                ++present;
                values->push_back(p->property->value);
            }
        }
    }
    return present;
}

// A comparison holds as soon as one of the collected values satisfies it. Without values every
// operator but the exists test gives false, including "not equal" and "does not contain".
bool Matches(st_propertyNode* properties, st_resourceNode* resources, const char* name, const char* operand,
             int op)
{
    std::vector<const char*> values;
    size_t present;
    // push_back can throw when memory runs out. The shortage is turned into "no match" here, so
    // that the exception does not leave the search.
    try {
        present = CollectValues(properties, resources, name, &values);
    } catch (const std::bad_alloc&) {
        return false;
    }
    switch (op) {
    case UPNP_CDS_SC_EXISTS:
        // Any operand other than the exact text "true" asks for absence. With one matching
        // property, "true" gives true, while "false" and "TRUE" give false.
        return strcmp(operand, "true") == 0 ? present > 0 : present == 0;
    case UPNP_CDS_SC_LT:
    case UPNP_CDS_SC_LE:
    case UPNP_CDS_SC_GT:
    case UPNP_CDS_SC_GE: {
        int32_t wanted = 0;
        // The ordering operators work on 32-bit integers only; an operand that does not convert
        // matches nothing.
        if (PplStrToInt32(operand, &wanted) != PPL_STATUS_OK) {
            return false;
        }
        for (const char* v : values) {
            int32_t got = 0;
            // A value that does not convert ends the test with no match, unless an earlier value
            // has already matched.
            if (PplStrToInt32(v, &got) != PPL_STATUS_OK) {
                return false;
            }
            // For UPNP_CDS_SC_GE with operand "10", the values "5" and "12" are tried in turn: 5
            // >= 10 fails, 12 >= 10 returns true.
            if ((op == UPNP_CDS_SC_LT && got < wanted) || (op == UPNP_CDS_SC_LE && got <= wanted) ||
                (op == UPNP_CDS_SC_GT && got > wanted) || (op == UPNP_CDS_SC_GE && got >= wanted)) {
                return true;
            }
        }
        return false;
    }
    case UPNP_CDS_SC_DERIVED_FROM:
        // Only the class property has a hierarchy to test, so other names are refused. With
        // operand "object.item", the class "object.item.audioItem" matches because it contains
        // that text.
        if (strcmp(name, "upnp:class") != 0) {
            return false;
        }
        // Fall through: derivedfrom is a substring test on the class.
        [[fallthrough]];
    case UPNP_CDS_SC_CONTAINS:
        for (const char* v : values) {
            if (strstr(v, operand) != nullptr) {
                return true;
            }
        }
        return false;
    case UPNP_CDS_SC_DOES_NOT_CONTAIN:
        // One value without the operand is enough: for operand "Rock", the values "Rock" and
        // "Jazz" match through "Jazz".
        for (const char* v : values) {
            if (strstr(v, operand) == nullptr) {
                return true;
            }
        }
        return false;
    case UPNP_CDS_SC_EQ:
    case UPNP_CDS_SC_NE:
        for (const char* v : values) {
            // One expression serves both operators: equality must be true for UPNP_CDS_SC_EQ and
            // false for UPNP_CDS_SC_NE. So "not equal" holds when at least one value differs, even
            // if another is equal.
            if ((strcmp(v, operand) == 0) == (op == UPNP_CDS_SC_EQ)) {
                return true;
            }
        }
        return false;
    default:
        return false; // "*", and, or are the caller's; above exists there is no operator
    }
}

// Formats two texts and writes them without the terminator. The write's status and count are not
// passed on, so a caller does not learn of a failed write.
void WriteText(PplFd* fd, const char* format, const char* a, const char* b)
{
    char line[64];
    // snprintf returns the full length it needed, even when it cut the text. A length of 63 still
    // fits the 64-byte buffer with its terminator; 64 goes to the heap path below.
    int n = snprintf(line, sizeof(line), format, a, b);
    if (n < 0) {
        return;
    }
    int written = 0;
    if (static_cast<size_t>(n) < sizeof(line)) {
        PplFileWrite(*fd, line, static_cast<size_t>(n), &written);
        return;
    }
    // Room for the terminator is added here but left out of the write. If this allocation fails,
    // the line is skipped.
    std::unique_ptr<char[]> big(new (std::nothrow) char[static_cast<size_t>(n) + 1]);
    if (big) {
        snprintf(big.get(), static_cast<size_t>(n) + 1, format, a, b);
        PplFileWrite(*fd, big.get(), static_cast<size_t>(n), &written);
    }
}

// Writes one level: attributes hanging below these nodes are not followed.
void WriteChain(PplFd* fd, st_propertyNode* node)
{
    for (; node != nullptr; node = node->next) {
        WriteText(fd, "\t%s=%s\n", node->property->name, node->property->value);
    }
}

} // namespace

// Adopts the given heads without copying a node, so the new list shares them with whoever else
// points at them.
PropertyList::PropertyList(st_propertyNode* properties, st_resourceNode* resources, uint32_t resourceCount)
    : m_properties(properties), m_resources(resources), m_resourceCount(resourceCount)
{
}

// Frees no nodes, since clones and handles may share them. Whoever owns the nodes has to call
// Clean before dropping the last list.
PropertyList::~PropertyList() = default;

// Takes null as well as a half-built property: delete[] on a null name or value does nothing,
// which CreateProperty relies on.
void PropertyList::FreeProperty(st_property* property)
{
    if (property != nullptr) {
        delete[] property->value;
        delete[] property->name;
        delete property;
    }
}

// Does not unlink the resource. The caller must first move the list past it, as Clean and
// CleanResourceHead do by saving or following next.
void PropertyList::FreeResource(st_resourceNode* resource)
{
    if (resource != nullptr) {
        FreeChain(resource->attributes);
        delete[] resource->text;
        delete resource;
    }
}

// Copies both texts and links nothing. The property belongs to the caller until AddNode or
// AddAttribute returns 0; after a -1 it must be freed with FreeProperty.
st_property* PropertyList::CreateProperty(char const* name, char const* value)
{
    if (name == nullptr || value == nullptr) {
        return nullptr;
    }
    std::unique_ptr<st_property> property(new (std::nothrow) st_property{nullptr, nullptr, false});
    if (!property) {
        return nullptr;
    }
    property->name = vaskUtilStrDup(name);
    property->value = vaskUtilStrDup(value);
    if (property->name == nullptr || property->value == nullptr) {
        // Released from the smart pointer because its plain delete would leak whichever of the two
        // texts was copied.
        FreeProperty(property.release());
        return nullptr;
    }
    property->resource = StartsWith(name, "res");
    return property.release();
}

// A null text gives a resource without text rather than a failure, so null means that memory ran
// out. The resource is not in a list until it is added.
st_resourceNode* PropertyList::CreateResource(char const* text)
{
    st_resourceNode* resource = new (std::nothrow) st_resourceNode{nullptr, nullptr, nullptr, nullptr};
    if (resource == nullptr) {
        return nullptr;
    }
    if (text == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "%s %s\n", "CreateResource", "(null)");
        return resource;
    }
    resource->text = vaskUtilStrDup(text);
    if (resource->text == nullptr) {
        // A plain delete is enough: text and attributes are still null at this point.
        delete resource;
        return nullptr;
    }
    return resource;
}

int PropertyList::AddNode(st_property* property)
{
    if (property == nullptr) {
        return -1;
    }
    st_propertyNode* node = NewPropertyNode(property);
    if (node == nullptr) {
        return -1;
    }
    AppendNode(&m_properties, node);
    return 0;
}

// Attaches to the property added last, so the order of calls decides the owner: AddNode(title),
// AddNode(class), AddAttribute(x) puts x on class. With no property yet it returns -1.
int PropertyList::AddAttribute(st_property* property)
{
    if (property == nullptr || m_properties == nullptr) {
        return -1;
    }
    st_propertyNode* last = m_properties;
    while (last->next != nullptr) {
        last = last->next;
    }
    st_propertyNode* node = NewPropertyNode(property);
    if (node == nullptr) {
        return -1;
    }
    AppendNode(&last->attributes, node);
    ++last->attributeCount;
    return 0;
}

// This overload names its resource, so the resource need not be in the list yet. Resources keep no
// attribute count.
int PropertyList::AddAttribute(st_resourceNode* resource, st_property* property)
{
    if (resource == nullptr || property == nullptr) {
        return -1;
    }
    st_propertyNode* node = NewPropertyNode(property);
    if (node == nullptr) {
        return -1;
    }
    AppendNode(&resource->attributes, node);
    return 0;
}

// Overwrites the links of the resource, so it must not be part of another list. On success the
// list's nodes include it and Clean frees it.
int PropertyList::AddResourceNode(st_resourceNode* resource)
{
    if (resource == nullptr) {
        return -1;
    }
    resource->next = nullptr;
    if (m_resources == nullptr) {
        resource->previous = nullptr;
        m_resources = resource;
        return 0;
    }
    st_resourceNode* tail = m_resources;
    while (tail->next != nullptr) {
        tail = tail->next;
    }
    tail->next = resource;
    resource->previous = tail;
    return 0;
}

// The counterpart of CleanResourceHead, which removes from the same end. Lists that already share
// the old head do not see the new resource.
int PropertyList::InsertResourceNodeHead(st_resourceNode* resource)
{
    if (resource == nullptr) {
        return -1;
    }
    resource->previous = nullptr;
    resource->next = m_resources;
    if (m_resources != nullptr) {
        m_resources->previous = resource;
    }
    m_resources = resource;
    return 0;
}

// On a match the caller gets a handle over the whole list, not just the matching nodes, and has to
// delete it. Null means a bad argument, no match or no memory for the handle.
PropertyList* PropertyList::Search(char const* name, char const* value, int op)
{
    if (name == nullptr || value == nullptr || op < 0 || op > static_cast<int>(UPNP_CDS_SC_EXISTS)) {
        return nullptr;
    }
    if (!Matches(m_properties, m_resources, name, value, op)) {
        return nullptr;
    }
    return GetHandle();
}

// Unlike Search, this returns the list itself and no new handle, so the result must not be deleted
// as if it were one.
PropertyList* PropertyList::SearchByObjectID(char const* id)
{
    if (id == nullptr || !Matches(m_properties, m_resources, "@id", id, UPNP_CDS_SC_EQ)) {
        return nullptr;
    }
    return this;
}

uint32_t PropertyList::GetNumOfRes()
{
    return m_resourceCount;
}

// Returns the first value found, borrowed from the node. For "res" only the first resource counts,
// and null can mean either no resource or one without text.
char const* PropertyList::SearchExists(char const* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    if (strcmp(name, "res") == 0) {
        return m_resources != nullptr ? m_resources->text : nullptr;
    }
    if (StartsWith(name, "res@")) {
        for (st_resourceNode* r = m_resources; r != nullptr; r = r->next) {
            char const* v = SearchExists(r, name);
            if (v != nullptr) {
                return v;
            }
        }
        return nullptr;
    }
    for (st_propertyNode* p = m_properties; p != nullptr; p = p->next) {
        if (strcmp(p->property->name, name) == 0) {
            return p->property->value;
        }
    }
    return nullptr;
}

// Looks at one resource only. Attribute names must be given in full, prefix included, as in
// "res@duration".
char const* PropertyList::SearchExists(st_resourceNode const* resource, char const* name)
{
    if (resource == nullptr || name == nullptr) {
        return nullptr;
    }
    if (strcmp(name, "res") == 0) {
        return resource->text;
    }
    for (st_propertyNode* a = resource->attributes; a != nullptr; a = a->next) {
        if (strcmp(a->property->name, name) == 0) {
            return a->property->value;
        }
    }
    return nullptr;
}

// A plain list has no cursor, so this returns the head on every call and a loop waiting for null
// would not end. PropertyListHandle overrides it to advance.
st_propertyNode* PropertyList::GetNextProperty()
{
    return m_properties;
}

st_resourceNode* PropertyList::GetNextResource()
{
    return m_resources;
}

// Frees the nodes for every list that shares them. Clones, handles and their cursors over the same
// nodes must not be used afterwards; this list itself is left empty and can be filled again.
void PropertyList::Clean()
{
    FreeChain(m_properties);
    m_properties = nullptr;
    while (m_resources != nullptr) {
        st_resourceNode* next = m_resources->next;
        FreeResource(m_resources);
        m_resources = next;
    }
}

// Other lists that start at the removed resource keep a dangling head, so none of them may be used
// for resources afterwards.
void PropertyList::CleanResourceHead()
{
    st_resourceNode* head = m_resources;
    if (head == nullptr) {
        return;
    }
    m_resources = head->next;
    if (m_resources != nullptr) {
        m_resources->previous = nullptr;
    }
    FreeResource(head);
}

// Attributes of resources are logged but those of properties are not; the file form below writes
// both.
void PropertyList::Dump()
{
    for (st_propertyNode* p = m_properties; p != nullptr; p = p->next) {
        PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, " %20s = %s\n", p->property->name, p->property->value);
    }
    int i = 0;
    for (st_resourceNode* r = m_resources; r != nullptr; r = r->next, ++i) {
        PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, " [%4d]----------------------------------\n", i);
        PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "  %5s = %s\n", "res", r->text != nullptr ? r->text : "(null)");
        for (st_propertyNode* a = r->attributes; a != nullptr; a = a->next) {
            PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "    %20s = %s\n", a->property->name, a->property->value);
        }
        PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "\n");
    }
}

// Attributes are written as lines of their own with the same indent, right after their owner. A
// title with an "@id" gives "{", "dc:title=Song", "@id=5", "}", so the order of lines is what ties
// them together.
void PropertyList::Dump(PplFd* fd)
{
    if (fd == nullptr) {
        return;
    }
    int written = 0;
    PplFileWrite(*fd, "{\n", 2, &written);
    for (st_propertyNode* p = m_properties; p != nullptr; p = p->next) {
        WriteText(fd, "\t%s=%s\n", p->property->name, p->property->value);
        WriteChain(fd, p->attributes);
    }
    for (st_resourceNode* r = m_resources; r != nullptr; r = r->next) {
        // A resource without text still gets its "res=" line, which keeps its attributes apart
        // from those of the resource before it.
        WriteText(fd, "\t%s=%s\n", "res", r->text != nullptr ? r->text : "");
        WriteChain(fd, r->attributes);
    }
    PplFileWrite(*fd, "}\n", 2, &written);
}

st_propertyNode* PropertyList::GetPropertyNode() const
{
    return m_properties;
}

// A shallow copy: the clone is the caller's to delete, while the nodes stay shared.
PropertyList* PropertyList::clone() const
{
    return new (std::nothrow) PropertyList(m_properties, m_resources, m_resourceCount);
}

// Each call makes a fresh handle with its cursors at the heads, so several readers can walk one
// list independently. The caller deletes it.
PropertyListHandle* PropertyList::GetHandle()
{
    return new (std::nothrow) PropertyListHandle(m_properties, m_resources, m_resourceCount);
}

namespace
{

// A copy of a property chain with its attribute chains; false (and *out partly built, for the
// caller to free) when memory runs out.
bool CopyChain(const st_propertyNode* from, st_propertyNode** out)
{
    *out = nullptr;
    for (; from != nullptr; from = from->next) {
        // The temporary list serves only to reach the non-static CreateProperty; its destructor
        // frees nothing, so the property outlives it.
        st_property* p = PropertyList().CreateProperty(from->property->name, from->property->value);
        if (p == nullptr) {
            return false;
        }
        st_propertyNode* node = NewPropertyNode(p);
        if (node == nullptr) {
            // No node holds the property yet, so the caller's clean-up of *out would miss it.
            PropertyList::FreeProperty(p);
            return false;
        }
        node->attributeCount = from->attributeCount;
        // Linked before its attributes are copied, so that a failure further down leaves
        // everything reachable from *out.
        AppendNode(out, node);
        if (!CopyChain(from->attributes, &node->attributes)) {
            return false;
        }
    }
    return true;
}

} // namespace

PropertyListHandle* PropertyList::DeepCopy() const
{
    // Built in a plain list first: the handle's cursors start at the heads it is made with.
    PropertyList copy;
    bool ok = CopyChain(m_properties, &copy.m_properties);
    for (const st_resourceNode* r = m_resources; ok && r != nullptr; r = r->next) {
        st_resourceNode* resource = copy.CreateResource(r->text);
        if (resource == nullptr) {
            ok = false;
            break;
        }
        // Added before its attributes are copied, for the same reason: Clean below then finds a
        // half-copied resource.
        copy.AddResourceNode(resource);
        ok = CopyChain(r->attributes, &resource->attributes);
    }
    // On success the handle takes the nodes over. The local list still points at them, but its
    // destructor leaves them alone.
    PropertyListHandle* handle =
        ok ? new (std::nothrow) PropertyListHandle(copy.m_properties, copy.m_resources, m_resourceCount)
           : nullptr;
    if (handle == nullptr) {
        // Reached both when a copy failed and when only the handle could not be allocated; either
        // way nobody else owns the nodes.
        copy.Clean();
    }
    return handle;
}

PropertyListHandle::PropertyListHandle(st_propertyNode* properties, st_resourceNode* resources,
                                       uint32_t resourceCount)
    : PropertyList(properties, resources, resourceCount), m_propertyCursor(properties),
      m_resourceCursor(resources)
{
}

PropertyListHandle::~PropertyListHandle() = default;

// Properties and resources have separate cursors, and neither rewinds. To start again, take a new
// handle.
st_propertyNode* PropertyListHandle::GetNextProperty()
{
    st_propertyNode* node = m_propertyCursor;
    if (node != nullptr) {
        m_propertyCursor = node->next;
    }
    return node;
}

st_resourceNode* PropertyListHandle::GetNextResource()
{
    st_resourceNode* node = m_resourceCursor;
    if (node != nullptr) {
        m_resourceCursor = node->next;
    }
    return node;
}

// The clone starts at the heads, not at the position this handle has reached.
PropertyList* PropertyListHandle::clone() const
{
    return new (std::nothrow) PropertyListHandle(m_properties, m_resources, m_resourceCount);
}

} // namespace pirldms
