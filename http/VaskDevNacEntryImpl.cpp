// The device access control's own entry.
#include "VaskDevNacEntryImpl.h"

#include "VaskStatus.h"

int VaskDevNacEntryImpl::assign(VaskString& field, const char* text)
{
    field = text;
    return text != nullptr && field.IsNull() ? VASK_ERR_NO_MEMORY : VASK_OK;
}
