// Base of the UPnP layer's table-driven readers: owns the schema tree built from a static
// row table. Readers derive from it and override EnterElement and LeaveElement.
#ifndef UPNP_SCHEMA_H
#define UPNP_SCHEMA_H

#include <cstdint>

#include "UpnpSchemaElement.h"
#include "UpnpSchemaSaxHandler.h"

class UpnpSchema : public UpnpSchemaSaxHandler
{
  public:
    // One node per row. The last row with parent id 0 is the root; every other row is linked
    // under the first row whose id is its parent id, wherever that row stands in the table.
    UpnpSchema(const UpnpSchemaElement::nodeDesc* table, unsigned int count, unsigned int textSize);
    ~UpnpSchema() override;

    UpnpSchemaElement* GetRoot() override { return m_root; }
    bool IsMemoryAllocated() const;
    int GetConstructionStatus() const { return m_constructionStatus; } // 0 or 7005
    void Print() const {}

  private:
    enum { FLAG_ARRAY = 1, FLAG_ELEMENTS = 2 };

    UpnpSchemaElement* m_root;
    UpnpSchemaElement** m_elements; // owned, one per row
    uint32_t m_elementCount;
    int m_constructionStatus;
    uint32_t m_flags;
};

#endif
