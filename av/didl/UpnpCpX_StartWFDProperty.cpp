// UpnpCpX_StartWFDProperty: copies of its own type.
#include "UpnpCpX_StartWFDProperty.h"

#include <memory>
#include <new>

UpnpCpX_StartWFDProperty* UpnpCpX_StartWFDProperty::Clone() const
{
    std::unique_ptr<UpnpCpX_StartWFDProperty> copy(new (std::nothrow) UpnpCpX_StartWFDProperty(*this));
    if (copy == nullptr || !copy->IsMemoryAllocated()) {
        return nullptr;
    }
    return copy.release();
}
