// The Browse hooks through the core's real Browse over the scripted database: the optional
// properties in order, album art and import URIs as content URLs, the search classes, and the
// content URL's query. Every answer is read back by the DIDL-Lite reader (expat).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CdsBrowseImpl.h"
#include "MdbDataCdsObjectImpl.h"
#include "MdbDataCdsResourceImpl.h"
#include "PirlRecordingDeviceSpec.h"
#include "PirlScriptedMsDb.h"
#include "PirlTestCdsActions.h"
#include "VaskImsUrlExt.h"
#include "vaskImsSpec.h"

using namespace pirldms;

namespace
{

// Fills the application fields the scripted database does not know, as the media database
// does, before the hooks run.
class FilledBrowse : public CdsBrowseImpl
{
  public:
    using CdsBrowseImpl::CdsBrowseImpl;
    // The casts hold because CdsBrowseImpl's record factories make the Impl types. Both resource
    // hooks call this, and writing the same values twice changes nothing.
    static void Fill(MdbDataCdsResource* resource)
    {
        MdbDataCdsResourceImpl* r = static_cast<MdbDataCdsResourceImpl*>(resource);
        pirlSetField(r->m_size, "1234");
        pirlSetField(r->m_duration, "0:03:00.000");
        pirlSetField(r->m_importUri, "/dlna/upload/x.mp3");
        pirlSetField(r->m_ifoFileURI, "/media/t1.ifo");
    }
    // The core asks for the resource's URL before its further attributes.
    VaskImsUrlInterface* GetUrlInterface(const char* host, unsigned port, const char* path,
                                         const char* objectId, const char* protocolInfo,
                                         MdbDataCdsResource* resource) override
    {
        // The size, the duration and the IFO path go into the URL's query, so they have to be in
        // the record before the base call builds it.
        Fill(resource);
        return CdsBrowseImpl::GetUrlInterface(host, port, path, objectId, protocolInfo, resource);
    }
    int CollectOptionalObjectProperties(const char* objectId, MdbDataCdsObject* object, const char* host,
                                        unsigned port, unsigned index, UpnpCdsResultBuilder* builder) override
    {
        MdbDataCdsObjectImpl* r = static_cast<MdbDataCdsObjectImpl*>(object);
        if (std::string(objectId) == "t1") {
            pirlSetField(r->m_mediaClass, "M");
            pirlSetField(r->m_refId, "ref9");
            pirlSetField(r->m_date, "2001-02-03");
            pirlSetField(r->m_genre, "Jazz");
            // Holds characters that XML has to escape; the test expects their escaped forms in the
            // text.
            pirlSetField(r->m_album, "Blue & <Green>");
            pirlSetField(r->m_artist, "Ann");
            pirlSetField(r->m_albumArtURI, "/art/1.jpg");
            // Differs from the JPEG_TN the test expects, which shows that the record's value is
            // not passed on.
            pirlSetField(r->m_albumArtURIProfileId, "PNG_TN");
            // "0" together with a search class shows that the flag decides: the class added below
            // has to stay out of the answer.
            pirlSetField(r->m_searchable, "0");
            r->AddSearchClass("object.item.audioItem", "1");
        } else if (std::string(objectId) == "music") {
            // The script gives music one child, t1, so a childCount of 2 in the answer comes from
            // this field and not from counting.
            pirlSetField(r->m_childCount, "2");
            pirlSetField(r->m_searchable, "1");
            r->AddSearchClass("object.item.audioItem", "1");
            r->AddSearchClass("object.container.album", "0");
        }
        return CdsBrowseImpl::CollectOptionalObjectProperties(objectId, object, host, port, index, builder);
    }
    int CollectOptionalResAttributes(const char* objectId, MdbDataCdsResource* resource, const char* host,
                                     unsigned port, const char* protocolInfo, unsigned index,
                                     UpnpCdsResultBuilder* builder) override
    {
        Fill(resource);
        return CdsBrowseImpl::CollectOptionalResAttributes(objectId, resource, host, port, protocolInfo,
                                                           index, builder);
    }
};

class CdsBrowseImplTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, vaskImsSpec::GetInstance(&spec));
        // browse is given the addresses of factory and db, which are declared before it and so
        // outlive it.
        browse.reset(new FilledBrowse(&factory, &db));
        ASSERT_EQ(0, browse->Init());
        // A chain of three: the root, the container music in it, and the track t1 in music with
        // one resource. FilledBrowse picks its values by these ids.
        db.AddObject({"0", "-1", "Root", "object.container", "1"});
        db.AddObject({"music", "0", "Music", "object.container.storageFolder", "1"});
        db.AddObject({"t1", "music", "Track 1", "object.item.audioItem.musicTrack", "0"});
        db.AddResource("t1", {"/media/t1.mp3", "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3"});
    }
    void TearDown() override
    {
        result.reset();
        browse.reset();
        vaskImsSpec::DeleteInstance();
    }
    // Returns the DIDL-Lite text and keeps the result object in the fixture for further checks;
    // the next call frees the earlier one. out starts null, so a browse that sets nothing leaves
    // nothing to own.
    std::string Metadata(const char* id)
    {
        UpnpCdsResult* out = nullptr;
        unsigned returned = 0, total = 0, updateId = 0;
        EXPECT_EQ(0, browse->DoBrowse(id, VaskImsCdsBrowse::BROWSE_METADATA, "*", 0, 0, "", "10.0.0.1",
                                      nullptr, 0, &out, &returned, &total, &updateId));
        result.reset(out);
        return PirlDidlText(out);
    }

    PirlRecordingDeviceSpec spec;
    PirlScriptedMsDb db;
    PirlTestCdsActionFactory factory;
    std::unique_ptr<FilledBrowse> browse;
    std::unique_ptr<UpnpCdsResult> result;
};

TEST_F(CdsBrowseImplTest, OptionalPropertiesAndResourceAttributes)
{
    std::string text = Metadata("t1");
    const char* const order[] = {"<av:mediaClass>M<",
                                 "refID=\"ref9\"",
                                 "<dc:date>2001-02-03<",
                                 "<upnp:genre>Jazz<",
                                 "<upnp:album>Blue &amp; &lt;Green&gt;<",
                                 "<upnp:artist>Ann<"};
    size_t last = 0;
    for (const char* part : order) {
        size_t at = text.find(part);
        ASSERT_NE(std::string::npos, at) << part << "\n" << text;
        // refID is an attribute of the item's start tag and so stands before the child elements,
        // although it is second in the list. It is checked for presence only; last moves on
        // elements alone.
        if (part[0] == '<') {
            EXPECT_GT(at, last) << part;
            last = at;
        }
    }
    // Searchable "0": neither the flag nor a search class.
    EXPECT_EQ(std::string::npos, text.find("searchable")) << text;
    EXPECT_EQ(std::string::npos, text.find("searchClass")) << text;

    // Parsing the text again proves it well formed and returns the values unescaped, which a
    // search in the text cannot show.
    std::unique_ptr<UpnpCdsResult> back = PirlDidlReadBack(result.get());
    ASSERT_EQ(0, back->Status());
    UpnpCdsObject* object = back->GetObject(0);
    // Album art as a content URL, published as JPEG_TN whatever the record said.
    std::string art = PirlOr(object->GetPropertyValue("upnp:albumArtURI", 0));
    // The stored path /art/1.jpg gains scheme, host and port, and the question mark begins the
    // content URL's query.
    EXPECT_EQ(0u, art.find("http://10.0.0.1:50002/art/1.jpg?")) << art;
    EXPECT_EQ("JPEG_TN", PirlOr(object->GetPropertyAttributeValue("upnp:albumArtURI", "dlna:profileID", 0)));
    VaskImsUrlExt decoded;
    ASSERT_EQ(0, decoded.Decode(art.c_str(), nullptr));
    EXPECT_STREQ("http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_TN", decoded.GetProtocolInfo());

    EXPECT_EQ("1234", PirlOr(object->GetPropertyAttributeValue("res", "size", 0)));
    EXPECT_EQ("0:03:00.000", PirlOr(object->GetPropertyAttributeValue("res", "duration", 0)));
    std::string import = PirlOr(object->GetPropertyAttributeValue("res", "importUri", 0));
    EXPECT_EQ(0u, import.find("http://10.0.0.1:50002/dlna/upload/x.mp3?")) << import;
    std::string ifo = PirlOr(object->GetPropertyAttributeValue("res", "dlna:ifoFileURI", 0));
    // decoded is used again from here on, so the checks on one URL have to come before the next
    // Decode.
    ASSERT_EQ(0, decoded.Decode(ifo.c_str(), nullptr)) << ifo;
    EXPECT_STREQ("/media/t1.ifo", decoded.GetPath());
    EXPECT_STREQ("t1", decoded.GetObjectId());
    // The IFO URL has a plain octet-stream type with an empty fourth field, not the audio type of
    // the resource it belongs to.
    EXPECT_STREQ("http-get:*:application/octet-stream:", decoded.GetProtocolInfo());

    // The resource's own URL carries the object, the size and the IFO URL in its query.
    std::string res = PirlOr(object->GetPropertyValue("res", 0));
    ASSERT_EQ(0, decoded.Decode(res.c_str(), nullptr)) << res;
    EXPECT_STREQ("/media/t1.mp3", decoded.GetPath());
    EXPECT_STREQ("t1", decoded.GetObjectId());
    EXPECT_STREQ("1234", decoded.GetSize());
    EXPECT_STREQ("0:03:00.000", decoded.GetDuration());
    // Comparing a std::string with a null pointer is undefined, so null has to stop the test
    // first.
    ASSERT_NE(nullptr, decoded.GetIfoFileURI());
    // The IFO URL has a query of its own and travels as one value inside the resource URL's query.
    // Equality shows that its separators did not split the outer query and that it came back
    // whole.
    EXPECT_EQ(ifo, decoded.GetIfoFileURI());
}

TEST_F(CdsBrowseImplTest, SearchableContainerListsItsSearchClasses)
{
    Metadata("music");
    std::unique_ptr<UpnpCdsResult> back = PirlDidlReadBack(result.get());
    ASSERT_EQ(0, back->Status());
    UpnpCdsObject* object = back->GetObject(0);
    // The property repeats, and the index picks the occurrence: value 0 and attribute 0 belong to
    // the same search class, in the order of the AddSearchClass calls.
    EXPECT_EQ(2u, object->GetPropertyCountByName("upnp:searchClass")) << PirlDidlText(result.get());
    EXPECT_EQ("object.item.audioItem", PirlOr(object->GetPropertyValue("upnp:searchClass", 0)));
    EXPECT_EQ("1", PirlOr(object->GetPropertyAttributeValue("upnp:searchClass", "includeDerived", 0)));
    EXPECT_EQ("object.container.album", PirlOr(object->GetPropertyValue("upnp:searchClass", 1)));
    EXPECT_EQ("0", PirlOr(object->GetPropertyAttributeValue("upnp:searchClass", "includeDerived", 1)));
    std::string text = PirlDidlText(result.get());
    EXPECT_NE(std::string::npos, text.find("searchable=\"1\"")) << text;
    EXPECT_NE(std::string::npos, text.find("childCount=\"2\"")) << text;
}

TEST(CdsBrowseImplRecords, FactoriesAndIfoUrl)
{
    // Null for both constructor arguments is enough, as making and destroying records and building
    // the IFO URL need neither.
    CdsBrowseImpl browse(nullptr, nullptr);
    MdbDataCdsObject* object = nullptr;
    ASSERT_EQ(0, browse.CreateCdsDataObject(&object));
    static_cast<MdbDataCdsObjectImpl*>(object)->AddSearchClass("object.item", "1");
    browse.DestroyCdsDataObject(object); // with its search classes (ASan)
    // Destroying null must do nothing, for objects here and for resources below.
    browse.DestroyCdsDataObject(nullptr);
    MdbDataCdsResource* resource = nullptr;
    ASSERT_EQ(0, browse.CreateCdsDataResource(&resource));
    browse.DestroyCdsDataResource(resource);
    browse.DestroyCdsDataResource(nullptr);
    // A missing IFO path, whether empty or null, gives no URL at all rather than one that points
    // at the bare host.
    EXPECT_EQ(nullptr, CdsBrowseImpl::getIfoFileURI("h", 1, "id", ""));
    EXPECT_EQ(nullptr, CdsBrowseImpl::getIfoFileURI("h", 1, "id", nullptr));
}

} // namespace
