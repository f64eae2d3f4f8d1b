// Tag/value list: each entry keeps its parts and a copy of its fragment as CSV element.
#include "UpnpCdsTagValueList.h"

#include <memory>
#include <new>

#include "UpnpAttributeList.h"
#include "UpnpAvXmlWriterInternal.h"

// Stores tag/value entries twice: as parts in three parallel arrays, and as an XML fragment in the
// CSV base. Add builds the fragment first and takes the parts only once the base has accepted it,
// so index i means the same entry in all four places. Serialize works from the stored fragments,
// while SerializeElement writes a fresh one from the parts. Both refuse when construction did not
// get all its arrays, which m_initialised records.
UpnpCdsTagValueList::UpnpCdsTagValueList(int n)
    : UpnpCsvString(n), m_initialised(0), m_names(nullptr), m_attributes(nullptr), m_values(nullptr)
{
    int slots = GetMaxElements();
    if (slots <= 0 || m_elements == nullptr) {
        return;
    }
    // The trailing parentheses zero the slots, so an unused entry holds null and not garbage.
    m_names = new (std::nothrow) char*[slots]();
    m_attributes = new (std::nothrow) UpnpAttributeList*[slots]();
    m_values = new (std::nothrow) char*[slots]();
    m_initialised = m_names != nullptr && m_attributes != nullptr && m_values != nullptr;
}

UpnpCdsTagValueList::~UpnpCdsTagValueList()
{
    // Entries are freed only when all three arrays exist, since after a partial failure some of
    // them are null. The arrays themselves are deleted either way, which does nothing for a null
    // one.
    for (int i = 0; m_initialised && i < m_count; ++i) {
        delete[] m_names[i];
        delete m_attributes[i];
        delete[] m_values[i];
    }
    delete[] m_names;
    delete[] m_attributes;
    delete[] m_values;
}

int UpnpCdsTagValueList::GetCount() const
{
    return m_initialised ? m_count : 0;
}

const char* UpnpCdsTagValueList::GetElement(int i) const
{
    return m_initialised ? GetElementString(i) : nullptr;
}

const char* UpnpCdsTagValueList::GetName(int i) const
{
    return m_initialised && i >= 0 && i < m_count ? m_names[i] : nullptr;
}

UpnpAttributeList* UpnpCdsTagValueList::GetAttributeList(int i) const
{
    return m_initialised && i >= 0 && i < m_count ? m_attributes[i] : nullptr;
}

const char* UpnpCdsTagValueList::GetValue(int i) const
{
    return m_initialised && i >= 0 && i < m_count ? m_values[i] : nullptr;
}

// The writer remembers its first failure and skips the later pieces, so the chain needs one check
// at the end. Name "a" with value "x<y" gives <a>x&lt;y</a>; a null value gives <a></a>. The name
// itself is written without escaping.
int UpnpCdsTagValueList::writeFragment(const char* name, const UpnpAttributeList* attributes,
                                       const char* value, char** pos, unsigned long* remaining)
{
    UpnpAvXmlWriter w(pos, remaining);
    if (name == nullptr || name[0] == '\0') {
        return w.print("").rc(); // an empty fragment, terminated
    }
    w.print("<%s", name);
    if (attributes != nullptr) {
        w.attributes(*attributes);
    }
    return w.print(">").escaped(value).print("</%s>", name).rc();
}

int UpnpCdsTagValueList::SerializeElement(int i, char** pos, unsigned long* remaining) const
{
    if (!m_initialised) {
        return UPNP_ERR_NOT_INITIALISED;
    }
    if (i < 0 || i >= m_count) {
        return UPNP_ERR_INVALID;
    }
    return writeFragment(m_names[i], m_attributes[i], m_values[i], pos, remaining);
}

// On success the list owns the parts and its destructor frees them, so name and value must come
// from new[] and attributes from new.
int UpnpCdsTagValueList::Add(char* name, UpnpAttributeList* attributes, char* value)
{
    if (!m_initialised) {
        return UPNP_ERR_NOT_INITIALISED;
    }
    if (m_count >= GetMaxElements()) {
        return UPNP_ERR_INVALID;
    }
    std::unique_ptr<char[]> work(new (std::nothrow) char[FRAGMENT_SIZE]);
    if (work == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    char* pos = work.get();
    // Counts the terminator too, so a fragment may have at most 16383 characters.
    unsigned long remaining = FRAGMENT_SIZE;
    int rc = writeFragment(name, attributes, value, &pos, &remaining);
    if (rc != UPNP_OK) {
        return rc;
    }
    // Taken before the append, because the base's count moves with it; afterwards m_count would
    // point one slot past the new entry.
    int index = m_count;
    rc = AddElementString(work.get());
    if (rc != UPNP_OK) {
        return rc;
    }
    // Nothing can fail from here on, so ownership passes for all three parts together or not at
    // all.
    m_names[index] = name;
    m_attributes[index] = attributes;
    m_values[index] = value;
    return UPNP_OK;
}

int UpnpCdsTagValueList::Serialize(char* buf, int len) const
{
    if (!m_initialised) {
        return UPNP_ERR_NOT_INITIALISED;
    }
    // The qualified call goes directly to the base's version, which does the CSV escaping and
    // joining.
    return UpnpCsvString::Serialize(buf, static_cast<long>(len));
}
