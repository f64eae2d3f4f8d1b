// Fuzz target: the DIDL-Lite reader as the control point runs it on a Browse or Search
// Result. A document that reads cleanly is written plain and escaped into exactly its
// length and into one byte less, and its plain text reads back into as many objects with
// as many attributes and properties.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "UpnpAvStatus.h"
#include "UpnpCdsResult.h"

namespace
{

void check(bool condition)
{
    if (!condition) {
        abort();
    }
}

unsigned int attributeCount(const UpnpXmlAttributeList* list)
{
    return list != nullptr ? list->GetLength() : 0;
}

std::string writeChecked(UpnpCdsResult& doc, int escape)
{
    int err = -1;
    int length = doc.GetSerializedLength(escape, &err);
    check(length >= 308 && err == UPNP_AV_OK);
    std::vector<char> exact(static_cast<size_t>(length) + 1);
    check(doc.Serialize(exact.data(), length + 1, escape) == UPNP_AV_OK);
    check(strlen(exact.data()) == static_cast<size_t>(length));
    // One byte less: cut, and still terminated inside the buffer.
    std::vector<char> shortOne(static_cast<size_t>(length), '#');
    check(doc.Serialize(shortOne.data(), length, escape) == UPNP_AV_ERR_TRUNCATED);
    check(shortOne[static_cast<size_t>(length) - 1] == '\0');
    check(strncmp(shortOne.data(), exact.data(), static_cast<size_t>(length) - 1) == 0);
    return exact.data();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    UpnpCdsResult doc(text.c_str());
    if (doc.Status() != UPNP_AV_OK) {
        check(doc.GetObject(0) == nullptr);
        return 0;
    }
    check(doc.GetCount() <= UpnpCdsResult::TEXT_CAPACITY);
    const std::string plain = writeChecked(doc, 0);
    writeChecked(doc, 1);

    UpnpCdsResult again(plain.c_str());
    check(again.Status() == UPNP_AV_OK);
    check(again.GetCount() == doc.GetCount());
    for (int i = 0; i < doc.GetCount(); ++i) {
        UpnpCdsObject* a = doc.GetObject(i);
        UpnpCdsObject* b = again.GetObject(i);
        check(attributeCount(a->GetAttributes()) == attributeCount(b->GetAttributes()));
        check(a->GetAllPropertyCount() == b->GetAllPropertyCount());
        for (unsigned int p = 0; p < a->GetAllPropertyCount(); ++p) {
            UpnpAvProperty* pa = a->GetPropertyByIndex(p);
            check(pa->GetValue() != nullptr);
            check(pa->GetName() != nullptr);
            // Titles move to the front when written; every name is kept.
            check(b->GetPropertyCountByName(pa->GetName()) == a->GetPropertyCountByName(pa->GetName()));
        }
    }
    return 0;
}
