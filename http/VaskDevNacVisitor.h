// Walks the entries of the device access control's table.
#ifndef VASK_DEV_NAC_VISITOR_H
#define VASK_DEV_NAC_VISITOR_H

#include "VaskDevNacEntry.h"
#include "VaskNacT.h"
#include "VaskString.h"

// Called with the table mutex held: a visitor must not call the table's operations.
class VaskDevNacVisitor
{
  public:
    virtual ~VaskDevNacVisitor() {}
    // True to go on with the next entry.
    virtual bool Visit(VaskString const& mac, VaskDevNacEntry const& entry, VaskNacState state) = 0;
};

#endif
