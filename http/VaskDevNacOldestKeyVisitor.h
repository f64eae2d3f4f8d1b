// Finds the pending entry that has waited longest: the smallest access sequence, the
// first in map order on ties.
#ifndef VASK_DEV_NAC_OLDEST_KEY_VISITOR_H
#define VASK_DEV_NAC_OLDEST_KEY_VISITOR_H

#include <stdint.h>

#include "VaskDevNacVisitor.h"

class VaskDevNacOldestKeyVisitor : public VaskDevNacVisitor
{
  public:
    VaskDevNacOldestKeyVisitor() : m_found(false), m_sequence(0) {}
    ~VaskDevNacOldestKeyVisitor() override {}

    bool Visit(VaskString const& mac, VaskDevNacEntry const& entry, VaskNacState state) override;
    // True with the key when a pending entry was seen.
    bool GetOldestKey(VaskString& key) const;

  private:
    bool m_found;
    uint32_t m_sequence;
    VaskString m_key;
};

#endif
