// Vendor services that dlnadmcCallSoapAction reaches by service type: each derived object
// maps text arguments onto a typed control-point action and its out-values back to texts.
// The objects register themselves in a small process-wide table when they are constructed.
#ifndef DLNADMC_GENERIC_SERVICE_H
#define DLNADMC_GENERIC_SERVICE_H

#include <stdint.h>

#include "VaskMutex.h"

class UpnpCpService;

enum {
    DLNADMC_SERVICE_SLOTS = 5, // registered services; a further one stays unregistered
    DLNADMC_MAX_ARGS = 10,     // in- and out-texts of one call
};

class dlnadmcGenericService
{
  public:
    virtual ~dlnadmcGenericService();

    // The full service type served, version suffix included when it has one.
    virtual const char* GetServiceType() = 0;
    // Runs one action and records its outcome in the last-error store. On success out[0 ..
    // *outCount - 1] hold new texts (delete[]) and *outCount is set; *outCount is left as it
    // was on failure. out has room for DLNADMC_MAX_ARGS texts.
    virtual int CallSoapAction(const char* udn, UpnpCpService* service, const char* actionName,
                               const char** in, int inCount, char** out, int* outCount) = 0;

    // The first registered service whose type equals serviceType byte for byte; null when none.
    static dlnadmcGenericService* GetInstance(const char* serviceType);
    // A new decimal text of value (delete[]); null without memory.
    static char* ToString(int value);

  protected:
    dlnadmcGenericService();

  private:
    // Reached through a function-local static: it must exist before the first service is
    // constructed, whichever translation unit that happens in.
    static VaskMutex& s_Mutex();
    static dlnadmcGenericService* s_ServiceList[DLNADMC_SERVICE_SLOTS];
    static int s_Count;

    dlnadmcGenericService(const dlnadmcGenericService&) = delete;
    dlnadmcGenericService& operator=(const dlnadmcGenericService&) = delete;
};

#endif
