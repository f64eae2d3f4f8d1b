// Property lists of the in-memory media database: DIDL-Lite style name/value pairs with
// attribute chains, and resources with their "res@" attributes. Several lists may view one set
// of nodes (clones, handles); only Clean frees the nodes.
#ifndef PIRL_PROPERTY_LIST_H
#define PIRL_PROPERTY_LIST_H

#include <stdint.h>

#include "PplFile.h"

namespace pirldms
{

struct st_property {
    char* value;
    char* name;
    bool resource; // the name begins with "res"
};

struct st_propertyNode {
    st_property* property;
    st_propertyNode* attributes;
    uint32_t attributeCount;
    st_propertyNode* next;
    st_propertyNode* previous;
};

struct st_resourceNode {
    char* text; // may be null
    st_propertyNode* attributes;
    st_resourceNode* next;
    st_resourceNode* previous;
};

class PropertyListHandle;

class PropertyList
{
  public:
    PropertyList() = default;
    PropertyList(st_propertyNode* properties, st_resourceNode* resources, uint32_t resourceCount);
    virtual ~PropertyList();

    // 0, or -1 when the record was not taken (null, out of memory, no property to attach to).
    virtual int AddNode(st_property* property);
    virtual int AddAttribute(st_property* property);
    virtual int AddResourceNode(st_resourceNode* resource);
    virtual int InsertResourceNodeHead(st_resourceNode* resource);
    virtual st_property* CreateProperty(char const* name, char const* value);
    // A new handle over the same nodes when the comparison op (UpnpCdsScOperator) holds.
    virtual PropertyList* Search(char const* name, char const* value, int op);
    virtual PropertyList* SearchByObjectID(char const* id);
    virtual uint32_t GetNumOfRes();
    virtual char const* SearchExists(char const* name);
    virtual char const* SearchExists(st_resourceNode const* resource, char const* name);
    virtual st_resourceNode* CreateResource(char const* text);
    virtual int AddAttribute(st_resourceNode* resource, st_property* property);
    virtual st_propertyNode* GetNextProperty();
    virtual st_resourceNode* GetNextResource();
    virtual void Clean();
    virtual void CleanResourceHead();
    virtual void Dump();
    virtual void Dump(PplFd* fd);
    virtual st_propertyNode* GetPropertyNode() const;
    virtual PropertyList* clone() const;
    virtual PropertyListHandle* GetHandle();

    // A handle over a copy of every node: it owns them (Clean frees them) and stays valid
    // whatever happens to this list. Null when memory runs out.
    PropertyListHandle* DeepCopy() const;

    static void FreeProperty(st_property* property);
    static void FreeResource(st_resourceNode* resource);

    PropertyList(const PropertyList&) = delete;
    PropertyList& operator=(const PropertyList&) = delete;

  protected:
    st_propertyNode* m_properties = nullptr;
    st_resourceNode* m_resources = nullptr;
    uint32_t m_resourceCount = 0;
};

class PropertyListHandle : public PropertyList
{
  public:
    PropertyListHandle(st_propertyNode* properties, st_resourceNode* resources, uint32_t resourceCount);
    ~PropertyListHandle() override;

    // The cursor's node, advancing; null at the end.
    st_propertyNode* GetNextProperty() override;
    st_resourceNode* GetNextResource() override;
    PropertyList* clone() const override;

  private:
    st_propertyNode* m_propertyCursor;
    st_resourceNode* m_resourceCursor;
};

} // namespace pirldms

#endif
