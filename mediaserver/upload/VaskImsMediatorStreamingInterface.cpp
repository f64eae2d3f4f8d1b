// The streaming side of the mediator messages.
#include "VaskImsMediatorStreamingInterface.h"

#include <stdio.h>

#include "VaskStatus.h"

// Turns upload events into numbered actions with text arguments and passes them to the mediator
// client. The public calls build a small argument array and go through send, which adds the
// context and reports VASK_ERR_FAILURE when there is no client.
int VaskImsMediatorStreamingInterface::GetContextID(ContextID* id)
{
    if (id != nullptr) {
        *id = ContextID{0, 0};
    }
    return VASK_OK;
}

int VaskImsMediatorStreamingInterface::send(unsigned int id, const char* const* arguments, int count)
{
    if (m_client == nullptr) {
        return VASK_ERR_FAILURE;
    }
    // Preset because the result of the virtual GetContextID is ignored; an override that fails
    // without writing leaves zeros.
    ContextID context{0, 0};
    GetContextID(&context);
    return m_client->SendAction(context, id, arguments, count);
}

int VaskImsMediatorStreamingInterface::RegisterCancelCallback(void* userData, const char* filePath,
                                                              VaskImsMediatorCancelFunction fn)
{
    return m_client != nullptr ? m_client->RegisterCancelCallback(userData, filePath, fn) : VASK_ERR_FAILURE;
}

bool VaskImsMediatorStreamingInterface::IsValidImportUri(const char* filePath)
{
    const char* arguments[] = {filePath};
    // Every other answer, a missing client included, reads as not valid.
    return send(2, arguments, 1) == VASK_OK;
}

int VaskImsMediatorStreamingInterface::StartUpload(const char* filePath)
{
    const char* arguments[] = {filePath};
    return send(3, arguments, 1);
}

int VaskImsMediatorStreamingInterface::UploadSucceeded(const char* filePath, long size)
{
    char sizeText[17];
    snprintf(sizeText, sizeof sizeText, "%ld", size);
    const char* arguments[] = {filePath, sizeText};
    // Both arguments are texts: a size of 2048 travels as "2048".
    return send(4, arguments, 2);
}

int VaskImsMediatorStreamingInterface::UploadFailed(const char* filePath)
{
    const char* arguments[] = {filePath};
    return send(5, arguments, 1);
}
