// A caller's test of header names: true keeps the header. Callers pass their own
// implementation; this layer only calls it.
#ifndef VASK_NAME_FILTER_H
#define VASK_NAME_FILTER_H

class VaskNameFilter
{
  public:
    virtual ~VaskNameFilter() {}
    virtual bool Match(const char* name) = 0;
};

#endif
