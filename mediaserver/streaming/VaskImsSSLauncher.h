// The streaming-server launcher as the media-server core sees it: the application builds,
// starts and stops its streaming server behind Init, Start and Stop, over the address list
// the core hands it.
#ifndef VASK_IMS_SS_LAUNCHER_H
#define VASK_IMS_SS_LAUNCHER_H

#include "PometDeviceInformation.h"
#include "VaskHttpNac.h"
#include "VaskImsNwAddress.h"

class VaskImsSSLauncher
{
  public:
    VaskImsSSLauncher();
    virtual ~VaskImsSSLauncher();

    VaskImsSSLauncher(const VaskImsSSLauncher&) = delete;
    VaskImsSSLauncher& operator=(const VaskImsSSLauncher&) = delete;

    virtual int Init(const char* serverOs, const char* serverOsVersion, const char* productName,
                     const char* productVersion, const PometDeviceInformation* info, const char* contentsRoot,
                     VaskHttpNac* nac) = 0;
    virtual int Start(const VaskImsNwAddress* list, unsigned int count) = 0;
    virtual int Stop() = 0;

    // Replaces the kept list by copies of the entries, each with the one port. Returns the
    // new list (owned here, valid until the next call), null when memory runs out.
    const VaskImsNwAddress* SetIpAddressList(const VaskImsNwAddress* list, unsigned int count,
                                             unsigned int port);
    unsigned int GetIpAddressCount() const { return m_count; }

  private:
    void freeList();

    VaskImsNwAddress* m_list;
    unsigned int m_count;
};

#endif
