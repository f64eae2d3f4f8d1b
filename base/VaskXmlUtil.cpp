// VaskXmlUtil: status mapping from the SAX layer to the base library.
#include "VaskXmlUtil.h"

#include "PplStatus.h"
#include "VaskStatus.h"

int VaskXmlUtil::GetStatusCode(int pplStatus)
{
    if (pplStatus == PPL_STATUS_OK) {
        return VASK_OK;
    }
    if (pplStatus == PPL_STATUS_INVALID) {
        return VASK_ERR_INVALID;
    }
    if (pplStatus == PPL_STATUS_NO_MEMORY) {
        return VASK_ERR_NO_MEMORY;
    }
    if (pplStatus >= PPL_STATUS_XML_FIRST && pplStatus <= PPL_STATUS_XML_LAST) {
        return VASK_ERR_XML_FIRST + (pplStatus - PPL_STATUS_XML_FIRST);
    }
    return VASK_ERR_FAILURE;
}
