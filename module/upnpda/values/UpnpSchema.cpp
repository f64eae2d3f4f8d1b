// UpnpSchema: the tree built from the row table, parents looked up by id.
#include "UpnpSchema.h"

#include <new>

#include "UpnpStatus.h"

// Builds one node per table row, then links the nodes into a tree in a second pass, so that a
// parent exists before any child looks for it. A constructor cannot return a code, so the outcome
// is kept in m_constructionStatus and m_flags, to be asked for before use.
UpnpSchema::UpnpSchema(const UpnpSchemaElement::nodeDesc* table, unsigned int count, unsigned int textSize)
    : UpnpSchemaSaxHandler(textSize), m_root(nullptr), m_elements(nullptr), m_elementCount(0),
      m_constructionStatus(UPNP_OK), m_flags(0)
{
    if (table == nullptr && count > 0) {
        m_constructionStatus = UPNP_ERR_INVALID;
        return;
    }
    m_elements = new (std::nothrow) UpnpSchemaElement*[count == 0 ? 1 : count]();
    if (m_elements == nullptr) {
        m_constructionStatus = UPNP_ERR_NOT_INITIALISED;
        return;
    }
    m_flags |= FLAG_ARRAY;
    for (unsigned int i = 0; i < count; ++i) {
        m_elements[i] = new (std::nothrow) UpnpSchemaElement(&table[i]);
        if (m_elements[i] == nullptr || !m_elements[i]->IsMemoryAllocated()) {
            // Includes node i, which may exist without its name or child array. m_elementCount is
            // still 0 here, so the destructor frees just the pointer array.
            for (unsigned int k = 0; k <= i; ++k) {
                delete m_elements[k];
                m_elements[k] = nullptr;
            }
            m_constructionStatus = UPNP_ERR_NOT_INITIALISED;
            return;
        }
    }
    m_elementCount = count;
    m_flags |= FLAG_ELEMENTS;
    for (unsigned int i = 0; i < count; ++i) {
        if (table[i].parentId == 0) {
            m_root = m_elements[i];
            continue;
        }
        for (unsigned int k = 0; k < count; ++k) {
            if (table[k].id == table[i].parentId) {
                m_elements[k]->AddChildSchema(m_elements[i]);
                break;
            }
        }
    }
}

UpnpSchema::~UpnpSchema()
{
    if (m_elements != nullptr) {
        for (uint32_t i = 0; i < m_elementCount; ++i) {
            // Nodes do not delete their children, so each is freed once, through this array.
            delete m_elements[i];
        }
        delete[] m_elements;
    }
}

bool UpnpSchema::IsMemoryAllocated() const
{
    return (m_flags & FLAG_ARRAY) != 0 && (m_flags & FLAG_ELEMENTS) != 0;
}
