// Result codes of the media-server core. The core's own operations return the base library's
// codes (VaskStatus.h: 0, 2000 failure, 2002 memory, ...); the media database answers with the
// small negative codes below, which the CDS actions map to UPnP errors.
#ifndef VASK_IMS_STATUS_H
#define VASK_IMS_STATUS_H

#include "VaskStatus.h"

enum {
    MDB_OK = 0,
    MDB_ERR_FAILURE = -1,            // any other failure of the database
    MDB_ERR_INVALID = -2,            // bad argument (a null handle, record or id)
    MDB_ERR_UNAVAILABLE = -3,        // no object list, result or memory; ends an iteration
    MDB_ERR_ITERATION = -4,          // the iteration cannot go on; ends it like MDB_END_OF_LIST
    MDB_END_OF_LIST = -10,           // no further entry
    MDB_ERR_NO_SUCH_OBJECT = -11,    // the object id is unknown
    MDB_ERR_NO_SUCH_CONTAINER = -12, // the id is not a container
    MDB_PARTIAL = -13,               // GetObjectHandle: a usable handle, treated as success
    MDB_ERR_BAD_SORT_CRITERIA = -14, // the sort criteria are not accepted
};

// What the CDS actions answer; the SOAP layer sends codes 401 to 899 as the fault's errorCode
// and every other non-zero code as 501.
enum {
    IMS_CDS_ERR_INVALID_ARGS = 402,
    IMS_CDS_ERR_NO_SUCH_OBJECT = 701,
    IMS_CDS_ERR_BAD_SEARCH_CRITERIA = 708,
    IMS_CDS_ERR_BAD_SORT_CRITERIA = 709,
    IMS_CDS_ERR_NO_SUCH_CONTAINER = 710,
    IMS_CDS_ERR_BAD_METADATA = 712,
    IMS_CDS_ERR_CANNOT_PROCESS = 720,
    // Between the criteria rewriter and Search only: the criteria are "*".
    IMS_CDS_SEARCH_ALL = 2013,
};

#endif
