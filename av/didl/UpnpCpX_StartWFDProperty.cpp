// UpnpCpX_StartWFDProperty: copies of its own type.
#include "UpnpCpX_StartWFDProperty.h"

UpnpCpX_StartWFDProperty* UpnpCpX_StartWFDProperty::Clone() const
{
    return completeClone(*this);
}
