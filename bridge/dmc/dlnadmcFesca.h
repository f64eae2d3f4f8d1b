// The multi-room group-listening service "urn:schemas-tavo-com:service:Fesca" as a vendor
// service of dlnadmcCallSoapAction: six actions, their text arguments mapped onto the typed
// control-point actions and the out-values written back as texts.
#ifndef DLNADMC_FESCA_H
#define DLNADMC_FESCA_H

#include <stdint.h>

#include "dlnadmcGenericService.h"

class VaskCsvString;

class dlnadmcFesca : public dlnadmcGenericService
{
  public:
    dlnadmcFesca() {}
    ~dlnadmcFesca() override {}

    const char* GetServiceType() override;
    int CallSoapAction(const char* udn, UpnpCpService* service, const char* actionName, const char** in,
                       int inCount, char** out, int* outCount) override;

    // The list serialised with its escapes, whole (the buffer grows until it fits); null
    // without memory. An empty list gives "".
    static char* UdnListToString(VaskCsvString* list);
    // A SingerSessionID text read as a decimal modulo 2^32; text that is not a number gives 0.
    static uint32_t ParseSessionId(const char* text);
    // A new text of the unsigned value (delete[]); null without memory.
    static char* ToUnsignedString(uint32_t value);

  private:
    int callX_GetDeviceInfo(const char* udn, UpnpCpService* service, const char** in, char** out,
                            int* outCount);
    int callX_GetState(const char* udn, UpnpCpService* service, const char** in, char** out, int* outCount);
    int callX_Start(const char* udn, UpnpCpService* service, const char** in, char** out, int* outCount);
    int callX_Entry(const char* udn, UpnpCpService* service, const char** in, char** out, int* outCount);
    int callX_Leave(const char* udn, UpnpCpService* service, const char** in, char** out, int* outCount);
    int callX_Abort(const char* udn, UpnpCpService* service, const char** in, char** out, int* outCount);
};

#endif
