// The media server's access control: the device access-control table, asked only after the
// app had its say. Every HTTP request of the device and the streaming server passes here.
#ifndef PIRL_NAC_IMPL_H
#define PIRL_NAC_IMPL_H

#include <atomic>

#include "IPirlDeviceNac.h"
#include "VaskDevNacImpl.h"

class PirlNacImpl : public VaskDevNacImpl
{
  public:
    // What keys a client whose MAC cannot be read: this prefix and its IPv4 text.
    static constexpr const char* m_IP_KEY_PREFIX = "ip:";

    PirlNacImpl(VaskDevNacAccessClassifier& classifier, VaskDeviceObserver* observer, int maxAllowed,
                int maxDenied, int maxPending, unsigned int arpTimeoutMs, unsigned int arpRetries);
    ~PirlNacImpl() override;

    // The MAC lookup (unless skipped), the app's verdict (0 allow, 1 deny), the interface
    // check, local access, then the table by request class. VASK_ACCESS_ALLOWED, or
    // VASK_ERR_ACCESS_DENIED with 403 and the body drop limit.
    int CheckAccess(VaskHttpAccessInfo& info) override;

    // Not owned; null asks nobody.
    void SetCallback(IPirlDeviceNac* callback) { m_callback.store(callback); }
    // With the flag set no MAC lookup runs, and every client is keyed by its address.
    void SetSkipGettingMacAddress(bool skip) { m_skipGettingMacAddress.store(skip); }
    bool IsSkipGettingMacAddress() const { return m_skipGettingMacAddress.load(); }

  private:
    int decided(VaskHttpAccessInfo& info, int result);

    std::atomic<IPirlDeviceNac*> m_callback;
    std::atomic<bool> m_skipGettingMacAddress;
};

#endif
