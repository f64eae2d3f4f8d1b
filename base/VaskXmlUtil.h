// Helpers shared by the base library's XML readers.
#ifndef VASK_XML_UTIL_H
#define VASK_XML_UTIL_H

class VaskXmlUtil
{
  public:
    // Maps a SAX-layer status to the base library's: 0 to 0, PPL_STATUS_INVALID to
    // VASK_ERR_INVALID, PPL_STATUS_NO_MEMORY to VASK_ERR_NO_MEMORY, 10100-10135 to
    // 2200-2235 (same last two digits), anything else to VASK_ERR_FAILURE.
    static int GetStatusCode(int pplStatus);
};

#endif
