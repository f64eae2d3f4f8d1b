// Base of every table-driven XML reader: builds the schema tree from a static table of
// node descriptors and owns its nodes. Readers derive from it and implement EnterElement
// and LeaveElement.
#ifndef VASK_XML_SCHEMA_H
#define VASK_XML_SCHEMA_H

#include "VaskXmlSchemaElement.h"
#include "VaskXmlSchemaHandler.h"

class VaskXmlSchema : public VaskXmlSchemaHandler
{
  public:
    explicit VaskXmlSchema(unsigned int textSize); // no table yet: call SetDesc
    VaskXmlSchema(const VaskXmlSchemaElement::nodeDesc* table, unsigned int rows, unsigned int textSize);
    ~VaskXmlSchema() override;

    // Builds the tree: a row is linked under every row whose id is its parent id (a full
    // parent leaves it out), and the last row with parent id 0 is the root. Returns the
    // status, as GetStatus() does afterwards.
    int SetDesc(const VaskXmlSchemaElement::nodeDesc* table, unsigned int rows);
    VaskXmlSchemaElement* GetRoot() const override { return m_root; }
    // 0; 2002 when building the tree or reading ran out of memory; else the status given
    // to Abort.
    virtual int GetStatus() const;
    unsigned int GetNodeCount() const { return m_nodeCount; }
    void Print() const;

  private:
    void DeleteNodes();

    VaskXmlSchemaElement* m_root;
    VaskXmlSchemaElement** m_nodes; // owned, one per row in table order
    unsigned int m_nodeCount;
    int m_status;
};

#endif
