// Finds the index-th client (from 0, in visiting order) of the access-control table in one
// state (100: every state) and keeps a copy of its entry.
#ifndef PIRL_GET_ENTRY_VISITOR_H
#define PIRL_GET_ENTRY_VISITOR_H

#include <memory>

#include "VaskDevNacEntryImpl.h"
#include "VaskDevNacVisitor.h"

class PirlGetEntryVisitor : public VaskDevNacVisitor
{
  public:
    PirlGetEntryVisitor(int state, int index) : m_state(state), m_index(index), m_passed(0), m_foundState(0)
    {
    }
    bool Visit(VaskString const& mac, VaskDevNacEntry const& entry, VaskNacState state) override;
    // The copy (owned by the visitor), null when not found.
    const VaskDevNacEntryImpl* GetEntry() const { return m_entry.get(); }
    // The found entry's table state.
    int GetState() const { return m_foundState; }

  private:
    int m_state;
    int m_index;
    int m_passed;
    int m_foundState;
    std::unique_ptr<VaskDevNacEntryImpl> m_entry;
};

#endif
