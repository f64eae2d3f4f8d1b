// The M-SEARCH command: on the M-SEARCH worker the client searches for the target (the
// command's key; null is the client's default) with the command's MX, then hears the end.
#ifndef CCL_MSEARCH_COMMAND_H
#define CCL_MSEARCH_COMMAND_H

#include <stdint.h>

#include "CclAdvertisementCommand.h"
#include "CclMSearchCommandClient.h"

class CclMSearchCommand : public CclAdvertisementCommand
{
  public:
    // Kind M-SEARCH; the client is not owned.
    CclMSearchCommand(CclMSearchCommandClient* client, const char* target, uint32_t mx);
    ~CclMSearchCommand() override {}

    void Stop() override {}
    // The client's ExecuteMSearch, then its CommandPerformed.
    void Execute() override;
    virtual void ExecuteEx() {}

    uint32_t GetMX() const { return m_mx; }

  private:
    uint32_t m_mx;
};

#endif
