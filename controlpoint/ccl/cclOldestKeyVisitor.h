// Finds the pending entry of the control point's access-control table that has waited
// longest: the smallest access sequence, the first in map order on ties.
#ifndef CCL_OLDEST_KEY_VISITOR_H
#define CCL_OLDEST_KEY_VISITOR_H

#include <stdint.h>

#include "CclNacVisitor.h"

class cclOldestKeyVisitor : public CclNacVisitor
{
  public:
    cclOldestKeyVisitor() : m_found(false), m_sequence(0) {}
    ~cclOldestKeyVisitor() override {}

    bool Visit(VaskString const& udn, CclNacEntry const& entry, VaskNacState state) override;
    // True with the key when a pending entry was seen.
    bool GetOldestKey(VaskString& key) const;

  private:
    bool m_found;
    uint32_t m_sequence;
    VaskString m_key;
};

#endif
