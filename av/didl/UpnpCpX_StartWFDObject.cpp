// UpnpCpX_StartWFDObject: the tag choice of the X_StartWFD dialect.
#include "UpnpCpX_StartWFDObject.h"

const char* UpnpCpX_StartWFDObject::getTagName() const
{
    // Unlike a ContentDirectory object: "object.container" is written as an item.
    return IsDerivedFrom(".container") ? "container" : "item";
}
