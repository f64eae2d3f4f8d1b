// The record of an object that CreateObject registers with the media database and that the
// later upload completes. The application's subclass adds its own fields after these.
#ifndef MDB_DATA_REGIST_OBJECT_H
#define MDB_DATA_REGIST_OBJECT_H

#include "MdbDataCdsObject.h"

class MdbDataRegistObject
{
  public:
    virtual ~MdbDataRegistObject() {}
    virtual void Init() = 0;

    unsigned char m_objectId[MDB_TEXT_SIZE];
    unsigned char m_title[MDB_TEXT_SIZE];
    unsigned char m_upnpClass[MDB_TEXT_SIZE];
    unsigned char m_restricted[MDB_FLAG_SIZE];
    unsigned char m_parentId[MDB_TEXT_SIZE];
    unsigned char m_importPath[MDB_TEXT_SIZE];
};

#endif
