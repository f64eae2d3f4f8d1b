// UpnpXSrsAttributeListAdapterSax: copies of one start tag's attributes.
#include "UpnpXSrsAttributeList.h"

#include "UpnpAttributeList.h"
#include "UpnpAvStatus.h"

// Begins as an empty list and copies the SAX attributes into it, calling freeAll if the copy
// reports any failure.
UpnpXSrsAttributeListAdapterSax::UpnpXSrsAttributeListAdapterSax(PplSaxAttrList& attributes)
    : UpnpXSrsAttributeList(0, nullptr)
{
    if (UpnpAttributeListAdapterSax::CopyAll(*this, attributes) != UPNP_AV_OK) {
        freeAll();
    }
}
