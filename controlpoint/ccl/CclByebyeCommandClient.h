// The control point as a byebye command sees it. The byebye command itself belongs to the
// application (its Execute calls ExecuteEx, then CommandPerformed).
#ifndef CCL_BYEBYE_COMMAND_CLIENT_H
#define CCL_BYEBYE_COMMAND_CLIENT_H

#include "CclCommandClient.h"

class CclByebyeCommand;

class CclByebyeCommandClient : public CclCommandClient
{
  public:
    ~CclByebyeCommandClient() override {}
    virtual void CommandPerformed(CclByebyeCommand& command) = 0;
};

#endif
