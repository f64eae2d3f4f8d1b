// The media database's common part for the core: capabilities, SystemUpdateID, the
// protocolInfo list and the change callbacks, each operation under the database mutex.
#ifndef PIRL_MDB_COMMON_IMPL_H
#define PIRL_MDB_COMMON_IMPL_H

#include "MdbCommon.h"

namespace pirldms
{

class MsDBManagerImpl;

class MdbCommonImpl : public MdbCommon
{
  public:
    explicit MdbCommonImpl(MsDBManagerImpl* db) : m_db(db) {}
    ~MdbCommonImpl() override = default;

    int AddCB_SystemUpdateID(MdbSystemUpdateIdCallback fn, void* context) override;
    int RemoveCB_SystemUpdateID(MdbSystemUpdateIdCallback fn) override;
    int AddCB_PInfo(MdbPInfoCallback fn, void* context) override;
    int RemoveCB_PInfo(MdbPInfoCallback fn) override;
    char const* GetSortCapabilities(MdbUserData* userData) override;
    char const* GetSearchCapabilities(MdbUserData* userData) override;
    int GetSystemUpdateID(unsigned int* id, MdbUserData* userData) override;
    int GetPInfoHandle(int* count, void** handle, MdbUserData* userData) override;
    int GetNextPInfo(void* handle, unsigned char (*entry)[MDB_TEXT_SIZE], MdbUserData* userData) override;
    int ReleasePInfoHandle(void* handle, MdbUserData* userData) override;
    virtual bool IsAvailable() { return true; }
    virtual char const* GetErrorInfo() { return nullptr; }

  private:
    MsDBManagerImpl* m_db; // not owned
};

} // namespace pirldms

#endif
