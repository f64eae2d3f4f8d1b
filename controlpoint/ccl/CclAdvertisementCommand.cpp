// The runnable entry shared by the advertisement commands.
#include "CclAdvertisementCommand.h"

CclAdvertisementCommand::CclAdvertisementCommand(CclCommandClient* client, const char* key, int kind)
    : m_client(client), m_key(key), m_kind(kind), m_stopped(false),
      m_allocated(key == nullptr || !m_key.IsNull())
{
}

int CclAdvertisementCommand::Run()
{
    if (!IsStopped()) {
        Execute();
    }
    return 0;
}
