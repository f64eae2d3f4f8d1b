// The device's classifier: method names compared exactly (case-sensitive) and the local
// port against 1900, the device's HTTP port and the streaming port, in that order.
#ifndef VASK_DEV_NAC_ACCESS_CLASSIFIER_IMPL_H
#define VASK_DEV_NAC_ACCESS_CLASSIFIER_IMPL_H

#include <stdint.h>

#include "VaskDevNacAccessClassifier.h"

class VaskDevNacAccessClassifierImpl : public VaskDevNacAccessClassifier
{
  public:
    static const unsigned int m_SSDP_PORT = 1900;

    VaskDevNacAccessClassifierImpl(unsigned int httpPort, unsigned int streamingPort)
        : m_httpPort(httpPort), m_streamingPort(streamingPort)
    {
    }
    ~VaskDevNacAccessClassifierImpl() override {}

    int Classify(VaskHttpAccessInfo const& info) override;

    unsigned int GetHttpPort() const { return m_httpPort; }
    unsigned int GetStreamingPort() const { return m_streamingPort; }

  private:
    uint32_t m_httpPort;
    uint32_t m_streamingPort;
};

#endif
