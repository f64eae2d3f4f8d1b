// The photo tree by year, month and day, the video date groups, and the search node through
// which a Search reaches the app's search mediator. Years and months of photos put an
// all-photos child before Java's.
#ifndef PIRL_PHOTO_VIDEO_CONTAINERS_H
#define PIRL_PHOTO_VIDEO_CONTAINERS_H

#include "PirlContainerBase.h"

namespace pirldms
{

// Declares the tree nodes as thin classes over two bases: PirlContainerBase for nodes that lead on
// to further groups, PirlContentContainerBase for those that end a branch. None adds a field; what
// sets them apart is the base and the row that the constructor passes to it. Several dated nodes
// also override createObject, to log before the base does the work.
class PirlPhotoCalendarRoot : public PirlContainerBase
{
  public:
    PirlPhotoCalendarRoot();
};

// Both overloads are overridden together, since in C++ declaring just one would hide the base's
// other createObject from callers holding this type.
class PirlPhotoCalendarYearNode : public PirlContainerBase
{
  public:
    PirlPhotoCalendarYearNode();
    int createObject(PropertyList* properties) override;
    int createObject(ObjectList* list, PropertyList* properties) override;
};

class PirlPhotoCalendarYearAll : public PirlContentContainerBase
{
  public:
    PirlPhotoCalendarYearAll();
};

// A photo month leads on to days and so sits on PirlContainerBase, while the video month ends its
// branch on the content base.
class PirlPhotoCalendarMonthNode : public PirlContainerBase
{
  public:
    PirlPhotoCalendarMonthNode();
    int createObject(PropertyList* properties) override;
    int createObject(ObjectList* list, PropertyList* properties) override;
};

class PirlPhotoCalendarMonthAll : public PirlContentContainerBase
{
  public:
    PirlPhotoCalendarMonthAll();
};

class PirlPhotoCalendarDayNode : public PirlContentContainerBase
{
  public:
    PirlPhotoCalendarDayNode();
    int createObject(PropertyList* properties) override;
    int createObject(ObjectList* list, PropertyList* properties) override;
};

// Reads the same two date levels as PirlPhotoCalendarMonthNode, but ends the branch there.
class PirlPhotoCalendarMonthDayNode : public PirlContentContainerBase
{
  public:
    PirlPhotoCalendarMonthDayNode();
    int createObject(PropertyList* properties) override;
    int createObject(ObjectList* list, PropertyList* properties) override;
};

class PirlPhotoCalendarNode : public PirlContentContainerBase
{
  public:
    PirlPhotoCalendarNode();
};

class PirlPhotoAll : public PirlContentContainerBase
{
  public:
    PirlPhotoAll();
};

class PirlVideoCalendarRoot : public PirlContainerBase
{
  public:
    PirlVideoCalendarRoot();
};

class PirlVideoCalendarNode : public PirlContentContainerBase
{
  public:
    PirlVideoCalendarNode();
};

class PirlVideoCalendarYearNode : public PirlContainerBase
{
  public:
    PirlVideoCalendarYearNode();
    int createObject(PropertyList* properties) override;
    int createObject(ObjectList* list, PropertyList* properties) override;
};

class PirlVideoCalendarMonthNode : public PirlContentContainerBase
{
  public:
    PirlVideoCalendarMonthNode();
    int createObject(PropertyList* properties) override;
    int createObject(ObjectList* list, PropertyList* properties) override;
};

class PirlVideoAll : public PirlContentContainerBase
{
  public:
    PirlVideoAll();
};

// Adds no behaviour of its own: apart from its row, what it does comes from
// PirlContentContainerBase.
class PirlSearchNode : public PirlContentContainerBase
{
  public:
    PirlSearchNode();
};

} // namespace pirldms

#endif
