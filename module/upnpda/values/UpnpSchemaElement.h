// One node of a UPnP reader's schema tree, made from one row of its static table. A node
// does not own its children; the schema owns every node.
#ifndef UPNP_SCHEMA_ELEMENT_H
#define UPNP_SCHEMA_ELEMENT_H

#include <cstdint>

class UpnpSchemaElement
{
  public:
    enum nodeType : int {
        TYPE_ELEMENT = 0,   // an element whose text is not delivered
        TYPE_TEXT = 1,      // an element whose text is collected and delivered
        TYPE_ATTRIBUTE = 3, // an attribute of the parent row's element
    };

    // One row of a static table.
    struct nodeDesc {
        int id;
        int parentId;     // 0 for the root
        const char* name; // null: any element
        nodeType type;
        unsigned int minOccurs;
        unsigned int maxOccurs; // 0: unbounded
        unsigned int childCapacity;
        unsigned int countLimit; // GetMaxCount() when maxOccurs is 0
    };

    explicit UpnpSchemaElement(const nodeDesc* row);
    UpnpSchemaElement(int id, const char* name, nodeType type, unsigned int minOccurs, unsigned int maxOccurs,
                      unsigned int childCapacity, unsigned int countLimit);
    virtual ~UpnpSchemaElement();

    virtual int GetID() const { return m_id; }
    virtual const char* GetName() const { return m_name; } // "" for any element; null when the copy failed
    virtual nodeType GetType() const { return m_type; }
    virtual unsigned int GetMinOccurred() const { return m_minOccurs; }
    virtual unsigned int GetMaxOccurred() const { return m_maxOccurs; }
    virtual unsigned int GetCount() const { return m_childCount; } // linked children
    virtual UpnpSchemaElement* GetChildSchema(unsigned int i) const;
    // 7005 without child array, 7000 when full; else links the child and becomes its parent.
    virtual int AddChildSchema(UpnpSchemaElement* child);
    virtual UpnpSchemaElement* GetParent() const;
    virtual unsigned int GetMaxCount() const;
    virtual unsigned int GetMaxChildElementCount() const;
    virtual void setParent(UpnpSchemaElement* parent) { m_parent = parent; }

    bool IsMemoryAllocated() const { return m_name != nullptr && m_children != nullptr; }
    void Print(int) const {}

  private:
    UpnpSchemaElement(const UpnpSchemaElement&) = delete;
    UpnpSchemaElement& operator=(const UpnpSchemaElement&) = delete;

    int32_t m_id;
    char* m_name; // owned
    nodeType m_type;
    uint32_t m_minOccurs;
    uint32_t m_maxOccurs;
    uint32_t m_childCapacity;
    uint32_t m_countLimit;
    uint32_t m_childCount;
    UpnpSchemaElement** m_children; // owned array, children not owned
    UpnpSchemaElement* m_parent;
};

#endif
