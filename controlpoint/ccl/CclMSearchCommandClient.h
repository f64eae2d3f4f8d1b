// The control point as an M-SEARCH command sees it.
#ifndef CCL_MSEARCH_COMMAND_CLIENT_H
#define CCL_MSEARCH_COMMAND_CLIENT_H

#include "CclCommandClient.h"

class CclMSearchCommand;

// Called on the M-SEARCH worker; the search runs on that thread.
class CclMSearchCommandClient : public CclCommandClient
{
  public:
    ~CclMSearchCommandClient() override {}
    virtual void CommandPerformed(CclMSearchCommand& command) = 0;
    virtual void ExecuteMSearch(CclMSearchCommand& command) = 0;
};

#endif
