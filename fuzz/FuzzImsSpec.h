// The device specification the media-server fuzz targets run with: fixed short texts and
// numbers, DTCP support as the target asks.
#ifndef FUZZ_IMS_SPEC_H
#define FUZZ_IMS_SPEC_H

#include <stdint.h>

#include "VaskImsDeviceSpec.h"

class FuzzImsSpec : public VaskImsDeviceSpec
{
  public:
    explicit FuzzImsSpec(bool dtcp) : m_dtcp(dtcp) {}
    const char* GetOsName() override { return "os"; }
    const char* GetOsVersion() override { return "1"; }
    const char* GetProductName() override { return "p"; }
    const char* GetProductVersion() override { return "1"; }
    uint16_t GetCorePortNumber() override { return 1; }
    uint16_t GetStreamingPortNumber() override { return 2; }
    unsigned int GetMaxNumOfCdsResult() override { return 10; }
    uint16_t GetDtcp1PortNumber() override { return 3; }
    bool IsDtcp1LocallySupported() override { return m_dtcp; }

  private:
    bool m_dtcp;
};

#endif
