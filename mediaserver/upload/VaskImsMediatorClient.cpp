// The mediator's calling end.
#include "VaskImsMediatorClient.h"

#include <memory>
#include <new>

#include "PplString.h"
#include "VaskStatus.h"

// Runs actions without a server: SendAction hands the message text to Send, which parses it again
// and calls DoAction with the id. DoAction takes the list's lock for the action.
// RegisterCancelCallback bypasses that route, so it takes the lock itself.
VaskImsMediatorClient::VaskImsMediatorClient(vaskImsMediatorUploadList* uploadList,
                                             VaskImsMediatorAction* action)
    : VaskImsMediator(uploadList, action)
{
}

VaskImsMediatorClient::~VaskImsMediatorClient() {}

int VaskImsMediatorClient::Send(const char* text, size_t length)
{
    if (text == nullptr || length == 0) {
        return VASK_ERR_FAILURE;
    }
    std::unique_ptr<VaskCsvString> message(new (std::nothrow) VaskCsvString(text));
    if (!message) {
        return VASK_ERR_NO_MEMORY;
    }
    // The id is element 2 and at least one element must follow it; the exact count is checked by
    // the action.
    if (!message->IsValid() || message->GetCount() <= 3) {
        return VASK_ERR_FAILURE;
    }
    uint32_t id = 0;
    if (PplStrToUInt32(message->GetElement(2), &id) != PPL_STATUS_OK) {
        return VASK_ERR_FAILURE;
    }
    return DoAction(id, message.get(), this);
}

int VaskImsMediatorClient::RegisterCancelCallback(void* userData, const char* filePath,
                                                  VaskImsMediatorCancelFunction fn)
{
    vaskImsMediatorUploadList* list = GetUploadList();
    if (list == nullptr || filePath == nullptr) {
        return VASK_ERR_ABSENT;
    }
    // Held until return, so an action cannot delete the record between the search and the two
    // writes below.
    vaskImsUploadListGuard guard(list);
    CreateObjectDataList* record = nullptr;
    for (int k = 0; k < vaskImsMediatorUploadList::LIST_COUNT && record == nullptr; ++k) {
        record = list->SearchByImportUri(filePath, vaskImsMediatorUploadList::ListKind(k));
    }
    if (record == nullptr) {
        return VASK_ERR_ABSENT;
    }
    // Replaces an earlier function; a null one is stored as given.
    record->m_cancel = fn;
    record->m_cancelUserData = userData;
    return VASK_OK;
}
