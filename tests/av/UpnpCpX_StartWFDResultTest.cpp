// X_StartWFD Elements documents: the exact text as the action builds it, list order in the
// document, the tag rule of this dialect, null values, lengths, and the record builder.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PplString.h"
#include "UpnpAvStatus.h"
#include "UpnpCpX_StartWFDObjectBuilder.h"
#include "UpnpCpX_StartWFDResult.h"
#include "UpnpCpX_StartWFDResultBuilder.h"

namespace
{
// Properties keep the strings they are given, so literals are copied to the heap first. Null stays
// null, which lets a test build a property without a value.
char* dup(const char* text)
{
    return text != nullptr ? PplStrDup(text) : nullptr;
}

// The local array ends with this call while the tests read the attributes later, so the returned
// list must hold its own entries.
UpnpAttributeList* attrs(std::vector<std::pair<const char*, const char*>> pairs)
{
    std::vector<UpnpXmlAttribute> list;
    for (auto& p : pairs) {
        list.push_back({const_cast<char*>(p.first), const_cast<char*>(p.second)});
    }
    return new UpnpAttributeList(static_cast<int>(list.size()), list.data());
}

// Plain and escaped text, each checked against its announced length.
std::string text(UpnpCpX_StartWFDResult& doc, int escape = 0)
{
    int err = -1;
    // The length leaves out the terminator, so n + 1 bytes are the smallest buffer that fits. An
    // empty document has n = 210: 211 bytes succeed, while 210 bytes give the truncated error and
    // the first 209 characters.
    int n = doc.GetSerializedLength(escape, &err);
    EXPECT_EQ(0, err);
    // The fill is not zero, so the terminator has to come from Serialize.
    std::vector<char> buf(n + 1, '#');
    EXPECT_EQ(0, doc.Serialize(buf.data(), n + 1, escape));
    // The copy is taken here because the next call writes into the same buffer.
    std::string whole(buf.data());
    EXPECT_EQ(static_cast<size_t>(n), whole.size());
    EXPECT_EQ(UPNP_ERR_TRUNCATED, doc.Serialize(buf.data(), n, escape));
    EXPECT_EQ(whole.substr(0, n - 1), std::string(buf.data()));
    return whole;
}

// The caller owns the object until AddObject returns 0.
UpnpCpX_StartWFDObject* objectOfClass(const char* cls)
{
    UpnpCpX_StartWFDPropertyList* list = new UpnpCpX_StartWFDPropertyList(16);
    list->Push(new UpnpCpX_StartWFDProperty(dup("upnp:class"), nullptr, dup(cls)));
    return new UpnpCpX_StartWFDObject(attrs({{"id", "0"}}), list);
}
} // namespace

TEST(UpnpCpX_StartWFDResultTest, OneItemAsTheActionBuildsIt)
{
    EXPECT_EQ(197u, strlen(UpnpCpX_StartWFDResult::HEADER));
    UpnpCpX_StartWFDResult doc(1);
    UpnpCpX_StartWFDObjectBuilder builder;
    builder.StartConstruction();
    EXPECT_EQ(0, builder.SetProperty(new UpnpCpX_StartWFDProperty(
                     dup("av:wfdSource"), attrs({{"port", "7236"}}), dup("192.168.49.1"))));
    EXPECT_EQ(0, builder.SetProperty(new UpnpCpX_StartWFDProperty(dup("dc:title"), nullptr, dup("after"))));
    EXPECT_EQ(0, builder.SetProperty(
                     new UpnpCpX_StartWFDProperty(dup("av:wfdSink"), attrs({{"mac", nullptr}}), nullptr)));
    // The attributes are set after the properties and still end up in the item's opening tag, so
    // this order is free.
    EXPECT_EQ(0, builder.SetObjectAttribute(attrs({{"id", "wfd"}})));
    UpnpCpX_StartWFDObject* item = builder.GetObject();
    ASSERT_NE(nullptr, item);
    // The document owns the item from here on. The pointer stays usable below only because doc is
    // still alive.
    ASSERT_EQ(0, doc.AddObject(item));
    // The document keeps list order (dc:title is not moved first); null values are "".
    const std::string object = "<item id=\"wfd\"><av:wfdSource port=\"7236\">192.168.49.1</av:wfdSource>"
                               "<dc:title>after</dc:title><av:wfdSink mac=\"\"></av:wfdSink></item>";
    EXPECT_EQ(std::string("<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\"\n"
                          "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
                          "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\"\n"
                          "xmlns:av=\"urn:schemas-tavo-com:av\">\n") +
                  object + "</DIDL-Lite>\n",
              text(doc));
    // Escaping turns angle brackets and quotes into entities but leaves newlines as they are. Only
    // the start is compared here; text() checks the length.
    std::string escaped = text(doc, 1);
    EXPECT_EQ(0u,
              escaped.find("&lt;DIDL-Lite xmlns=&quot;urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/&quot;\n"));

    // The object's own text orders titles first, as a ContentDirectory object's does.
    std::vector<char> own(512);
    char* pos = own.data();
    unsigned long left = own.size();
    // Serialize moves pos forward to the end of what it wrote, so the text is the range from
    // own.data() to pos.
    ASSERT_EQ(0, item->Serialize(&pos, &left, nullptr));
    EXPECT_EQ(0u, std::string(own.data(), pos).find("<item id=\"wfd\"><dc:title>after</dc:title>"));

    UpnpCpX_StartWFDResult empty(0);
    // 197 characters of header plus 13 for "</DIDL-Lite>\n" make 210. A null error pointer is
    // accepted.
    EXPECT_EQ(210, empty.GetSerializedLength(0, nullptr));
    // Parse returns 0 for a real item and for text that is not XML, and neither adds an object, so
    // its result says nothing about the input.
    EXPECT_EQ(0, empty.Parse("<DIDL-Lite><item/></DIDL-Lite>"));
    EXPECT_EQ(0, empty.Parse("not xml"));
    EXPECT_EQ(0, empty.GetCount());
}

TEST(UpnpCpX_StartWFDResultTest, ContainerOnlyForTheDotContainerClass)
{
    struct Case {
        const char* cls;
        const char* tag;
    };
    // The class must begin with ".container" and then end or go on with a dot. "object.container"
    // fails at the start and ".containerx" fails after the word, so both become items.
    const Case cases[] = {{"object.container", "item"},
                          {".container", "container"},
                          {".container.wfd", "container"},
                          {".containerx", "item"},
                          {"object.item", "item"}};
    for (const Case& c : cases) {
        std::unique_ptr<UpnpCpX_StartWFDObject> object(objectOfClass(c.cls));
        EXPECT_STREQ(c.tag, object->getTagName()) << c.cls;
    }
}

TEST(UpnpCpX_StartWFDResultTest, RecordBuilderWithoutAttributesGivesAnEmptyDocument)
{
    UpnpCpX_StartWFDResultBuilder builder(1);
    ASSERT_EQ(0, builder.IsValid());
    // The record gets a property but no "@" attribute, and CreateResult then leaves the record out
    // without reporting an error.
    EXPECT_EQ(0, builder.SetProperty(0, "av:wfdMode", "seamless"));
    builder.ValidUntil(1);
    int err = -1;
    std::unique_ptr<UpnpCpX_StartWFDResult> doc(builder.CreateResult(&err));
    ASSERT_NE(nullptr, doc);
    EXPECT_EQ(0, err);
    EXPECT_EQ(0, doc->GetCount());
    // Room for the one object the action adds afterwards.
    EXPECT_EQ(0, doc->AddObject(objectOfClass("object.item")));
    UpnpCpX_StartWFDObject* second = objectOfClass("object.item");
    // The document has room for one object. A refused object stays with the caller, hence the
    // delete below.
    EXPECT_EQ(UPNP_ERR_INVALID, doc->AddObject(second));
    delete second;

    UpnpCpX_StartWFDResultBuilder full(1);
    // A name that starts with "@" sets an attribute of the object itself, while "av:wfdMode@x"
    // sets attribute x on the property av:wfdMode, which is set first here.
    full.SetProperty(0, "@id", "1");
    full.SetProperty(0, "av:wfdMode", "seamless");
    full.SetProperty(0, "av:wfdMode@x", "y");
    full.ValidUntil(1);
    std::unique_ptr<UpnpCpX_StartWFDResult> one(full.CreateResult(&err));
    ASSERT_NE(nullptr, one);
    ASSERT_EQ(1, one->GetCount());
    EXPECT_STREQ("y", one->GetObject(0)->GetPropertyAttributeValue("av:wfdMode", "x", 0));
}
