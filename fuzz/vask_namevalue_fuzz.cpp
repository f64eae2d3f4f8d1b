// Fuzz target: name=value parameter lists (protocolInfo fourth fields, MIME parameters) and
// the DLNA flags read from them.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "PplString.h"
#include "VaskNameValueList.h"
#include "VaskPI4thField.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str();

    VaskNameValueList list(text.c_str());
    if (list.IsValid()) {
        for (int i = 0; i < list.GetCount(); ++i) {
            const char* name = list.GetName(i);
            const char* value = list.GetValue(i);
            if (name == nullptr || value == nullptr || list.GetElement(i) == nullptr) {
                abort();
            }
            // Trimmed names never start or end with a space or tab.
            size_t n = strlen(name);
            if (n > 0 && (name[0] == ' ' || name[0] == '\t' || name[n - 1] == ' ' || name[n - 1] == '\t')) {
                abort();
            }
            // The first pair of that name answers, without regard to case.
            const char* found = list.GetParameter(name);
            if (found == nullptr) {
                abort();
            }
            for (int j = 0; j < list.GetCount(); ++j) {
                if (PplStrCaseCmp(list.GetName(j), name) == 0) {
                    if (found != list.GetValue(j)) {
                        abort();
                    }
                    break;
                }
            }
        }
    } else if (list.GetCount() != 0 || list.GetParameter("a") != nullptr) {
        abort();
    }

    VaskPI4thField field(text.c_str());
    for (int bit = 20; bit <= 31; ++bit) {
        int v = field.GetCapability(static_cast<VaskPI4thField::CapabilityType>(bit));
        if (v < -1 || v > 1) {
            abort();
        }
    }
    return 0;
}
