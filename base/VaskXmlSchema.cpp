// The schema tree a reader reads with: its own, or the shared one of its static table.
#include "VaskXmlSchema.h"

#include "VaskStatus.h"

// Gives the SAX callbacks of the base class the schema tree they walk, either built and owned here
// or shared and only pointed at, and reports a tree-building error ahead of an abort status.
VaskXmlSchema::VaskXmlSchema(unsigned int textSize)
    : VaskXmlSchemaHandler(textSize), m_tree(nullptr), m_status(VASK_OK)
{
}

VaskXmlSchema::VaskXmlSchema(const VaskXmlSchemaElement::nodeDesc* table, unsigned int rows,
                             unsigned int textSize)
    : VaskXmlSchemaHandler(textSize), m_tree(nullptr), m_status(VASK_OK)
{
    SetDesc(table, rows);
}

VaskXmlSchema::~VaskXmlSchema() {}

int VaskXmlSchema::SetDesc(const VaskXmlSchemaElement::nodeDesc* table, unsigned int rows)
{
    // Cleared first, so that m_tree does not keep pointing at the old tree that reset deletes.
    m_tree = nullptr;
    m_ownTree.reset(VaskXmlSchemaTree::Create(table, rows, &m_status));
    m_tree = m_ownTree.get();
    // Only a lack of memory aborts the reader; another building error is just kept in m_status.
    if (m_status == VASK_ERR_NO_MEMORY) {
        Abort(m_status);
    }
    return m_status;
}

int VaskXmlSchema::SetDesc(VaskXmlSchemaTree::Shared& shared)
{
    const VaskXmlSchemaTree* tree = shared.Get();
    if (!tree) {
        return SetDesc(shared.GetTable(), shared.GetRows());
    }
    m_ownTree.reset();
    m_tree = tree;
    m_status = VASK_OK;
    return m_status;
}

int VaskXmlSchema::GetStatus() const
{
    return m_status != VASK_OK ? m_status : GetAbortStatus();
}

void VaskXmlSchema::Print() const {}
