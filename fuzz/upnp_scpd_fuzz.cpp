// Fuzzes the SCPD reader through UpnpScpd::Parse. Checks the limits (40 actions of at
// most 32 arguments, 64 variables of at most 64 allowed values), that a failed document
// leaves nothing behind, and that every kept text is present where the model promises it.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "UpnpScpd.h"

namespace
{
void Check(bool condition)
{
    if (!condition) {
        abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string doc(reinterpret_cast<const char*>(data), size);
    doc = doc.c_str();
    UpnpScpd scpd(nullptr);
    int result = scpd.Parse(doc.c_str());
    Check(result == scpd.Status());
    unsigned int actions = scpd.GetActionCount();
    unsigned int variables = scpd.GetStateVariableCount();
    Check(actions <= 40 && variables <= 64);
    if (result != 0) {
        Check(actions == 0 && variables == 0 && scpd.FindAction("Browse") == nullptr);
        return 0;
    }
    for (unsigned int i = 0; i < actions; ++i) {
        UpnpScpdAction* action = scpd.GetAction(i);
        Check(action && action->GetArgumentCount() <= 32);
        unsigned int counted = 0;
        for (int d = 0; d < 3; ++d) {
            counted += action->GetArgumentCount(static_cast<UpnpScpdDirection>(d));
        }
        Check(counted == action->GetArgumentCount());
        UpnpScpdAction copy(*action);
        Check(copy.IsMemoryAllocated() && copy.GetArgumentCount() == action->GetArgumentCount());
    }
    for (unsigned int i = 0; i < variables; ++i) {
        UpnpScpdStateVariable* variable = scpd.GetStateVariable(i);
        Check(variable && variable->GetAllowedValueCount() <= 64);
        for (unsigned int v = 0; v < variable->GetAllowedValueCount(); ++v) {
            Check(variable->GetAllowedValue(v) != nullptr);
        }
        if (const UpnpScpdAllowedValueRange* range = variable->GetAllowedValueRange()) {
            (void)range->GetMinimumAsUI4();
            (void)range->GetStepAsI2();
        }
    }
    scpd.Clear();
    Check(scpd.GetActionCount() == 0);
    return 0;
}
