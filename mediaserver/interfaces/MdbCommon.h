// The media database's common part as the media-server core sees it: capabilities,
// SystemUpdateID, the protocolInfo list and their change callbacks. Thread contract: MsDBManager.h.
#ifndef MDB_COMMON_H
#define MDB_COMMON_H

#include "MdbDataCdsObject.h"
#include "MdbUserData.h"

typedef void (*MdbSystemUpdateIdCallback)(unsigned int id, void* context);
typedef void (*MdbPInfoCallback)(void* context);

// Every operation returns a database code (VaskImsStatus.h). The MdbUserData argument is
// null from the core.
class MdbCommon
{
  public:
    virtual ~MdbCommon() {}

    // 0 when registered; fn is then called (from any thread) whenever SystemUpdateID changes.
    virtual int AddCB_SystemUpdateID(MdbSystemUpdateIdCallback fn, void* context) = 0;
    // Returns only when no call of fn runs or can follow.
    virtual int RemoveCB_SystemUpdateID(MdbSystemUpdateIdCallback fn) = 0;
    // 0 when registered; fn is called whenever the protocolInfo list changes.
    virtual int AddCB_PInfo(MdbPInfoCallback fn, void* context) = 0;
    // Returns only when no call of fn runs or can follow.
    virtual int RemoveCB_PInfo(MdbPInfoCallback fn) = 0;

    // Comma-separated names (a trailing comma is tolerated), owned by the database; null when
    // there are none.
    virtual const char* GetSortCapabilities(MdbUserData* userData) = 0;
    virtual const char* GetSearchCapabilities(MdbUserData* userData) = 0;
    virtual int GetSystemUpdateID(unsigned int* id, MdbUserData* userData) = 0;

    // An iteration over the protocolInfo entries; the core always releases the handle.
    virtual int GetPInfoHandle(int* count, void** handle, MdbUserData* userData) = 0;
    // 0 and the next entry (at most 256 characters, terminated), or MDB_END_OF_LIST.
    virtual int GetNextPInfo(void* handle, unsigned char (*entry)[MDB_TEXT_SIZE], MdbUserData* userData) = 0;
    virtual int ReleasePInfoHandle(void* handle, MdbUserData* userData) = 0;
};

#endif
