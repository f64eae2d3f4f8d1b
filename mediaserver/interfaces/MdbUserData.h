// Per-call context that the media-server core passes to every reading operation of the media
// database; the database may ignore it.
#ifndef MDB_USER_DATA_H
#define MDB_USER_DATA_H

class MdbUserData
{
  public:
    virtual ~MdbUserData() {}
    // A short text naming the kind of context ("iMS" for the core's CDS actions).
    virtual const char* GetType() const = 0;
};

#endif
