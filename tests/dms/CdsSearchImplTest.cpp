// The Search action's table of searchable properties and their operators.
#include <gtest/gtest.h>

#include <memory>

#include "CdsSearchImpl.h"
#include "VaskImsUrlExt.h"

namespace
{

// Checks which pairs of property and operator IsValidSearchCriteria accepts, first against a
// hand-written list of expected answers and then by walking m_aSearchProp itself. The list pins
// single verdicts, while the walk catches a table row that gains doesNotContain or loses exists.
// The last step checks the class of the URL object that the search hands out.
TEST(CdsSearchImplTest, PropertiesAndOperators)
{
    // Both constructor arguments are null, so the calls made below have to work without either of
    // them.
    CdsSearchImpl search(nullptr, nullptr);
    struct Case {
        const char* property;
        UpnpCdsScOperator op;
        bool allowed;
    };
    // Several properties appear on both sides of the rule: upnp:class takes derivedFrom but not
    // equality, av:containerClass takes contains but not derivedFrom, and @id takes equality but
    // not inequality.
    const Case cases[] = {
        {"upnp:class", UPNP_CDS_SC_EQ, false},
        {"upnp:class", UPNP_CDS_SC_DERIVED_FROM, true},
        {"upnp:class", UPNP_CDS_SC_EXISTS, true},
        {"upnp:class", UPNP_CDS_SC_CONTAINS, false},
        {"dc:title", UPNP_CDS_SC_CONTAINS, true},
        {"dc:title", UPNP_CDS_SC_DOES_NOT_CONTAIN, false},
        {"dc:title", UPNP_CDS_SC_LT, false},
        {"dc:title", UPNP_CDS_SC_NE, false},
        {"dc:date", UPNP_CDS_SC_GE, true},
        {"dc:date", UPNP_CDS_SC_NE, true},
        {"dc:date", UPNP_CDS_SC_CONTAINS, false},
        {"res@size", UPNP_CDS_SC_LT, true},
        {"res@importUri", UPNP_CDS_SC_CONTAINS, true},
        {"@id", UPNP_CDS_SC_EQ, true},
        {"@id", UPNP_CDS_SC_NE, false},
        {"@refID", UPNP_CDS_SC_EXISTS, true},
        {"@searchable", UPNP_CDS_SC_NE, true},
        {"@searchable", UPNP_CDS_SC_LT, false},
        {"upnp:searchClass@includeDerived", UPNP_CDS_SC_NE, true},
        {"upnp:channelNr", UPNP_CDS_SC_GT, true},
        {"av:containerClass", UPNP_CDS_SC_CONTAINS, true},
        {"av:containerClass", UPNP_CDS_SC_DERIVED_FROM, false},
        // Names are exact, unknown ones and the structural operators are refused.
        {"DC:TITLE", UPNP_CDS_SC_EQ, false},
        {"dc:publisher", UPNP_CDS_SC_EQ, false},
        {"dc:title", UPNP_CDS_SC_AND, false},
        {"dc:title", UPNP_CDS_SC_OR, false},
        {"dc:title", UPNP_CDS_SC_ALL, false},
        {nullptr, UPNP_CDS_SC_EQ, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.allowed, search.IsValidSearchCriteria(c.property, c.op))
            << (c.property != nullptr ? c.property : "(null)") << " " << c.op;
    }
    // doesNotContain is allowed for no property of the table.
    for (const CdsSearchImpl::SearchProp& row : CdsSearchImpl::m_aSearchProp) {
        EXPECT_FALSE(search.IsValidSearchCriteria(row.name, UPNP_CDS_SC_DOES_NOT_CONTAIN)) << row.name;
        // A new row in the table has to permit exists, or this line fails with the row's name.
        EXPECT_TRUE(search.IsValidSearchCriteria(row.name, UPNP_CDS_SC_EXISTS)) << row.name;
    }
    // The unique_ptr frees the object, so the caller owns what GetUrlInterface returns. The cast
    // below gives null for another class as well as for a null result.
    std::unique_ptr<VaskImsUrlInterface> url(search.GetUrlInterface());
    EXPECT_NE(nullptr, dynamic_cast<VaskImsUrlExt*>(url.get()));
}

} // namespace
