// Builds a control point and its five collaborators through a builder, and tears them all
// down again in the order the control point needs.
#ifndef CCL_CONTROL_POINT_DIRECTOR_H
#define CCL_CONTROL_POINT_DIRECTOR_H

#include "CclControlPointBuilder.h"

class CclControlPointDirector
{
  public:
    explicit CclControlPointDirector(CclControlPointBuilder* builder) : m_builder(builder) {}

    // Null on failure, with everything made so far destroyed again.
    CclControlPoint* ConstructControlPoint();
    // Stops the generic control point first (its stop delivers state 2 and fences observer
    // calls in flight), deletes the control point while the executors still run, then
    // destroys the generic control point, the table, the device list and the executors.
    void DestructControlPoint(CclControlPoint* controlPoint);

  private:
    CclControlPointBuilder* m_builder; // not owned
};

#endif
