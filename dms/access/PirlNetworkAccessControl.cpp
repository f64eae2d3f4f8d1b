// Builds the media server's access control from its configuration.
#include "PirlNetworkAccessControl.h"

#include <new>

#include "PirlJniLog.h"
#include "VaskStatus.h"

// The list and the ports are stored first because createNacInstance reads them. A constructor
// cannot return its result, so callers learn of a failed build from a null getNacInstance().
PirlNetworkAccessControl::PirlNetworkAccessControl(VaskCsvString const& interfaces, int port,
                                                   int streamingPort, int allowedMax, int deniedMax,
                                                   int pendingMax)
    : m_interfaces(interfaces), m_port(port), m_streamingPort(streamingPort)
{
    (void)createNacInstance(allowedMax, deniedMax, pendingMax);
}

PirlNetworkAccessControl::~PirlNetworkAccessControl()
{
    // The access control was given the classifier by reference and the observer by pointer, so it
    // has to go before both.
    m_nac.reset();
    m_classifier.reset();
    m_observer.reset();
}

int PirlNetworkAccessControl::createNacInstance(int allowedMax, int deniedMax, int pendingMax)
{
    // The old set goes first, so a failed rebuild leaves nothing behind. Pointers from an earlier
    // getNacInstance() are invalid from here on, and the new access control starts without a
    // callback.
    m_nac.reset();
    m_classifier.reset();
    m_observer.reset();

    // The parts stay in locals until every step has succeeded. An early return destroys them in
    // reverse order, again the access control first.
    std::unique_ptr<PirlDeviceObserverImpl> observer(new (std::nothrow) PirlDeviceObserverImpl);
    if (!observer) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Initializing PirlDeviceObserverImpl is failed.");
        return -1;
    }
    std::unique_ptr<VaskDevNacAccessClassifierImpl> classifier(
        new (std::nothrow) VaskDevNacAccessClassifierImpl(static_cast<unsigned int>(m_port),
                                                          static_cast<unsigned int>(m_streamingPort)));
    if (!classifier) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Initializing VaskDevNacAccessClassifierImpl is failed.");
        return -1;
    }
    std::unique_ptr<PirlNacImpl> nac(new (std::nothrow) PirlNacImpl(
        *classifier, observer.get(), allowedMax, deniedMax, pendingMax, m_ARP_TIMEOUT_MS, m_ARP_RETRIES));
    // The object can exist while its own allocations failed, so both are tested.
    if (!nac || !nac->IsMemoryAllocated()) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Initializing PirlNacImpl is failed.");
        return -1;
    }
    int result = nac->SetInterface(m_interfaces);
    if (result != VASK_OK) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "SetInterface() failed. ret = %d", result);
        return -1;
    }
    // Moving the owners does not move the objects, so the addresses held by the access control
    // stay valid.
    m_observer = std::move(observer);
    m_classifier = std::move(classifier);
    m_nac = std::move(nac);
    return 0;
}

// The callback is not remembered here: registering it before a successful build has no effect, and
// it must be registered again after a rebuild. Null withdraws it from both parts.
void PirlNetworkAccessControl::registerCallback(IPirlDeviceNac* callback)
{
    if (m_nac) {
        m_nac->SetCallback(callback);
    }
    if (m_observer) {
        m_observer->SetCallback(callback);
    }
}
