// A GENA subscription's values with their checks.
#include "UpnpGenaSubscription.h"

#include <strings.h>

#include <cstring>

#include "UpnpStatus.h"
#include "VaskUtil.h"

UpnpGenaSubscription::UpnpGenaSubscription(UpnpGenaEventObserver* observer)
    : m_observer(observer), m_eventSubURL(nullptr), m_callbackPath(nullptr), m_timeout(m_DEFAULT_TIMEOUT),
      m_sid(nullptr)
{
}

UpnpGenaSubscription::~UpnpGenaSubscription()
{
    delete[] m_eventSubURL;
    delete[] m_callbackPath;
    delete[] m_sid;
}

// Callers pass text they have already checked. m_mutex is taken here, so a caller must not hold
// it.
int UpnpGenaSubscription::replace(char** field, const char* value)
{
    // Copied before the old text is freed: a failed allocation keeps the old value, and value may
    // point at the field's own text.
    char* copy = vaskUtilStrDup(value);
    if (copy == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    VaskMutexGuard guard(m_mutex);
    delete[] * field;
    *field = copy;
    return VASK_OK;
}

int UpnpGenaSubscription::SetEventSubURL(const char* url)
{
    if (url == nullptr) {
        return VASK_OK;
    }
    if (strlen(url) < 7 || strncasecmp(url, "http://", 7) != 0) {
        return VASK_ERR_INVALID;
    }
    return replace(&m_eventSubURL, url);
}

int UpnpGenaSubscription::SetCallbackPath(const char* path)
{
    if (path == nullptr) {
        return VASK_OK;
    }
    if (strlen(path) > m_MAX_CALLBACK_PATH) {
        return VASK_ERR_INVALID;
    }
    return replace(&m_callbackPath, path);
}

int UpnpGenaSubscription::SetTimeout(int seconds)
{
    // 300 and -1 pass; 0 and -2 are refused and leave the previous timeout in place.
    if (seconds == 0 || seconds < -1) {
        return VASK_ERR_INVALID;
    }
    VaskMutexGuard guard(m_mutex);
    m_timeout = seconds;
    return VASK_OK;
}

int UpnpGenaSubscription::SetSID(const char* sid)
{
    if (sid == nullptr) {
        return VASK_OK;
    }
    // "uuid:1" passes and "UUID:1" does not; a refused SID leaves the stored one as it was.
    if (strlen(sid) < 5 || strncmp(sid, "uuid:", 5) != 0) {
        return VASK_ERR_INVALID;
    }
    return replace(&m_sid, sid);
}
