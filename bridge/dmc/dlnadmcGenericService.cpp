// The registry of vendor services, and the one built-in service, Fesca, defined here after
// the registry so that its registration finds the table ready.
#include "dlnadmcGenericService.h"

#include <stdio.h>
#include <string.h>

#include <new>

#include "dlnadmcFesca.h"

dlnadmcGenericService* dlnadmcGenericService::s_ServiceList[DLNADMC_SERVICE_SLOTS] = {};
int dlnadmcGenericService::s_Count = 0;

VaskMutex& dlnadmcGenericService::s_Mutex()
{
    // Made by the first registration, so it is destroyed after every static service.
    static VaskMutex mutex;
    return mutex;
}

dlnadmcGenericService::dlnadmcGenericService()
{
    VaskMutexGuard guard(s_Mutex());
    if (s_Count < DLNADMC_SERVICE_SLOTS) {
        s_ServiceList[s_Count++] = this;
    }
}

dlnadmcGenericService::~dlnadmcGenericService()
{
    VaskMutexGuard guard(s_Mutex());
    for (int i = 0; i < s_Count; ++i) {
        if (s_ServiceList[i] == this) {
            for (int k = i + 1; k < s_Count; ++k) {
                s_ServiceList[k - 1] = s_ServiceList[k];
            }
            s_ServiceList[--s_Count] = nullptr;
            break;
        }
    }
}

dlnadmcGenericService* dlnadmcGenericService::GetInstance(const char* serviceType)
{
    if (serviceType == nullptr) {
        return nullptr;
    }
    VaskMutexGuard guard(s_Mutex());
    for (int i = 0; i < s_Count; ++i) {
        const char* type = s_ServiceList[i]->GetServiceType();
        if (type != nullptr && strcmp(type, serviceType) == 0) {
            return s_ServiceList[i];
        }
    }
    return nullptr;
}

char* dlnadmcGenericService::ToString(int value)
{
    char* text = new (std::nothrow) char[16];
    if (text != nullptr) {
        snprintf(text, 16, "%d", value);
    }
    return text;
}

namespace
{
dlnadmcFesca g_fesca;
}
