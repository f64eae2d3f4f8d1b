// The calling end of the upload mediator: parses a message and runs its action on the
// caller's thread.
#ifndef VASK_IMS_MEDIATOR_CLIENT_H
#define VASK_IMS_MEDIATOR_CLIENT_H

#include "VaskImsMediator.h"

class VaskImsMediatorClient : public VaskImsMediator
{
  public:
    VaskImsMediatorClient(vaskImsMediatorUploadList* uploadList, VaskImsMediatorAction* action);
    ~VaskImsMediatorClient() override;

    // VASK_ERR_FAILURE for a message that does not parse, has 3 elements or fewer, or whose
    // action id is not a number; else the action's code.
    int Send(const char* text, size_t length) override;
    // Under the upload list's lock, the record of that file path (in any list) keeps the
    // function; VASK_ERR_ABSENT when there is none.
    int RegisterCancelCallback(void* userData, const char* filePath,
                               VaskImsMediatorCancelFunction fn) override;
};

#endif
