// The byebye command: on the advertisement worker it tells its client that the device said
// goodbye. Kept beside the core because the core reads the command's UDN; the application
// may derive from it (ExecuteEx is its hook).
#ifndef CCL_BYEBYE_COMMAND_H
#define CCL_BYEBYE_COMMAND_H

#include "CclAdvertisementCommand.h"
#include "CclByebyeCommandClient.h"

class CclByebyeCommand : public CclAdvertisementCommand
{
  public:
    // Kind byebye, keyed by the UDN; the client is not owned.
    CclByebyeCommand(CclByebyeCommandClient* client, const char* udn)
        : CclAdvertisementCommand(client, udn, KIND_BYEBYE)
    {
    }
    ~CclByebyeCommand() override {}

    void Stop() override {}
    // ExecuteEx, then the client's CommandPerformed.
    void Execute() override
    {
        ExecuteEx();
        if (m_client != nullptr) {
            static_cast<CclByebyeCommandClient*>(m_client)->CommandPerformed(*this);
        }
    }
    virtual void ExecuteEx() {}
};

#endif
