// Test double of the device specification: fixed texts and numbers a test may change, and a
// count of the calls of each operation. The base X-AV-Server-Info and contents root are kept.
#ifndef PIRL_RECORDING_DEVICE_SPEC_H
#define PIRL_RECORDING_DEVICE_SPEC_H

#include <atomic>

#include "VaskImsDeviceSpec.h"

class PirlRecordingDeviceSpec : public VaskImsDeviceSpec
{
  public:
    const char* GetOsName() override { return count(0), m_osName; }
    const char* GetOsVersion() override { return count(1), m_osVersion; }
    const char* GetProductName() override { return count(2), m_productName; }
    const char* GetProductVersion() override { return count(3), m_productVersion; }
    uint16_t GetCorePortNumber() override { return count(5), m_corePort; }
    uint16_t GetStreamingPortNumber() override { return count(6), m_streamingPort; }
    unsigned int GetMaxNumOfCdsResult() override { return count(7), m_maxResults; }
    uint16_t GetDtcp1PortNumber() override { return count(8), m_dtcpPort; }
    bool IsDtcp1LocallySupported() override { return count(9), m_dtcp; }

    // Calls of slot 1..11 (index slot - 1); the base operations (5, 11) are not counted.
    int Calls(int index) const { return m_calls[index].load(); }

    const char* m_osName = "Linux";
    const char* m_osVersion = "6.1";
    const char* m_productName = "TestServer";
    const char* m_productVersion = "1.0";
    uint16_t m_corePort = 50001;
    uint16_t m_streamingPort = 50002;
    unsigned int m_maxResults = 50;
    uint16_t m_dtcpPort = 0;
    bool m_dtcp = false;

  private:
    void count(int index) { ++m_calls[index]; }
    std::atomic<int> m_calls[11] = {};
};

#endif
