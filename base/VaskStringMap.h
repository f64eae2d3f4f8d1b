// Map of VaskString to VaskString, parsed from a text of key-value pairs such as
// "a=1;b=2" (pair delimiters ";", key-value delimiters "=").
#ifndef VASK_STRING_MAP_H
#define VASK_STRING_MAP_H

#include "VaskArrayMapT.h"
#include "VaskString.h"

class VaskStringMap : public VaskArrayMapT<VaskString, VaskString>
{
  public:
    explicit VaskStringMap(int initialCapacity = 1) : VaskArrayMapT<VaskString, VaskString>(initialCapacity)
    {
    }
    ~VaskStringMap() override;

    // A new map (the caller deletes it) and status 0; or null with 2003 (a null argument),
    // 2000 (no pair, or a pair that does not split into exactly two parts) or 2002 (out of
    // memory, or a key that occurs twice). status may be null.
    static VaskStringMap* Parse(const char* text, const char* pairDelimiters, const char* keyValueDelimiters,
                                int* status);
};

#endif
