// One node of a reader's schema tree, made from one row of its static descriptor table.
// Children stay in table order; a node does not own its children (the schema owns all).
#ifndef VASK_XML_SCHEMA_ELEMENT_H
#define VASK_XML_SCHEMA_ELEMENT_H

#include <cstddef>
#include <cstdint>

class VaskXmlSchemaElement
{
  public:
    enum nodeType : int {
        TYPE_ELEMENT = 0,   // element with child elements
        TYPE_TEXT = 1,      // element whose text is collected
        TYPE_EMPTY = 2,     // empty element
        TYPE_ATTRIBUTE = 3, // attribute of the parent row's element
    };

    // A row of a static table. A null name matches any name.
    struct nodeDesc {
        int id;           // not 0, passed to EnterElement/LeaveElement
        int parentId;     // 0 for the document element
        const char* name; // with or without a namespace prefix
        nodeType type;
        unsigned int minOccurs;     // informational
        unsigned int maxOccurs;     // 0: unbounded
        unsigned int childCapacity; // how many child rows can be linked
        unsigned int maxCount;      // GetMaxCount() when maxOccurs is 0
    };

    explicit VaskXmlSchemaElement(const nodeDesc* desc);
    VaskXmlSchemaElement(int id, const char* name, nodeType type, unsigned int minOccurs,
                         unsigned int maxOccurs, unsigned int childCapacity, unsigned int maxCount);
    virtual ~VaskXmlSchemaElement();

    virtual int GetID() const { return m_id; }
    virtual const char* GetName() const; // "" for any name
    virtual nodeType GetType() const { return m_type; }
    virtual unsigned int GetMinOccurred() const { return m_minOccurs; }
    virtual unsigned int GetMaxOccurred() const { return m_maxOccurs; }
    virtual unsigned int GetCount() const { return m_childCount; } // linked children
    virtual VaskXmlSchemaElement* GetChildSchema(unsigned int index) const;
    // 2002 without a child array, 2000 when it is full; else links the child under this
    // node and makes this node its parent.
    virtual int AddChildSchema(VaskXmlSchemaElement* child);
    virtual VaskXmlSchemaElement* GetParent() const;
    virtual unsigned int GetMaxCount() const;
    virtual unsigned int GetMaxChildElementCount() const;
    virtual void setParent(VaskXmlSchemaElement* parent) { m_parent = parent; }

    int GetParentID() const { return m_parentId; }
    // The name split once when the node is made: the part after the first colon (the whole
    // name without one) and its length, and the length of the prefix before the colon (0
    // without one).
    const char* GetLocalName() const { return m_localName; }
    size_t GetLocalNameLength() const { return m_localLength; }
    size_t GetPrefixLength() const { return m_prefixLength; }
    unsigned int GetChildCapacity() const { return m_childCapacity; }
    // False when the name copy or the child array could not be allocated.
    bool IsMemoryAllocated() const;
    // Links a child without making this node its parent (same results as AddChildSchema):
    // the reader's document holder over a tree that other readers share.
    int LinkChildSchema(VaskXmlSchemaElement* child);
    // Unlinks every child (the children are not touched).
    void ClearChildSchema() { m_childCount = 0; }
    void Print(int indent) const;

  private:
    VaskXmlSchemaElement(const VaskXmlSchemaElement&) = delete;
    VaskXmlSchemaElement& operator=(const VaskXmlSchemaElement&) = delete;
    void Init(const char* name);

    int32_t m_id;
    int32_t m_parentId;
    char* m_name;            // owned
    const char* m_localName; // in m_name
    size_t m_localLength;
    size_t m_prefixLength;
    nodeType m_type;
    uint32_t m_minOccurs;
    uint32_t m_maxOccurs;
    uint32_t m_childCapacity;
    uint32_t m_maxCount;
    uint32_t m_childCount;
    VaskXmlSchemaElement** m_children; // owned array, children not owned
    VaskXmlSchemaElement* m_parent;
};

#endif
