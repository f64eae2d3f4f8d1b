// The core's X_GetTrovelInfo action: a placeholder that answers every request as not
// implemented; an application that serves the action supplies its own.
#ifndef VASK_IMS_CDS_X_GET_TROVEL_INFO_H
#define VASK_IMS_CDS_X_GET_TROVEL_INFO_H

#include <stdint.h>

#include "MsDBManager.h"

class VaskImsCdsActionFactory;

class VaskImsCdsX_GetTrovelInfo
{
  public:
    // Neither is owned.
    VaskImsCdsX_GetTrovelInfo(VaskImsCdsActionFactory* factory, MsDBManager* db)
        : m_pFactory(factory), m_pDatabase(db)
    {
    }
    virtual ~VaskImsCdsX_GetTrovelInfo() {}

    virtual int Init() { return 0; }
    // The outputs stay as the service cleared them; 501.
    virtual int DoX_GetTrovelInfo(const char* trackId, const char* trovelMode, char** genreObjectId,
                                  char** artistObjectId, char** albumObjectId, char** yearObjectId,
                                  char** moodObjectId, char** trackObjectId, uint32_t* containerIndex,
                                  uint32_t* trackIndex, uint32_t* trackCount);

    VaskImsCdsX_GetTrovelInfo(const VaskImsCdsX_GetTrovelInfo&) = delete;
    VaskImsCdsX_GetTrovelInfo& operator=(const VaskImsCdsX_GetTrovelInfo&) = delete;

  protected:
    VaskImsCdsActionFactory* m_pFactory;
    MsDBManager* m_pDatabase;
};

#endif
