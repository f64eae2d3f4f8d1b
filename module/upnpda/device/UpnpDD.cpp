// The description document of a launched device.
#include "UpnpDD.h"

#include "VaskStatus.h"

UpnpDD::UpnpDD(const char* dir, const char* url, const char* text) : m_dir(dir), m_url(url), m_text(text) {}

int UpnpDD::SetText(const char* text)
{
    VaskString copy(text);
    if (text != nullptr && copy.IsNull()) {
        return VASK_ERR_NO_MEMORY;
    }
    m_text.Swap(copy);
    return 0;
}
