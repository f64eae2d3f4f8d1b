// UpnpCpSearchAction: binds "Search" and converts its arguments through the action frame.
#include "UpnpCpSearchAction.h"

// Requests one window of search results, set by startingIndex and requestedCount; the filter and
// sort criteria go in as CSV objects rather than raw text.
UpnpCpSearchAction::UpnpCpSearchAction(UpnpCpService* service, const char* containerId,
                                       const char* searchCriteria, const VaskCsvString& filter,
                                       uint32_t startingIndex, uint32_t requestedCount,
                                       const VaskCsvString& sortCriteria)
    : UpnpCpAvAction("Search", service), m_numberReturned(0), m_totalMatches(0), m_updateId(0)
{
    setInArgs(in("ContainerID", containerId), in("SearchCriteria", searchCriteria), in("Filter", filter),
              in("StartingIndex", startingIndex), in("RequestedCount", requestedCount),
              in("SortCriteria", sortCriteria));
}

int UpnpCpSearchAction::storeOutArgs()
{
    // The counts support paging: with a start of 0, 30 returned and 75 total matches, the next
    // request would start at 30.
    return readOutArgs(out("Result", m_result), out("NumberReturned", m_numberReturned),
                       out("TotalMatches", m_totalMatches), out("UpdateID", m_updateId));
}
