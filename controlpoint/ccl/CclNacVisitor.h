// Walks the entries of the control point's access-control table.
#ifndef CCL_NAC_VISITOR_H
#define CCL_NAC_VISITOR_H

#include "CclNacEntry.h"
#include "VaskNacT.h"
#include "VaskString.h"

// Called with the table mutex held: a visitor must not call the table's locking operations.
class CclNacVisitor
{
  public:
    virtual ~CclNacVisitor() {}
    // True to go on with the next entry.
    virtual bool Visit(VaskString const& udn, CclNacEntry const& entry, VaskNacState state) = 0;
};

#endif
