// The AV record list: nodes remember whether they own their texts, so copied and referenced
// pairs may be mixed in one list and the destructor frees exactly the copies.
#include "orvekList.h"

#include <string.h>

#include <new>

#include "OrvekStatus.h"
#include "PplString.h"

namespace
{

// The SequenceGet walk: whether the value comes next, and the property whose attributes are
// being walked.
bool s_valueNext = false;
// Null while the cursor stands on a property; set while it stands on one of that property's
// attributes, to find the way back to the next property.
const orvekInternalList* s_owner = nullptr;

const char* stripped(const char* name, bool strip)
{
    // With strip, "res@size" gives "size" and "@id" gives "id"; a name without "@" is returned
    // whole. The result points into name.
    const char* at = strip ? strchr(name, '@') : nullptr;
    return at != nullptr ? at + 1 : name;
}

} // namespace

orvekList::orvekList()
    : m_head(nullptr), m_count(0), m_attributeMode(0), m_cursor(nullptr), m_totalLength(0),
      m_referenceMode(0), m_prefix(nullptr), m_prefixLength(0)
{
}

orvekList::~orvekList()
{
    for (orvekInternalList* p = m_head; p != nullptr;) {
        orvekInternalList* next = p->m_next;
        // The attribute chain goes first and is unlinked, so the second call frees the property
        // node alone. Without the reset it would walk the freed attributes again.
        deleteAttributeNode(p->m_attribute);
        p->m_attribute = nullptr;
        deleteAttributeNode(p);
        p = next;
    }
    delete[] m_prefix;
}

void orvekList::deleteAttributeNode(orvekInternalList* node)
{
    while (node != nullptr) {
        orvekInternalList* next = node->m_attribute;
        // Referenced texts belong to the caller, so only the node itself is freed for them.
        if (node->m_owned) {
            delete[] node->m_name;
            delete[] node->m_value;
        }
        delete node;
        node = next;
    }
}

int orvekList::checkProperty(const char* name)
{
    // An object attribute ends the current property: with the prefix gone, a following "res@size"
    // is taken as a property of its own.
    if (name[0] == '@') {
        delete[] m_prefix;
        m_prefix = nullptr;
        m_prefixLength = 0;
        return 2;
    }
    // After "res" the prefix is "res@" with length 4. "res@size" matches and the prefix stays, so
    // more attributes can follow; a second "res" does not match and starts a new property.
    if (m_prefix != nullptr && strncmp(name, m_prefix, m_prefixLength) == 0) {
        return 1;
    }
    size_t length = strlen(name);
    char* prefix = new (std::nothrow) char[length + 2];
    if (prefix == nullptr) {
        return -1;
    }
    // The new prefix is complete before the old one is freed, so running out of memory leaves the
    // old one in place.
    memcpy(prefix, name, length);
    prefix[length] = '@';
    prefix[length + 1] = '\0';
    delete[] m_prefix;
    m_prefix = prefix;
    m_prefixLength = length + 1;
    return 0;
}

orvekInternalList* orvekList::getLastNode() const
{
    orvekInternalList* p = m_head;
    while (p != nullptr && p->m_next != nullptr) {
        p = p->m_next;
    }
    return p;
}

int orvekList::push(orvekInternalList* node)
{
    if (m_head == nullptr) {
        m_head = node;
        m_cursor = node;
        return 0;
    }
    // Each append walks the property chain from the head, so its cost grows with the list. In
    // attribute mode the node goes to the end of the last property's attribute chain.
    orvekInternalList* last = getLastNode();
    if (m_attributeMode == 1) {
        orvekInternalList* a = last;
        while (a->m_attribute != nullptr) {
            a = a->m_attribute;
        }
        a->m_attribute = node;
    } else {
        last->m_next = node;
    }
    return 0;
}

int orvekList::Push(const char* name, const char* value, bool reference)
{
    if (name == nullptr) {
        return ORVEK_ERR_FAILURE;
    }
    if (value == nullptr) {
        value = "";
    }
    uint32_t previousMode = m_referenceMode;
    m_referenceMode = reference ? 1 : 0;
    int kind = checkProperty(name);
    // The () clears the links and texts, which both the append and the clean-up below rely on.
    orvekInternalList* node = kind >= 0 ? new (std::nothrow) orvekInternalList() : nullptr;
    if (node != nullptr && !reference) {
        node->m_name = PplStrDup(name);
        node->m_value = PplStrDup(value);
        node->m_owned = true;
        // m_owned is already set, so deleteAttributeNode frees whichever of the two copies was
        // made.
        if (node->m_name == nullptr || node->m_value == nullptr) {
            deleteAttributeNode(node);
            node = nullptr;
        }
    } else if (node != nullptr) {
        node->m_name = const_cast<char*>(name);
        node->m_value = const_cast<char*>(value);
        node->m_owned = false;
    }
    if (node == nullptr) {
        m_referenceMode = previousMode;
        return ORVEK_ERR_FAILURE;
    }
    // An attribute pushed into an empty list has no property to hang off: it heads the list.
    m_attributeMode = (kind == 1 && m_head != nullptr) ? 1 : 0;
    push(node);
    ++m_count;
    // Counts both texts and two more per pair: "res" with "x" adds 3 + 1 + 2 = 6.
    m_totalLength += strlen(name) + strlen(value) + 2;
    return 0;
}

int orvekList::getAttributeCount(const orvekInternalList* node) const
{
    if (node == nullptr) {
        return -1;
    }
    int n = 0;
    for (const orvekInternalList* a = node->m_attribute; a != nullptr; a = a->m_attribute) {
        ++n;
    }
    return n;
}

int orvekList::getAttribute(const orvekInternalList* node, UpnpXmlAttribute* slot, bool strip) const
{
    slot->name = PplStrDup(stripped(node->m_name, strip));
    slot->value = PplStrDup(node->m_value);
    // On failure one text may be set already; it stays in the slot and is freed with the caller's
    // array.
    return slot->name != nullptr && slot->value != nullptr ? 0 : -1;
}

void orvekList::deleteXmlAttribute(int count, UpnpXmlAttribute* attributes)
{
    if (attributes == nullptr) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        delete[] attributes[i].name;
        delete[] attributes[i].value;
    }
    delete[] attributes;
}

int orvekList::GetData(char** name, char** value, UpnpXmlAttribute** attributes, int* attributeCount,
                       bool strip)
{
    *name = nullptr;
    *value = nullptr;
    *attributes = nullptr;
    *attributeCount = 0;
    if (m_cursor == nullptr) {
        return -1;
    }
    char* n = PplStrDup(stripped(m_cursor->m_name, strip));
    char* v = PplStrDup(m_cursor->m_value);
    int count = getAttributeCount(m_cursor);
    // The () clears all slots, so that an array filled only in part can go through
    // deleteXmlAttribute.
    UpnpXmlAttribute* array = count > 0 ? new (std::nothrow) UpnpXmlAttribute[count]() : nullptr;
    bool ok = n != nullptr && v != nullptr && (count <= 0 || array != nullptr);
    if (ok && array != nullptr) {
        int i = 0;
        for (const orvekInternalList* a = m_cursor->m_attribute; a != nullptr; a = a->m_attribute, ++i) {
            if (getAttribute(a, &array[i], strip) != 0) {
                ok = false;
                break;
            }
        }
    }
    // The outputs and the cursor are still untouched here, so a call that ran out of memory can be
    // repeated for the same property.
    if (!ok) {
        delete[] n;
        delete[] v;
        deleteXmlAttribute(count, array);
        return -1;
    }
    *name = n;
    *value = v;
    *attributes = array;
    *attributeCount = count > 0 ? count : 0;
    m_cursor = m_cursor->m_next;
    return 0;
}

const char* orvekList::SequenceGet()
{
    // Reaching the end also resets the static walking state, so the next walk begins with a name.
    if (m_cursor == nullptr) {
        s_valueNext = false;
        s_owner = nullptr;
        return nullptr;
    }
    if (!s_valueNext) {
        s_valueNext = true;
        // Names come back whole, with their "@" part, and point into the node. The cursor is
        // shared with GetData, so a walk should use only one of the two.
        return m_cursor->m_name;
    }
    s_valueNext = false;
    const char* value = m_cursor->m_value;
    // For "res" = "u" with "res@size" = "9", then "title" = "t", the calls give res, u, res@size,
    // 9, title, t, null. After "u" the cursor steps into the attribute and s_owner keeps "res";
    // after "9" it goes on from the owner's next property.
    if (s_owner == nullptr) {
        if (m_cursor->m_attribute != nullptr) {
            s_owner = m_cursor;
            m_cursor = m_cursor->m_attribute;
        } else {
            m_cursor = m_cursor->m_next;
        }
    } else if (m_cursor->m_attribute != nullptr) {
        m_cursor = m_cursor->m_attribute;
    } else {
        m_cursor = s_owner->m_next;
        s_owner = nullptr;
    }
    return value;
}
