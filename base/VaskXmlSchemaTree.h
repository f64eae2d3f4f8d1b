// The schema tree of one descriptor table: one node per row, linked under their parent rows.
// A reader builds one of its own (VaskXmlSchema::SetDesc), or takes the tree of its static
// table from a VaskXmlSchemaTree::Shared, built once and read by every reader of that table.
#ifndef VASK_XML_SCHEMA_TREE_H
#define VASK_XML_SCHEMA_TREE_H

#include <atomic>

#include "VaskXmlSchemaElement.h"

class VaskXmlSchemaTree
{
  public:
    // The tree of a table: a row is linked under every row whose id is its parent id (a full
    // parent leaves it out), and the last row with parent id 0 is the root. Null with
    // *status 2002 when memory is short, 2003 for a null table with rows; else *status 0
    // (0 rows make a tree without root).
    static VaskXmlSchemaTree* Create(const VaskXmlSchemaElement::nodeDesc* table, unsigned int rows,
                                     int* status);
    ~VaskXmlSchemaTree();

    VaskXmlSchemaElement* GetRoot() const { return m_root; }
    unsigned int GetNodeCount() const { return m_nodeCount; }

    // The tree of one table with static storage, made at its first use and then read by
    // every reader of the table on any thread. Its nodes are never changed after the build,
    // and it is kept until the process ends, so no reader on another thread outlives it.
    // Constant-initialised: declare it at namespace scope beside the table.
    class Shared
    {
      public:
        constexpr Shared(const VaskXmlSchemaElement::nodeDesc* table, unsigned int rows)
            : m_table(table), m_rows(rows), m_tree(nullptr)
        {
        }
        // Null when memory is short; a later call tries again.
        const VaskXmlSchemaTree* Get();
        const VaskXmlSchemaElement::nodeDesc* GetTable() const { return m_table; }
        unsigned int GetRows() const { return m_rows; }

      private:
        Shared(const Shared&) = delete;
        Shared& operator=(const Shared&) = delete;

        const VaskXmlSchemaElement::nodeDesc* m_table;
        unsigned int m_rows;
        std::atomic<VaskXmlSchemaTree*> m_tree;
    };

  private:
    VaskXmlSchemaTree() : m_root(nullptr), m_nodes(nullptr), m_nodeCount(0) {}
    VaskXmlSchemaTree(const VaskXmlSchemaTree&) = delete;
    VaskXmlSchemaTree& operator=(const VaskXmlSchemaTree&) = delete;

    VaskXmlSchemaElement* m_root;
    VaskXmlSchemaElement** m_nodes; // owned, one per row in table order
    unsigned int m_nodeCount;
};

#endif
