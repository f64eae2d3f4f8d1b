// Fuzz target: the GENA property-set reader as the control point runs it on a NOTIFY body;
// every text handed to the message is checked and freed, and at most 32 pairs are held.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "UpnpStatus.h"
#include "VaskXmlSchemaParser.h"
#include "upnpGenaMessage.h"
#include "upnpGenaSchema.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    upnpGenaMessage message;
    {
        upnpGenaSchema schema(&message);
        VaskXmlSchemaParser parser;
        parser.SetSchema(&schema);
        int result = parser.Parse(text.c_str());
        if (result == 0 && schema.GetStatus() != 0) {
            abort();
        }
    }
    if (message.GetStateVariableNum() > upnpGenaMessage::m_MAX_PAIRS) {
        abort();
    }
    for (unsigned int i = 0; i < message.GetStateVariableNum(); ++i) {
        const upnpGenaMessage::Pair* pair = message.GetStateVariable(i);
        if (pair == nullptr || pair->name == nullptr || pair->value == nullptr) {
            abort();
        }
        (void)strlen(pair->name);
        (void)strlen(pair->value);
        delete[] pair->name;
        delete[] pair->value;
    }
    return 0;
}
