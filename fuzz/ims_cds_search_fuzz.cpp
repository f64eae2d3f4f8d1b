// Search criteria from the network through parse, capability check and rewrite. Whenever the
// check passes, the rewritten text parses again into the same leaves, and the criteria that
// reach the database name only listed properties.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "FuzzImsSpec.h"
#include "PplString.h"
#include "UpnpCdsScParser.h"
#include "VaskImsCdsActionFactory.h"
#include "VaskImsCdsBrowse.h"
#include "VaskImsCdsSearch.h"
#include "VaskImsStatus.h"
#include "vaskImsSpec.h"

namespace
{

// Tests the search path twice per input: first the parser, capability check and rewriter called
// directly, then a whole DoSearch against a database stub that records what it is asked. Both
// halves reduce a criteria tree to a flat list of leaves and judge that. This one list is what the
// stub reports as its search capabilities and what the final check compares with, so the two
// cannot drift apart.
const char* const kCapabilities = "dc:title,dc:creator,upnp:class,res,@id";

// Holds copies of the strings, so a list stays valid after its tree is changed or deleted.
struct Leaf {
    std::string property;
    UpnpCdsScOperator op;
    std::string value;
    bool operator==(const Leaf& o) const { return property == o.property && op == o.op && value == o.value; }
};

// Walks the tree left to right, so a and (b or c) gives a, b, c. The joining operators are not
// recorded: the comparison covers the content and order of the leaves, not their grouping. A null
// node adds nothing, and a null property or value counts as empty.
void leaves(const UpnpCdsSearchCriteria* node, std::vector<Leaf>* out)
{
    if (node == nullptr) {
        return;
    }
    if (node->IsLeaf()) {
        out->push_back({node->GetProperty() != nullptr ? node->GetProperty() : "", node->GetOperator(),
                        node->GetValue() != nullptr ? node->GetValue() : ""});
        return;
    }
    leaves(node->GetExp1(), out);
    leaves(node->GetExp2(), out);
}

bool listed(const std::string& property)
{
    // Commas on both sides make this a whole-name match: ",res," is found, while ",re," and
    // ",title," are not.
    std::string list = std::string(",") + kCapabilities + ",";
    return !property.empty() && list.find("," + property + ",") != std::string::npos;
}

// Returns every value unchanged as a new copy, so any difference between the leaves before and
// after comes from the rewriting itself.
int identity(void*, const char*, const char* value, UpnpCdsScOperator, char** newValue)
{
    *newValue = PplStrDup(value != nullptr ? value : "");
    return *newValue != nullptr ? 0 : VASK_ERR_NO_MEMORY;
}

// Keeps the criteria handed to the walk and answers an empty list.
class Db : public MsDBManager, public MdbCommon, public MdbBrowse
{
  public:
    int Create() override { return 0; }
    int Destroy() override { return 0; }
    // One object plays all three interfaces, so the criteria recorded by the browse part can be
    // read straight from the Db.
    MdbCommon* GetCommon() override { return this; }
    MdbBrowse* GetBrowse() override { return this; }
    int AddCB_SystemUpdateID(MdbSystemUpdateIdCallback, void*) override { return 0; }
    int RemoveCB_SystemUpdateID(MdbSystemUpdateIdCallback) override { return 0; }
    int AddCB_PInfo(MdbPInfoCallback, void*) override { return 0; }
    int RemoveCB_PInfo(MdbPInfoCallback) override { return 0; }
    const char* GetSortCapabilities(MdbUserData*) override { return nullptr; }
    const char* GetSearchCapabilities(MdbUserData*) override { return kCapabilities; }
    // The comma expression stores 0 in the id and then returns 0 as the status.
    int GetSystemUpdateID(unsigned int* id, MdbUserData*) override { return *id = 0, 0; }
    int GetPInfoHandle(int*, void**, MdbUserData*) override { return MDB_ERR_FAILURE; }
    int GetNextPInfo(void*, unsigned char (*)[MDB_TEXT_SIZE], MdbUserData*) override
    {
        return MDB_END_OF_LIST;
    }
    int ReleasePInfoHandle(void*, MdbUserData*) override { return 0; }
    int BrowseMetaData(const unsigned char*, MdbDataCdsObject*, MdbUserData*) override
    {
        return MDB_ERR_NO_SUCH_OBJECT;
    }
    int GetObjectHandle(const unsigned char*, const unsigned char* criteria, const unsigned char*,
                        unsigned int, unsigned int, unsigned int* total, void** handle, MdbUserData*) override
    {
        // Copied, because the test reads it after DoSearch has returned, when the caller's buffer
        // may be gone.
        m_criteria = reinterpret_cast<const char*>(criteria);
        // Tells a query with empty criteria from no query at all, which the string alone could
        // not.
        m_walked = true;
        *total = 0;
        *handle = nullptr;
        // Success with a total of 0 and a null handle: the search succeeds but has nothing to
        // list.
        return MDB_OK;
    }
    int GetNextObject(void*, MdbDataCdsObject*, MdbUserData*) override { return MDB_END_OF_LIST; }
    int ReleaseObjectHandle(void*, MdbUserData*) override { return 0; }
    int GetResourceHandle(const MdbDataCdsObject&, unsigned int*, void**, MdbUserData*) override
    {
        return MDB_ERR_NO_SUCH_OBJECT;
    }
    int GetNextResource(void*, MdbDataCdsResource*, MdbUserData*) override { return MDB_END_OF_LIST; }
    int ReleaseResourceHandle(void*, MdbUserData*) override { return 0; }

    std::string m_criteria;
    bool m_walked = false;
};

class Browse : public VaskImsCdsBrowse
{
  public:
    using VaskImsCdsBrowse::VaskImsCdsBrowse;
    // The optional hooks add nothing and report success.
    int CollectOptionalObjectProperties(const char*, MdbDataCdsObject*, const char*, unsigned, unsigned,
                                        UpnpCdsResultBuilder*) override
    {
        return 0;
    }
    int CollectOptionalResAttributes(const char*, MdbDataCdsResource*, const char*, unsigned, const char*,
                                     unsigned, UpnpCdsResultBuilder*) override
    {
        return 0;
    }
    // Returns non-zero and sets no object, which is why the matching destroy has nothing to free.
    int CreateCdsDataObject(MdbDataCdsObject**) override { return 1; }
    void DestroyCdsDataObject(MdbDataCdsObject*) override {}
    int CreateCdsDataResource(MdbDataCdsResource**) override { return 1; }
    void DestroyCdsDataResource(MdbDataCdsResource*) override {}
};

class Factory : public VaskImsCdsActionFactory
{
  public:
    Factory() : VaskImsCdsActionFactory(nullptr) {}
    // Creates nothing, since the entry point builds the browse action itself and places it with
    // Set.
    VaskImsCdsBrowse* Create_Browse(VaskImsCdsActionFactory*, MsDBManager*) override { return nullptr; }
    // The actions take the factory in their constructors, so they can be placed in it only
    // afterwards. The entry point does this before it calls Init on them.
    void Set(VaskImsCdsBrowse* browse, VaskImsCdsSearch* search)
    {
        m_pBrowse = browse;
        m_pSearch = search;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzImsSpec spec(false);
    vaskImsSpec::GetInstance(&spec);
    std::string criteria(reinterpret_cast<const char*>(data), size);
    criteria = criteria.c_str(); // up to the first NUL, as a SOAP argument

    Db db;
    Factory factory;
    Browse* browse = new Browse(&factory, &db);
    VaskImsCdsSearch* search = new VaskImsCdsSearch(&factory, &db);
    factory.Set(browse, search);
    if (browse->Init() != 0 || search->Init() != 0) {
        abort();
    }

    UpnpCdsScParser parser;
    UpnpCdsSearchCriteria* tree = nullptr;
    // A parse may report success and still give no tree, so both are tested.
    if (parser.Parse(&tree, criteria.c_str()) == 0 && tree != nullptr) {
        // Match-all criteria are left out of the round trip, and so are trees the capability check
        // refuses.
        if (tree->GetOperator() != UPNP_CDS_SC_ALL && search->checkSearchCriteria(tree) == 0) {
            std::vector<Leaf> checked;
            // Taken before the rewriter gets the tree, so a change it makes there cannot alter the
            // expected leaves.
            leaves(tree, &checked);
            VaskImsScRewriter rewriter(tree);
            char* text = nullptr;
            if (rewriter.Rewrite(identity, nullptr) == 0 && rewriter.CreateSearchCriteria(&text) == 0) {
                UpnpCdsScParser again;
                UpnpCdsSearchCriteria* back = nullptr;
                if (again.Parse(&back, text) != 0) {
                    abort();
                }
                std::vector<Leaf> rewritten;
                leaves(back, &rewritten);
                // Number, order and content must all agree: dc:title = "a" has to come back as
                // that one leaf, with the same operator and value.
                if (!(rewritten == checked)) {
                    abort();
                }
                delete back;
            }
            // Still null when the rewrite failed, which delete[] accepts.
            delete[] text;
        }
        // The rewriter was built on this tree and has gone out of scope by now, so the tree is
        // deleted last.
        delete tree;
    }

    UpnpCdsResult* result = nullptr;
    unsigned returned = 0, total = 0, updateId = 0;
    // Starts again from the text, so it also runs for criteria that the parser or the check
    // refused above.
    int rc = search->DoSearch("0", criteria.c_str(), "*", 0, 0, "", "127.0.0.1", nullptr, 0, &result,
                              &returned, &total, &updateId);
    delete result;
    // "*" names no property, so there is nothing to look up for it.
    if (db.m_walked && db.m_criteria != "*") {
        // Whatever reached the database parses and names only listed properties.
        UpnpCdsScParser check;
        UpnpCdsSearchCriteria* sent = nullptr;
        if (check.Parse(&sent, db.m_criteria.c_str()) != 0) {
            abort();
        }
        std::vector<Leaf> sentLeaves;
        leaves(sent, &sentLeaves);
        for (const Leaf& leaf : sentLeaves) {
            // One unlisted leaf is enough to abort: upnp:artist, for example, is not in the list.
            if (!listed(leaf.property)) {
                abort();
            }
        }
        delete sent;
    }
    // A search may fail before or after the query, but it may not report success without having
    // asked the database.
    if (rc == 0 && !db.m_walked) {
        abort();
    }
    return 0;
}
