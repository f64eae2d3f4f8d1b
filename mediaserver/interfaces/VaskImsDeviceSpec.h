// The device specification of the media server: names, versions, ports and limits that the
// application provides. The core reads it only through the process-wide vaskImsSpec proxy.
#ifndef VASK_IMS_DEVICE_SPEC_H
#define VASK_IMS_DEVICE_SPEC_H

#include <stdint.h>

#include "PometDeviceInformation.h"

class VaskImsDeviceSpec
{
  public:
    virtual ~VaskImsDeviceSpec() {}

    // Not null, or the streaming server and the device cannot start.
    virtual const char* GetOsName() = 0;
    virtual const char* GetOsVersion() = 0;
    virtual const char* GetProductName() = 0;
    virtual const char* GetProductVersion() = 0;
    // The X-AV-Server-Info values, or null for none. The record stays owned by the
    // specification. The base fills one process-wide record from the product name and
    // version (empty texts for nulls).
    virtual PometDeviceInformation* GetX_AV_Server_Info();
    // Port of the UPnP device's HTTP server.
    virtual uint16_t GetCorePortNumber() = 0;
    // Port of the streaming server and of every content URL.
    virtual uint16_t GetStreamingPortNumber() = 0;
    // Upper limit of objects per Browse or Search answer.
    virtual unsigned int GetMaxNumOfCdsResult() = 0;
    virtual uint16_t GetDtcp1PortNumber() = 0;
    virtual bool IsDtcp1LocallySupported() = 0;
    // Prefix of every upload file path; null makes uploads fail. The base gives "".
    virtual const char* GetContentsRoot();
};

#endif
