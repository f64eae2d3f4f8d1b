// A remote AV device: the generic device tree with its services sorted into the typed AV
// services by base type (minimum version 1). The six pointers borrow from the generic
// device's service list, which owns and deletes the services.
#ifndef UPNP_CP_AV_DEVICE_H
#define UPNP_CP_AV_DEVICE_H

#include "UpnpCpAVTransport.h"
#include "UpnpCpConnectionManager.h"
#include "UpnpCpContentDirectory.h"
#include "UpnpCpGenericDevice.h"
#include "UpnpCpRenderingControl.h"
#include "UpnpCpXFesca.h"
#include "UpnpCpXScheduledRecording.h"

class UpnpCpAvDevice : public UpnpCpGenericDevice
{
  public:
    enum { VIOLATION_NO_CMS = 256 };

    UpnpCpAvDevice();
    UpnpCpAvDevice(const char* text, unsigned int length);
    ~UpnpCpAvDevice() override;

    UpnpCpService* createService(UpnpGenericCP* cp, UpnpCpServiceInfo* info) override;
    void checkViolation() override;

    virtual UpnpCpContentDirectory* GetCDS() const { return m_cds; }
    virtual UpnpCpConnectionManager* GetCMS() const { return m_cms; }
    virtual UpnpCpAVTransport* GetAVT() const { return m_avt; }
    virtual UpnpCpRenderingControl* GetRCS() const { return m_rcs; }
    virtual UpnpCpXScheduledRecording* GetXSRS() const { return m_xsrs; }
    virtual UpnpCpXScheduledRecording* GetXSRS2() const { return nullptr; }
    virtual UpnpCpXFesca* GetXFesca() const { return m_fesca; }
    // Each a new typed service over info (taken), or null.
    virtual UpnpCpContentDirectory* createCds(UpnpGenericCP* cp, UpnpCpServiceInfo* info);
    virtual UpnpCpConnectionManager* createCms(UpnpGenericCP* cp, UpnpCpServiceInfo* info);
    virtual UpnpCpAVTransport* createAvt(UpnpGenericCP* cp, UpnpCpServiceInfo* info);
    virtual UpnpCpRenderingControl* createRcs(UpnpGenericCP* cp, UpnpCpServiceInfo* info);
    virtual UpnpCpXScheduledRecording* createXSrs(UpnpGenericCP* cp, UpnpCpServiceInfo* info);
    virtual UpnpCpXScheduledRecording* createXSrs2(UpnpGenericCP* cp, UpnpCpServiceInfo* info);
    virtual UpnpCpXFesca* createXFesca(UpnpGenericCP* cp, UpnpCpServiceInfo* info);

  private:
    void init();

    UpnpCpContentDirectory* m_cds;     // borrowed
    UpnpCpConnectionManager* m_cms;    // borrowed
    UpnpCpAVTransport* m_avt;          // borrowed
    UpnpCpRenderingControl* m_rcs;     // borrowed
    UpnpCpXScheduledRecording* m_xsrs; // borrowed
    UpnpCpXFesca* m_fesca;             // borrowed
};

#endif
