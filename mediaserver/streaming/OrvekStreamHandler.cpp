// The stream handler's base answers and the factory of the DLNA stream handler.
#include "OrvekStreamHandler.h"

#include <new>

#include "OrvekContentStreamHandler.h"
#include "OrvekStatus.h"

int OrvekStreamHandler::Send(NurbHttpServerConnection*)
{
    return 500;
}

int OrvekStreamHandler::SendEvent(const char*, const char*)
{
    return ORVEK_ERR_FAILURE;
}

OrvekStreamHandler* OrvekStreamHandler::GetInstance(OrvekContentHandler* handler)
{
    if (handler == nullptr) {
        return nullptr;
    }
    return new (std::nothrow) OrvekContentStreamHandler(handler);
}
