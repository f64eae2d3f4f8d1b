// Assembles one AV object at a time from parsed parts, in the readers' calling order:
// StartConstruction at an object's start tag, SetObjectAttribute, SetProperty per completed
// property, GetObject at its end tag. A dialect's builder makes its own object and list types
// and calls StartConstruction from its constructor.
#ifndef UPNP_AV_OBJECT_BUILDER_H
#define UPNP_AV_OBJECT_BUILDER_H

#include <cstdint>

#include "UpnpAvObject.h"

class UpnpAvObjectBuilder
{
  public:
    enum {
        STATE_UNUSABLE = 0, // allocating a property list failed
        STATE_IDLE = 1,
        STATE_BUILDING = 2,
    };

    virtual ~UpnpAvObjectBuilder(); // deletes whatever is pending

    // Drops anything pending and starts a new object with an empty property list.
    virtual void StartConstruction();
    // A new object owning the pending lists (the caller owns it), or null unless building.
    virtual UpnpAvObject* GetObject() = 0;

    // 7005 unusable; 7000 for null. Taken when nothing is pending, else appended to the
    // pending list and deleted on success (on failure the caller keeps it).
    int SetObjectAttribute(UpnpXmlAttributeList* attributes);
    // 7005 unusable or no list pending; 7000 for null; else the list's Push code (on failure
    // p stays the caller's).
    int SetProperty(UpnpAvProperty* p);
    uint32_t GetState() const { return m_state; }

  protected:
    UpnpAvObjectBuilder();
    // The dialect's list type for a new object; null when memory runs out.
    virtual UpnpAvPropertyList* createPropertyList();
    // Hands the pending lists over (the builder forgets them) and returns to idle.
    void takePending(UpnpXmlAttributeList** attributes, UpnpAvPropertyList** properties);
    void dropPending();
    // GetObject's common end: a new object of the dialect (null when its allocation failed)
    // takes the pending lists, or they are dropped; the builder is idle again either way.
    // Null unless building (the object is then deleted).
    UpnpAvObject* finishObject(UpnpAvObject* object);

    uint32_t m_state;
    UpnpXmlAttributeList* m_attributes;
    UpnpAvPropertyList* m_properties;

  private:
    UpnpAvObjectBuilder(const UpnpAvObjectBuilder&) = delete;
    UpnpAvObjectBuilder& operator=(const UpnpAvObjectBuilder&) = delete;
};

#endif
