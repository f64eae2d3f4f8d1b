// Fuzz target: comma lists from remote devices (capabilities, sort criteria). Parses, writes
// the list back, and checks that the written text parses into the same elements and that a
// cut-short write is a terminated prefix of the whole.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "VaskCsvString.h"
#include "VaskStatus.h"

namespace
{

std::vector<std::string> Elements(VaskCsvString& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.GetCount(); ++i) {
        const char* e = list.GetElement(i);
        if (e == nullptr) {
            abort();
        }
        out.push_back(e);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    // The first byte picks the size of a cut-short write; the rest is the text.
    size_t cut = data[0];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    text = text.c_str(); // up to the first NUL, as a C string arrives

    VaskCsvString list(text.c_str());
    if (!list.IsValid()) {
        return 0;
    }
    std::vector<std::string> elements = Elements(list);
    if (elements.empty()) {
        abort(); // even the empty text has one element
    }
    std::vector<char> whole(text.size() * 2 + 2, '#');
    if (list.Serialize(whole.data(), whole.size()) != VASK_OK) {
        abort();
    }
    VaskCsvString again(whole.data());
    if (!again.IsValid() || Elements(again) != elements) {
        abort();
    }
    std::vector<char> small(cut + 1, '#');
    int rc = list.Serialize(small.data(), cut);
    if (cut > 0) {
        size_t n = strnlen(small.data(), cut);
        if (n >= cut || strncmp(small.data(), whole.data(), n) != 0) {
            abort();
        }
        if ((rc == VASK_OK) != (strlen(whole.data()) < cut)) {
            abort();
        }
    }
    if (small[cut] != '#') {
        abort(); // wrote past the buffer
    }
    VaskCsvString copy(list);
    if (Elements(copy) != elements) {
        abort();
    }
    return 0;
}
