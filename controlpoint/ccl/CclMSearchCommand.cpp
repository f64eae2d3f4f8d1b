// The M-SEARCH command.
#include "CclMSearchCommand.h"

CclMSearchCommand::CclMSearchCommand(CclMSearchCommandClient* client, const char* target, uint32_t mx)
    : CclAdvertisementCommand(client, target, KIND_MSEARCH), m_mx(mx)
{
}

void CclMSearchCommand::Execute()
{
    // The constructor takes only a CclMSearchCommandClient, which is what makes this cast from the
    // base class's client pointer valid; nothing checks it at run time.
    CclMSearchCommandClient* client = static_cast<CclMSearchCommandClient*>(m_client);
    if (client == nullptr) {
        return;
    }
    client->ExecuteMSearch(*this);
    client->CommandPerformed(*this);
}
