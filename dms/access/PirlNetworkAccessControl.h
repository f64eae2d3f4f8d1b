// The media server's access control as dlnadmsInitialize builds it: the observer, the
// classifier by the device and streaming ports, and the table over the given interfaces.
#ifndef PIRL_NETWORK_ACCESS_CONTROL_H
#define PIRL_NETWORK_ACCESS_CONTROL_H

#include <memory>

#include "IPirlDeviceNac.h"
#include "PirlDeviceObserverImpl.h"
#include "PirlNacImpl.h"
#include "VaskCsvString.h"
#include "VaskDevNacAccessClassifierImpl.h"

class PirlNetworkAccessControl
{
  public:
    // The ARP lookup of a client's MAC: the wait per request and the further requests.
    static const unsigned int m_ARP_TIMEOUT_MS = 5000;
    static const unsigned int m_ARP_RETRIES = 1;

    // Copies the list and ports and builds the parts (createNacInstance).
    PirlNetworkAccessControl(VaskCsvString const& interfaces, int port, int streamingPort, int allowedMax,
                             int deniedMax, int pendingMax);
    // Deletes the access control, the classifier and the observer, in this order.
    ~PirlNetworkAccessControl();

    // 0, or -1 with nothing built (the failure is logged).
    int createNacInstance(int allowedMax, int deniedMax, int pendingMax);
    // Null when the parts could not be built.
    PirlNacImpl* getNacInstance() const { return m_nac.get(); }
    // The app's callback, for the access control and for the observer (not owned).
    void registerCallback(IPirlDeviceNac* callback);

    PirlNetworkAccessControl(const PirlNetworkAccessControl&) = delete;
    PirlNetworkAccessControl& operator=(const PirlNetworkAccessControl&) = delete;

  private:
    VaskCsvString m_interfaces;
    int m_port;
    int m_streamingPort;
    std::unique_ptr<PirlDeviceObserverImpl> m_observer;
    std::unique_ptr<VaskDevNacAccessClassifierImpl> m_classifier;
    std::unique_ptr<PirlNacImpl> m_nac;
};

#endif
