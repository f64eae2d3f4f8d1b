// Fuzzes the three SOAP readers with a fixed expected service type and action: the first
// byte picks the response, fault or request reader. Checks what the SOAP client and server
// rely on: a valid result has a type of the expected service, the expected action name
// and complete argument records; the reader's texts are all released.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "VaskStatus.h"
#include "VaskXmlSchemaParser.h"
#include "upnpSoapErrorResponseSchema.h"
#include "upnpSoapRequestSchema.h"
#include "upnpSoapResponseSchema.h"

namespace
{

const char kType[] = "urn:schemas-upnp-org:service:ContentDirectory:1";
const char kTypeBase[] = "urn:schemas-upnp-org:service:ContentDirectory:";

void Check(bool condition)
{
    if (!condition) {
        abort();
    }
}

void CheckAction(upnpSoapAction& action, int status)
{
    if (action.GetServiceType()) {
        Check(strncmp(action.GetServiceType(), kTypeBase, sizeof kTypeBase - 1) == 0);
        Check(strchr(action.GetServiceType() + sizeof kTypeBase - 1, ':') == nullptr);
        Check(action.GetActionName() && strcmp(action.GetActionName(), "Browse") == 0);
    } else {
        Check(action.GetArgumentNum() == 0);
    }
    Check(status == 0 || status == 4405 || status == 2002);
    for (unsigned int i = 0; i < action.GetArgumentNum(); ++i) {
        UpnpArgument* argument = action.GetArgument(i);
        Check(argument && argument->name && argument->value);
    }
    action.RemoveAllArguments(true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const uint8_t mode = data[0] % 3;
    std::string doc(reinterpret_cast<const char*>(data + 1), size - 1);
    doc = doc.c_str(); // the readers take a NUL-terminated text
    VaskXmlSchemaParser parser;
    if (mode == 0) {
        upnpSoapResponse response;
        upnpSoapResponseSchema schema(&response, kType, "Browse", 25);
        parser.SetSchema(&schema);
        parser.Parse(doc.c_str());
        CheckAction(response, schema.GetStatus());
    } else if (mode == 1) {
        upnpSoapRequest request;
        upnpSoapRequestSchema schema(&request, kType, "Browse");
        parser.SetSchema(&schema);
        // As the SOAP server reads a request: a DTD is refused before anything is read.
        parser.SetDoctypeRefused(true);
        int result = parser.Parse(doc.c_str());
        Check(result != VASK_ERR_XML_DOCTYPE ||
              (request.GetServiceType() == nullptr && request.GetArgumentNum() == 0));
        CheckAction(request, schema.GetStatus());
    } else {
        upnpSoapErrorResponse fault;
        upnpSoapErrorResponseSchema schema(&fault, 31);
        parser.SetSchema(&schema);
        int result = parser.Parse(doc.c_str());
        int status = schema.GetStatus();
        Check(status == 0 || status == 4405 || status == 2002);
        Check(status == 0 || result != 0);
    }
    return 0;
}
