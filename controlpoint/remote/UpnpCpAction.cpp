// UpnpCpAction and its SOAP parameters.
#include "UpnpCpAction.h"

#include <new>
#include <string.h>

#include "UpnpStatus.h"
#include "VaskStatus.h"
#include "upnpCpActionImpl.h"

namespace
{
// Holds where a call goes and makes the object that sends it when first asked. UpnpCpSoapParam
// deep-copies the destination with copyText and shares the remaining pointers with its caller; the
// filling constructor and the copy constructor both run through Set. UpnpCpAction keeps its own
// copy of the parameters and lends that copy's address to the upnpCpActionImpl, which getImpl
// creates once and GetError asks for the last error.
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
} // namespace

UpnpCpSoapParam::UpnpCpSoapParam()
    : m_pDest(nullptr), m_client(nullptr), m_soapId(0), m_errorDescription(nullptr), m_text(nullptr),
      m_challenge(nullptr)
{
}

UpnpCpSoapParam::UpnpCpSoapParam(const UpnpCpSoapDest* dest, UpnpSimulSoapClient* client, uint32_t soapId,
                                 char** errorDescription, const char* text, char** challenge)
    : UpnpCpSoapParam()
{
    // The delegated default constructor has already set m_pDest to null, so the freeDest inside
    // Set finds nothing to delete.
    Set(dest, client, soapId, errorDescription, text, challenge);
}

UpnpCpSoapParam::UpnpCpSoapParam(const UpnpCpSoapParam& other) : UpnpCpSoapParam()
{
    Set(other.m_pDest, other.m_client, other.m_soapId, other.m_errorDescription, other.m_text,
        other.m_challenge);
}

UpnpCpSoapParam::~UpnpCpSoapParam()
{
    freeDest();
}

void UpnpCpSoapParam::freeDest()
{
    if (m_pDest != nullptr) {
        delete[] m_pDest->host;
        delete[] m_pDest->path;
        // The cast only drops the const of the field's type; the text came from copyText's new[].
        delete[] const_cast<char*>(m_pDest->serviceType);
        delete m_pDest;
        m_pDest = nullptr;
    }
}

void UpnpCpSoapParam::Set(const UpnpCpSoapDest* dest, UpnpSimulSoapClient* client, uint32_t soapId,
                          char** errorDescription, const char* text, char** challenge)
{
    freeDest();
    if (dest != nullptr) {
        m_pDest = new (std::nothrow) UpnpCpSoapDest{copyText(dest->host), copyText(dest->path), dest->port,
                                                    copyText(dest->serviceType)};
        // A part that could not be copied shows as a missing host, path or service type,
        // which Send refuses.
    }
    m_client = client;
    m_soapId = soapId;
    m_errorDescription = errorDescription;
    m_text = text;
    m_challenge = challenge;
}

UpnpCpAction::UpnpCpAction(const UpnpScpdAction* scpdAction, const UpnpCpSoapParam& param)
    : UpnpAction(scpdAction), m_param(param), m_impl(nullptr)
{
}

UpnpCpAction::~UpnpCpAction()
{
    // Deleted in the body, before the members go, because the implementation was given the address
    // of m_param.
    delete m_impl;
}

upnpActionImpl* UpnpCpAction::getImpl(int* error)
{
    int ignored = 0;
    if (error == nullptr) {
        error = &ignored;
    }
    if (m_impl == nullptr && getScpdAction() != nullptr) {
        m_impl = new (std::nothrow) upnpCpActionImpl(getScpdAction(), &m_param);
        // A half-built implementation is dropped and m_impl returns to null, so the next call
        // tries again.
        if (m_impl != nullptr && m_impl->GetStatus() != 0) {
            delete m_impl;
            m_impl = nullptr;
        }
    }
    *error = m_impl != nullptr ? 0 : VASK_ERR_NO_MEMORY;
    return m_impl;
}

UpnpCpError_* UpnpCpAction::GetError()
{
    int error = UPNP_ERR_INVALID;
    getImpl(&error);
    return m_impl != nullptr ? m_impl->GetError() : nullptr;
}
