// UpnpMmFilter: the wildcard rule over exact membership.
#include "UpnpMmFilter.h"

bool UpnpMmFilter::IsIncluded(const char* name) const
{
    return IsIncludedString("*") || IsIncludedString(name);
}
