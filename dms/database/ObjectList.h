// Objects of the in-memory media database, the tree nodes that hold them, and the node list
// with its result handle (sorted, windowed) that Browse and Search answer from.
#ifndef PIRL_OBJECT_LIST_H
#define PIRL_OBJECT_LIST_H

#include <stdint.h>

#include "PirlAndroidContainers.h"
#include "PropertyList.h"

namespace pirldms
{

enum _PirlNodeType : int {
    PIRL_NODE_NONE = -1,
    PIRL_NODE_PLAIN = 0,
    PIRL_NODE_ROOT = 1,
    PIRL_NODE_MUSIC_ROOT = 2,
    PIRL_NODE_VIDEO_ROOT = 3,
    PIRL_NODE_PHOTO_ROOT = 4,
    PIRL_NODE_MUSIC_FIRST = 5, // 5 to 19: music nodes
    PIRL_NODE_MUSIC_LAST = 19,
    PIRL_NODE_VIDEO_FIRST = 20, // 20 to 24: video nodes
    PIRL_NODE_VIDEO_LAST = 24,
    PIRL_NODE_PHOTO_FIRST = 25, // 25 to 33: photo nodes
    PIRL_NODE_PHOTO_LAST = 33,
    PIRL_NODE_ITEM = 34,
    PIRL_NODE_SEARCH = 35,
};

class object
{
  public:
    object(PropertyList* properties, bool container, char* registId, char* objectId, long value)
        : m_properties(properties), m_container(container), m_registId(registId), m_objectId(objectId),
          m_value(value)
    {
    }
    // Frees the object ID only: the property list and the registration ID are freed by the
    // list that owns the object, which knows whether they are its own.
    virtual ~object() { delete[] m_objectId; }

    PropertyList* m_properties;
    bool m_container;
    char* m_registId; // set for an upload until it completes
    char* m_objectId; // set for objects made from a known ID
    long m_value;
    // For a copy: the property nodes of the object it was copied from. Only compared, never
    // read: it lets the set operations tell copies of one object apart from others.
    st_propertyNode const* m_origin = nullptr;

    st_propertyNode const* identity() const
    {
        return m_origin != nullptr ? m_origin
                                   : (m_properties != nullptr ? m_properties->GetPropertyNode() : nullptr);
    }

    object(const object&) = delete;
    object& operator=(const object&) = delete;
};

class ObjectList;

class objectNode
{
  public:
    objectNode() = default;
    virtual ~objectNode();

    virtual void updateChildren();
    // Fills page with the children from start on and stores it in the browse cache.
    // PIRL_DMS_OK when the cache took the page, PIRL_DMS_PAGE_KEPT when it stays with the
    // caller (to be cleaned and deleted after use), a negative code when nothing was done.
    virtual int cacheChildren(char const* id, unsigned int start, unsigned int count, unsigned int updateId,
                              ObjectList* out, unsigned int* total, char const* criteria, char const* sort);
    virtual int createObject(PropertyList* properties);
    virtual int createObject(ObjectList* list, PropertyList* properties);

    // The database number of the k-th ID segment from the end (k = 0 the last); -1 when there is
    // none or it is not a signed 32-bit number.
    long getDBId(int k) const;

    android::Vector<objectNode*> m_children; // the vector is owned, the children are not
    object* m_object = nullptr;              // not owned
    objectNode* m_previous = nullptr;
    objectNode* m_next = nullptr;
    objectNode* m_parent = nullptr;

    objectNode(const objectNode&) = delete;
    objectNode& operator=(const objectNode&) = delete;
};

class ObjectListHandle;
class MdbDataRegistResourceImpl;

class ObjectList
{
  public:
    ObjectList() = default;
    // Frees nothing: owners call Clean first.
    virtual ~ObjectList();

    virtual int AddNode(object* obj, char const* parentId, _PirlNodeType type);
    // Appends a deep copy of the object's properties, so the copy outlives the original.
    virtual int CopyNode(object* obj);
    virtual object* CreateObject(PropertyList* properties, bool container, char const* registId,
                                 char const* objectId, long value);
    virtual ObjectListHandle* Search(char const* name, char const* value, int op) const;
    // A handle whose nodes refer to the objects with a registration ID; it never frees them.
    virtual ObjectListHandle* SearchIncompleteUpload();
    virtual uint32_t Size() const;
    virtual object* GetObject(uint32_t i) const;
    virtual void Clean();
    virtual objectNode* GetHead() const;
    virtual void Dump();
    virtual void Dump(PplFd* fd);
    virtual int Remove(char const* id);
    virtual objectNode* SearchByRegistID(char const* registId) const;
    virtual int RemoveNode(objectNode* node);
    // The upload of that registration ID is complete: its registration ID is cleared and its
    // first resource replaced by one made from the record. 0, -11 when absent, -1 without memory.
    virtual int UpdateResource(char const* registId, MdbDataRegistResourceImpl const* resource);
    // Appends a resource made from the record to the object of that registration ID; 0, -11
    // when absent, -1 without memory.
    virtual int AddResource(char const* registId, MdbDataRegistResourceImpl const* resource);
    virtual int Init();
    virtual object* GetNextObject();
    virtual ObjectListHandle* Or(ObjectListHandle* a, ObjectListHandle* b);
    virtual ObjectListHandle* And(ObjectListHandle* a, ObjectListHandle* b);
    virtual int SetStartIndex(uint32_t index);
    virtual int Sort(char const* name, int order);
    virtual objectNode* CreateObjectNode(char const* id, PropertyList* properties, bool container,
                                         char const* registId);
    virtual bool compare(char const* name, int order, char const* a, char const* b);
    virtual objectNode* CreateObjectNode(object* obj, _PirlNodeType type);
    virtual _PirlNodeType getObjectType(char const* id);

    ObjectList(const ObjectList&) = delete;
    ObjectList& operator=(const ObjectList&) = delete;

  protected:
    void Append(objectNode* node);
    void Unlink(objectNode* node);
    static void FreeOwned(objectNode* node);
    // The resource made from an upload record; *made false (and null) when its "res" is empty.
    static st_resourceNode* MakeResource(MdbDataRegistResourceImpl const* resource, bool* failed);

    objectNode* m_head = nullptr;
    uint32_t m_count = 0;
};

class ObjectListHandle : public ObjectList
{
  public:
    // ownsObjects false: a view of another list's objects, releasing it frees only its nodes.
    explicit ObjectListHandle(bool ownsObjects = true) : m_ownsObjects(ownsObjects) {}
    ~ObjectListHandle() override;

    int Init() override;
    object* GetNextObject() override;
    ObjectListHandle* Or(ObjectListHandle* a, ObjectListHandle* b) override;
    ObjectListHandle* And(ObjectListHandle* a, ObjectListHandle* b) override;
    int SetStartIndex(uint32_t index) override;
    int Sort(char const* name, int order) override;
    bool compare(char const* name, int order, char const* a, char const* b) override;

    // Appends a node for an object of another list without taking it (views only).
    int AddView(object* obj);

  private:
    bool m_ownsObjects;
    objectNode* m_cursor = nullptr;
    uint32_t m_startIndex = 0;
};

} // namespace pirldms

#endif
