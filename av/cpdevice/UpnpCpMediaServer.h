// A remote MediaServer: an AV device that also records a missing ContentDirectory service.
#ifndef UPNP_CP_MEDIA_SERVER_H
#define UPNP_CP_MEDIA_SERVER_H

#include "UpnpCpAvDevice.h"

class UpnpCpMediaServer : public UpnpCpAvDevice
{
  public:
    enum { VIOLATION_NO_CDS = 512 };

    UpnpCpMediaServer() : UpnpCpAvDevice() { init(); }
    UpnpCpMediaServer(const char* text, unsigned int length) : UpnpCpAvDevice(text, length) { init(); }
    ~UpnpCpMediaServer() override {}

    void checkViolation() override;

  private:
    void init() {}
};

#endif
