// The record in which the media database hands one object of a Browse or Search answer to the
// media-server core. The application's subclass adds its own fields after these.
#ifndef MDB_DATA_CDS_OBJECT_H
#define MDB_DATA_CDS_OBJECT_H

// Widths of the records' text fields, terminator included.
enum {
    MDB_TEXT_SIZE = 257,  // ids, titles, classes, protocolInfo values
    MDB_FLAG_SIZE = 2,    // "0" or "1"
    MDB_PATH_SIZE = 1025, // resource paths and values
};

// Every field is a NUL-terminated byte array; the database writes at most size - 1 bytes.
class MdbDataCdsObject
{
  public:
    virtual ~MdbDataCdsObject() {}
    // Empties every field (of the subclass too).
    virtual void Init() = 0;

    unsigned char m_objectId[MDB_TEXT_SIZE];
    unsigned char m_title[MDB_TEXT_SIZE];     // dc:title
    unsigned char m_upnpClass[MDB_TEXT_SIZE]; // upnp:class
    unsigned char m_restricted[MDB_FLAG_SIZE];
    unsigned char m_parentId[MDB_TEXT_SIZE];
};

#endif
