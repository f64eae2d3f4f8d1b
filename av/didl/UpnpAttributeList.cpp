// UpnpAttributeListAdapterSax: copies of one start tag's attributes.
#include "UpnpAttributeList.h"

#include <memory>
#include <new>

#include "UpnpAvStatus.h"

UpnpAttributeListAdapterSax::UpnpAttributeListAdapterSax(PplSaxAttrList& attributes)
    : UpnpAttributeList(0, nullptr)
{
    if (CopyAll(*this, attributes) != UPNP_AV_OK) {
        freeAll();
    }
}

int UpnpAttributeListAdapterSax::CopyAll(UpnpXmlAttributeList& list, PplSaxAttrList& attributes)
{
    int n = attributes.Length();
    if (n <= 0) {
        return UPNP_AV_OK;
    }
    // The SAX list hands out one attribute object at a time: keep the texts' pointers, then
    // copy them all at once.
    std::unique_ptr<UpnpXmlAttribute[]> pairs(new (std::nothrow) UpnpXmlAttribute[n]());
    if (pairs == nullptr) {
        return UPNP_AV_ERR_NO_MEMORY;
    }
    for (int i = 0; i < n; ++i) {
        PplSaxAttr* attribute = attributes.GetAttribute(i);
        if (attribute == nullptr || attribute->GetName() == nullptr) {
            return UPNP_AV_ERR_INVALID;
        }
        pairs[i].name = const_cast<char*>(attribute->GetName());
        pairs[i].value = const_cast<char*>(attribute->GetValue());
    }
    return list.init(n, pairs.get());
}
