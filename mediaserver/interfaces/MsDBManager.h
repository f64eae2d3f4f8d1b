// The media database as the media-server core sees it: created first and destroyed last by the
// factory, it hands out its common, browse and upload parts.
//
// Thread contract of every implementation (MdbCommon, MdbBrowse, MdbUpload included): the parts
// are called on the device server's workers, the streaming workers and the mediator's thread,
// so each operation takes one mutex of the database's own for its whole run. Lock order: the
// ContentDirectory service mutex, the upload list, the database, the query bridge; the database
// never waits for one of the first two. The change-callback lists are locked as well, and a
// Remove of a callback returns only when no call of it runs or can follow.
#ifndef MS_DB_MANAGER_H
#define MS_DB_MANAGER_H

#include "MdbBrowse.h"
#include "MdbCommon.h"
#include "MdbUpload.h"

class MsDBManager
{
  public:
    virtual ~MsDBManager() {}

    // 0, or the factory's initialisation fails.
    virtual int Create() = 0;
    // At tear-down; the result is not used.
    virtual int Destroy() = 0;
    // The parts stay owned by the database. Without a common part there are no capabilities,
    // SystemUpdateID or protocolInfo; without a browse part Browse and Search answer 720.
    virtual MdbCommon* GetCommon() = 0;
    virtual MdbBrowse* GetBrowse() = 0;
    // Null: no uploads (CreateObject answers 720).
    virtual MdbUpload* GetUpload() { return nullptr; }
};

#endif
