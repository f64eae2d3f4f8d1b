// The content handler that answers its request with a fixed HTTP status.
#ifndef ERROR_HANDLER_IMPL_H
#define ERROR_HANDLER_IMPL_H

#include "ContentHandlerImpl.h"

class ErrorHandlerImpl : public ContentHandlerImpl
{
  public:
    // status: a literal text such as "404", kept as the URL.
    explicit ErrorHandlerImpl(const char* status) : ContentHandlerImpl(status) {}
    // The status read as an unsigned number, 500 when it is not one.
    int Open(const OrvekOpenParameters* params, int* transferType) override;
};

#endif
