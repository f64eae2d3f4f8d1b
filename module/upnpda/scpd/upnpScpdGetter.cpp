// SCPD fetching. The description getter lives only around one execution: it is created
// before the session counts as executing and deleted after, and its pointer changes under
// the session mutex, so a Cancel never reaches a getter being deleted.
#include "upnpScpdGetter.h"

#include <memory>
#include <new>

#include "UpnpDescriptionGetter.h"
#include "VaskStatus.h"

namespace
{
int Store(VaskString& field, const char* value)
{
    field = value;
    return value && field.IsNull() ? VASK_ERR_NO_MEMORY : VASK_OK;
}
} // namespace

upnpScpdGetter::upnpScpdGetter()
    : m_getter(nullptr), m_physicalUnitInfo(VaskString::NONE), m_clientInfo(VaskString::NONE),
      m_url(VaskString::NONE), m_document(nullptr)
{
}

upnpScpdGetter::~upnpScpdGetter()
{
    delete[] m_document;
}

int upnpScpdGetter::SetURL(const char* url)
{
    return Store(m_url, url);
}

int upnpScpdGetter::SetXAvPhysicalUnitInfo(const char* value)
{
    return Store(m_physicalUnitInfo, value);
}

int upnpScpdGetter::SetXAvClientInfo(const char* value)
{
    return Store(m_clientInfo, value);
}

int upnpScpdGetter::GetScpd(char** document)
{
    if (!document) {
        return VASK_ERR_INVALID;
    }
    *document = nullptr;
    std::unique_ptr<UpnpDescriptionGetter> getter(new (std::nothrow) UpnpDescriptionGetter());
    if (!getter || !getter->IsMemoryAllocated()) {
        return VASK_ERR_NO_MEMORY;
    }
    {
        VaskMutexGuard guard(sessionMutex());
        m_getter = getter.get();
    }
    int result = Execute();
    {
        VaskMutexGuard guard(sessionMutex());
        m_getter = nullptr;
    }
    *document = m_document;
    m_document = nullptr;
    return result;
}

int upnpScpdGetter::doExecute()
{
    delete[] m_document;
    m_document = nullptr;
    int result = m_getter->SetXAvPhysicalUnitInfo(m_physicalUnitInfo.CStr());
    if (result == VASK_OK) {
        result = m_getter->SetXAvClientInfo(m_clientInfo.CStr());
    }
    if (result == VASK_OK) {
        result = m_getter->GetDescription(m_url.CStr(), &m_document, MAX_SCPD_LENGTH);
    }
    return result;
}

int upnpScpdGetter::doCancel()
{
    return m_getter ? m_getter->Cancel() : VASK_OK;
}
