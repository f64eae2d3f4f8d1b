// The application control point of the bridge: which device types it keeps, by the mode bits
// Java chose, and the commands and records it makes for the core.
#ifndef PIRL_CCL_CONTROL_POINT_H
#define PIRL_CCL_CONTROL_POINT_H

#include <atomic>

#include "CclControlPoint.h"

enum PirlCpMode : unsigned int {
    PIRL_CP_MODE_MSCP = 1,           // media servers
    PIRL_CP_MODE_MRCP = 2,           // renderers
    PIRL_CP_MODE_GENERIC_DEVICE = 4, // every device type (only when alone)
};

class PirlCclControlPoint : public CclControlPoint
{
  public:
    PirlCclControlPoint(UpnpGenericCP& genericCP, CclNac& nac, CclDeviceList& deviceList,
                        CclThreadPoolExecutor& advertisementExecutor, CclThreadPoolExecutor& msearchExecutor,
                        int pendingLimit, unsigned int mode);
    ~PirlCclControlPoint() override;

    // Read by discovery threads without a lock; written by dlnaIoctl under the lifetime lock.
    unsigned int GetMode() const { return m_mode.load(); }
    void SetMode(unsigned int mode) { m_mode.store(mode); }

    bool IsSupported(char const* deviceType) const override;
    CclDevice* CreateDevice(CclNacEntry const* entry) override;
    CclAdvertisementCommand* CreateAliveCommand(UpnpCpSsdpInfo const& info) override;
    CclAdvertisementCommand* CreateByebyeCommand(UpnpCpSsdpInfo const& info) override;
    CclAdvertisementCommand* CreateMSearchCommand(unsigned int mx, char const* target) override;

    // The target a search without one takes in the given mode.
    static const char* DefaultSearchTarget(unsigned int mode);

  private:
    std::atomic<unsigned int> m_mode;
};

#endif
