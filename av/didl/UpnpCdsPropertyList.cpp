// UpnpCdsPropertyList: titles first.
#include "UpnpCdsPropertyList.h"

#include <cstring>

namespace
{

// A property without a name counts as not a title, so it falls into the second pass.
bool isTitle(const UpnpAvProperty* p)
{
    const char* name = p->GetName();
    return name != nullptr && strcmp(name, "dc:title") == 0;
}

} // namespace

int64_t UpnpCdsPropertyList::Serialize(VaskString& out, const UpnpMmFilter* filter) const
{
    int64_t total = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (unsigned int i = 0; i < m_count; ++i) {
            UpnpAvProperty* p = Get(i);
            // Each property matches exactly one pass, so nothing is written twice: upnp:class,
            // dc:title, res comes out as dc:title, upnp:class, res. Null entries are skipped in
            // both.
            if (p != nullptr && isTitle(p) == (pass == 0)) {
                total += p->Serialize(out, filter);
            }
        }
    }
    return total;
}

int64_t UpnpCdsPropertyList::GetSerializedLength(bool escaped, const UpnpMmFilter* filter) const
{
    // The order does not change the sum.
    return UpnpAvPropertyList::GetSerializedLength(escaped, filter);
}
