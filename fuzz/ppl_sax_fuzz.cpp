// Fuzzes the SAX parser with arbitrary bytes fed in chunks split at fuzzed points, a
// fuzzed expat piece size and an optional stop from the handler; checks the callbacks'
// invariants and that the parser reads a fresh document afterwards.
#include <fuzzer/FuzzedDataProvider.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "PplSaxParser.h"
#include "pplSaxExpatParser.h"

namespace
{

// Splits a fuzzed document into chunks, parses them in order with one engine, and lets Checker
// verify the callbacks as they arrive. Checker keeps its state across chunks, because an element
// may open in one and close in another. When the last chunk is done, the same engine gets a new
// handler and a small well-formed document, which shows that nothing from the earlier input
// remains.
void Check(bool condition)
{
    if (!condition) {
        abort();
    }
}

class Checker : public PplSaxDocumentHandler
{
  public:
    // Must be set before parsing whenever stopAfter is not 0, because StartElement calls Stop
    // through it. The object is not owned.
    pplSaxExpatParser* engine = nullptr;
    int stopAfter = 0; // 0: never
    // Goes down again at each end tag, unlike elements, which only grows and so can pick the one
    // start tag that triggers the stop.
    int open = 0;
    int elements = 0;
    bool inDocument = false;

    PplStatus StartDocument(void*) override
    {
        Check(!inDocument);
        inDocument = true;
        return 0;
    }
    PplStatus StartElement(void*, const char* name, unsigned long nameLength, PplSaxAttrList* attrs) override
    {
        Check(inDocument && name && nameLength == strlen(name) && attrs);
        ++open;
        ++elements;
        const int n = attrs->Length();
        Check(n >= 0);
        PplSaxAttr* last = nullptr;
        for (int i = 0; i < n; ++i) {
            PplSaxAttr* a = attrs->GetAttribute(i);
            Check(a && a->GetName() && a->GetValue());
            Check(a->GetNameLength() == strlen(a->GetName()) && a->GetValueLength() == strlen(a->GetValue()));
            // The prefix lookup finds this attribute or an earlier one beginning the same way.
            const char* attrName = a->GetName();
            PplSaxAttr* byName = attrs->GetAttribute(attrName, strlen(attrName));
            Check(byName && strncmp(byName->GetName(), attrName, strlen(attrName)) == 0);
            last = a;
        }
        // An index equal to the length must give the last attribute, or null when there are none.
        Check(attrs->GetAttribute(n) == last);
        // The list handed to a handler has to refuse additions.
        Check(attrs->AddAttribute("x", "y") == PPL_STATUS_INVALID);
        if (stopAfter && elements == stopAfter) {
            Check(engine->Stop(PPL_STATUS_FAILURE) == 0);
        }
        return 0;
    }
    PplStatus Characters(void*, const char* text, int length) override
    {
        // Text is legal only inside an element and is never reported empty. Its extent comes from
        // length, so no terminator is assumed.
        Check(inDocument && open > 0 && text && length > 0);
        return 0;
    }
    PplStatus EndElement(void*, const char* name, unsigned long nameLength) override
    {
        Check(inDocument && name && nameLength == strlen(name));
        Check(open > 0);
        --open;
        return 0;
    }
    PplStatus EndDocument(void*) override
    {
        Check(inDocument);
        inDocument = false;
        return 0;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const int chunks = input.ConsumeIntegralInRange<int>(1, 8);
    const unsigned long piece = input.ConsumeIntegralInRange<unsigned long>(0, 64);
    const int stopAfter = input.ConsumeIntegralInRange<int>(0, 20);
    std::vector<uint8_t> fractions;
    for (int i = 1; i < chunks; ++i) {
        fractions.push_back(input.ConsumeIntegral<uint8_t>());
    }
    std::vector<char> doc = input.ConsumeRemainingBytes<char>();
    std::vector<size_t> cuts;
    for (uint8_t f : fractions) {
        // Since f is at most 255, a cut stays within the document: for 1000 bytes, 128 gives 500
        // and 255 gives 996.
        cuts.push_back(doc.size() * f / 256);
    }
    // Unsorted cuts would make cuts[i] - start wrap around. Equal cuts are fine and produce empty
    // chunks.
    std::sort(cuts.begin(), cuts.end());
    cuts.push_back(doc.size());

    pplSaxExpatParser engine;
    if (!engine.IsMemoryAllocated()) {
        return 0;
    }
    engine.SetMaxPieceLength(piece);
    Checker checker;
    checker.engine = &engine;
    checker.stopAfter = stopAfter;
    engine.SetHandler(&checker);
    size_t start = 0;
    for (size_t i = 0; i < cuts.size(); ++i) {
        bool isFinal = i + 1 == cuts.size();
        PplStatus status = engine.Parse(doc.data() + start, cuts[i] - start, isFinal);
        // StartDocument and EndDocument must pair up within each Parse call, even for a chunk that
        // is not final. A failed chunk does not end the loop, so the engine is also fed after an
        // error.
        Check(!checker.inDocument);
        Check(status == 0 || status == PPL_STATUS_FAILURE || status == PPL_STATUS_NO_MEMORY ||
              (status >= PPL_STATUS_XML_FIRST && status <= PPL_STATUS_XML_LAST));
        start = cuts[i];
    }
    // Outside a Parse call there is nothing to stop, so the request must be refused.
    Check(engine.Stop(PPL_STATUS_FAILURE) == PPL_STATUS_INVALID);

    // The final chunk reset the parser.
    Checker fresh;
    engine.SetHandler(&fresh);
    engine.SetMaxPieceLength(0);
    // The length 16 is the exact size of this text without its terminator.
    Check(engine.Parse("<ok a=\"1\">t</ok>", 16, true) == 0);
    Check(fresh.elements == 1 && fresh.open == 0);
    return 0;
}
