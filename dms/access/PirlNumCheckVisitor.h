// Counts the clients of the access-control table in one state (100: every state).
#ifndef PIRL_NUM_CHECK_VISITOR_H
#define PIRL_NUM_CHECK_VISITOR_H

#include "VaskDevNacVisitor.h"

class PirlNumCheckVisitor : public VaskDevNacVisitor
{
  public:
    explicit PirlNumCheckVisitor(int state) : m_state(state), m_count(0) {}
    bool Visit(VaskString const& mac, VaskDevNacEntry const& entry, VaskNacState state) override;
    int GetCount() const { return m_count; }

  private:
    int m_state;
    int m_count;
};

#endif
