// Base of every table-driven XML reader: holds the schema tree of the reader's descriptor
// table, its own or one shared by every reader of a static table. Readers derive from it and
// implement EnterElement and LeaveElement.
#ifndef VASK_XML_SCHEMA_H
#define VASK_XML_SCHEMA_H

#include <memory>

#include "VaskXmlSchemaElement.h"
#include "VaskXmlSchemaHandler.h"
#include "VaskXmlSchemaTree.h"

class VaskXmlSchema : public VaskXmlSchemaHandler
{
  public:
    explicit VaskXmlSchema(unsigned int textSize); // no table yet: call SetDesc
    VaskXmlSchema(const VaskXmlSchemaElement::nodeDesc* table, unsigned int rows, unsigned int textSize);
    ~VaskXmlSchema() override;

    // Builds a tree of this reader's own (see VaskXmlSchemaTree::Create). Returns the
    // status, as GetStatus() does afterwards.
    int SetDesc(const VaskXmlSchemaElement::nodeDesc* table, unsigned int rows);
    // Reads with the shared tree of a static table, built at its first use; when memory is
    // short for it, builds one of its own as above.
    int SetDesc(VaskXmlSchemaTree::Shared& shared);
    VaskXmlSchemaElement* GetRoot() const override { return m_tree ? m_tree->GetRoot() : nullptr; }
    // 0; 2002 when building the tree or reading ran out of memory; else the status given
    // to Abort.
    virtual int GetStatus() const;
    unsigned int GetNodeCount() const { return m_tree ? m_tree->GetNodeCount() : 0; }
    void Print() const;

  private:
    std::unique_ptr<VaskXmlSchemaTree> m_ownTree;
    const VaskXmlSchemaTree* m_tree; // m_ownTree's or a shared one; its nodes are only read
    int m_status;
};

#endif
