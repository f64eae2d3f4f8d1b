// The record in which the media database hands one resource of an object to the media-server
// core. The application's subclass adds its own fields after these.
#ifndef MDB_DATA_CDS_RESOURCE_H
#define MDB_DATA_CDS_RESOURCE_H

#include "MdbDataCdsObject.h"

class MdbDataCdsResource
{
  public:
    virtual ~MdbDataCdsResource() {}
    virtual void Init() = 0;

    unsigned char m_path[MDB_PATH_SIZE]; // empty when the resource has no URL
    unsigned char m_protocolInfo[MDB_TEXT_SIZE];
};

#endif
