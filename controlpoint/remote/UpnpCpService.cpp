// UpnpCpService: the SOAP destination and SCPD of one remote service, and the creation of
// its action calls.
#include "UpnpCpService.h"

#include <memory>
#include <new>
#include <string.h>

#include "PplStatus.h"
#include "UpnpCpAction.h"
#include "UpnpCpStatus.h"
#include "UpnpGenericCP.h"
#include "UpnpScpd.h"
#include "UpnpURL.h"
#include "VaskStatus.h"
#include "VaskString.h"
#include "upnpCpCanceller.h"
#include "upnpCpCancellerList.h"
#include "upnpCpSerializer.h"

namespace
{
// Builds a remote service from description values or saved text, and turns action names into
// callable actions. Both constructors keep one order: take the SOAP client, obtain the info,
// derive m_dest and m_scpd from it, then list the canceller. m_initialised becomes true only when
// a parsed destination, an SCPD and a control point all exist, and CreateAction depends on it.
// CreateAction loads the SCPD, looks the name up and builds the action; a failure in either SCPD
// step is recorded in m_lastError. When the control point goes, m_cp and m_soapClient become null
// together.
char* copyText(const char* text)
{
    if (text == nullptr) {
        return nullptr;
    }
    size_t length = strlen(text);
    char* copy = new (std::nothrow) char[length + 1];
    if (copy != nullptr) {
        memcpy(copy, text, length + 1);
    }
    return copy;
}

// The SCPD read failures that say the document or the transport was unusable. The XML
// reader's own codes (a malformed document) count among them.
bool isScpdReadError(int code)
{
    // CreateAction reports these codes as UPNP_CP_ERR_SCPD_INVALID; a code left out of this test
    // ends up as a fetch failure there, apart from lack of memory and cancellation.
    return code == VASK_ERR_INVALID || code == VASK_ERR_BUFFER_TOO_SMALL ||
           code == VASK_ERR_CLOCK_BACKWARDS || (code >= VASK_ERR_ADDRESS && code <= VASK_ERR_MALFORMED) ||
           code == VASK_ERR_RANGE || (code >= VASK_ERR_XML_FIRST && code <= VASK_ERR_XML_LAST) ||
           (code >= PPL_STATUS_XML_FIRST && code <= PPL_STATUS_XML_LAST);
}
} // namespace

UpnpCpService::UpnpCpService(UpnpGenericCP* cp, UpnpCpServiceInfo* info)
    : m_info(info), m_soapClient(nullptr), m_cp(cp), m_lastError(nullptr),
      m_scpd(nullptr), m_dest{nullptr, nullptr, 0, nullptr}, m_initialised(false), m_canceller(nullptr),
      m_madeFromText(false)
{
    initialise();
    applyInfo();
    registerCanceller();
}

UpnpCpService::UpnpCpService(UpnpGenericCP* cp, upnpCpSerializer& reader)
    : m_info(nullptr), m_soapClient(nullptr), m_cp(cp), m_lastError(nullptr),
      m_scpd(nullptr), m_dest{nullptr, nullptr, 0, nullptr}, m_initialised(false), m_canceller(nullptr),
      m_madeFromText(true)
{
    // The info has to be restored before applyInfo, which reads it; a failed restore leaves m_info
    // null and the service uninitialised.
    initialise();
    restore(reader);
    applyInfo();
    registerCanceller();
}

UpnpCpService::~UpnpCpService()
{
    // The canceller is unlisted and deleted before m_scpd, because its Cancel reaches the SCPD
    // through this service.
    if (m_canceller != nullptr) {
        // Only while the control point is known: an invalidated canceller is no longer listed,
        // and its list may be gone.
        if (m_cp != nullptr && m_cp->GetCancellerList() != nullptr) {
            m_cp->GetCancellerList()->Remove(m_canceller);
        }
        delete m_canceller;
    }
    delete m_scpd;
    delete[] m_dest.host;
    delete[] m_dest.path;
    delete m_info;
    setLastError(nullptr);
}

void UpnpCpService::initialise()
{
    // The client belongs to the control point, so the destructor leaves it alone.
    m_soapClient = m_cp != nullptr ? m_cp->GetSoapClient() : nullptr;
}

// Reads the texts in the order Serialize writes them: location, service type, service id, event
// URL, control URL, SCPD URL. Changing one side means changing the other. One failed read abandons
// the rest and leaves m_info null, which IsMemoryAllocated then reports.
void UpnpCpService::restore(upnpCpSerializer& reader)
{
    VaskString texts[6];
    for (VaskString& text : texts) {
        if (reader.Restore(text) != 0) {
            return;
        }
    }
    m_info = new (std::nothrow) UpnpCpServiceInfo(texts[0].CStr(), texts[1].CStr(), texts[2].CStr(),
                                                  texts[3].CStr(), texts[4].CStr(), texts[5].CStr());
    // Info with a missing copy is dropped whole, so that applyInfo never indexes a null URL of a
    // restored service.
    if (m_info != nullptr && !m_info->IsMemoryAllocated()) {
        delete m_info;
        m_info = nullptr;
    }
}

// Last step of construction: a stopping control point on another thread reads the SCPD
// through the canceller as soon as it is listed, and the list's lock is what publishes the
// filled-in service to that thread.
void UpnpCpService::registerCanceller()
{
    upnpCpCancellerList* list = m_cp != nullptr ? m_cp->GetCancellerList() : nullptr;
    if (list == nullptr) {
        return;
    }
    m_canceller = new (std::nothrow) upnpCpScpdCanceller(this);
    // A canceller that could not be listed is of no use, so it is deleted and the pointer cleared;
    // the destructor then skips the removal. The service itself still works, but the control point
    // cannot cancel its fetches.
    if (m_canceller != nullptr && list->Add(m_canceller) != 0) {
        delete m_canceller;
        m_canceller = nullptr;
    }
}

void UpnpCpService::applyInfo()
{
    if (m_info == nullptr) {
        return;
    }
    // An empty control or SCPD URL (refused by the factory as pointing elsewhere) makes no
    // SCPD: the service stays uninitialised and sends nothing.
    if (m_info->GetControlURL()[0] == '\0' || m_info->GetScpdURL()[0] == '\0') {
        return;
    }
    char* host = nullptr;
    char* path = nullptr;
    int port = 0;
    if (UpnpParseURL(m_info->GetControlURL(), &host, &path, &port) != 0) {
        return;
    }
    m_dest.host = host;
    m_dest.path = path;
    m_dest.port = port;
    // Borrowed from m_info, so m_info must not be replaced or deleted while m_dest is in use.
    m_dest.serviceType = m_info->GetServiceType();
    m_scpd = new (std::nothrow) UpnpScpd(m_info->GetScpdURL());
    if (m_scpd != nullptr && !m_scpd->IsMemoryAllocated()) {
        delete m_scpd;
        m_scpd = nullptr;
    }
    // Without a control point the destination and SCPD are kept for the getters and the
    // destructor, but the service stays uninitialised.
    if (m_scpd == nullptr || m_cp == nullptr) {
        return;
    }
    VaskString value;
    // Both client values are optional: if the control point supplies none, the SCPD goes without
    // it and initialisation continues.
    if (m_cp->GetXAvPhysicalUnitInfo(value) == 0) {
        m_scpd->SetXAvPhysicalUnitInfo(value.CStr());
    }
    if (m_cp->GetXAvClientInfo(value) == 0) {
        m_scpd->SetXAvClientInfo(value.CStr());
    }
    m_initialised = true;
}

int UpnpCpService::Serialize(upnpCpSerializer& out)
{
    out << (m_info != nullptr ? m_info->GetLocation() : nullptr) << GetServiceType() << GetServiceId()
        << GetEventSubURL() << GetControlURL() << GetScpdURL();
    return 0;
}

const char* UpnpCpService::GetServiceType() const
{
    return m_info != nullptr ? m_info->GetServiceType() : nullptr;
}
const char* UpnpCpService::GetServiceId() const
{
    return m_info != nullptr ? m_info->GetServiceId() : nullptr;
}
const char* UpnpCpService::GetEventSubURL() const
{
    return m_info != nullptr ? m_info->GetEventSubURL() : nullptr;
}
const char* UpnpCpService::GetControlURL() const
{
    return m_info != nullptr ? m_info->GetControlURL() : nullptr;
}
const char* UpnpCpService::GetScpdURL() const
{
    return m_info != nullptr ? m_info->GetScpdURL() : nullptr;
}

const UpnpCpError_* UpnpCpService::GetLastError()
{
    return m_lastError;
}

void UpnpCpService::setLastError(const UpnpCpError_* error)
{
    // The old record is freed first, so the new one must be a different object. Both parts must
    // come from new and new[], and pointers from an earlier GetLastError are dangling after this
    // call.
    if (m_lastError != nullptr) {
        delete[] m_lastError->description;
        delete m_lastError;
    }
    m_lastError = const_cast<UpnpCpError_*>(error);
}

uint32_t UpnpCpService::GetSoapID()
{
    return m_cp != nullptr ? m_cp->GetSoapID() : 0;
}

void UpnpCpService::controlPointDestroyed()
{
    // The destructor tests m_cp before it touches the canceller list, and CreateAction tests
    // m_soapClient, so clearing both stops either from using a destroyed control point.
    m_cp = nullptr;
    m_soapClient = nullptr;
}

bool UpnpCpService::IsMemoryAllocated() const
{
    // Null info counts as a failure only for a service made from text, where restore had to create
    // it.
    return !(m_madeFromText && m_info == nullptr);
}

int UpnpCpService::convertActionOutArgError(int code)
{
    // Success and lack of memory keep their codes; every other failure is reported as bad output
    // arguments.
    return code == 0 || code == VASK_ERR_NO_MEMORY ? code : UPNP_CP_ERR_OUT_ARGS;
}

int UpnpCpService::parseServiceType(const char* serviceType, char** name, char** version)
{
    if (serviceType == nullptr || name == nullptr || version == nullptr) {
        return UPNP_CP_ERR_SERVICE_TYPE;
    }
    *name = nullptr;
    *version = nullptr;
    // For "urn:schemas-upnp-org:service:AVTransport:1" the last colon is at index 40, so the head
    // has 40 characters. The last colon inside the head is at 28, the name starts at 29 and has 40
    // - 29 = 11 characters, "AVTransport"; the version is "1".
    const char* last = strrchr(serviceType, ':');
    if (last == nullptr) {
        return UPNP_CP_ERR_SERVICE_TYPE;
    }
    size_t headLength = static_cast<size_t>(last - serviceType);
    // Only the first 100 characters of the head are searched, and the name ends where this window
    // ends.
    size_t window = headLength > 100 ? 100 : headLength;
    const char* nameStart = nullptr;
    for (size_t i = 0; i < window; ++i) {
        if (serviceType[i] == ':') {
            nameStart = serviceType + i + 1;
        }
    }
    // A text with a single colon, such as "a:1", has no colon in its head and is refused.
    if (nameStart == nullptr) {
        return UPNP_CP_ERR_SERVICE_TYPE;
    }
    size_t nameLength = static_cast<size_t>(serviceType + window - nameStart);
    std::unique_ptr<char[]> nameCopy(new (std::nothrow) char[nameLength + 1]);
    char* versionCopy = copyText(last + 1);
    // The outputs are assigned only once both copies exist, so a failure leaves them null and the
    // caller has nothing to free.
    if (!nameCopy || versionCopy == nullptr) {
        delete[] versionCopy;
        return VASK_ERR_NO_MEMORY;
    }
    memcpy(nameCopy.get(), nameStart, nameLength);
    nameCopy[nameLength] = '\0';
    *name = nameCopy.release();
    *version = versionCopy;
    return 0;
}

UpnpCpAction* UpnpCpService::CreateAction(const char* name, const UpnpCpActionParam& param, int* error)
{
    int ignored = 0;
    if (error == nullptr) {
        error = &ignored;
    }
    if (!m_initialised) {
        return nullptr;
    }
    // The service was usable once, but its control point has since gone and taken the client with
    // it. No error record is stored for this case.
    if (m_soapClient == nullptr) {
        *error = UPNP_CP_ERR_RUNNING;
        return nullptr;
    }
    // Must precede FindAction, which looks the name up in the loaded SCPD.
    int rc = m_scpd->Cache(false);
    if (rc != 0) {
        int mapped = rc;
        if (isScpdReadError(rc)) {
            mapped = UPNP_CP_ERR_SCPD_INVALID;
        } else if (rc != VASK_ERR_NO_MEMORY && rc != VASK_ERR_CANCELLED) {
            mapped = UPNP_CP_ERR_SCPD_FETCH;
        }
        *error = mapped;
        // The record may have a null description if the text copy fails; the code is still stored.
        // If the record itself cannot be made, the previous one stays and *error changes to lack
        // of memory.
        UpnpCpError_* record = new (std::nothrow) UpnpCpError_{mapped, copyText("SCPD Cache failed")};
        if (record == nullptr) {
            *error = VASK_ERR_NO_MEMORY;
        } else {
            setLastError(record);
        }
        return nullptr;
    }
    const UpnpScpdAction* scpdAction = m_scpd->FindAction(name);
    if (scpdAction == nullptr) {
        *error = UPNP_ERR_NO_ACTION;
        UpnpCpError_* record =
            new (std::nothrow) UpnpCpError_{UPNP_ERR_NO_ACTION, copyText("Action not found in SCPD")};
        if (record == nullptr) {
            *error = VASK_ERR_NO_MEMORY;
        } else {
            setLastError(record);
        }
        return nullptr;
    }
    UpnpCpSoapParam soapParam(&m_dest, m_soapClient, param.soapId, param.errorDescription, nullptr,
                              param.challenge);
    UpnpCpAction* action = new (std::nothrow) UpnpCpAction(scpdAction, soapParam);
    // Covers both a failed allocation and an action that is only partly built; deleting null does
    // nothing.
    if (action == nullptr || !action->IsMemoryAllocated()) {
        delete action;
        *error = VASK_ERR_NO_MEMORY;
        return nullptr;
    }
    *error = 0;
    return action;
}
