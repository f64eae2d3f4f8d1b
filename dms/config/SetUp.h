// The media database's set-up files in its base directory: the fixed part of the content tree
// (container.txt), the SystemUpdateID, the offered protocolInfo strings and the search and sort
// capabilities. Read when the database is created; only SystemUpdateID.txt is written back.
#ifndef PIRL_SET_UP_H
#define PIRL_SET_UP_H

#include "PirlAndroidContainers.h"
#include "PirlString8.h"
#include "PplFile.h"

namespace pirldms
{

class CapabilitiesList;
class ObjectList;
class PropertyList;
class ProtocolInfoList;
class SystemUpdateID;
struct st_resourceNode;

// One name/value pair of the record list that Java hands over.
struct _PirlContentValues {
    android::String8 mName;
    android::String8 mValue;
};

class SetUp
{
  public:
    enum { PATH_SIZE = 4096, LINE_SIZE = 2048 };

    SetUp();
    virtual ~SetUp() = default;

    // Keeps at most 4095 characters; one trailing '/' is removed.
    void SetResourcePath(char const* path);
    char const* GetResourcePath() const { return m_resourcePath; }

    // Reads the five files into new objects that belong to the caller; 0, or -1 with every
    // out-value null.
    virtual int Read(ObjectList** objects, SystemUpdateID** updateId, ProtocolInfoList** protocolInfo,
                     CapabilitiesList** capabilities);
    // Rewrites SystemUpdateID.txt when it exists (never creates it); always 0.
    virtual int Write(ObjectList const* objects, SystemUpdateID const* updateId,
                      ProtocolInfoList const* protocolInfo, CapabilitiesList const* capabilities);
    // Adds the records of a name/value list to the list; 0, or -1 when a record could not be
    // added (that record is freed, the records added before stay).
    int SetCDSObject(ObjectList* objects, android::List<_PirlContentValues*>& values);

    SetUp(const SetUp&) = delete;
    SetUp& operator=(const SetUp&) = delete;

  private:
    // The file's path into out (PATH_SIZE bytes); false when it would be cut.
    bool FilePath(char const* name, char* out) const;

    char m_resourcePath[PATH_SIZE];
};

} // namespace pirldms

#endif
