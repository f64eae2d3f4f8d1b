// Fuzz target: SearchCriteria texts as a ContentDirectory Search receives them. A parsed
// tree is printed back as criteria, parsed again and must give the same tree; a failed
// parse must return one of the parser's codes and no tree (the leak check covers its nodes).
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "PirlSearchCriteriaText.h"
#include "UpnpAvStatus.h"
#include "UpnpCdsScParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536) {
        return 0;
    }
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str();

    UpnpCdsScParser parser;
    UpnpCdsSearchCriteria* out = nullptr;
    int rc = parser.Parse(&out, text.c_str());
    std::unique_ptr<UpnpCdsSearchCriteria> tree(out);
    if (rc != UPNP_OK) {
        if (out != nullptr || (rc != UPNP_CDS_SC_ERR_INVALID && rc != UPNP_CDS_SC_ERR_TOO_MANY_NODES &&
                               rc != VASK_ERR_NO_MEMORY)) {
            abort();
        }
        return 0;
    }
    if (tree == nullptr) {
        abort();
    }
    std::string printed = PirlSearchCriteriaText::print(tree.get());
    UpnpCdsSearchCriteria* again = nullptr;
    if (parser.Parse(&again, printed.c_str()) != UPNP_OK) {
        abort();
    }
    std::unique_ptr<UpnpCdsSearchCriteria> second(again);
    if (PirlSearchCriteriaText::dump(tree.get()) != PirlSearchCriteriaText::dump(second.get())) {
        abort();
    }
    return 0;
}
