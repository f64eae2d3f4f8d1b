// Fuzzes the schema reader with two representative tables: a device-description-like
// table with the "av" namespace registered (nested devices share their rows), and the
// GENA property set. Checks what readers rely on: known ids, texts of text rows present,
// NUL-terminated and at most 204800 characters, and released by the reader.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "VaskXmlSchema.h"
#include "VaskXmlSchemaParser.h"

namespace
{

// Feeds a document to VaskXmlSchemaParser with a Reader whose callbacks check their arguments and
// can stop the parse at a chosen point. The first input byte picks the table and the stopping
// point, and the rest is the document. The parser calls EnterElement and LeaveElement on the
// reader, and both count through Step. The same parser and reader then take the document a second
// time, so state left over from the first round is exercised as well.
typedef VaskXmlSchemaElement E;
const E::nodeType ELEM = E::TYPE_ELEMENT;
const E::nodeType TEXT = E::TYPE_TEXT;
const E::nodeType ATTR = E::TYPE_ATTRIBUTE;

// Ids need not be unique: 6 stands under 1 and again under 31, and the rows with 6 in their second
// column serve both.
const E::nodeDesc kDescription[] = {
    {1, 0, "root", ELEM, 1, 1, 4, 0},
    {2, 1, "specVersion", ELEM, 1, 1, 2, 0},
    {3, 2, "major", TEXT, 1, 1, 0, 0},
    {4, 2, "minor", TEXT, 1, 1, 0, 0},
    {5, 1, "URLBase", TEXT, 0, 1, 0, 0},
    {6, 1, "device", ELEM, 1, 1, 12, 0},
    {7, 6, "deviceType", TEXT, 1, 1, 0, 0},
    {8, 6, "friendlyName", TEXT, 1, 1, 0, 0},
    {9, 6, "manufacturer", TEXT, 1, 1, 0, 0},
    {10, 6, "modelName", TEXT, 1, 1, 0, 0},
    {11, 6, "UDN", TEXT, 1, 1, 0, 0},
    {12, 6, "av:X_deviceCategory", TEXT, 0, 1, 0, 0},
    {13, 6, "av:X_capabilityList", ELEM, 0, 1, 1, 0},
    {14, 13, "av:X_capability", TEXT, 0, 0, 2, 16},
    {15, 14, "av:name", ATTR, 0, 1, 0, 0},
    {16, 14, "version", ATTR, 0, 1, 0, 0},
    {17, 6, "iconList", ELEM, 0, 1, 1, 0},
    {18, 17, "icon", ELEM, 1, 0, 5, 8},
    {19, 18, "mimetype", TEXT, 1, 1, 0, 0},
    {20, 18, "width", TEXT, 1, 1, 0, 0},
    {21, 18, "height", TEXT, 1, 1, 0, 0},
    {22, 18, "depth", TEXT, 1, 1, 0, 0},
    {23, 18, "url", TEXT, 1, 1, 0, 0},
    {24, 6, "serviceList", ELEM, 0, 1, 1, 0},
    {25, 24, "service", ELEM, 1, 0, 5, 16},
    {26, 25, "serviceType", TEXT, 1, 1, 0, 0},
    {27, 25, "serviceId", TEXT, 1, 1, 0, 0},
    {28, 25, "SCPDURL", TEXT, 1, 1, 0, 0},
    {29, 25, "controlURL", TEXT, 1, 1, 0, 0},
    {30, 25, "eventSubURL", TEXT, 1, 1, 0, 0},
    {31, 6, "deviceList", ELEM, 0, 1, 1, 0},
    {6, 31, "device", ELEM, 1, 0, 12, 8},
    {32, 6, nullptr, TEXT, 0, 0, 0, 0},
};

const E::nodeDesc kPropertySet[] = {
    {1, 0, "propertyset", ELEM, 1, 1, 1, 0},
    {2, 1, "property", ELEM, 0, 32, 1, 0},
    {3, 2, nullptr, TEXT, 0, 0, 0, 0},
};

void Check(bool condition)
{
    if (!condition) {
        abort();
    }
}

// Calls are counted over the reader's whole life, not per document, so the stopping point may fall
// in the second round.
class Reader : public VaskXmlSchema
{
  public:
    Reader(const E::nodeDesc* table, unsigned int rows, int maxId, int abortAfter)
        : VaskXmlSchema(table, rows, 31), m_maxId(maxId), m_abortAfter(abortAfter)
    {
    }
    int calls = 0;

    int EnterElement(int id, const char* name, PplSaxAttrList* attrs) override
    {
        Check(id >= 1 && id <= m_maxId && name && attrs && getCurrentElement());
        for (int i = 0; i < attrs->Length(); ++i) {
            PplSaxAttr* a = attrs->GetAttribute(i);
            // A null attribute is tolerated, but one that is present must have both name and
            // value.
            Check(!a || (a->GetName() && a->GetValue()));
        }
        Step();
        return 0;
    }
    int LeaveElement(int id, const char* name, const char* text) override
    {
        Check(id >= 1 && id <= m_maxId && name && getCurrentElement());
        E::nodeType type = getCurrentElement()->GetType();
        // The row type decides who owns the text. For a text row it is an array handed over to
        // this method, which must delete it or leak on each call. An attribute's text is only
        // looked at, and a plain element has none.
        if (type == TEXT) {
            Check(text != nullptr && strlen(text) <= VaskXmlSchemaHandler::MAX_TEXT_LENGTH);
            delete[] text;
        } else if (type == ATTR) {
            Check(text != nullptr);
        } else {
            Check(text == nullptr);
        }
        Step();
        return 0;
    }

  private:
    void Step()
    {
        // Equality makes Abort fire at most once. With m_abortAfter 0 it does not fire, since the
        // count is already 1 at the first test.
        if (++calls == m_abortAfter) {
            Abort(2007);
        }
    }
    int m_maxId;
    int m_abortAfter;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const uint8_t mode = data[0];
    std::string doc(reinterpret_cast<const char*>(data + 1), size - 1);
    doc = doc.c_str(); // the reader takes a NUL-terminated text
    const bool description = (mode & 1) == 0;
    // Mode 0x07 selects the property set (bit 0 set) and stops at the third callback (7 >> 1 = 3).
    // The mask drops the top bit, so the range is 0 to 63.
    const int abortAfter = (mode >> 1) & 0x3f; // 0: never
    Reader reader(description ? kDescription : kPropertySet,
                  description ? sizeof kDescription / sizeof kDescription[0] : 3, 32, abortAfter);
    if (description) {
        reader.RegisterNameSpace("av", "urn:schemas-tavo-com:av");
    }
    VaskXmlSchemaParser parser;
    parser.SetSchema(&reader);
    // Twice: a reader is reused for the next document.
    for (int round = 0; round < 2; ++round) {
        int result = parser.Parse(doc.c_str());
        // 2007 is outside these ranges: the code given to Abort is expected from GetStatus, not as
        // the result of Parse.
        Check(result == 0 || (result >= 2000 && result <= 2003) || (result >= 2200 && result <= 2235));
        if (reader.IsAborted() && abortAfter && reader.calls >= abortAfter) {
            Check(reader.GetStatus() == 2007);
        }
    }
    return 0;
}
