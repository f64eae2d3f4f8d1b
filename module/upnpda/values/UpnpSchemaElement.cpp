// UpnpSchemaElement: a table row with its linked children.
#include "UpnpSchemaElement.h"

#include <new>

#include "UpnpMmUtil.h"
#include "UpnpStatus.h"

// Holds one schema row together with a fixed-size array of child links that AddChildSchema fills
// in call order. The node copies its name and allocates its array while it is constructed, and
// IsMemoryAllocated tells whether both worked. A null m_children marks a failed node: links are
// refused, the parent reads as null and the maximum count as 0.
UpnpSchemaElement::UpnpSchemaElement(const nodeDesc* row)
    : UpnpSchemaElement(row->id, row->name, row->type, row->minOccurs, row->maxOccurs, row->childCapacity,
                        row->countLimit)
{
}

// A capacity of 0 still yields a non-null array pointer, so a leaf is not mistaken for a failed
// node.
UpnpSchemaElement::UpnpSchemaElement(int id, const char* name, nodeType type, unsigned int minOccurs,
                                     unsigned int maxOccurs, unsigned int childCapacity,
                                     unsigned int countLimit)
    : m_id(id), m_name(UpnpMmUtilCreateCopyString(name != nullptr ? name : "")), m_type(type),
      m_minOccurs(minOccurs), m_maxOccurs(maxOccurs), m_childCapacity(childCapacity),
      m_countLimit(countLimit), m_childCount(0),
      m_children(new (std::nothrow) UpnpSchemaElement*[childCapacity]), m_parent(nullptr)
{
}

UpnpSchemaElement::~UpnpSchemaElement()
{
    delete[] m_name;
    delete[] m_children;
}

UpnpSchemaElement* UpnpSchemaElement::GetChildSchema(unsigned int i) const
{
    return m_children != nullptr && i < m_childCount ? m_children[i] : nullptr;
}

int UpnpSchemaElement::AddChildSchema(UpnpSchemaElement* child)
{
    if (m_children == nullptr) {
        return UPNP_ERR_NOT_INITIALISED;
    }
    if (child == nullptr || m_childCount >= m_childCapacity) {
        return UPNP_ERR_INVALID;
    }
    m_children[m_childCount++] = child;
    child->setParent(this);
    return UPNP_OK;
}

UpnpSchemaElement* UpnpSchemaElement::GetParent() const
{
    return m_children != nullptr ? m_parent : nullptr;
}

unsigned int UpnpSchemaElement::GetMaxCount() const
{
    if (m_children == nullptr) {
        return 0;
    }
    return m_maxOccurs != 0 ? m_maxOccurs : m_countLimit;
}

unsigned int UpnpSchemaElement::GetMaxChildElementCount() const
{
    unsigned int sum = 0;
    // Children with maxOccurs 1 and with maxOccurs 0 and countLimit 8 add up to 9.
    for (uint32_t i = 0; i < m_childCount; ++i) {
        sum += m_children[i]->GetMaxCount();
    }
    return sum;
}
