// The fixed-status content handler.
#include "ErrorHandlerImpl.h"

#include "PplString.h"

// Turns the text kept as the URL into the answer: "404" gives 404, while null, unreadable text, 0
// and numbers above 999 give 500.
int ErrorHandlerImpl::Open(const OrvekOpenParameters*, int*)
{
    uint32_t status = 0;
    if (m_url == nullptr || PplStrToUInt32(m_url, &status) != 0 || status == 0 || status > 999) {
        return 500;
    }
    return int(status);
}
