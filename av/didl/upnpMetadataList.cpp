// upnpMetadataList: attachment of "prop@attr" entries and the hand-out of copies.
#include "upnpMetadataList.h"

#include <cstring>
#include <memory>
#include <new>

#include "UpnpAvStatus.h"
#include "UpnpMmUtil.h"

namespace
{

// A copy of the name, cut after its first "@" when strip is set.
char* nameCopy(const char* name, bool strip)
{
    // Keeps the part behind the "@": "res@size" becomes "size", "@id" becomes "id", and a name
    // without "@" is copied whole.
    const char* at = strip ? strchr(name, '@') : nullptr;
    return UpnpMmUtilCreateCopyString(at != nullptr ? at + 1 : name);
}

char* valueCopy(const char* value)
{
    return UpnpMmUtilCreateCopyString(value != nullptr ? value : "");
}

} // namespace

upnpMetadataList::upnpMetadataList()
    : m_head(nullptr), m_last(nullptr), m_count(0), m_attach(0), m_cursor(nullptr), m_prefix(nullptr),
      m_prefixLength(0), m_seqTop(nullptr), m_seqEntry(nullptr), m_seqValueNext(false), m_seqStarted(false)
{
}

upnpMetadataList::~upnpMetadataList()
{
    Entry* top = m_head;
    while (top != nullptr) {
        Entry* next = top->next;
        Entry* attribute = top->attributes;
        while (attribute != nullptr) {
            Entry* following = attribute->next;
            freeEntry(attribute);
            attribute = following;
        }
        freeEntry(top);
        top = next;
    }
    delete[] m_prefix;
}

// Borrowed strings are left alone. Attached entries are not followed here, so the destructor frees
// them before their parent.
void upnpMetadataList::freeEntry(Entry* entry)
{
    if (entry->owned) {
        delete[] entry->name;
        delete[] entry->value;
    }
    delete entry;
}

// Everything that can fail is done on local owners first, and the members change only afterwards.
// That order is what leaves the list as it was after a failure. Without copy, the caller's strings
// must outlive the list.
int upnpMetadataList::Push(const char* name, const char* value, bool copy)
{
    if (name == nullptr) {
        return UPNP_AV_ERR_FAILED;
    }
    bool attach = false;
    std::unique_ptr<char[]> prefix;
    size_t nameLength = strlen(name);
    if (name[0] != '@') {
        // The prefix includes the "@", so after "res" the name "res@size" is attached, while
        // "resource" or a second "res" starts a new top-level entry. Attaching keeps the prefix,
        // so further attributes of "res" still match.
        attach = m_prefix != nullptr && m_last != nullptr && strncmp(name, m_prefix, m_prefixLength) == 0;
        if (!attach) {
            prefix.reset(new (std::nothrow) char[nameLength + 2]);
            if (prefix == nullptr) {
                return UPNP_AV_ERR_FAILED;
            }
            memcpy(prefix.get(), name, nameLength);
            prefix[nameLength] = '@';
            prefix[nameLength + 1] = '\0';
        }
    }
    std::unique_ptr<Entry> entry(new (std::nothrow) Entry{name, value, nullptr, nullptr, copy});
    if (entry == nullptr) {
        return UPNP_AV_ERR_FAILED;
    }
    // Until both copies exist the entry points to the caller's strings. An early return therefore
    // frees only the node, and the local owners free whichever copy was made.
    if (copy) {
        std::unique_ptr<char[]> n(UpnpMmUtilCreateCopyString(name));
        std::unique_ptr<char[]> v(value != nullptr ? UpnpMmUtilCreateCopyString(value) : nullptr);
        if (n == nullptr || (value != nullptr && v == nullptr)) {
            return UPNP_AV_ERR_FAILED;
        }
        entry->name = n.release();
        entry->value = v.release();
    }
    // Nothing can fail from here on.
    if (name[0] == '@') {
        delete[] m_prefix; // an object attribute ends the last property's attributes
        m_prefix = nullptr;
        m_prefixLength = 0;
    } else if (!attach) {
        delete[] m_prefix;
        m_prefix = prefix.release();
        m_prefixLength = static_cast<uint32_t>(nameLength + 1);
    }
    m_attach = attach ? 1 : 0;
    Entry* e = entry.release();
    // Only the first push sets the cursor. Once GetData has run to the end, the cursor stays null
    // even if more is pushed, until Rewind is called.
    if (m_head == nullptr) {
        m_head = m_last = m_cursor = e;
    } else if (attach) {
        // Walks to the end of the attribute chain so that attributes keep their push order.
        Entry** tail = &m_last->attributes;
        while (*tail != nullptr) {
            tail = &(*tail)->next;
        }
        *tail = e;
    } else {
        m_last->next = e;
        m_last = e;
    }
    // Attached attributes count too: pushing "res", "res@size" and "title" gives 3, though GetData
    // hands out only two records.
    ++m_count;
    return UPNP_AV_OK;
}

void upnpMetadataList::FreeData(UpnpXmlAttribute* attributes, unsigned int attributeCount)
{
    if (attributes == nullptr) {
        return;
    }
    for (unsigned int k = 0; k < attributeCount; ++k) {
        delete[] attributes[k].name;
        delete[] attributes[k].value;
    }
    delete[] attributes;
}

// Copies are collected in local owners and released to the caller only when all exist. On failure
// the outputs are not written and the cursor stays, so the same entry can be requested again.
int upnpMetadataList::GetData(char** name, char** value, UpnpXmlAttribute** attributes,
                              unsigned int* attributeCount, bool strip)
{
    if (m_cursor == nullptr || name == nullptr || value == nullptr || attributes == nullptr ||
        attributeCount == nullptr) {
        return -1;
    }
    std::unique_ptr<char[]> n(nameCopy(m_cursor->name, strip));
    std::unique_ptr<char[]> v(valueCopy(m_cursor->value));
    if (n == nullptr || v == nullptr) {
        return -1;
    }
    unsigned int count = 0;
    for (Entry* a = m_cursor->attributes; a != nullptr; a = a->next) {
        ++count;
    }
    std::unique_ptr<UpnpXmlAttribute[]> pairs;
    if (count > 0) {
        // The array starts with null pointers, so a half-filled pair can be freed like a full one.
        // On failure at index i, the first i + 1 pairs are released.
        pairs.reset(new (std::nothrow) UpnpXmlAttribute[count]());
        if (pairs == nullptr) {
            return -1;
        }
        unsigned int i = 0;
        for (Entry* a = m_cursor->attributes; a != nullptr; a = a->next, ++i) {
            pairs[i].name = nameCopy(a->name, strip);
            pairs[i].value = valueCopy(a->value);
            if (pairs[i].name == nullptr || pairs[i].value == nullptr) {
                FreeData(pairs.release(), i + 1);
                return -1;
            }
        }
    }
    *name = n.release();
    *value = v.release();
    *attributes = pairs.release();
    *attributeCount = count;
    m_cursor = m_cursor->next;
    return 0;
}

// Returns the list's own strings, names uncut, which the caller must not free. With "res"="u",
// "res@size"="5" and "title"="t", the calls give "res", "u", "res@size", "5", "title", "t", then
// null.
const char* upnpMetadataList::SequenceGet()
{
    if (!m_seqStarted) {
        m_seqStarted = true;
        m_seqTop = m_seqEntry = m_head;
        m_seqValueNext = false;
    }
    if (m_seqEntry == nullptr) {
        m_seqStarted = false; // the next call walks the list again
        return nullptr;
    }
    if (!m_seqValueNext) {
        m_seqValueNext = true;
        return m_seqEntry->name;
    }
    // A null value is given as "", since null would be taken for the end of the walk.
    const char* value = m_seqEntry->value != nullptr ? m_seqEntry->value : "";
    m_seqValueNext = false;
    // Attached attributes of the top-level entry, then the next top-level entry.
    if (m_seqEntry == m_seqTop) {
        m_seqEntry = m_seqTop->attributes != nullptr ? m_seqTop->attributes : m_seqTop->next;
    } else {
        m_seqEntry = m_seqEntry->next != nullptr ? m_seqEntry->next : m_seqTop->next;
    }
    // Reaching the next top-level entry moves m_seqTop along. At the end of the list both become
    // null, which the next call reports.
    if (m_seqEntry == m_seqTop->next) {
        m_seqTop = m_seqEntry;
    }
    return value;
}
