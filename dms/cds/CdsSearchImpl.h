// The media server's Search action: which property may be searched with which operator.
#ifndef CDS_SEARCH_IMPL_H
#define CDS_SEARCH_IMPL_H

#include "VaskImsCdsSearch.h"

class CdsSearchImpl : public VaskImsCdsSearch
{
  public:
    struct SearchProp {
        const char* name;
        unsigned int mask;
    };
    struct SearchOp {
        UpnpCdsScOperator op;
        unsigned int bit;
    };
    enum { SEARCH_PROP_COUNT = 27, SEARCH_OP_COUNT = 10 };
    static const SearchProp m_aSearchProp[SEARCH_PROP_COUNT];
    static const SearchOp m_aSearchOp[SEARCH_OP_COUNT];

    CdsSearchImpl(VaskImsCdsActionFactory* factory, MsDBManager* db) : VaskImsCdsSearch(factory, db) {}

    // True when the property (compared exactly) is in the table and the operator's bit in
    // its mask; "*", and, or and doesNotContain are never allowed.
    bool IsValidSearchCriteria(const char* property, UpnpCdsScOperator op) override;
    // A new empty content URL, or null.
    VaskImsUrlInterface* GetUrlInterface() override;
};

#endif
