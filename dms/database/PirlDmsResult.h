// Result codes of the media database and its content tree (signed 32-bit). The browse path
// answers with these; the content tree's nodes also say whether the cache took their page.
#ifndef PIRL_DMS_RESULT_H
#define PIRL_DMS_RESULT_H

namespace pirldms
{

enum : int {
    PIRL_DMS_OK = 0,             // success
    PIRL_DMS_FAILED = -1,        // failure, or out of memory where no other code is given
    PIRL_DMS_BAD_CONTAINER = -2, // a search below a container other than "0", or a null handle
    PIRL_DMS_MISSING = -3,       // a database part or memory missing
    PIRL_DMS_NO_MORE = -10,      // no further object or resource
    PIRL_DMS_NO_OBJECT = -11,    // no such object
    PIRL_DMS_NOT_CONTAINER = -12,
    PIRL_DMS_NO_CHILDREN = -13,
    PIRL_DMS_PAGE_KEPT = 1, // cacheChildren: the page was not stored and stays with the caller
};

} // namespace pirldms

#endif
