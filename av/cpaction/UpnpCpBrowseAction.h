// The Browse action of a remote ContentDirectory service, one call per object.
#ifndef UPNP_CP_BROWSE_ACTION_H
#define UPNP_CP_BROWSE_ACTION_H

#include "UpnpCpAvAction.h"

// Keeps the results of one Browse call until the caller collects them. storeOutArgs fills the
// fields, and before that the getters give null or 0. The numbers can be read repeatedly, but the
// result object leaves with the first GetResult and is then the caller's to delete.
class UpnpCpBrowseAction : public UpnpCpAvAction
{
  public:
    UpnpCpBrowseAction(UpnpCpService* service, const char* objectId, UpnpCdsBrowseFlag browseFlag,
                       const VaskCsvString& filter, uint32_t startingIndex, uint32_t requestedCount,
                       const VaskCsvString& sortCriteria);
    ~UpnpCpBrowseAction() override {}

    UpnpCdsResult* GetResult() { return take(m_result); } // hands over
    uint32_t GetNumberReturned() const { return m_numberReturned; }
    uint32_t GetTotalMatches() const { return m_totalMatches; }
    uint32_t GetUpdateID() const { return m_updateId; }

  protected:
    int storeOutArgs() override;

  private:
    // Freed with the action if nobody has taken it.
    std::unique_ptr<UpnpCdsResult> m_result;
    uint32_t m_numberReturned;
    uint32_t m_totalMatches;
    uint32_t m_updateId;
};

#endif
