// Schema tree construction from a reader's descriptor table.
#include "VaskXmlSchema.h"

#include <new>

#include "VaskStatus.h"

VaskXmlSchema::VaskXmlSchema(unsigned int textSize)
    : VaskXmlSchemaHandler(textSize), m_root(nullptr), m_nodes(nullptr), m_nodeCount(0), m_status(VASK_OK)
{
}

VaskXmlSchema::VaskXmlSchema(const VaskXmlSchemaElement::nodeDesc* table, unsigned int rows,
                             unsigned int textSize)
    : VaskXmlSchemaHandler(textSize), m_root(nullptr), m_nodes(nullptr), m_nodeCount(0), m_status(VASK_OK)
{
    SetDesc(table, rows);
}

VaskXmlSchema::~VaskXmlSchema()
{
    DeleteNodes();
}

void VaskXmlSchema::DeleteNodes()
{
    if (m_nodes) {
        for (unsigned int i = 0; i < m_nodeCount; ++i) {
            delete m_nodes[i];
        }
        delete[] m_nodes;
    }
    m_nodes = nullptr;
    m_nodeCount = 0;
    m_root = nullptr;
}

int VaskXmlSchema::SetDesc(const VaskXmlSchemaElement::nodeDesc* table, unsigned int rows)
{
    DeleteNodes();
    if (rows == 0) {
        m_status = VASK_OK;
        return m_status;
    }
    if (!table) {
        m_status = VASK_ERR_INVALID;
        return m_status;
    }
    VaskXmlSchemaElement** nodes = new (std::nothrow) VaskXmlSchemaElement*[rows];
    if (!nodes) {
        m_status = VASK_ERR_NO_MEMORY;
        Abort(m_status);
        return m_status;
    }
    for (unsigned int i = 0; i < rows; ++i) {
        nodes[i] = new (std::nothrow) VaskXmlSchemaElement(&table[i]);
        if (!nodes[i] || !nodes[i]->IsMemoryAllocated()) {
            for (unsigned int j = 0; j <= i; ++j) {
                delete nodes[j];
            }
            delete[] nodes;
            m_status = VASK_ERR_NO_MEMORY;
            Abort(m_status);
            return m_status;
        }
    }
    VaskXmlSchemaElement* root = nullptr;
    for (unsigned int i = 0; i < rows; ++i) {
        if (table[i].parentId == 0) {
            root = nodes[i];
            continue;
        }
        // Under every row of that id, so one row can serve several parents.
        for (unsigned int p = 0; p < rows; ++p) {
            if (table[p].id == table[i].parentId) {
                nodes[p]->AddChildSchema(nodes[i]);
            }
        }
    }
    m_nodes = nodes;
    m_nodeCount = rows;
    m_root = root;
    m_status = VASK_OK;
    return m_status;
}

int VaskXmlSchema::GetStatus() const
{
    return m_status != VASK_OK ? m_status : GetAbortStatus();
}

void VaskXmlSchema::Print() const {}
