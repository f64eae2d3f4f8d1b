// The photo, video and search node classes: their rows and extra children.
#include "PirlPhotoVideoContainers.h"

#include "PirlFixedContainer.h"
#include "PirlJniLog.h"

namespace pirldms
{

namespace
{

// Describes the photo, video and search nodes as constant data: each class hands its own row, and
// for photo years and months also a table of extra children, to one of two base classes. Rows
// given to PirlContentContainerBase carry type 34, while those given to PirlContainerBase carry
// other types. In a row's four-slot list, DbLevel(0) is the node's own step in the tree and higher
// numbers count back towards the root; ALL leaves a date part open. The createObject overrides log
// and pass the call on, so the building of objects stays in the bases.
const int32_t ALL = PirlDBWrapper::QueryInfo::ALL;

// The all-photos child of a year and of a month: its type follows from the ID's depth.
const PirlExtraChild kPhotoExtras[] = {
    {0, PirlFixedContainer::ALL_PHOTOS, "photoAllItems", static_cast<_PirlNodeType>(27)}};
// The same child as for a year, typed 29 instead of 27 because a month lies one step deeper. That
// one value is why two tables are kept.
const PirlExtraChild kPhotoMonthExtras[] = {
    {0, PirlFixedContainer::ALL_PHOTOS, "photoAllItems", static_cast<_PirlNodeType>(29)}};

// The four level slots are 0 because the root lies above the years and has no date part to pass
// on.
const PirlNodeRow kPirlPhotoCalendarRootRow = {
    1, 3, 2, {0, 0, 0, 0}, static_cast<_PirlNodeType>(26), "PirlPhotoCalendarRoot"};
// The year is the node's own step here, hence level 0; in the rows below it, the same year is
// found at level 1 or 2.
const PirlNodeRow kPirlPhotoCalendarYearNodeRow = {
    1, 3, 2, {DbLevel(0), 0, 0, 0}, static_cast<_PirlNodeType>(28), "PirlPhotoCalendarYearNode"};
// This node hangs below the year, so the year moves up to level 1. On a path of year Y and then
// this node, the arguments come out as Y, ALL.
const PirlNodeRow kPirlPhotoCalendarYearAllRow = {
    1, 3, 2, {DbLevel(1), ALL, 0, 0}, static_cast<_PirlNodeType>(34), "PirlPhotoCalendarYearAll"};
// The slots run from the outer date part to the inner one: the year from the parent step, then the
// month from the node itself. Swapped, the month would land in the year's slot.
const PirlNodeRow kPirlPhotoCalendarMonthNodeRow = {
    1, 3, 2, {DbLevel(1), DbLevel(0), 0, 0}, static_cast<_PirlNodeType>(30), "PirlPhotoCalendarMonthNode"};
// On a path of Y, M and this node, the steps count back as 0 for this node, 1 for M and 2 for Y,
// so the arguments are Y, M, ALL.
const PirlNodeRow kPirlPhotoCalendarMonthAllRow = {
    1, 3, 2, {DbLevel(2), DbLevel(1), ALL, 0}, static_cast<_PirlNodeType>(34), "PirlPhotoCalendarMonthAll"};
// Y, M and D sit at levels 2, 1 and 0, which fills three slots and leaves the last at 0.
const PirlNodeRow kPirlPhotoCalendarDayNodeRow = {1,
                                                  3,
                                                  2,
                                                  {DbLevel(2), DbLevel(1), DbLevel(0), 0},
                                                  static_cast<_PirlNodeType>(34),
                                                  "PirlPhotoCalendarDayNode"};
// Reads the same two levels as the month row; the type differs because its class sits on the
// content base.
const PirlNodeRow kPirlPhotoCalendarMonthDayNodeRow = {
    1, 3, 2, {DbLevel(1), DbLevel(0), 0, 0}, static_cast<_PirlNodeType>(34), "PirlPhotoCalendarMonthDayNode"};
const PirlNodeRow kPirlPhotoCalendarNodeRow = {
    1, 3, 2, {DbLevel(0), 0, 0, 0}, static_cast<_PirlNodeType>(34), "PirlPhotoCalendarNode"};
// The third value is 3 where the other photo rows have 2, and no level is read, so the row does
// not depend on the node's place in the tree.
const PirlNodeRow kPirlPhotoAllRow = {1, 3, 3, {0, 0, 0, 0}, static_cast<_PirlNodeType>(34), "PirlPhotoAll"};
// The second value is 1 in the video rows and 3 in the photo rows. The constructors that log a
// dates type print these numbers as literals, so changing a row does not change the log.
const PirlNodeRow kPirlVideoCalendarRootRow = {
    1, 1, 3, {0, 0, 0, 0}, static_cast<_PirlNodeType>(21), "PirlVideoCalendarRoot"};
const PirlNodeRow kPirlVideoCalendarNodeRow = {
    1, 1, 3, {DbLevel(0), 0, 0, 0}, static_cast<_PirlNodeType>(34), "PirlVideoCalendarNode"};
const PirlNodeRow kPirlVideoCalendarYearNodeRow = {
    1, 1, 3, {DbLevel(0), 0, 0, 0}, static_cast<_PirlNodeType>(23), "PirlVideoCalendarYearNode"};
// Video dates end at the month: two levels as for a photo month, but with the content type 34, as
// no day row follows.
const PirlNodeRow kPirlVideoCalendarMonthNodeRow = {
    1, 1, 3, {DbLevel(1), DbLevel(0), 0, 0}, static_cast<_PirlNodeType>(34), "PirlVideoCalendarMonthNode"};
const PirlNodeRow kPirlVideoAllRow = {1, 1, 4, {0, 0, 0, 0}, static_cast<_PirlNodeType>(34), "PirlVideoAll"};
const PirlNodeRow kPirlSearchNodeRow = {
    2, 0, 0, {0, 0, 0, 0}, static_cast<_PirlNodeType>(34), "PirlSearchNode"};

} // namespace

PirlPhotoCalendarRoot::PirlPhotoCalendarRoot() : PirlContainerBase(kPirlPhotoCalendarRootRow) {}

// The count is computed from the array, so another extra child needs just a new entry in
// kPhotoExtras.
PirlPhotoCalendarYearNode::PirlPhotoCalendarYearNode()
    : PirlContainerBase(kPirlPhotoCalendarYearNodeRow, kPhotoExtras,
                        sizeof(kPhotoExtras) / sizeof(kPhotoExtras[0]))
{
    PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "DMS_CDS_PHOTO_DATES_TYPE == %d", 3);
}

int PirlPhotoCalendarYearNode::createObject(PropertyList* properties)
{
    PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "createObject(PropertyList*) enter");
    // The qualified name calls the base version directly; a plain createObject(properties) would
    // come back to this override and recurse without end.
    return PirlContainerBase::createObject(properties);
}

int PirlPhotoCalendarYearNode::createObject(ObjectList* list, PropertyList* properties)
{
    PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "createObject(ObjectList*, PropertyList*) enter");
    return PirlContainerBase::createObject(list, properties);
}

PirlPhotoCalendarYearAll::PirlPhotoCalendarYearAll() : PirlContentContainerBase(kPirlPhotoCalendarYearAllRow)
{
}

// Takes the month table, not the year's, so that the extra child gets type 29.
PirlPhotoCalendarMonthNode::PirlPhotoCalendarMonthNode()
    : PirlContainerBase(kPirlPhotoCalendarMonthNodeRow, kPhotoMonthExtras,
                        sizeof(kPhotoMonthExtras) / sizeof(kPhotoMonthExtras[0]))
{
    PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "DMS_CDS_PHOTO_DATES_TYPE == %d", 3);
}

int PirlPhotoCalendarMonthNode::createObject(PropertyList* properties)
{
    PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "createObject(PropertyList*) enter");
    return PirlContainerBase::createObject(properties);
}

int PirlPhotoCalendarMonthNode::createObject(ObjectList* list, PropertyList* properties)
{
    PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "createObject(ObjectList*, PropertyList*) enter");
    return PirlContainerBase::createObject(list, properties);
}

PirlPhotoCalendarMonthAll::PirlPhotoCalendarMonthAll()
    : PirlContentContainerBase(kPirlPhotoCalendarMonthAllRow)
{
}

PirlPhotoCalendarDayNode::PirlPhotoCalendarDayNode() : PirlContentContainerBase(kPirlPhotoCalendarDayNodeRow)
{
    PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "DMS_CDS_PHOTO_DATES_TYPE == %d", 3);
}

int PirlPhotoCalendarDayNode::createObject(PropertyList* properties)
{
    PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "createObject(PropertyList*) enter");
    return PirlContentContainerBase::createObject(properties);
}

int PirlPhotoCalendarDayNode::createObject(ObjectList* list, PropertyList* properties)
{
    PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "createObject(ObjectList*, PropertyList*) enter");
    return PirlContentContainerBase::createObject(list, properties);
}

PirlPhotoCalendarMonthDayNode::PirlPhotoCalendarMonthDayNode()
    : PirlContentContainerBase(kPirlPhotoCalendarMonthDayNodeRow)
{
    PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "DMS_CDS_PHOTO_DATES_TYPE == %d", 3);
}

int PirlPhotoCalendarMonthDayNode::createObject(PropertyList* properties)
{
    PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "createObject(PropertyList*) enter");
    return PirlContentContainerBase::createObject(properties);
}

int PirlPhotoCalendarMonthDayNode::createObject(ObjectList* list, PropertyList* properties)
{
    PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "createObject(ObjectList*, PropertyList*) enter");
    return PirlContentContainerBase::createObject(list, properties);
}

PirlPhotoCalendarNode::PirlPhotoCalendarNode() : PirlContentContainerBase(kPirlPhotoCalendarNodeRow) {}

PirlPhotoAll::PirlPhotoAll() : PirlContentContainerBase(kPirlPhotoAllRow) {}

PirlVideoCalendarRoot::PirlVideoCalendarRoot() : PirlContainerBase(kPirlVideoCalendarRootRow) {}

PirlVideoCalendarNode::PirlVideoCalendarNode() : PirlContentContainerBase(kPirlVideoCalendarNodeRow) {}

// Unlike a photo year, this passes the row alone, so no extra child is handed to the base.
PirlVideoCalendarYearNode::PirlVideoCalendarYearNode() : PirlContainerBase(kPirlVideoCalendarYearNodeRow)
{
    PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "DMS_CDS_VIDEO_DATES_TYPE == %d", 1);
}

int PirlVideoCalendarYearNode::createObject(PropertyList* properties)
{
    PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "createObject(PropertyList*) enter");
    return PirlContainerBase::createObject(properties);
}

int PirlVideoCalendarYearNode::createObject(ObjectList* list, PropertyList* properties)
{
    PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "createObject(ObjectList*, PropertyList*) enter");
    return PirlContainerBase::createObject(list, properties);
}

PirlVideoCalendarMonthNode::PirlVideoCalendarMonthNode()
    : PirlContentContainerBase(kPirlVideoCalendarMonthNodeRow)
{
    PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "DMS_CDS_VIDEO_DATES_TYPE == %d", 1);
}

int PirlVideoCalendarMonthNode::createObject(PropertyList* properties)
{
    PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "createObject(PropertyList*) enter");
    return PirlContentContainerBase::createObject(properties);
}

int PirlVideoCalendarMonthNode::createObject(ObjectList* list, PropertyList* properties)
{
    PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "createObject(ObjectList*, PropertyList*) enter");
    return PirlContentContainerBase::createObject(list, properties);
}

PirlVideoAll::PirlVideoAll() : PirlContentContainerBase(kPirlVideoAllRow) {}

PirlSearchNode::PirlSearchNode() : PirlContentContainerBase(kPirlSearchNodeRow) {}

} // namespace pirldms
