// The mediator base: bindings, messages and the locked execution of actions.
#include "VaskImsMediator.h"

#include <stdio.h>
#include <string.h>

#include <memory>
#include <new>

#include "VaskImsMediatorAction.h"
#include "VaskStatus.h"

// Turns actions into CSV texts and executes received ones through a bound action object.
// SendAction serializes and passes the text to Send, while BuildMessage parses the same text back
// into a message. DoAction runs a message under the upload list's lock when a list is bound. The
// list and the action are static, so all mediators share one binding, set by the constructor and
// cleared by Unbind.
const char* const VaskImsMediator::m_NULL_ARGUMENT = "-NULL-";
const char* const VaskImsMediator::m_END_MARK = "\r\n";

std::atomic<vaskImsMediatorUploadList*> VaskImsMediator::s_uploadList{nullptr};
std::atomic<VaskImsMediatorAction*> VaskImsMediator::s_action{nullptr};

VaskImsMediator::VaskImsMediator(vaskImsMediatorUploadList* uploadList, VaskImsMediatorAction* action)
{
    // Null leaves the current binding, so a mediator built with nulls uses what an earlier one
    // bound; a non-null pointer replaces it for all.
    if (uploadList != nullptr) {
        s_uploadList.store(uploadList);
    }
    if (action != nullptr) {
        s_action.store(action);
    }
}

// The bindings stay after destruction. Whoever owns the list or action must call Unbind before
// freeing it, or DoAction would load a dangling pointer.
VaskImsMediator::~VaskImsMediator() {}

void VaskImsMediator::Unbind(vaskImsMediatorUploadList* uploadList, VaskImsMediatorAction* action)
{
    if (uploadList != nullptr) {
        vaskImsMediatorUploadList* expected = uploadList;
        // Clears the binding only while it is still this object; one bound later by another
        // mediator stays. The exchange overwrites its first argument on failure, hence the local
        // copy.
        s_uploadList.compare_exchange_strong(expected, nullptr);
    }
    if (action != nullptr) {
        VaskImsMediatorAction* expected = action;
        s_action.compare_exchange_strong(expected, nullptr);
    }
}

int VaskImsMediator::InitServer()
{
    // Only the action is required, since DoAction also works without an upload list.
    return s_action.load() != nullptr ? VASK_OK : VASK_ERR_FAILURE;
}
int VaskImsMediator::CleanUp()
{
    return VASK_ERR_FAILURE;
}
int VaskImsMediator::CreateCleanUpThread()
{
    return VASK_ERR_FAILURE;
}
int VaskImsMediator::CreateAutoDeleteThread()
{
    return VASK_ERR_FAILURE;
}
int VaskImsMediator::CreateRecvThread()
{
    return VASK_ERR_FAILURE;
}
int VaskImsMediator::Send(const char*, size_t)
{
    // With this body SendAction fails even when the text was built.
    return VASK_ERR_FAILURE;
}
int VaskImsMediator::autoDelete()
{
    return VASK_ERR_FAILURE;
}
int VaskImsMediator::recv(char*, int)
{
    return VASK_ERR_FAILURE;
}
int VaskImsMediator::Join()
{
    return VASK_ERR_FAILURE;
}
int VaskImsMediator::RegisterCancelCallback(void*, const char*, VaskImsMediatorCancelFunction)
{
    return VASK_ERR_FAILURE;
}
int VaskImsMediator::joinCleanUpThread()
{
    return VASK_ERR_FAILURE;
}
int VaskImsMediator::joinAutoDeleteThread()
{
    return VASK_ERR_FAILURE;
}
int VaskImsMediator::joinRecvThread()
{
    return VASK_ERR_FAILURE;
}

int VaskImsMediator::DoAction(unsigned int id, const VaskCsvString* message, VaskImsMediator* sender)
{
    // Each pointer is loaded once, so the null test, the guard and Exec see the same object even
    // if the binding changes meanwhile.
    VaskImsMediatorAction* action = s_action.load();
    vaskImsMediatorUploadList* list = s_uploadList.load();
    if (action == nullptr) {
        return VASK_ERR_FAILURE;
    }
    if (list == nullptr) {
        return action->Exec(id, message, sender);
    }
    // Lock order: the upload list, then the database inside the action.
    vaskImsUploadListGuard guard(list);
    // The result is computed before the guard is destroyed, so the lock covers the whole Exec.
    return action->Exec(id, message, sender);
}

// On success the caller owns the text and frees it with delete[]; on failure it is null.
int VaskImsMediator::serialize(const ContextID& context, unsigned int id, const char* const* arguments,
                               int count, char** text)
{
    *text = nullptr;
    if (count < 0 || (count > 0 && arguments == nullptr)) {
        return VASK_ERR_INVALID;
    }
    // Four extra elements: two context numbers, the id and the end mark. Two arguments "x" and
    // null give six elements: a, b, id, "x", "-NULL-" and the mark.
    std::unique_ptr<VaskCsvString> csv(new (std::nothrow) VaskCsvString(count + 4));
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[m_MESSAGE_SIZE]);
    if (!csv || !buffer) {
        return VASK_ERR_NO_MEMORY;
    }
    // 16 characters hold the longest values: 10 digits for "%u", or a sign and 10 digits for "%d",
    // plus the NUL.
    char number[3][16];
    snprintf(number[0], sizeof number[0], "%u", context.a);
    snprintf(number[1], sizeof number[1], "%u", context.b);
    snprintf(number[2], sizeof number[2], "%d", int(id));
    int result = VASK_OK;
    for (int i = 0; i < 3 && result == VASK_OK; ++i) {
        result = csv->AddElement(number[i]);
    }
    for (int i = 0; i < count && result == VASK_OK; ++i) {
        // Null becomes a marker so that later arguments keep their positions; a real argument
        // "-NULL-" looks the same in the text.
        result = csv->AddElement(arguments[i] != nullptr ? arguments[i] : m_NULL_ARGUMENT);
    }
    if (result == VASK_OK) {
        result = csv->AddElement(m_END_MARK);
    }
    if (result == VASK_OK) {
        result = csv->Serialize(buffer.get(), m_MESSAGE_SIZE);
    }
    if (result != VASK_OK) {
        return result;
    }
    *text = buffer.release();
    return VASK_OK;
}

int VaskImsMediator::SendAction(const ContextID& context, unsigned int id, const char* const* arguments,
                                int count)
{
    char* text = nullptr;
    int result = serialize(context, id, arguments, count, &text);
    if (result != VASK_OK) {
        return result;
    }
    std::unique_ptr<char[]> owner(text);
    // The text is freed when this returns, so Send must not keep the pointer. The length excludes
    // the NUL.
    return Send(text, strlen(text));
}

// Goes through the text form, so the message has the same elements as one parsed from sent text.
// The caller owns the result.
int VaskImsMediator::BuildMessage(const ContextID& context, unsigned int id, const char* const* arguments,
                                  int count, VaskCsvString** message)
{
    *message = nullptr;
    char* text = nullptr;
    int result = serialize(context, id, arguments, count, &text);
    if (result != VASK_OK) {
        return result;
    }
    std::unique_ptr<char[]> owner(text);
    VaskCsvString* parsed = new (std::nothrow) VaskCsvString(text);
    if (parsed == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    if (!parsed->IsValid()) {
        delete parsed;
        return VASK_ERR_FAILURE;
    }
    *message = parsed;
    return VASK_OK;
}
