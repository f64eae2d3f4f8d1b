// Schema tree nodes of the XML readers.
#include "VaskXmlSchemaElement.h"

#include <climits>
#include <cstring>
#include <new>

#include "VaskStatus.h"
#include "VaskUtil.h"

// Builds the nodes of a schema tree and links them into parents through a child array of fixed
// size. Both constructors end in Init, which copies and splits the name and allocates the array. A
// failed allocation does not throw: it leaves a null pointer, which IsMemoryAllocated reports and
// the accessors check for.
VaskXmlSchemaElement::VaskXmlSchemaElement(const nodeDesc* desc)
    : m_id(desc->id), m_parentId(desc->parentId), m_name(nullptr), m_localName(""), m_localLength(0),
      m_prefixLength(0), m_type(desc->type), m_minOccurs(desc->minOccurs), m_maxOccurs(desc->maxOccurs),
      m_childCapacity(desc->childCapacity), m_maxCount(desc->maxCount), m_childCount(0), m_children(nullptr),
      m_parent(nullptr)
{
    Init(desc->name);
}

VaskXmlSchemaElement::VaskXmlSchemaElement(int id, const char* name, nodeType type, unsigned int minOccurs,
                                           unsigned int maxOccurs, unsigned int childCapacity,
                                           unsigned int maxCount)
    : m_id(id), m_parentId(0), m_name(nullptr), m_localName(""), m_localLength(0), m_prefixLength(0),
      m_type(type), m_minOccurs(minOccurs), m_maxOccurs(maxOccurs), m_childCapacity(childCapacity),
      m_maxCount(maxCount), m_childCount(0), m_children(nullptr), m_parent(nullptr)
{
    Init(name);
}

// Runs after the member initializers, since it needs m_childCapacity. If the name copy fails, the
// split members keep their empty values.
void VaskXmlSchemaElement::Init(const char* name)
{
    if (!name) {
        name = "";
    }
    m_name = vaskUtilStrDup(name);
    if (m_name) {
        const char* colon = strchr(m_name, ':');
        // "av:item" gives local name "item", local length 4 and prefix length 2.
        m_localName = colon ? colon + 1 : m_name;
        m_localLength = strlen(m_localName);
        m_prefixLength = colon ? static_cast<size_t>(colon - m_name) : 0;
    }
    // A leaf with capacity 0 still gets one slot, so a null array means out of memory and nothing
    // else. The capacity itself stays 0, so the slot is not used.
    m_children = new (std::nothrow) VaskXmlSchemaElement*[m_childCapacity > 0 ? m_childCapacity : 1];
}

VaskXmlSchemaElement::~VaskXmlSchemaElement()
{
    delete[] m_name;
    delete[] m_children;
}

bool VaskXmlSchemaElement::IsMemoryAllocated() const
{
    return m_name && m_children;
}

const char* VaskXmlSchemaElement::GetName() const
{
    return m_name ? m_name : "";
}

VaskXmlSchemaElement* VaskXmlSchemaElement::GetChildSchema(unsigned int index) const
{
    // The bound is the number of linked children, not the capacity: slots past it are
    // uninitialized.
    if (!m_children || index >= m_childCount) {
        return nullptr;
    }
    return m_children[index];
}

int VaskXmlSchemaElement::AddChildSchema(VaskXmlSchemaElement* child)
{
    int result = LinkChildSchema(child);
    // A refused child keeps the parent it had.
    if (result == VASK_OK) {
        child->setParent(this);
    }
    return result;
}

int VaskXmlSchemaElement::LinkChildSchema(VaskXmlSchemaElement* child)
{
    if (!m_children) {
        return VASK_ERR_NO_MEMORY;
    }
    if (!child || m_childCount >= m_childCapacity) {
        return VASK_ERR_FAILURE;
    }
    m_children[m_childCount++] = child;
    return VASK_OK;
}

VaskXmlSchemaElement* VaskXmlSchemaElement::GetParent() const
{
    return m_children ? m_parent : nullptr;
}

unsigned int VaskXmlSchemaElement::GetMaxCount() const
{
    if (!m_children) {
        return 0;
    }
    // A maxOccurs of 3 gives 3; a maxOccurs of 0, meaning unbounded, gives the row's maxCount
    // instead.
    return m_maxOccurs != 0 ? m_maxOccurs : m_maxCount;
}

unsigned int VaskXmlSchemaElement::GetMaxChildElementCount() const
{
    // Summed in 64 bits so that large limits cannot wrap: UINT_MAX plus 1 is returned as UINT_MAX,
    // not 0.
    unsigned long long sum = 0;
    for (uint32_t i = 0; i < m_childCount; ++i) {
        sum += m_children[i]->GetMaxCount();
    }
    return sum > UINT_MAX ? UINT_MAX : static_cast<unsigned int>(sum);
}

void VaskXmlSchemaElement::Print(int) const {}
