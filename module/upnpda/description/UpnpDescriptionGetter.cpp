// Description fetch over the UPnP HTTP client.
#include "UpnpDescriptionGetter.h"

#include <new>

#include "VaskStatus.h"
#include "VaskUtil.h"
#include "upnpHttpClient.h"

// Runs HTTP GETs through one owned client and passes the body to the caller. Creation can fail in
// two ways, no object or an object without its memory; both end with m_client null, which the
// calls test before they use it. The two X-AV values are kept here and handed to the client before
// each GET, so a change takes effect with the next one.
UpnpDescriptionGetter::UpnpDescriptionGetter()
    : m_client(new (std::nothrow) upnpHttpClient()), m_physicalUnitInfo(nullptr), m_clientInfo(nullptr)
{
    if (m_client != nullptr && !m_client->IsMemoryAllocated()) {
        delete m_client;
        m_client = nullptr;
    }
}

UpnpDescriptionGetter::~UpnpDescriptionGetter()
{
    delete m_client;
    delete[] m_physicalUnitInfo;
    delete[] m_clientInfo;
}

bool UpnpDescriptionGetter::IsMemoryAllocated() const
{
    return m_client != nullptr;
}

int UpnpDescriptionGetter::store(const char* value, char** field)
{
    if (m_client == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    // value must not point into the field's own text, which is freed before the copy is made; a
    // failed copy leaves the field null.
    delete[] * field;
    *field = nullptr;
    if (value == nullptr) {
        return VASK_OK;
    }
    *field = vaskUtilStrDup(value);
    return *field != nullptr ? VASK_OK : VASK_ERR_NO_MEMORY;
}

int UpnpDescriptionGetter::SetXAvPhysicalUnitInfo(const char* value)
{
    return store(value, &m_physicalUnitInfo);
}

int UpnpDescriptionGetter::SetXAvClientInfo(const char* value)
{
    return store(value, &m_clientInfo);
}

int UpnpDescriptionGetter::GetDescription(const char* url, char** text, int maxLength)
{
    if (m_client == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    if (text == nullptr) {
        return VASK_ERR_INVALID;
    }
    *text = nullptr;
    m_client->SetXAvPhysicalUnitInfo(m_physicalUnitInfo);
    m_client->SetXAvClientInfo(m_clientInfo);
    char* body = nullptr;
    int result = m_client->Get(url, &body, maxLength);
    if (result != VASK_OK) {
        // Whatever body holds after a failed GET is released here, since the caller gets only the
        // code.
        delete[] body;
        return result;
    }
    *text = body;
    return VASK_OK;
}

int UpnpDescriptionGetter::Cancel()
{
    return m_client != nullptr ? m_client->Cancel() : VASK_ERR_NO_MEMORY;
}
