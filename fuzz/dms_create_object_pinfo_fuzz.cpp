// protocolInfo and duration texts of an upload, as a client sends them in CreateObject: the
// duration check, the four protocolInfo edits and the mediator's FLAGS rewrite. The record's
// field must stay terminated and never be overrun; the outcome is a protocolInfo or 712.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "CdsCreateObjectImpl.h"
#include "MdbDataCdsObjectImpl.h"
#include "MdbDataRegistResourceImpl.h"
#include "MediatorActionImpl.h"

using namespace pirldms;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Input: duration text, a NUL, then the protocolInfo (each cut to 256 characters).
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t nul = input.find('\0');
    std::string duration = input.substr(0, nul == std::string::npos ? input.size() : nul).substr(0, 256);
    std::string protocolInfo = nul == std::string::npos ? "" : input.substr(nul + 1).substr(0, 256);
    (void)CdsCreateObjectImpl::isValidDuration(duration.c_str());

    MdbDataRegistResourceImpl resource;
    memset(resource.m_protocolInfo, 'Z', sizeof resource.m_protocolInfo);
    pirlSetField(resource.m_protocolInfo, protocolInfo.c_str());
    const size_t field = sizeof resource.m_protocolInfo;
    unsigned char guard = resource.m_size[0]; // the next field must stay as it was
    CdsCreateObjectImpl::omitPInfoParam(&resource, "DLNA.ORG_PS");
    CdsCreateObjectImpl::omitPInfoParam(&resource, "DLNA.ORG_CI");
    CdsCreateObjectImpl::omitPInfoOtherParam(&resource);
    CdsCreateObjectImpl::setPInfoFlagsParam("00100000000000000000000000000000", &resource);
    int rc = CdsCreateObjectImpl::setPInfoOpParam("01", &resource);
    if (rc != 0 && rc != 712) {
        abort();
    }
    if (memchr(resource.m_protocolInfo, '\0', field) == nullptr || resource.m_size[0] != guard) {
        abort();
    }
    MediatorActionImpl::SetUploadFlags(resource.m_protocolInfo, field);
    if (memchr(resource.m_protocolInfo, '\0', field) == nullptr || resource.m_size[0] != guard) {
        abort();
    }
    return 0;
}
