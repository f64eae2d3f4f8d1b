// Schema-validating XML reader over the real SAX parser and expat: tree building, name and
// namespace matching, skipped subtrees, the depth limit, text collection, Abort and reuse.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "PirlAllocFail.h" // nothrow new fails on demand
#include "VaskStatus.h"
#include "VaskXmlSchema.h"
#include "VaskXmlSchemaParser.h"

namespace
{

typedef VaskXmlSchemaElement E;
// Short names for the type column of the tables. A row holds the id, the parent's id (0 for a
// root), the name (null matches any), the type, the minimum and maximum occurrences, the room for
// child rows, and a count limit that applies where the maximum is 0.
const E::nodeType ELEM = E::TYPE_ELEMENT;
const E::nodeType TEXT = E::TYPE_TEXT;
const E::nodeType EMPTY = E::TYPE_EMPTY;
const E::nodeType ATTR = E::TYPE_ATTRIBUTE;

const char kAvUri[] = "urn:schemas-tavo-com:av";

// Logs "+id:name[attr=value,...]" for EnterElement and "-id" / "-id=text" for LeaveElement
// (a null text has no "="), releasing the texts of text rows as a reader must.
class Reader : public VaskXmlSchema
{
  public:
    // The text size does not change what is read: the long-text test passes 0, 1, 16 and 1000000
    // and expects the same cut.
    Reader(const E::nodeDesc* table, unsigned int rows, unsigned int textSize = 16)
        : VaskXmlSchema(table, rows, textSize)
    {
    }

    std::string log;
    // Full lengths of the texts received, needed because the log shortens a text of more than 40
    // characters to "#" and its length.
    std::vector<size_t> textLengths;
    // Row ids at which the reader calls Abort. The tables number their rows from 1, so 0 means no
    // abort.
    int abortAtEnter = 0;
    int abortAtLeave = 0;
    int abortStatus = VASK_ERR_CANCELLED;
    bool logContext = false;

    using VaskXmlSchemaHandler::Abort;

    int EnterElement(int id, const char* name, PplSaxAttrList* attrs) override
    {
        log += "+" + std::to_string(id) + ":" + name;
        if (logContext) {
            log += "(" + Str(getCurrentName()) + "<" + Str(getParentName()) + ")";
        }
        // The list is not logged for an attribute row, so brackets appear only after the element
        // that owns the attributes.
        bool attributeRow = getCurrentElement() && getCurrentElement()->GetType() == ATTR;
        if (attrs && attrs->Length() > 0 && !attributeRow) {
            log += "[";
            for (int i = 0; i < attrs->Length(); ++i) {
                PplSaxAttr* a = attrs->GetAttribute(i);
                log += i ? "," : "";
                // GetAttribute can give null when memory runs out; the "?" marks it, and the
                // allocation test looks for that sign.
                log += a ? std::string(a->GetName()) + "=" + a->GetValue() : "?";
            }
            log += "]";
        }
        log += " ";
        // Abort comes after the logging, so the call that stops the reading is still the last
        // entry in the log.
        if (id == abortAtEnter) {
            Abort(abortStatus);
        }
        return 0;
    }

    int LeaveElement(int id, const char* name, const char* text) override
    {
        EXPECT_NE(nullptr, name);
        // Only the text of a text row belongs to the reader and has to be released with delete[].
        // Attribute rows also arrive with a text, but that one must be left alone.
        bool owned = getCurrentElement() && getCurrentElement()->GetType() == TEXT;
        log += "-" + std::to_string(id);
        if (text) {
            size_t length = strlen(text);
            textLengths.push_back(length);
            log += "=" + (length > 40 ? "#" + std::to_string(length) : std::string(text));
        }
        log += " ";
        if (owned) {
            // A text row without any text still delivers an allocated empty string, not null.
            EXPECT_NE(nullptr, text);
            delete[] text;
        }
        // The text is released before Abort, so stopping here leaks nothing.
        if (id == abortAtLeave) {
            Abort(abortStatus);
        }
        return 0;
    }

  private:
    // Keeps null apart from an empty name in the log, and avoids building a std::string from null,
    // which is undefined.
    static std::string Str(const char* s) { return s ? s : "null"; }
};

int ReadDoc(Reader& reader, const std::string& doc)
{
    // The parser is new for each document while the reader is the caller's, so whatever carries
    // over between two calls is held by the reader.
    VaskXmlSchemaParser parser;
    EXPECT_EQ(0, parser.SetSchema(&reader));
    return parser.Parse(doc.c_str());
}

// Reads one document with a fresh reader and returns its log. The row count comes from the array
// type, so it follows the table. With av the prefix is registered before the parse; without a
// result pointer the parse itself is expected to return 0.
template <size_t N>
std::string Read(const E::nodeDesc (&table)[N], const std::string& doc, bool av = false,
                 int* result = nullptr)
{
    Reader reader(table, N);
    EXPECT_TRUE(reader.IsMemoryAllocated());
    EXPECT_EQ(0, reader.GetStatus());
    if (av) {
        reader.RegisterNameSpace("av", kAvUri);
    }
    int r = ReadDoc(reader, doc);
    if (result) {
        *result = r;
    } else {
        EXPECT_EQ(0, r) << doc;
    }
    return reader.log;
}

// Row 3 has no name, so it takes each child of a property whatever the variable is called.
const E::nodeDesc kPropertySet[] = {
    {1, 0, "propertyset", ELEM, 1, 1, 1, 0},
    {2, 1, "property", ELEM, 0, 32, 1, 0},
    {3, 2, nullptr, TEXT, 0, 0, 0, 0},
};

// The room for child rows counts attribute rows too: root needs 5 for text, elem, empty, late and
// id, and elem needs 2 for inner and k. A row added under a full parent is left out of the tree,
// so raise the parent's number with it.
const E::nodeDesc kBasic[] = {
    {1, 0, "root", ELEM, 1, 1, 5, 0},   {2, 1, "text", TEXT, 0, 0, 0, 8},  {3, 1, "elem", ELEM, 0, 1, 2, 0},
    {4, 1, "empty", EMPTY, 0, 2, 0, 0}, {5, 3, "inner", TEXT, 0, 1, 0, 0}, {6, 1, "late", TEXT, 0, 1, 0, 0},
    {7, 3, "k", ATTR, 0, 1, 0, 0},      {8, 1, "id", ATTR, 0, 1, 0, 0},
};

} // namespace

TEST(VaskXmlSchema, ReadsAPropertySet)
{
    // Rows name elements without a prefix, yet the log shows names as the document writes them:
    // e:propertyset matches "propertyset". The line breaks and spaces between the elements are not
    // reported, since element rows deliver no text.
    const char doc[] = "<?xml version=\"1.0\"?>\n"
                       "<e:propertyset xmlns:e=\"urn:schemas-upnp-org:event-1-0\">\n"
                       "  <e:property><Volume>5</Volume></e:property>\n"
                       "  <e:property><Mute>0</Mute><Extra>x</Extra></e:property>\n"
                       "  <e:property><Empty/></e:property>\n"
                       "</e:propertyset>";
    EXPECT_EQ("+1:e:propertyset[xmlns:e=urn:schemas-upnp-org:event-1-0] "
              "+2:e:property +3:Volume -3=5 -2 "
              "+2:e:property +3:Mute -3=0 +3:Extra -3=x -2 "
              "+2:e:property +3:Empty -3= -2 -1 ",
              Read(kPropertySet, doc));
}

TEST(VaskXmlSchema, MatchingSkippingAndTexts)
{
    struct Case {
        const char* doc;
        const char* log;
    };
    // In the case with a skipped element inside a text, the start tag of the undescribed child
    // does not stop the collection but its end tag does: "before" and "inside" are joined, and
    // "after" is lost.
    const Case cases[] = {
        // The wrong root: nothing reaches the reader.
        {"<other><text>t</text></other>", ""},
        {"<x:root><text>t</text></x:root>", "+1:x:root +2:text -2=t -1 "}, // prefixes do not matter
        {"<Root/>", ""},                                                   // case-sensitive
        // An undescribed subtree holding described names is skipped; its sibling is matched.
        {"<root><skip><text>no</text><elem><inner>no</inner></elem></skip><text>yes</text></root>",
         "+1:root +2:text -2=yes -1 "},
        {"<root><inner>no</inner><elem><text>no</text><inner>in</inner></elem></root>",
         "+1:root +3:elem +5:inner -5=in -3 -1 "},
        // "" for a text row without text, null for the others.
        {"<root><text/><text></text><empty/><elem/></root>",
         "+1:root +2:text -2= +2:text -2= +4:empty -4 +3:elem -3 -1 "},
        // Text of an element is what follows its start tag up to the next tag.
        {"<root><text>a&amp;b&#x43;<!--c-->d<![CDATA[<e>]]></text></root>",
         "+1:root +2:text -2=a&bCd<e> -1 "},
        {"<root><text>before<skip>inside</skip>after</text></root>", "+1:root +2:text -2=beforeinside -1 "},
        {"<root>ignored<text>t</text>ignored</root>", "+1:root +2:text -2=t -1 "},
        // Attribute rows come right after their element, in row order, then document order.
        {"<root id=\"7\"><elem k=\"1\"/></root>", "+1:root[id=7] +8:id -8=7 +3:elem[k=1] +7:k -7=1 -3 -1 "},
        {"<root x:id=\"p\" other=\"o\"/>", "+1:root[x:id=p,other=o] +8:x:id -8=p -1 "},
        {"<root><late>t</late><text>u</text></root>", "+1:root +6:late -6=t +2:text -2=u -1 "},
    };
    for (const Case& c : cases) {
        // Each case gets its own reader through Read, so the order of the cases does not matter.
        EXPECT_EQ(c.log, Read(kBasic, c.doc)) << c.doc;
    }
}

TEST(VaskXmlSchema, AttributeRowsFollowRowThenDocumentOrder)
{
    // Row 12 has no name and so reports all three attributes, including those that rows 10 and 11
    // have already reported. Row 10 matches both x and p:x by local name, and its maximum of 1
    // does not stop the second report.
    const E::nodeDesc table[] = {
        {1, 0, "root", ELEM, 1, 1, 4, 0},    {10, 1, "x", ATTR, 0, 1, 0, 0},
        {11, 1, "y", ATTR, 0, 1, 0, 0},      {12, 1, nullptr, ATTR, 0, 0, 0, 0},
        {13, 1, "child", EMPTY, 0, 1, 0, 0},
    };
    EXPECT_EQ("+1:root[y=1,x=2,p:x=3] +10:x -10=2 +10:p:x -10=3 +11:y -11=1 "
              "+12:y -12=1 +12:x -12=2 +12:p:x -12=3 +13:child -13 -1 ",
              Read(table, "<root y=\"1\" x=\"2\" p:x=\"3\"><child/></root>"));

    // Names seen from within the calls.
    Reader reader(table, 5);
    // The context shows the names of the rows, not those of the document: for attribute x under
    // the unnamed row 12 the current name is empty. The parent name of root is empty too, not
    // null.
    reader.logContext = true;
    EXPECT_EQ(0, ReadDoc(reader, "<root x=\"1\"><child/></root>"));
    EXPECT_EQ("+1:root(root<)[x=1] +10:x(x<root) -10=1 +12:x(<root) -12=1 +13:child(child<root) -13 -1 ",
              reader.log);
}

TEST(VaskXmlSchema, LongTextIsCutAt204800Characters)
{
    struct Case {
        size_t length;
        size_t runLength; // newlines split the text into runs of this size
        unsigned int textSize;
        size_t kept;
    };
    // The lengths lie well above, exactly at, one above and one below the limit. They are combined
    // with text sizes from 0 to 1000000, so neither the first size nor growth may shift the cut.
    const Case cases[] = {
        {300000, 0, 16, 204800},   {300000, 7, 16, 204800},      {204800, 0, 0, 204800},
        {204801, 1000, 1, 204800}, {204799, 0, 1000000, 204799}, {50, 3, 16, 50},
    };
    for (const Case& c : cases) {
        std::string text;
        for (size_t i = 0; i < c.length; ++i) {
            // With a run length of 7, the indexes 6, 13, 20 and so on become newlines. A newline
            // counts as a character of the text, and line breaks make the parser hand over the
            // text in many pieces.
            text +=
                (c.runLength && i % c.runLength == c.runLength - 1) ? '\n' : static_cast<char>('a' + i % 26);
        }
        Reader reader(kBasic, 8, c.textSize);
        EXPECT_EQ(0, ReadDoc(reader, "<root><text>" + text + "</text><text>second</text></root>"));
        // The second text must arrive whole, with its 6 characters, so the cut of the first one
        // leaves nothing behind.
        ASSERT_EQ(2u, reader.textLengths.size());
        EXPECT_EQ(c.kept, reader.textLengths[0]) << c.length;
        EXPECT_EQ(6u, reader.textLengths[1]);
    }
    // The content is the first characters, in order.
    struct Keeper : Reader {
        using Reader::Reader;
        std::string kept;
        int LeaveElement(int id, const char* name, const char* text) override
        {
            // Only the first text that is not empty is kept. It has to be copied here, because the
            // base class deletes it in the call below.
            if (text && kept.empty()) {
                kept = text;
            }
            return Reader::LeaveElement(id, name, text);
        }
    };
    std::string big;
    // Each round writes 8 characters, such as "0&amp;x" and a newline, which decode to 4. The
    // document text is thus 240000 characters long but only 120000 after decoding, so all of it
    // must come back: the limit applies to decoded characters.
    for (int i = 0; i < 30000; ++i) {
        big += std::to_string(i % 10) + "&amp;x\n";
    }
    Keeper keeper(kBasic, 8, 31);
    EXPECT_EQ(0, ReadDoc(keeper, "<root><text>" + big + "</text></root>"));
    std::string expanded;
    for (int i = 0; i < 30000; ++i) {
        expanded += std::to_string(i % 10) + "&x\n";
    }
    EXPECT_EQ(expanded.substr(0, 204800), keeper.kept);
}

TEST(VaskXmlSchema, NestingPastTheDepthBoundEndsTheDocument)
{
    // A chain of 101 rows "n", an attribute row and a text row at depth 100.
    std::vector<E::nodeDesc> table;
    for (int i = 1; i <= 101; ++i) {
        // Row i sits at depth i under row i - 1. The room of 3 is what row 100 needs for row 101,
        // the attribute row and the text row that are added below.
        table.push_back({i, i - 1, "n", ELEM, 0, 1, 3, 0});
    }
    table.push_back({200, 100, "k", ATTR, 0, 1, 0, 0});
    // Row 201 hangs under row 99 and so lies at depth 100, the last one read. Row 202 hangs under
    // row 100 and lies at depth 101, past the bound.
    table.push_back({201, 99, "t", TEXT, 0, 1, 0, 0});
    table.push_back({202, 100, "t", TEXT, 0, 1, 0, 0});
    std::string open99, close99, entered99, left99;
    for (int i = 1; i <= 99; ++i) {
        open99 += "<n>";
        close99 += "</n>";
        entered99 += "+" + std::to_string(i) + ":n ";
        // Built from the front, because the innermost element is left first: "-99 -98" and so on
        // down to "-1".
        left99 = "-" + std::to_string(i) + " " + left99;
    }
    struct Case {
        const char* name;
        std::string doc;
        int result;
        std::string log;
    };
    // The depth counts open elements, described or not. After open99, skip is the 100th and the a
    // inside it the 101st, so that document stops although the table knows neither. An attribute
    // row adds no level: k on the 100th element is still reported.
    const Case cases[] = {
        {"100 levels are read", open99 + "<n k=\"v\"/><t>after</t>" + close99, 0,
         entered99 + "+100:n[k=v] +200:k -200=v -100 +201:t -201=after " + left99},
        // Nothing of the document is reported after the 101st start tag.
        {"a described 101st level", open99 + "<n><n><t>deep</t></n></n><t>after</t>" + close99,
         VASK_ERR_XML_TOO_DEEP, entered99 + "+100:n "},
        {"an undescribed subtree", open99 + "<t>before</t><skip><a><b/></a></skip>" + close99,
         VASK_ERR_XML_TOO_DEEP, entered99 + "+201:t -201=before "},
        // 100,000 open elements: refused at the 101st, whatever follows (here no end tags).
        {"100,000 levels",
         [] {
             std::string d;
             for (int i = 0; i < 100000; ++i) {
                 d += "<a>";
             }
             return d;
         }(),
         VASK_ERR_XML_TOO_DEEP, ""},
    };
    // One reader serves all cases on purpose: a document stopped with 100 elements open must not
    // shift the depth or the position in the tree for the next one.
    Reader reader(table.data(), static_cast<unsigned int>(table.size()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reader.log.clear();
        EXPECT_EQ(c.result, ReadDoc(reader, c.doc));
        EXPECT_EQ(c.log, reader.log);
        // One document's stop, not an abort: the same reader reads the next one.
        EXPECT_EQ(0, reader.GetStatus());
        EXPECT_FALSE(reader.IsAborted());
    }
}

TEST(VaskXmlSchema, ADtdIsRefusedOnlyWhereAsked)
{
    const std::string doc = "<?xml version=\"1.0\"?><!DOCTYPE root [<!ENTITY e \"expanded\">]>"
                            "<root><text>&e;</text></root>";
    // With the refusal on, the log stays empty because the DOCTYPE comes before the root element.
    for (bool refused : {false, true}) {
        Reader reader(kBasic, 8);
        VaskXmlSchemaParser parser;
        parser.SetSchema(&reader);
        parser.SetDoctypeRefused(refused);
        EXPECT_EQ(refused ? VASK_ERR_XML_DOCTYPE : 0, parser.Parse(doc.c_str()));
        // Declared entities are never expanded: they arrive as written.
        EXPECT_EQ(refused ? "" : "+1:root +2:text -2=&e; -1 ", reader.log);
    }
}

TEST(VaskXmlSchema, NamespaceRuleForOnePrefix)
{
    // Rows named with the registered prefix match only where that prefix is bound to the
    // registered URI. Row 7 uses a prefix that is not registered, so it matches ext2 by its local
    // name. Row 3 shows that a text row can own an attribute row.
    const E::nodeDesc table[] = {
        {1, 0, "root", ELEM, 1, 1, 6, 0},       {2, 1, "av:ext", TEXT, 0, 1, 0, 0},
        {3, 1, "plain", TEXT, 0, 1, 1, 0},      {4, 1, "av:deep", ELEM, 0, 1, 1, 0},
        {5, 4, "av:leaf", TEXT, 0, 1, 0, 0},    {6, 3, "av:attr", ATTR, 0, 1, 0, 0},
        {7, 1, "other:ext2", TEXT, 0, 1, 0, 0},
    };
    const std::string bind = std::string("xmlns:av=\"") + kAvUri + "\"";
    struct Case {
        std::string doc;
        const char* log;
    };
    // The brackets show the list after filtering: av:attr outside the binding is missing there as
    // well as from row 6, while avx:attr stays, because its prefix is not exactly the registered
    // one. A binding made on a start tag ends with that element, which is why av:ext after the
    // rebinding sibling still matches.
    const Case cases[] = {
        // Bound on the element itself or on an ancestor.
        {"<root " + bind + "><av:ext>1</av:ext></root>", "+1:root["
                                                         "xmlns:av=urn:schemas-tavo-com:av"
                                                         "] +2:av:ext -2=1 -1 "},
        {"<root><av:deep " + bind + "><av:leaf>2</av:leaf></av:deep></root>",
         "+1:root +4:av:deep[xmlns:av=urn:schemas-tavo-com:av] +5:av:leaf -5=2 -4 -1 "},
        // Not declared, or bound to another URI.
        {"<root><av:ext>1</av:ext></root>", "+1:root -1 "},
        {"<root xmlns:av=\"urn:other\"><av:ext>1</av:ext></root>", "+1:root[xmlns:av=urn:other] -1 "},
        // A child rebinds to another URI: its subtree is out, its sibling still in.
        {"<root " + bind +
             "><av:deep xmlns:av=\"urn:other\"><av:leaf>2</av:leaf></av:deep><av:ext>3</av:ext></root>",
         "+1:root[xmlns:av=urn:schemas-tavo-com:av] +2:av:ext -2=3 -1 "},
        {"<root " + bind + "><plain xmlns:av=\"urn:other\">p</plain><av:ext>3</av:ext></root>",
         "+1:root[xmlns:av=urn:schemas-tavo-com:av] +3:plain[xmlns:av=urn:other] -3=p +2:av:ext -2=3 -1 "},
        // The prefix must be exactly the registered one.
        {"<root " + bind + "><avx:ext>1</avx:ext><ext>2</ext><a:ext>3</a:ext></root>",
         "+1:root[xmlns:av=urn:schemas-tavo-com:av] -1 "},
        // Rows without the registered prefix match by local name, whatever the prefix.
        {"<root><plain>a</plain><x:plain>b</x:plain><av:plain>c</av:plain><ext2>d</ext2></root>",
         "+1:root +3:plain -3=a +3:x:plain -3=b +3:av:plain -3=c +7:ext2 -7=d -1 "},
        // Attributes with the prefix are dropped outside the binding.
        {"<root><plain av:attr=\"1\" b=\"2\" avx:attr=\"3\">t</plain></root>",
         "+1:root +3:plain[b=2,avx:attr=3] -3=t -1 "},
        {"<root " + bind + "><plain av:attr=\"1\" b=\"2\">t</plain></root>",
         "+1:root[xmlns:av=urn:schemas-tavo-com:av] +3:plain[av:attr=1,b=2] +6:av:attr -6=1 -3=t -1 "},
        // Only the attribute named exactly "xmlns:av" decides.
        {"<root xmlns:avx=\"" + std::string(kAvUri) + "\" xmlns:av=\"urn:other\"><av:ext>1</av:ext></root>",
         "+1:root[xmlns:avx=urn:schemas-tavo-com:av,xmlns:av=urn:other] -1 "},
        {"<root xmlns:avx=\"urn:other\" " + bind + "><av:ext>1</av:ext></root>",
         "+1:root[xmlns:avx=urn:other,xmlns:av=urn:schemas-tavo-com:av] +2:av:ext -2=1 -1 "},
        {"<root xmlns:a=\"" + std::string(kAvUri) + "\"><av:ext>1</av:ext></root>",
         "+1:root[xmlns:a=urn:schemas-tavo-com:av] -1 "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.log, Read(table, c.doc, true)) << c.doc;
    }
    // Without a registered prefix every name counts.
    EXPECT_EQ("+1:root +2:av:ext -2=1 +3:plain[av:attr=1] +6:av:attr -6=1 -3=t -1 ",
              Read(table, "<root><av:ext>1</av:ext><plain av:attr=\"1\">t</plain></root>", false));
}

TEST(VaskXmlSchema, AnyNameRowsFollowTheAttributeRuleInANamespace)
{
    // An unnamed row is stricter than a named one without a prefix. Outside the binding it does
    // not take av:c, whereas the row "plain" of the previous test does take av:plain.
    const E::nodeDesc table[] = {
        {1, 0, "root", ELEM, 1, 1, 1, 0},
        {2, 1, nullptr, TEXT, 0, 0, 0, 0},
    };
    const std::string bind = std::string("xmlns:av=\"") + kAvUri + "\"";
    EXPECT_EQ("+1:root +2:a -2=1 +2:x:b -2=2 -1 ",
              Read(table, "<root><a>1</a><x:b>2</x:b><av:c>3</av:c></root>", true));
    EXPECT_EQ("+1:root[xmlns:av=urn:schemas-tavo-com:av] +2:av:c -2=3 -1 ",
              Read(table, "<root " + bind + "><av:c>3</av:c></root>", true));
}

TEST(VaskXmlSchema, RowsWithTheSameIdShareTheirChildren)
{
    // Both device rows have id 2, so the name row with parent 2 becomes a child of each, and so
    // does deviceList. The inner device therefore leads back to a deviceList that holds it: five
    // rows describe devices nested to any level the depth limit allows. Code that walks down such
    // a tree must not count on reaching an end.
    const E::nodeDesc table[] = {
        {1, 0, "root", ELEM, 1, 1, 1, 0},       {2, 1, "device", ELEM, 1, 1, 2, 0},
        {3, 2, "deviceList", ELEM, 0, 1, 1, 0}, {2, 3, "device", ELEM, 1, 0, 2, 4},
        {4, 2, "name", TEXT, 1, 1, 0, 0},
    };
    Reader reader(table, 5);
    ASSERT_EQ(0, reader.GetStatus());
    EXPECT_EQ(0, ReadDoc(reader, "<root><device><name>A</name><deviceList><device><name>B</name>"
                                 "<deviceList><device><name>C</name></device></deviceList></device>"
                                 "</deviceList></device></root>"));
    EXPECT_EQ("+1:root +2:device +4:name -4=A +3:deviceList +2:device +4:name -4=B "
              "+3:deviceList +2:device +4:name -4=C -2 -3 -2 -3 -2 -1 ",
              reader.log);
    // The tree itself: both device rows hold "name"; the second also "deviceList".
    VaskXmlSchemaElement* root = reader.GetRoot();
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(nullptr, root->GetParent());
    VaskXmlSchemaElement* device = root->GetChildSchema(0);
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(2u, device->GetCount());
    EXPECT_STREQ("deviceList", device->GetChildSchema(0)->GetName());
    EXPECT_STREQ("name", device->GetChildSchema(1)->GetName());
    VaskXmlSchemaElement* nested = device->GetChildSchema(0)->GetChildSchema(0);
    ASSERT_NE(nullptr, nested);
    EXPECT_NE(device, nested);
    EXPECT_EQ(2u, nested->GetCount());
    // The same node hangs under both device rows, although a node has a single parent pointer.
    EXPECT_EQ(device->GetChildSchema(1), nested->GetChildSchema(1));
    EXPECT_EQ(4u, nested->GetMaxCount()); // maxOccurs 0: the count limit
    // The sum over the children of what each may occur: 1 for deviceList and 1 for name.
    EXPECT_EQ(2u, device->GetMaxChildElementCount());
}

// Readers of one static table read with one tree, built at the first use; readers on several
// threads at once only read it.
VaskXmlSchemaTree::Shared g_sharedPropertySet(kPropertySet, 3);
// Kept for the part with failing memory. Its tree must not have been built before that, or there
// would be no allocation left to fail, so do not use it in an earlier test.
VaskXmlSchemaTree::Shared g_sharedLate(kBasic, 8);

TEST(VaskXmlSchema, ReadersOfAStaticTableShareOneTree)
{
    const std::string doc = "<e:propertyset><e:property><A>1</A></e:property>"
                            "<e:property><B>2</B><C/></e:property></e:propertyset>";
    const std::string expected = "+1:e:propertyset +2:e:property +3:A -3=1 -2 +2:e:property +3:B -3=2 "
                                 "+3:C -3= -2 -1 ";
    // These readers start without a table and get their description from SetDesc.
    Reader first(nullptr, 0), second(nullptr, 0);
    ASSERT_EQ(0, first.SetDesc(g_sharedPropertySet));
    ASSERT_EQ(0, second.SetDesc(g_sharedPropertySet));
    ASSERT_NE(nullptr, first.GetRoot());
    EXPECT_EQ(first.GetRoot(), second.GetRoot());
    EXPECT_EQ(3u, first.GetNodeCount());
    EXPECT_EQ(0, ReadDoc(first, doc));
    EXPECT_EQ(expected, first.log);

    // The threads only count mismatches over their 4 * 200 readings; the main thread checks the
    // sum once all have been joined. Joining first also matters because the threads use doc and
    // expected by reference.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                Reader reader(nullptr, 0);
                reader.SetDesc(g_sharedPropertySet);
                if (ReadDoc(reader, doc) != 0 || reader.log != expected) {
                    wrong++;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(0, wrong.load());
    // The many readings must leave the shared nodes unchanged, so the root still has no parent.
    EXPECT_EQ(nullptr, first.GetRoot()->GetParent());

    // Memory short for the shared tree: the reader builds its own, and a later one shares.
    Reader own(nullptr, 0);
    // With 0 the very next nothrow allocation fails. The counter falls to -1 as it fires, so only
    // the shared tree is hit, and the reader can then build its own.
    g_failAfter = 0;
    EXPECT_EQ(0, own.SetDesc(g_sharedLate));
    g_failAfter = -1;
    Reader later(nullptr, 0), again(nullptr, 0);
    ASSERT_EQ(0, later.SetDesc(g_sharedLate));
    ASSERT_EQ(0, again.SetDesc(g_sharedLate));
    // The failed attempt is not remembered: the next reader builds the shared tree and the one
    // after it gets the same root.
    EXPECT_NE(own.GetRoot(), later.GetRoot());
    EXPECT_EQ(later.GetRoot(), again.GetRoot());
    EXPECT_EQ("+1:root +2:text -2=t -1 ", Read(kBasic, "<root><text>t</text></root>"));
    EXPECT_EQ(0, ReadDoc(own, "<root><text>t</text></root>"));
    EXPECT_EQ("+1:root +2:text -2=t -1 ", own.log);
}

TEST(VaskXmlSchema, TreeNodes)
{
    // The arguments are id, name, type, minimum, maximum, room for children and count limit. The
    // nodes live on the stack, so a parent must not delete the children added to it.
    VaskXmlSchemaElement parent(1, "p", ELEM, 0, 0, 2, 7);
    VaskXmlSchemaElement a(2, nullptr, TEXT, 1, 3, 0, 0);
    VaskXmlSchemaElement b(3, "b", EMPTY, 0, 0, 0, 5);
    VaskXmlSchemaElement c(4, "c", EMPTY, 0, 1, 0, 0);
    EXPECT_TRUE(parent.IsMemoryAllocated());
    EXPECT_STREQ("", a.GetName());
    EXPECT_EQ(0, parent.AddChildSchema(&a));
    EXPECT_EQ(0, parent.AddChildSchema(&b));
    // The parent has room for two, so the third child is refused, and the refused node keeps a
    // null parent.
    EXPECT_EQ(VASK_ERR_FAILURE, parent.AddChildSchema(&c));
    EXPECT_EQ(VASK_ERR_FAILURE, a.AddChildSchema(&c)); // no room at all
    EXPECT_EQ(2u, parent.GetCount());
    EXPECT_EQ(&a, parent.GetChildSchema(0));
    EXPECT_EQ(nullptr, parent.GetChildSchema(2));
    EXPECT_EQ(&parent, a.GetParent());
    EXPECT_EQ(nullptr, c.GetParent());
    EXPECT_EQ(nullptr, parent.GetParent());
    EXPECT_EQ(3u, a.GetMaxCount());
    // The maximum of b is 0, so its count limit of 5 applies; a has a maximum of 3 and uses that.
    // The parent's sum over its children is 3 + 5 = 8.
    EXPECT_EQ(5u, b.GetMaxCount());
    EXPECT_EQ(7u, parent.GetMaxCount());
    EXPECT_EQ(8u, parent.GetMaxChildElementCount());
    EXPECT_EQ(1, parent.GetID());
    EXPECT_EQ(TEXT, a.GetType());
    EXPECT_EQ(1u, a.GetMinOccurred());
    EXPECT_EQ(3u, a.GetMaxOccurred());
    parent.Print(0);

    const E::nodeDesc row = {9, 4, "av:x", ATTR, 2, 3, 4, 5};
    VaskXmlSchemaElement fromRow(&row);
    EXPECT_EQ(9, fromRow.GetID());
    EXPECT_EQ(4, fromRow.GetParentID());
    EXPECT_STREQ("av:x", fromRow.GetName());
    EXPECT_EQ(ATTR, fromRow.GetType());
    EXPECT_EQ(4u, fromRow.GetChildCapacity());

    // A row whose parent is full is left out.
    const E::nodeDesc full[] = {
        {1, 0, "a", ELEM, 1, 1, 1, 0},
        {2, 1, "b", EMPTY, 0, 1, 0, 0},
        {3, 1, "c", EMPTY, 0, 1, 0, 0},
    };
    // Row 1 has room for one child, so row 3 never enters the tree. Both c elements are then
    // skipped like undescribed ones, and the reader itself reports no error.
    EXPECT_EQ("+1:a +2:b -2 -1 ", Read(full, "<a><c/><b/><c/></a>"));

    // The last root row wins; an empty table has no root and reads nothing.
    const E::nodeDesc twoRoots[] = {
        {1, 0, "first", ELEM, 1, 1, 0, 0},
        {2, 0, "second", ELEM, 1, 1, 0, 0},
    };
    EXPECT_EQ("", Read(twoRoots, "<first/>"));
    EXPECT_EQ("+2:second -2 ", Read(twoRoots, "<second/>"));
    // A table without rows is accepted, and the parse returns 0 as well. That the document was not
    // read shows only in IsAborted afterwards.
    Reader empty(twoRoots, 0);
    EXPECT_EQ(0, empty.GetStatus());
    EXPECT_EQ(nullptr, empty.GetRoot());
    EXPECT_EQ(0, ReadDoc(empty, "<first/>"));
    EXPECT_EQ("", empty.log);
    EXPECT_TRUE(empty.IsAborted());
    // A null table is refused when it comes with a row count; with 0 rows it is allowed, as the
    // readers of the shared tree use it.
    EXPECT_EQ(VASK_ERR_INVALID, empty.SetDesc(nullptr, 3));
}

TEST(VaskXmlSchema, NameHelpers)
{
    Reader reader(kBasic, 8);
    struct Case {
        const char* name;
        const char* local;
        const char* prefix; // null: the null string
    };
    // The split is at the first colon: "a:b:c" gives the prefix "a" and the local name "b:c". A
    // name without a prefix gives an empty string, while a null name gives null for both parts.
    const Case cases[] = {
        {"a:b", "b", "a"},
        {"b", "b", ""},
        {":b", "b", ""},
        {"a:", "", "a"},
        {"a:b:c", "b:c", "a"},
        {"", "", ""},
        {nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const char* local = reader.getLocalName(c.name);
        if (c.local) {
            EXPECT_STREQ(c.local, local);
        } else {
            EXPECT_EQ(nullptr, local);
        }
        // The string starts with other content, so a call that leaves it untouched is noticed.
        VaskString prefix("junk");
        reader.getPrefix(c.name, prefix);
        if (c.prefix) {
            EXPECT_STREQ(c.prefix, prefix.CStr()) << c.name;
        } else {
            EXPECT_TRUE(prefix.IsNull());
        }
    }
    // Outside a parse there is no current element, and the names are null rather than empty.
    EXPECT_EQ(nullptr, reader.getCurrentElement());
    EXPECT_EQ(nullptr, reader.getCurrentName());
    EXPECT_EQ(nullptr, reader.getParentName());
}

TEST(VaskXmlSchema, StacksCountBeyondTheirCapacity)
{
    VaskXmlSchemaHandler::NSStack stack;
    EXPECT_EQ(0, stack.Poll());
    const int capacity = VaskXmlSchemaHandler::StackBase::CAPACITY;
    // Pushes past the capacity are counted but their values are not stored, so the count stays in
    // step with the pops that follow.
    for (int i = 1; i <= capacity + 5; ++i) {
        stack.Push(i);
    }
    EXPECT_EQ(capacity + 5, stack.Count());
    EXPECT_EQ(capacity, stack.Poll()); // the last stored entry
    // These five pops only take back the uncounted surplus; the next one returns the last stored
    // value, which equals the capacity.
    for (int i = 0; i < 5; ++i) {
        stack.Pop();
    }
    int top = 0;
    stack.Pop(&top);
    EXPECT_EQ(capacity, top);
    EXPECT_EQ(capacity - 1, stack.Poll());
    stack.Clear();
    // Popping an empty stack writes 0 over the old value of top and leaves the count at 0, not
    // below it.
    stack.Pop(&top);
    EXPECT_EQ(0, top);
    EXPECT_EQ(0, stack.Count());
}

TEST(VaskXmlSchema, AbortStopsTheReading)
{
    struct Case {
        int atEnter;
        int atLeave;
        int status;
        const char* log;
        int result;
    };
    // In these cases an abort from EnterElement makes Parse return VASK_ERR_FAILURE, while one
    // from LeaveElement returns the status passed to Abort. GetStatus gives that status in both.
    // Elements still open at the abort get no LeaveElement call, so none of the logs ends with
    // "-1".
    const Case cases[] = {
        {3, 0, VASK_ERR_CANCELLED, "+1:root[id=1] +8:id -8=1 +2:text -2=a +3:elem ", VASK_ERR_FAILURE},
        {0, 2, VASK_ERR_NO_MEMORY, "+1:root[id=1] +8:id -8=1 +2:text -2=a ", VASK_ERR_NO_MEMORY},
        {0, 5, VASK_ERR_INVALID, "+1:root[id=1] +8:id -8=1 +2:text -2=a +3:elem +5:inner -5=b ",
         VASK_ERR_INVALID},
        {8, 0, 4405, "+1:root[id=1] +8:id ", VASK_ERR_FAILURE}, // inside the attribute rows
        {1, 0, VASK_ERR_CANCELLED, "+1:root[id=1] ", VASK_ERR_FAILURE},
    };
    for (const Case& c : cases) {
        Reader reader(kBasic, 8);
        reader.abortAtEnter = c.atEnter;
        reader.abortAtLeave = c.atLeave;
        reader.abortStatus = c.status;
        int result = ReadDoc(
            reader, "<root id=\"1\"><text>a</text><elem><inner>b</inner></elem><text>c</text></root>");
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.log, reader.log);
        EXPECT_EQ(c.status, reader.GetStatus());
        EXPECT_TRUE(reader.IsAborted());
        // An aborted reader reads nothing more.
        reader.log.clear();
        // The parse returns 0 although nothing is read, so only GetStatus or IsAborted tells a
        // caller that the reader is spent.
        EXPECT_EQ(0, ReadDoc(reader, "<root><text>again</text></root>"));
        EXPECT_EQ("", reader.log);
        EXPECT_EQ(c.status, reader.GetStatus());
    }
    // Outside a parse, Abort only marks the reader.
    Reader idle(kBasic, 8);
    idle.Abort(VASK_ERR_STATE);
    EXPECT_EQ(VASK_ERR_STATE, idle.GetStatus());
    EXPECT_EQ(0, ReadDoc(idle, "<root/>"));
    EXPECT_EQ("", idle.log);
}

TEST(VaskXmlSchema, OneReaderReadsSeveralDocuments)
{
    Reader reader(kBasic, 8, 4);
    VaskXmlSchemaParser parser;
    EXPECT_EQ(VASK_ERR_NO_MEMORY, parser.Parse("<root/>")); // no schema yet
    parser.SetSchema(&reader);
    EXPECT_EQ(VASK_ERR_INVALID, parser.Parse(nullptr));

    struct Case {
        const char* doc;
        int result;
        const char* log;
    };
    // A cut-off or empty document gives VASK_ERR_XML_FIRST, and a mismatched end tag gives the
    // code three higher. Elements left open by a broken document get no LeaveElement call, and the
    // reader's status stays 0, which lets the next document start at the root again.
    const Case cases[] = {
        {"<root><text>first document</text></root>", 0, "+1:root +2:text -2=first document -1 "},
        // Broken inside a text: the handler keeps its buffer for the next document.
        {"<root><elem><inner>cut off", VASK_ERR_XML_FIRST, "+1:root +3:elem +5:inner "},
        {"<root><elem><inner>x</inner></elem></root>", 0, "+1:root +3:elem +5:inner -5=x -3 -1 "},
        {"<root><skip>", VASK_ERR_XML_FIRST, "+1:root "},
        {"<root><text>t</text></root>", 0, "+1:root +2:text -2=t -1 "},
        {"", VASK_ERR_XML_FIRST, ""},
        {"<root></text>", VASK_ERR_XML_FIRST + 3, "+1:root "},
        {"<root><text>last</text></root>", 0, "+1:root +2:text -2=last -1 "},
    };
    for (const Case& c : cases) {
        reader.log.clear();
        EXPECT_EQ(c.result, parser.Parse(c.doc)) << c.doc;
        EXPECT_EQ(c.log, reader.log) << c.doc;
        EXPECT_EQ(0, reader.GetStatus());
    }
}

TEST(VaskXmlSchema, TextGrowthFailureAbortsWith2002)
{
    Reader reader(kBasic, 8, 16);
    std::string text(100000, 'x');
    // The text of 100000 characters needs more than this bound, so its buffer cannot grow and the
    // reading stops inside the text, before any "-2". Setting 0 switches the failure off again.
    g_failAbove = 50000;
    int result = ReadDoc(reader, "<root><text>" + text + "</text><text>after</text></root>");
    g_failAbove = 0;
    EXPECT_EQ(VASK_ERR_NO_MEMORY, result);
    EXPECT_EQ(VASK_ERR_NO_MEMORY, reader.GetStatus());
    EXPECT_EQ("+1:root +2:text ", reader.log);
}

TEST(VaskXmlSchema, EveryAllocationFailureIsReported)
{
    const E::nodeDesc table[] = {
        {1, 0, "root", ELEM, 1, 1, 3, 0},
        {2, 1, "av:text", TEXT, 0, 0, 0, 8},
        {3, 1, "elem", ELEM, 0, 1, 1, 0},
        {4, 3, "k", ATTR, 0, 1, 0, 0},
    };
    // The document takes the reader through an attribute list, a prefixed name, a text with a line
    // break and an attribute row, so that the failures below can strike in each of these.
    const std::string doc = std::string("<root xmlns:av=\"") + kAvUri +
                            "\"><av:text>some text\nover lines</av:text><elem k=\"v\" j=\"w\"/></root>";
    std::string reference;
    {
        Reader reader(table, 4);
        reader.RegisterNameSpace("av", kAvUri);
        ASSERT_EQ(0, ReadDoc(reader, doc));
        reference = reader.log;
    }
    ASSERT_EQ("+1:root[xmlns:av=urn:schemas-tavo-com:av] +2:av:text -2=some text\nover lines "
              "+3:elem[k=v,j=w] +4:k -4=v -3 -1 ",
              reference);
    int failures = 0;
    // Round k lets k allocations pass and fails the next one. The counter is set before the reader
    // is created, so building the tree is covered too. The loop ends with the first round that
    // needs no more than k allocations; 1000 is only a stop for a run that never gets there.
    for (int k = 0; k < 1000; ++k) {
        g_failAfter = k;
        Reader reader(table, 4);
        reader.RegisterNameSpace("av", kAvUri);
        int result = ReadDoc(reader, doc);
        // The counter reads -1 only if the failure has struck, so it must be read before it is
        // reset on the next line.
        bool fired = g_failAfter.load() == -1;
        g_failAfter = -1;
        if (!fired) {
            // This round ran without a failure, so it must give the same log as the reference,
            // whatever the earlier rounds left behind.
            EXPECT_EQ(0, result);
            EXPECT_EQ(reference, reader.log);
            break;
        }
        ++failures;
        // The log may have lost an attribute to the reader's own lookup ("?"); otherwise
        // a failure always shows as a result or a status.
        if (reader.log.find('?') == std::string::npos) {
            EXPECT_TRUE(result != 0 || reader.GetStatus() != 0) << "allocation " << k << ": " << reader.log;
        }
    }
    // Shows that failures really were injected: without this check, a counter that never fires
    // would end the loop in its first round and the test would pass.
    EXPECT_GT(failures, 10);
}

// The reader's one filtered list is refilled for every element: elements with more
// attributes than any before, and documents read one after the other, see only their own.
TEST(VaskXmlSchema, FilteredListIsRefilledForEveryElement)
{
    const E::nodeDesc table[] = {
        {1, 0, "root", ELEM, 1, 1, 1, 0},
        {2, 1, "e", ELEM, 0, 0, 1, 8},
        {3, 2, "k", ATTR, 0, 1, 0, 0},
    };
    Reader reader(table, 3);
    reader.RegisterNameSpace("av", kAvUri);
    std::string many = "<e";
    std::string expected = "+1:root +2:e[a=1] -2 +2:e[";
    // The big element carries 22 attributes and shows 21: a0 to a19 and k. The av:x is dropped
    // because the document never binds the prefix. It stands between an element with one attribute
    // and one with none, so leftovers would show up in the last one.
    for (int i = 0; i < 20; ++i) {
        many += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
        expected += (i ? "," : "") + std::string("a") + std::to_string(i) + "=" + std::to_string(i);
    }
    many += " av:x=\"dropped\" k=\"kv\"/>";
    expected += ",k=kv] +3:k -3=kv -2 +2:e -2 -1 ";
    ASSERT_EQ(0, ReadDoc(reader, "<root><e a=\"1\"/>" + many + "<e/></root>"));
    EXPECT_EQ(expected, reader.log);
    reader.log.clear();
    // The second document has fewer attributes than the first one's largest element and must list
    // only its own two, in document order.
    ASSERT_EQ(0, ReadDoc(reader, "<root><e k=\"2\" b=\"3\"/></root>"));
    EXPECT_EQ("+1:root +2:e[k=2,b=3] +3:k -3=2 -2 -1 ", reader.log);
}
