// Search over the scripted database: the criteria text that reaches the database for a table
// of criteria, the capability check, the application's rules and second rewrite, and the
// container codes.
#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <string>

#include "PirlRecordingDeviceSpec.h"
#include "PirlScriptedMsDb.h"
#include "PirlTestCdsActions.h"
#include "PplString.h"
#include "UpnpCdsScParser.h"
#include "VaskImsCdsSearch.h"
#include "VaskImsStatus.h"
#include "vaskImsSpec.h"

namespace
{

// Keeps the criteria text of the last object walk.
class CriteriaDb : public PirlScriptedMsDb
{
  public:
    // The text is stored before the base class answers, so it is kept even when an injected result
    // makes the call fail. A null pointer is kept as "(null)", apart from the empty text that
    // Search leaves.
    int GetObjectHandle(const unsigned char* parentId, const unsigned char* searchCriteria,
                        const unsigned char* sortCriteria, unsigned int startingIndex,
                        unsigned int requestedCount, unsigned int* totalMatches, void** handle,
                        MdbUserData* userData) override
    {
        m_criteria = searchCriteria != nullptr ? reinterpret_cast<const char*>(searchCriteria) : "(null)";
        return PirlScriptedMsDb::GetObjectHandle(parentId, searchCriteria, sortCriteria, startingIndex,
                                                 requestedCount, totalMatches, handle, userData);
    }
    // Search empties it first, so an empty text after a search means that GetObjectHandle was not
    // reached.
    std::string m_criteria;
};

// Refuses "contains" on dc:creator, and may add a second rewrite that marks every value.
class TestSearch : public VaskImsCdsSearch
{
  public:
    using VaskImsCdsSearch::VaskImsCdsSearch;
    // Both the property and the operator must match to be refused: dc:creator with "=" still
    // passes.
    bool IsValidSearchCriteria(const char* property, UpnpCdsScOperator op) override
    {
        return !(strcmp(property, "dc:creator") == 0 && op == UPNP_CDS_SC_CONTAINS);
    }
    // The rewrite is a plain function pointer, so the object travels as the context and mark casts
    // it back. With m_second unset, the base class decides.
    int GetScRewriteAlgorithm(__algorithm_set* algorithm) override
    {
        if (!m_second) {
            return VaskImsCdsSearch::GetScRewriteAlgorithm(algorithm);
        }
        algorithm->algorithm = &mark;
        algorithm->context = this;
        return 0;
    }
    // On success the caller gets a PplStrDup copy in newValue, and a null value becomes just
    // "db:". On failure newValue is left untouched.
    static int mark(void* context, const char*, const char* value, UpnpCdsScOperator, char** newValue)
    {
        TestSearch* self = static_cast<TestSearch*>(context);
        if (self->m_failSecond) {
            return 1;
        }
        std::string v = std::string("db:") + (value != nullptr ? value : "");
        *newValue = PplStrDup(v.c_str());
        return 0;
    }
    bool m_second = false, m_failSecond = false;
};

class CdsSearchTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The singleton is given spec_ before the actions are initialised, and TearDown deletes it
        // while spec_ is still alive.
        ASSERT_NE(nullptr, vaskImsSpec::GetInstance(&spec_));
        // The root and its two items make the total of 3 that the searches below expect.
        db_.AddObject({"0", "-1", "Root", "object.container", "1"});
        db_.AddObject({"t1", "0", "One", "object.item.audioItem", "0"});
        db_.AddObject({"t2", "0", "Two", "object.item.audioItem", "0"});
        db_.SetCapabilities("", "dc:title,dc:creator,upnp:class,res,*,");
        // Search needs a browse action in the factory: ContainerCodes shows that a search without
        // one cannot be processed.
        browse_ = new PirlTestCdsBrowse(&factory_, &db_);
        ASSERT_EQ(0, browse_->Init());
        factory_.SetBrowse(browse_);
        search_ = new TestSearch(&factory_, &db_);
        factory_.SetSearch(search_);
        ASSERT_EQ(0, search_->Init());
    }
    void TearDown() override
    {
        // The last result goes first, then each object handle the database gave out must have been
        // given back, on the failing paths too.
        result_.reset();
        EXPECT_EQ(db_.Obtained(PirlScriptedMsDb::OBJECT_HANDLE),
                  db_.Released(PirlScriptedMsDb::OBJECT_HANDLE));
        vaskImsSpec::DeleteInstance();
    }
    // Runs one search with start index 0 and requested count 0, which asks for all matches. The
    // result lives in result_ until the next call replaces it.
    int Search(const char* container, const char* criteria)
    {
        UpnpCdsResult* result = nullptr;
        unsigned updateId = 7;
        db_.m_criteria.clear();
        int rc = search_->DoSearch(container, criteria, "*", 0, 0, "", "10.0.0.1", nullptr, 0, &result,
                                   &returned_, &total_, &updateId);
        result_.reset(result);
        // A failed search must hand out no result object and must report zero objects returned.
        if (rc != 0) {
            EXPECT_EQ(nullptr, result);
            EXPECT_EQ(0u, returned_);
        }
        return rc;
    }

    PirlRecordingDeviceSpec spec_;
    CriteriaDb db_;
    PirlTestCdsActionFactory factory_;
    PirlTestCdsBrowse* browse_ = nullptr; // owned by the factory
    TestSearch* search_ = nullptr;        // owned by the factory
    std::unique_ptr<UpnpCdsResult> result_;
    unsigned returned_ = 0, total_ = 0;
};

TEST_F(CdsSearchTest, CriteriaReachTheDatabaseRewritten)
{
    struct Case {
        const char* criteria;
        const char* database;
    };
    // Each leaf and each closed group is written with a blank after it, and each and/or pair gets
    // its own parentheses. So a or b becomes "( a or b ) ", with the final blank part of the
    // expected text, while "*" stays bare.
    const Case cases[] = {
        {"*", "*"},
        {"dc:title = \"a\" or dc:creator = \"b\"", "( dc:title = \"a\" or dc:creator = \"b\" ) "},
        {"dc:title exists true", "dc:title exists true "},
        {"upnp:class derivedfrom \"object.item\" and (dc:title contains \"x\" or dc:title != \"y\")",
         "( upnp:class derivedfrom \"object.item\" and ( dc:title contains \"x\" or dc:title != \"y\" ) ) "},
        // A content URL of this server becomes its decoded path, without host, port and query.
        {"res = \"http://10.0.0.1:50002/media/a%20b.mp3?pid=3&x=1\"", "res = \"/media/a b.mp3\" "},
        {"res = \"not a url\"", "res = \"not a url\" "},
        {"dc:creator = \"http://example.invalid/x\"", "dc:creator = \"http://example.invalid/x\" "},
        // Quotes and backslashes are escaped again: still one leaf for the database.
        {"dc:title = \"say \\\"hi\\\" \\\\o/\"", "dc:title = \"say \\\"hi\\\" \\\\o/\" "},
        {"dc:title = \"a\\\" or dc:creator = \\\"b\"", "dc:title = \"a\\\" or dc:creator = \\\"b\" "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.criteria);
        ASSERT_EQ(0, Search("0", c.criteria));
        EXPECT_EQ(c.database, db_.m_criteria);
        // The scripted database does not filter: no object is titled "a", yet the total stays 3.
        // The criteria text is what the table tests.
        EXPECT_EQ(3u, total_);
        // What the database got parses back.
        UpnpCdsScParser parser;
        UpnpCdsSearchCriteria* tree = nullptr;
        ASSERT_EQ(0, parser.Parse(&tree, db_.m_criteria.c_str()));
        delete tree;
    }
    UpnpCdsScParser parser;
    UpnpCdsSearchCriteria* tree = nullptr;
    // Parsed directly, the last case is one leaf whose value holds the word "or". Had the quotes
    // lost their backslashes, the same text would read as two conditions.
    ASSERT_EQ(0, parser.Parse(&tree, "dc:title = \"a\\\" or dc:creator = \\\"b\""));
    ASSERT_TRUE(tree->IsLeaf());
    EXPECT_STREQ("a\" or dc:creator = \"b", tree->GetValue());
    delete tree;
}

TEST_F(CdsSearchTest, EveryPropertyMustBeListedAndAllowed)
{
    struct Case {
        const char* capabilities; // null: the database gives none
        const char* criteria;
        int rc;
    };
    // One unlisted property refuses the whole criteria, whether it stands left or right of the
    // operator. Names are compared with case, and "*" as criteria names no property, so it passes
    // even without a list.
    const Case cases[] = {
        {"dc:title,*", "upnp:artist = \"x\"", IMS_CDS_ERR_BAD_SEARCH_CRITERIA}, // "*" lists no property
        {"dc:title,*", "dc:title = \"a\" and upnp:artist = \"x\"", IMS_CDS_ERR_BAD_SEARCH_CRITERIA},
        {"dc:title,*", "upnp:artist = \"x\" or dc:title = \"a\"", IMS_CDS_ERR_BAD_SEARCH_CRITERIA},
        {"", "dc:title = \"a\"", IMS_CDS_ERR_BAD_SEARCH_CRITERIA}, // the empty text lists nothing
        {nullptr, "dc:title = \"a\"", IMS_CDS_ERR_BAD_SEARCH_CRITERIA},
        {"", "*", 0},
        {nullptr, "*", 0},
        {"dc:title,", "dc:title = \"a\"", 0}, // one trailing comma is dropped
        {"Dc:Title", "dc:title = \"a\"", IMS_CDS_ERR_BAD_SEARCH_CRITERIA},
        {"dc:creator", "dc:creator contains \"a\"",
         IMS_CDS_ERR_BAD_SEARCH_CRITERIA}, // the application's rule
        {"dc:creator", "dc:creator = \"a\"", 0},
        {"dc:title", "dc:title = ", IMS_CDS_ERR_BAD_SEARCH_CRITERIA}, // the parser's code
        {"dc:title", "", IMS_CDS_ERR_BAD_SEARCH_CRITERIA},
    };
    for (const Case& c : cases) {
        // A std::string must not be built from a null pointer, so the trace shows "(null)"
        // instead.
        SCOPED_TRACE(std::string(c.capabilities != nullptr ? c.capabilities : "(null)") + " / " + c.criteria);
        db_.SetCapabilities("", c.capabilities);
        // Init runs again after the list changes and before the search, so each case is judged by
        // its own list.
        ASSERT_EQ(0, search_->Init());
        EXPECT_EQ(c.rc, Search("0", c.criteria));
        if (c.rc != 0) {
            EXPECT_EQ("", db_.m_criteria); // the database never saw it
        }
    }
    // Too many nodes for the parser.
    std::string many = "dc:title = \"0\"";
    // Twelve conditions joined by eleven "or" make 23 nodes in a binary tree.
    for (int i = 1; i < 12; ++i) {
        many += " or dc:title = \"" + std::to_string(i) + "\"";
    }
    EXPECT_EQ(501, Search("0", many.c_str()));
}

TEST_F(CdsSearchTest, ContainerCodes)
{
    // This container is refused before the database is asked, as the call count of zero shows.
    EXPECT_EQ(IMS_CDS_ERR_NO_SUCH_CONTAINER, Search("-1", "*"));
    EXPECT_EQ(0, db_.Calls("GetObjectHandle"));
    struct Case {
        int dbCode, rc;
    };
    const Case cases[] = {
        {MDB_ERR_NO_SUCH_OBJECT, IMS_CDS_ERR_NO_SUCH_CONTAINER},
        {MDB_ERR_NO_SUCH_CONTAINER, IMS_CDS_ERR_NO_SUCH_CONTAINER},
        {MDB_ERR_BAD_SORT_CRITERIA, IMS_CDS_ERR_BAD_SORT_CRITERIA},
        {MDB_ERR_INVALID, IMS_CDS_ERR_INVALID_ARGS},
        {MDB_ERR_FAILURE, IMS_CDS_ERR_CANNOT_PROCESS},
    };
    for (const Case& c : cases) {
        // The last argument limits the injection to one call, so a case cannot spill into the
        // next.
        db_.InjectResult("GetObjectHandle", c.dbCode, 1);
        EXPECT_EQ(c.rc, Search("0", "dc:title = \"One\"")) << c.dbCode;
    }
    // A walk that ends with no such object is answered as no such container.
    db_.InjectResult("GetNextObject", MDB_ERR_NO_SUCH_OBJECT, 1);
    // Here the handle was already obtained when the walk failed. The answer differs from the
    // table's first row, although the database code is the same, and TearDown still expects the
    // handle back.
    EXPECT_EQ(IMS_CDS_ERR_CANNOT_PROCESS, Search("0", "*"));
    factory_.SetBrowse(nullptr);
    EXPECT_EQ(IMS_CDS_ERR_CANNOT_PROCESS, Search("0", "*"));
    // Taking the action out of the factory makes the test its owner again.
    delete browse_;
}

TEST_F(CdsSearchTest, TheApplicationsSecondRewriteGivesTheFinalText)
{
    search_->m_second = true;
    ASSERT_EQ(0, Search("0", "dc:title = \"a\" and res = \"http://h:1/p%2fq\""));
    EXPECT_EQ("( dc:title = \"db:a\" and res = \"db:/p/q\" ) ", db_.m_criteria);
    ASSERT_EQ(0, Search("0", "*"));
    EXPECT_EQ("*", db_.m_criteria);
    search_->m_failSecond = true;
    EXPECT_EQ(IMS_CDS_ERR_CANNOT_PROCESS, Search("0", "dc:title = \"a\""));
}

TEST_F(CdsSearchTest, ResultsAreTheWalksWindow)
{
    // The limit is set before Init runs again. With no count requested, two of the three objects
    // come back while the total still counts all three.
    spec_.m_maxResults = 2;
    ASSERT_EQ(0, search_->Init());
    ASSERT_EQ(0, Search("0", "upnp:class derivedfrom \"object.item\""));
    EXPECT_EQ(2u, returned_);
    EXPECT_EQ(3u, total_);
    std::unique_ptr<UpnpCdsResult> back = PirlDidlReadBack(result_.get());
    ASSERT_EQ(2, back->GetCount());
}

TEST(CdsScRewriterTest, OperatorTexts)
{
    const char* expected[] = {
        "*",           "and",    "or",      "=", "!=", "<", "<=", ">", ">=", "contains", "doesNotContain",
        "derivedfrom", "exists", "(unkown)"};
    // Index 13 lies past the last operator and gives the fallback text. The huge value below
    // checks that an index far outside the range gives it too.
    for (unsigned op = 0; op < 14; ++op) {
        EXPECT_STREQ(expected[op], VaskImsScRewriter::op2str(op));
    }
    EXPECT_STREQ("(unkown)", VaskImsScRewriter::op2str(0xffffffffu));
}

} // namespace
