// The media server's ContentDirectory: the CDS actions under the service mutex, the sort check
// against SortCapabilities, and SystemUpdateID from the database.
#include "VaskImsContentDirectory.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <new>

#include "UpnpStatus.h"
#include "VaskImsCdsActionFactory.h"
#include "VaskImsCdsBrowse.h"
#include "VaskImsCdsCreateObject.h"
#include "VaskImsCdsSearch.h"
#include "VaskImsCdsX_GetTrovelInfo.h"
#include "VaskImsStatus.h"
#include "VaskStatus.h"
#include "VaskUtil.h"
#include "vaskImsSpec.h"

namespace
{

// Copies text into buffer (at most size - 1 characters) without one trailing comma.
void copyCapabilities(const char* text, char* buffer, unsigned size)
{
    // Longer text is cut, not refused. The comma is looked for afterwards, so one left at the cut
    // goes too: "a,b," becomes "a,b".
    snprintf(buffer, size, "%s", text);
    size_t length = strlen(buffer);
    if (length > 0 && buffer[length - 1] == ',') {
        buffer[length - 1] = '\0';
    }
}

// The list as one text, for the CDS actions that take texts; null when memory runs out.
char* joinCsv(const UpnpCsvString* list)
{
    size_t size = 1;
    const int count = list != nullptr ? list->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        const char* element = list->GetElementString(i);
        // Twice the length leaves room for an escape before each character, and one more for the
        // separator. "dc:title" and "res" give 1 + 17 + 7 = 25 bytes.
        size += (element != nullptr ? 2 * strlen(element) : 0) + 1;
    }
    char* text = new (std::nothrow) char[size];
    if (text == nullptr) {
        return nullptr;
    }
    text[0] = '\0';
    // A null or empty list and one that cannot be serialised all give the empty text, so null
    // means only that memory ran out.
    if (count > 0 && list->Serialize(text, static_cast<long>(size)) != 0) {
        text[0] = '\0';
    }
    return text;
}

void clearText(char** text)
{
    // The caller may pass null for a text output it does not want. An old pointer is overwritten,
    // not freed.
    if (text != nullptr) {
        *text = nullptr;
    }
}

} // namespace

VaskImsContentDirectory::VaskImsContentDirectory(MsDBManager* db, VaskImsCdsActionFactory* actions)
    : UpnpContentDirectory(m_CONTROL_URL, m_EVENT_SUB_URL, UpnpCdsHandleActionRequest,
                           UpnpCdsHandleSubscriptionRequest),
      m_streamingPort(0), m_maxResults(0), m_pDatabase(db), m_pActionFactory(actions), m_addresses(nullptr),
      m_addressCount(0), m_initialised(false), m_callbackAdded(false), m_variablesRead(false)
{
    const bool baseReady = IsReady();
    vaskImsSpec* spec = vaskImsSpec::GetInstance(nullptr);
    if (spec == nullptr) {
        return;
    }
    // Read before the base is checked, so both numbers are set even if the service itself is not
    // ready.
    m_streamingPort = spec->GetStreamingPortNumber();
    m_maxResults = spec->GetMaxNumOfCdsResult();
    if (!baseReady) {
        return;
    }
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[CAPABILITIES_SIZE]);
    if (!buffer) {
        return;
    }
    // The three reads share one buffer, so each value must be stored before the next read. The
    // first failure skips the rest and leaves m_variablesRead false, and Init then registers
    // nothing.
    bool ok = getSortCapabilities(buffer.get(), CAPABILITIES_SIZE) &&
              m_pStateVariable->InitValue(SORT_CAPABILITIES, buffer.get()) == 0;
    ok = ok && getSearchCapabilities(buffer.get(), CAPABILITIES_SIZE) &&
         m_pStateVariable->InitValue(SEARCH_CAPABILITIES, buffer.get()) == 0;
    ok = ok && getSystemUpdateID(buffer.get(), UPDATE_ID_SIZE) &&
         m_pStateVariable->InitValue(SYSTEM_UPDATE_ID, buffer.get()) == 0;
    m_variablesRead = ok;
}

int VaskImsContentDirectory::Init()
{
    // Registered only once the object is complete: the callback may run on a database thread at
    // once and calls virtual members of the service.
    if (m_variablesRead && !m_callbackAdded) {
        // A set m_variablesRead proves that m_pDatabase and its common part were there, so neither
        // is checked again. The return value stays VASK_OK when the registration fails;
        // m_initialised then stays false.
        m_callbackAdded = m_pDatabase->GetCommon()->AddCB_SystemUpdateID(UpdateSUID, this) == MDB_OK;
        m_initialised = m_callbackAdded;
    }
    return VASK_OK;
}

VaskImsContentDirectory::~VaskImsContentDirectory()
{
    // First, so that the database drops its pointer to this object before the members go away.
    RemoveCallback();
    freeAddresses();
}

void VaskImsContentDirectory::RemoveCallback()
{
    if (m_callbackAdded) {
        // Cleared before the removal, so that an update arriving in between is dropped by
        // setSystemUpdateID. Calling this again, as the destructor may do, has no effect.
        m_initialised = false;
        m_pDatabase->GetCommon()->RemoveCB_SystemUpdateID(UpdateSUID);
        m_callbackAdded = false;
    }
}

void VaskImsContentDirectory::freeAddresses()
{
    // m_addressCount covers only entries whose address was copied; the array itself is freed even
    // when the count is 0. The resets let this run repeatedly.
    for (uint32_t i = 0; i < m_addressCount; ++i) {
        delete[] m_addresses[i].ipAddress;
        delete[] m_addresses[i].netmask;
    }
    delete[] m_addresses;
    m_addresses = nullptr;
    m_addressCount = 0;
}

int VaskImsContentDirectory::SetIPAddress(const UpnpAddress* addresses, unsigned count)
{
    // Browse and Search pass m_addresses on while holding this mutex, so the array cannot be
    // replaced under a running query.
    VaskMutexGuard lock(m_mutex);
    freeAddresses();
    if (addresses == nullptr || count == 0) {
        return VASK_OK;
    }
    // The () leaves netmask null, as the loop fills only address and port, and freeAddresses can
    // delete[] it all the same.
    m_addresses = new (std::nothrow) VaskImsNwAddress[count]();
    if (m_addresses == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    for (unsigned i = 0; i < count; ++i) {
        m_addresses[i].ipAddress =
            vaskUtilStrDup(addresses[i].ipAddress != nullptr ? addresses[i].ipAddress : "");
        m_addresses[i].port = static_cast<uint32_t>(addresses[i].port);
        if (m_addresses[i].ipAddress == nullptr) {
            return VASK_ERR_NO_MEMORY;
        }
        // Raised only after the copy succeeded. If memory runs out at index 2, entries 0 and 1
        // stay in use and the count is 2, although the call fails.
        m_addressCount = i + 1;
    }
    return VASK_OK;
}

bool VaskImsContentDirectory::getSearchCapabilities(char* buffer, unsigned size)
{
    MdbCommon* common = m_pDatabase != nullptr ? m_pDatabase->GetCommon() : nullptr;
    const char* text = common != nullptr ? common->GetSearchCapabilities(nullptr) : nullptr;
    if (text == nullptr) {
        return false;
    }
    // Cuts the text to size and drops a trailing comma; an empty capability text still counts as
    // success.
    copyCapabilities(text, buffer, size);
    return true;
}

bool VaskImsContentDirectory::getSortCapabilities(char* buffer, unsigned size)
{
    MdbCommon* common = m_pDatabase != nullptr ? m_pDatabase->GetCommon() : nullptr;
    const char* text = common != nullptr ? common->GetSortCapabilities(nullptr) : nullptr;
    // Null stands for a missing database, a missing common part or no text from it; the buffer is
    // then left as it was.
    if (text == nullptr) {
        return false;
    }
    copyCapabilities(text, buffer, size);
    return true;
}

bool VaskImsContentDirectory::getSystemUpdateID(char* buffer, unsigned size)
{
    MdbCommon* common = m_pDatabase != nullptr ? m_pDatabase->GetCommon() : nullptr;
    unsigned int id = 0;
    if (common == nullptr || common->GetSystemUpdateID(&id, nullptr) != MDB_OK) {
        return false;
    }
    // A ui4: printed unsigned, so that the largest value reads back.
    snprintf(buffer, size, "%u", id);
    return true;
}

void VaskImsContentDirectory::UpdateSUID(unsigned int id, void* self)
{
    if (self != nullptr) {
        // self is the pointer Init gave to AddCB_SystemUpdateID, so the cast must name the same
        // class.
        static_cast<VaskImsContentDirectory*>(self)->setSystemUpdateID(id);
    }
}

bool VaskImsContentDirectory::setSystemUpdateID(unsigned int id)
{
    char text[UPDATE_ID_SIZE];
    snprintf(text, sizeof text, "%u", id);
    // Drops updates that arrive before Init has finished or after RemoveCallback has begun.
    // m_mutex is not taken on this path, so the database's thread does not wait here for a running
    // query.
    if (!m_initialised.load()) {
        return false;
    }
    // GetValue hands out a new[] copy, which the unique_ptr frees. If the variable already reads
    // "7", an update to 7 answers false and sets nothing; with no current value the new one is
    // set.
    std::unique_ptr<char[]> current(m_pStateVariable->GetValue(SYSTEM_UPDATE_ID));
    if (current && strcmp(current.get(), text) == 0) {
        return false;
    }
    return m_pStateVariable->SetValue(SYSTEM_UPDATE_ID, text) == 0;
}

// Checks each criterion against SortCapabilities and writes the accepted ones to out, joined by
// commas. No criteria give an empty text and VASK_OK.
int VaskImsContentDirectory::checkSortCriteria(const UpnpCsvString* sortCriteria, unsigned size, char* out)
{
    if (out == nullptr || size == 0) {
        return VASK_ERR_INVALID;
    }
    out[0] = '\0';
    std::unique_ptr<char[]> capsText(m_initialised.load() ? m_pStateVariable->GetValue(SORT_CAPABILITIES)
                                                          : nullptr);
    // A service that is not initialised ends here with the same code as a lack of memory, even
    // without any sort criteria. So until Init has registered the callback, no Browse or Search
    // gets past this check.
    if (!capsText) {
        return VASK_ERR_NO_MEMORY;
    }
    UpnpCsvString caps(capsText.get());
    const int count = sortCriteria != nullptr ? sortCriteria->GetCount() : 0;
    if (count == 0) {
        return VASK_OK;
    }
    size_t used = 0;
    for (int i = 0; i < count; ++i) {
        const char* criterion = sortCriteria->GetElementString(i);
        // An empty element ends the list; those after it are neither checked nor copied.
        if (criterion == nullptr || criterion[0] == '\0') {
            break;
        }
        // The sign is required and is not part of the looked-up name: "+dc:title" is searched as
        // "dc:title". One bad criterion refuses the whole list, and out is emptied so that no
        // partial order remains.
        if ((criterion[0] != '+' && criterion[0] != '-') || !caps.IsIncluded(criterion + 1)) {
            out[0] = '\0';
            return IMS_CDS_ERR_BAD_SORT_CRITERIA;
        }
        const size_t length = strlen(criterion);
        // The comma counts from the second criterion on, and the strict comparison keeps a byte
        // for the terminator. "+a" gives used = 2; "-b" then needs 3, and "+a,-b" ends with used =
        // 5.
        const size_t needed = length + (used > 0 ? 1 : 0);
        if (used + needed < size) {
            if (used > 0) {
                out[used++] = ',';
            }
            memcpy(out + used, criterion, length);
            used += length;
            out[used] = '\0';
        }
    }
    return VASK_OK;
}

int VaskImsContentDirectory::DoBrowse(const char* objectId, UpnpCdsBrowseFlag flag,
                                      const UpnpMmFilter* filter, uint32_t startingIndex,
                                      uint32_t requestedCount, const UpnpCsvString* sortCriteria,
                                      UpnpCdsResult** result, uint32_t* numberReturned,
                                      uint32_t* totalMatches, uint32_t* updateId)
{
    // Browse has no criteria, so null is passed; runQuery does not use that argument when search
    // is false.
    return runQuery(false, objectId, nullptr, flag, filter, startingIndex, requestedCount, sortCriteria,
                    result, numberReturned, totalMatches, updateId);
}

int VaskImsContentDirectory::DoSearch(const char* containerId, const char* searchCriteria,
                                      const UpnpMmFilter* filter, uint32_t startingIndex,
                                      uint32_t requestedCount, const UpnpCsvString* sortCriteria,
                                      UpnpCdsResult** result, uint32_t* numberReturned,
                                      uint32_t* totalMatches, uint32_t* updateId)
{
    // The browse flag only fills the parameter here; runQuery does not read it for a search.
    return runQuery(true, containerId, searchCriteria, UPNP_CDS_BROWSE_DIRECT_CHILDREN, filter, startingIndex,
                    requestedCount, sortCriteria, result, numberReturned, totalMatches, updateId);
}

int VaskImsContentDirectory::runQuery(bool search, const char* id, const char* searchCriteria,
                                      UpnpCdsBrowseFlag flag, const UpnpMmFilter* filter,
                                      uint32_t startingIndex, uint32_t requestedCount,
                                      const UpnpCsvString* sortCriteria, UpnpCdsResult** result,
                                      uint32_t* numberReturned, uint32_t* totalMatches, uint32_t* updateId)
{
    // Held to the end, so the actions run one at a time and m_addresses stays valid while they use
    // it. The outputs are cleared before the first check, so every early return leaves the counts
    // at 0.
    VaskMutexGuard lock(m_mutex);
    *result = nullptr;
    *numberReturned = 0;
    *totalMatches = 0;
    *updateId = 0;
    VaskImsCdsBrowse* browse = m_pActionFactory != nullptr ? m_pActionFactory->GetBrowse() : nullptr;
    VaskImsCdsSearch* searchAction = m_pActionFactory != nullptr ? m_pActionFactory->GetSearch() : nullptr;
    // Only the action that is needed must exist: a factory without Search still serves Browse.
    if ((search && searchAction == nullptr) || (!search && browse == nullptr)) {
        return UPNP_ERR_DEV_INVALID_ACTION;
    }
    char sort[SORT_OUTPUT_SIZE];
    // The action receives the checked text from sort, not the client's list. A refused criterion
    // ends the call before the database is searched.
    int rc = checkSortCriteria(sortCriteria, sizeof sort, sort);
    if (rc != VASK_OK) {
        return rc;
    }
    // The actions need the address on which the request came in, so without one the query cannot
    // be answered.
    const char* local = GetSoapLocalIpAddress();
    if (local == nullptr) {
        return IMS_CDS_ERR_CANNOT_PROCESS;
    }
    std::unique_ptr<char[]> filterText(joinCsv(filter));
    if (!filterText) {
        return VASK_ERR_NO_MEMORY;
    }
    // Local counters keep the caller's outputs at 0 until everything has succeeded. The update id
    // reported by the action goes to ignored; the one returned is read from the database below.
    unsigned returned = 0;
    unsigned total = 0;
    unsigned ignored = 0;
    if (search) {
        rc = searchAction->DoSearch(id, searchCriteria, filterText.get(), startingIndex, requestedCount, sort,
                                    local, m_addresses, m_addressCount, result, &returned, &total, &ignored);
    } else {
        rc = browse->DoBrowse(id, flag, filterText.get(), startingIndex, requestedCount, sort, local,
                              m_addresses, m_addressCount, result, &returned, &total, &ignored);
    }
    // The action's code goes back unchanged, with the counts and the update id still 0.
    if (rc != VASK_OK) {
        return rc;
    }
    char idText[UPDATE_ID_SIZE];
    char* end = nullptr;
    unsigned long value = 0;
    if (getSystemUpdateID(idText, sizeof idText)) {
        value = strtoul(idText, &end, 10);
    }
    // end stays null when the id could not be read, equals idText when there was no digit, and
    // points at a leftover character otherwise. The last test matters where unsigned long is wider
    // than 32 bits: 4294967295 passes, 4294967296 does not.
    if (end == nullptr || end == idText || *end != '\0' || value > 0xFFFFFFFFul) {
        // The action has already built a result; it is deleted and reset here, because the caller
        // gets an error and must not receive an object with it.
        delete *result;
        *result = nullptr;
        return IMS_CDS_ERR_CANNOT_PROCESS;
    }
    *numberReturned = returned;
    *totalMatches = total;
    *updateId = static_cast<uint32_t>(value);
    return VASK_OK;
}

int VaskImsContentDirectory::DoCreateObject(const char* containerId, const UpnpCdsResult* elements,
                                            char** objectId, UpnpCdsResult** result)
{
    // The same mutex as for the queries, so an object is not created while a Browse or Search is
    // running.
    VaskMutexGuard lock(m_mutex);
    *objectId = nullptr;
    *result = nullptr;
    VaskImsCdsCreateObject* action =
        m_pActionFactory != nullptr ? m_pActionFactory->GetCreateObject() : nullptr;
    // A missing factory and a factory without this action get the same answer, as in runQuery.
    if (action == nullptr) {
        return UPNP_ERR_DEV_INVALID_ACTION;
    }
    const char* local = GetSoapLocalIpAddress();
    if (local == nullptr) {
        return IMS_CDS_ERR_CANNOT_PROCESS;
    }
    // Both outputs are null up to this point; what they hold afterwards, and the code, come from
    // the action alone.
    return action->DoCreateObject(containerId, elements, local, objectId, result);
}

int VaskImsContentDirectory::DoX_GetTrovelInfo(const char* trackId, const char* trovelMode,
                                               char** genreObjectId, char** artistObjectId,
                                               char** albumObjectId, char** yearObjectId, char** moodObjectId,
                                               char** trackObjectId, uint32_t* containerIndex,
                                               uint32_t* trackIndex, uint32_t* trackCount)
{
    VaskMutexGuard lock(m_mutex);
    // Cleared before the action is looked up, since the core's placeholder writes no output and
    // the early return below sets none either. The six texts may be null pointers, but the three
    // counters are written unchecked and must be given.
    clearText(genreObjectId);
    clearText(artistObjectId);
    clearText(albumObjectId);
    clearText(yearObjectId);
    clearText(moodObjectId);
    clearText(trackObjectId);
    *containerIndex = 0;
    *trackIndex = 0;
    *trackCount = 0;
    VaskImsCdsX_GetTrovelInfo* action =
        m_pActionFactory != nullptr ? m_pActionFactory->GetX_GetTrovelInfo() : nullptr;
    if (action == nullptr) {
        return UPNP_ERR_DEV_INVALID_ACTION;
    }
    return action->DoX_GetTrovelInfo(trackId, trovelMode, genreObjectId, artistObjectId, albumObjectId,
                                     yearObjectId, moodObjectId, trackObjectId, containerIndex, trackIndex,
                                     trackCount);
}
