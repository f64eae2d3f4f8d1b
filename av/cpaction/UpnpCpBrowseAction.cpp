// UpnpCpBrowseAction: binds "Browse" and converts its arguments through the action frame.
#include "UpnpCpBrowseAction.h"

// Prepares a Browse call in the constructor and reads its four results in storeOutArgs. The
// numbers start at 0, so their getters return a defined value even if no result was ever read.
UpnpCpBrowseAction::UpnpCpBrowseAction(UpnpCpService* service, const char* objectId,
                                       UpnpCdsBrowseFlag browseFlag, const VaskCsvString& filter,
                                       uint32_t startingIndex, uint32_t requestedCount,
                                       const VaskCsvString& sortCriteria)
    : UpnpCpAvAction("Browse", service), m_numberReturned(0), m_totalMatches(0), m_updateId(0)
{
    // The wrappers only refer to the parameters; setInArgs is done with them before this statement
    // ends.
    setInArgs(in("ObjectID", objectId), in("BrowseFlag", browseFlag), in("Filter", filter),
              in("StartingIndex", startingIndex), in("RequestedCount", requestedCount),
              in("SortCriteria", sortCriteria));
}

int UpnpCpBrowseAction::storeOutArgs()
{
    // If Result fails, the three numbers are not read.
    return readOutArgs(out("Result", m_result), out("NumberReturned", m_numberReturned),
                       out("TotalMatches", m_totalMatches), out("UpdateID", m_updateId));
}
