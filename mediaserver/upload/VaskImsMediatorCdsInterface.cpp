// The CreateObject side of the mediator messages.
#include "VaskImsMediatorCdsInterface.h"

#include "VaskStatus.h"

// Turns the CreateObject action's requests into mediator messages: each method lays out its
// arguments for one action id, and send passes them with the context to the client's SendAction.
int VaskImsMediatorCdsInterface::GetContextID(ContextID* id)
{
    if (id != nullptr) {
        *id = ContextID{0, 0};
    }
    return VASK_OK;
}

int VaskImsMediatorCdsInterface::send(unsigned int id, const char* const* arguments, int count)
{
    if (m_client == nullptr) {
        return VASK_ERR_FAILURE;
    }
    ContextID context{0, 0};
    GetContextID(&context);
    return m_client->SendAction(context, id, arguments, count);
}

int VaskImsMediatorCdsInterface::SetCreateObjectInfo(const char* objectId, const char* importPath,
                                                     const char* filePath, const char* ifoFilePath)
{
    // The order is the one setCreateObjectInfo reads from elements 3 to 6; a null IFO path travels
    // as "-NULL-".
    const char* arguments[] = {objectId, importPath, filePath, ifoFilePath};
    return send(1, arguments, 4);
}

bool VaskImsMediatorCdsInterface::IsEnableUpload()
{
    // Any failure reads as no room, a missing client included.
    return send(0, nullptr, 0) == VASK_OK;
}

int VaskImsMediatorCdsInterface::Cancel(const char* objectId)
{
    const char* arguments[] = {objectId};
    return send(8, arguments, 1);
}
