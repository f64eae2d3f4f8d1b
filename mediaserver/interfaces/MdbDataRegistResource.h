// The resource record of an object registered for upload. The application's subclass adds its
// own fields after these.
#ifndef MDB_DATA_REGIST_RESOURCE_H
#define MDB_DATA_REGIST_RESOURCE_H

#include "MdbDataCdsObject.h"

class MdbDataRegistResource
{
  public:
    virtual ~MdbDataRegistResource() {}
    virtual void Init() = 0;

    unsigned char m_value[MDB_PATH_SIZE]; // the res text
    unsigned char m_protocolInfo[MDB_TEXT_SIZE];
    unsigned char m_importPath[MDB_PATH_SIZE];
};

#endif
