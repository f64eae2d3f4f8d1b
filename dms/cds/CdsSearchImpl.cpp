// The search table of the media server's Search action.
#include "CdsSearchImpl.h"

#include <string.h>

#include <new>

#include "VaskImsUrlExt.h"

namespace
{
// Decides whether a search condition is allowed by giving each operator one bit and each property
// a mask of the bits it accepts. The check turns the operator into its bit through one constant
// table, finds the property in the other, and tests the bit against that property's mask. Nothing
// writes to the tables after they are built, so the check needs no lock. A separate method hands
// out new URL objects.
enum : unsigned int {
    OP_EXISTS = 0x1,
    OP_EQ = 0x2,
    OP_NE = 0x4,
    OP_LT = 0x8,
    OP_LE = 0x10,
    OP_GT = 0x20,
    OP_GE = 0x40,
    OP_CONTAINS = 0x80,
    OP_DOES_NOT_CONTAIN = 0x100,
    OP_DERIVED_FROM = 0x200,

    MASK_ID = OP_EXISTS | OP_EQ,                                              // 0x3
    MASK_FLAG = OP_EXISTS | OP_EQ | OP_NE,                                    // 0x7
    MASK_TEXT = OP_EXISTS | OP_EQ | OP_CONTAINS,                              // 0x83
    MASK_ORDERED = OP_EXISTS | OP_EQ | OP_NE | OP_LT | OP_LE | OP_GT | OP_GE, // 0x7f
    // Leaves out OP_EQ, so upnp:class with UPNP_CDS_SC_EQ is refused: 0x201 & 0x2 is 0.
    MASK_CLASS = OP_EXISTS | OP_DERIVED_FROM,                                 // 0x201
};
} // namespace

// SEARCH_PROP_COUNT must equal the number of rows. A larger count would leave trailing rows with a
// null name, which the strcmp in IsValidSearchCriteria would then read.
const CdsSearchImpl::SearchProp CdsSearchImpl::m_aSearchProp[SEARCH_PROP_COUNT] = {
    {"@id", MASK_ID},
    {"@parentID", MASK_ID},
    {"@restricted", MASK_FLAG},
    {"@refID", MASK_ID},
    {"@searchable", MASK_FLAG},
    {"dc:title", MASK_TEXT},
    {"dc:creator", MASK_TEXT},
    {"dc:date", MASK_ORDERED},
    {"upnp:class", MASK_CLASS},
    {"upnp:searchClass", MASK_TEXT},
    {"upnp:searchClass@includeDerived", MASK_FLAG},
    {"upnp:artist", MASK_TEXT},
    {"upnp:genre", MASK_TEXT},
    {"upnp:album", MASK_TEXT},
    {"upnp:originalTrackNumber", MASK_ORDERED},
    {"upnp:channelName", MASK_TEXT},
    {"upnp:channelNr", MASK_ORDERED},
    {"upnp:scheduledStartTime", MASK_ORDERED},
    {"upnp:scheduledEndTime", MASK_ORDERED},
    {"res", MASK_TEXT},
    {"res@protocolInfo", MASK_TEXT},
    {"res@duration", MASK_ORDERED},
    {"res@size", MASK_ORDERED},
    {"res@bitrate", MASK_ORDERED},
    {"res@importUri", MASK_TEXT},
    {"av:mediaClass", MASK_TEXT},
    {"av:containerClass", MASK_TEXT},
};

const CdsSearchImpl::SearchOp CdsSearchImpl::m_aSearchOp[SEARCH_OP_COUNT] = {
    {UPNP_CDS_SC_EXISTS, OP_EXISTS},
    {UPNP_CDS_SC_EQ, OP_EQ},
    {UPNP_CDS_SC_NE, OP_NE},
    {UPNP_CDS_SC_LT, OP_LT},
    {UPNP_CDS_SC_LE, OP_LE},
    {UPNP_CDS_SC_GT, OP_GT},
    {UPNP_CDS_SC_GE, OP_GE},
    {UPNP_CDS_SC_CONTAINS, OP_CONTAINS},
    {UPNP_CDS_SC_DOES_NOT_CONTAIN, OP_DOES_NOT_CONTAIN},
    {UPNP_CDS_SC_DERIVED_FROM, OP_DERIVED_FROM},
};

bool CdsSearchImpl::IsValidSearchCriteria(const char* property, UpnpCdsScOperator op)
{
    if (property == nullptr) {
        return false;
    }
    unsigned int bit = 0;
    for (const SearchOp& entry : m_aSearchOp) {
        if (entry.op == op) {
            bit = entry.bit;
            break;
        }
    }
    // No row carries the bit 0, so 0 here means that the operator is not in the table.
    if (bit == 0) {
        return false;
    }
    for (const SearchProp& entry : m_aSearchProp) {
        if (strcmp(entry.name, property) == 0) {
            // For example, dc:date with UPNP_CDS_SC_GE gives 0x7f & 0x40, which is not 0 and is
            // allowed; @id gives 0x3 & 0x40, which is 0 and is refused.
            return (entry.mask & bit) != 0;
        }
    }
    return false;
}

VaskImsUrlInterface* CdsSearchImpl::GetUrlInterface()
{
    return new (std::nothrow) VaskImsUrlExt;
}
