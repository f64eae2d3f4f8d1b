// Building a schema tree from a descriptor table, and the once-per-table shared trees.
#include "VaskXmlSchemaTree.h"

#include <algorithm>
#include <memory>
#include <new>

#include "VaskStatus.h"

namespace
{

struct RowKey {
    int id;
    unsigned int index;
};

bool operator<(const RowKey& a, const RowKey& b)
{
    return a.id != b.id ? a.id < b.id : a.index < b.index;
}

} // namespace

VaskXmlSchemaTree* VaskXmlSchemaTree::Create(const VaskXmlSchemaElement::nodeDesc* table, unsigned int rows,
                                             int* status)
{
    int ignored;
    if (!status) {
        status = &ignored;
    }
    if (rows != 0 && !table) {
        *status = VASK_ERR_INVALID;
        return nullptr;
    }
    std::unique_ptr<VaskXmlSchemaTree> tree(new (std::nothrow) VaskXmlSchemaTree());
    if (!tree) {
        *status = VASK_ERR_NO_MEMORY;
        return nullptr;
    }
    *status = VASK_OK;
    if (rows == 0) {
        return tree.release();
    }
    tree->m_nodes = new (std::nothrow) VaskXmlSchemaElement*[rows]();
    std::unique_ptr<RowKey[]> keys(new (std::nothrow) RowKey[rows]);
    if (!tree->m_nodes || !keys) {
        *status = VASK_ERR_NO_MEMORY;
        return nullptr;
    }
    for (unsigned int i = 0; i < rows; ++i) {
        VaskXmlSchemaElement* node = new (std::nothrow) VaskXmlSchemaElement(&table[i]);
        tree->m_nodes[i] = node;
        tree->m_nodeCount = i + 1; // the destructor frees what was made
        if (!node || !node->IsMemoryAllocated()) {
            *status = VASK_ERR_NO_MEMORY;
            return nullptr;
        }
        keys[i] = RowKey{table[i].id, i};
    }
    // Rows sorted by id (then table order) find their parents by binary search instead of a
    // scan of the whole table per row.
    std::sort(keys.get(), keys.get() + rows);
    for (unsigned int i = 0; i < rows; ++i) {
        const int parentId = table[i].parentId;
        if (parentId == 0) {
            tree->m_root = tree->m_nodes[i];
            continue;
        }
        // Under every row of that id, so one row can serve several parents; the last one in
        // table order stays the child's parent.
        const RowKey* p = std::lower_bound(keys.get(), keys.get() + rows, RowKey{parentId, 0});
        for (; p != keys.get() + rows && p->id == parentId; ++p) {
            tree->m_nodes[p->index]->AddChildSchema(tree->m_nodes[i]);
        }
    }
    return tree.release();
}

VaskXmlSchemaTree::~VaskXmlSchemaTree()
{
    if (m_nodes) {
        for (unsigned int i = 0; i < m_nodeCount; ++i) {
            delete m_nodes[i];
        }
        delete[] m_nodes;
    }
}

const VaskXmlSchemaTree* VaskXmlSchemaTree::Shared::Get()
{
    VaskXmlSchemaTree* tree = m_tree.load(std::memory_order_acquire);
    if (tree) {
        return tree;
    }
    VaskXmlSchemaTree* made = Create(m_table, m_rows, nullptr);
    if (!made) {
        return nullptr;
    }
    // Two first readers may race: one tree is kept, the other one is freed.
    if (m_tree.compare_exchange_strong(tree, made, std::memory_order_acq_rel, std::memory_order_acquire)) {
        return made;
    }
    delete made;
    return tree;
}
