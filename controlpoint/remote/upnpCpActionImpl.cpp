// upnpCpActionImpl: one SOAP call and the conversion of its outcome.
#include "upnpCpActionImpl.h"

#include <memory>
#include <new>
#include <stdio.h>
#include <string.h>

#include "UpnpCpAction.h"
#include "UpnpCpStatus.h"
#include "UpnpSimulSoapClient.h"
#include "VaskStatus.h"

namespace
{
// The SOAP client's "bad request parameters" as the callers of Execute know it.
const int kActionBadRequest = 7504;
// Room for "Internal code: " (15 characters), a 32-bit number of up to 11 characters with its
// sign, and the terminator: 27 in all.
const int kDescriptionSize = 64;

// Null means either a null input or a failed allocation, so callers that must tell them apart
// compare with the input.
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

// Starts in an error state, so GetError called before Send gives a meaningful record instead of a
// success.
upnpCpActionImpl::upnpCpActionImpl(const UpnpScpdAction* scpd, UpnpCpSoapParam* param)
    : upnpActionImpl(scpd), m_param(param), m_errorCode(UPNP_ERR_INVALID),
      m_errorText(copyText("Not executed yet."))
{
}

upnpCpActionImpl::~upnpCpActionImpl()
{
    delete[] m_errorText;
}

UpnpCpError_* upnpCpActionImpl::GetError()
{
    char* text = nullptr;
    // A missing text is valid and gives a record without a description; only a failed copy of an
    // existing text makes the call fail. The caller frees both the description and the record.
    if (m_errorText != nullptr && (text = copyText(m_errorText)) == nullptr) {
        return nullptr;
    }
    UpnpCpError_* error = new (std::nothrow) UpnpCpError_{m_errorCode, text};
    if (error == nullptr) {
        delete[] text;
    }
    return error;
}

void upnpCpActionImpl::setError(int code, const char* text)
{
    m_errorCode = code;
    // The old text goes before the new one is copied, so text must not point into m_errorText. If
    // the copy fails, the code is still kept.
    delete[] m_errorText;
    m_errorText = copyText(text);
}

// Maps a result to one code and frees the previous *description on each path before replacing it.
// A 500 with fault code 701 returns 701 and the fault's text. A 500 without a fault code returns
// 8500 and a 404 returns 8404, while 400 lies below the range and comes back unchanged.
int upnpCpActionImpl::convertError(int result, int upnpCode, const char* upnpDescription, char** description)
{
    if (result == 0) {
        if (description != nullptr) {
            delete[] * description;
            *description = nullptr;
        }
        return 0;
    }
    if (result == 500 && upnpCode != 0) {
        if (description != nullptr) {
            delete[] * description;
            *description = copyText(upnpDescription);
            if (upnpDescription != nullptr && *description == nullptr) {
                return VASK_ERR_NO_MEMORY;
            }
        }
        return upnpCode;
    }
    if (description != nullptr) {
        delete[] * description;
        *description = new (std::nothrow) char[kDescriptionSize];
        if (*description == nullptr) {
            return VASK_ERR_NO_MEMORY;
        }
        // The text holds the result before conversion, so a returned 8404 is described as
        // "Internal code: 404".
        snprintf(*description, kDescriptionSize, "Internal code: %d", result);
    }
    if (result == VASK_ERR_STATE) {
        return UPNP_CP_ERR_RUNNING;
    }
    if (result == VASK_ERR_INVALID) {
        return kActionBadRequest;
    }
    if (result == UPNP_ERR_SOAP_ID_IN_USE) {
        return UPNP_CP_ERR_SOAP_ID_IN_USE;
    }
    if (result >= 401 && result <= 899) {
        return result + 8000;
    }
    return result;
}

int upnpCpActionImpl::Send()
{
    if (EscapeValues(UPNP_SCPD_DIRECTION_IN) != 0) {
        setError(UPNP_ERR_INVALID, "Escaping input arguments failed.");
        return UPNP_ERR_INVALID;
    }
    unsigned int count = 0;
    UpnpArgument* raw = nullptr;
    int rc = GetValues(UPNP_SCPD_DIRECTION_IN, &count, &raw);
    // Owns the input array from here on, so each early return below frees it.
    std::unique_ptr<UpnpArgument[]> arguments(raw);
    if (rc != 0) {
        setError(rc, "Invalid input argument.");
        return rc;
    }
    const UpnpCpSoapDest* dest = m_param != nullptr ? m_param->m_pDest : nullptr;
    if (dest == nullptr) {
        setError(VASK_ERR_NO_MEMORY, "Memory allocation failed(m_param.pDest).");
        return VASK_ERR_NO_MEMORY;
    }
    if (dest->host == nullptr || dest->path == nullptr || dest->serviceType == nullptr) {
        setError(VASK_ERR_NO_MEMORY, "Memory allocation failed(dest).");
        return VASK_ERR_NO_MEMORY;
    }
    UpnpSimulSoapClient* client = m_param->m_client;
    if (client == nullptr) {
        setError(UPNP_CP_ERR_RUNNING, "Internal code: 2004");
        return UPNP_CP_ERR_RUNNING;
    }
    uint32_t id = m_param->m_soapId;
    UpnpArgument* out = nullptr;
    int outCount = 0;
    int upnpCode = 0;
    const char* upnpDescription = nullptr;
    // On return, out, the fault text and the response headers are tied to this id and are used
    // until FreeRequest. The returns above happen before the request and have nothing to release.
    int result = client->SendRequest(id, dest->host, dest->port, dest->path, dest->serviceType,
                                     getScpdAction()->GetName(), arguments.get(), static_cast<int>(count),
                                     &out, &outCount, &upnpCode, &upnpDescription);
    arguments.reset();
    int code = convertError(result, upnpCode, upnpDescription, m_param->m_errorDescription);
    m_errorCode = code;
    clearResponseHeaders();
    if (code == 0) {
        unsigned int outs = outCount > 0 ? static_cast<unsigned int>(outCount) : 0;
        // A successful call can still fail here: the values must be accepted first and then match
        // the SCPD. A refusal as invalid becomes UPNP_CP_ERR_OUT_ARGS, while other codes such as
        // lack of memory pass through.
        int set = SetValues(UPNP_SCPD_DIRECTION_OUT, outs, out);
        if (set != 0) {
            code = set == UPNP_ERR_INVALID ? UPNP_CP_ERR_OUT_ARGS : set;
            setError(code, "Error setting output argument values.");
        } else if (!MatchScpd(UPNP_SCPD_DIRECTION_OUT, outs, out)) {
            code = UPNP_CP_ERR_OUT_ARGS;
            setError(code, "Output arguments doesn't match the SCPD.");
        } else {
            setError(0, nullptr);
        }
    } else {
        // Keeps the fault's text, or null if there was none; the "Internal code" text goes only to
        // the caller's description.
        setError(code, upnpDescription);
    }
    // Headers are collected after failed calls too. The first null line ends the loop, and lines
    // lacking a name or value are skipped.
    for (unsigned int i = 0;; ++i) {
        const VaskHttpHeaderLine* line = client->GetResponseHeaderLine(id, i);
        if (line == nullptr) {
            break;
        }
        if (line->GetFieldName() == nullptr || line->GetFieldValue() == nullptr) {
            continue;
        }
        // Running out of memory here overrides the call's result, even a success; other results of
        // keeping a header are ignored.
        if (keepResponseHeader(line->GetFieldName(), line->GetFieldValue()) == VASK_ERR_NO_MEMORY) {
            code = VASK_ERR_NO_MEMORY;
            setError(code, "Memory allocation failed(pNewHeaderLine).");
        }
    }
    // Comes last because the output values, the fault text and the header lines are all read
    // above.
    client->FreeRequest(id, out, outCount, upnpDescription);
    return code;
}
