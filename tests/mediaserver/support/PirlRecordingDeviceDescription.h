// Test double of the device description: a fixed document and paths, and a record of the
// friendly names and UDNs it was given.
#ifndef PIRL_RECORDING_DEVICE_DESCRIPTION_H
#define PIRL_RECORDING_DEVICE_DESCRIPTION_H

#include <mutex>
#include <string>
#include <vector>

#include "VaskImsDeviceDescription.h"

// Stands in for a device description so that a test can see which names and UDNs the code under
// test sets. The modify calls append to lists under m_lock, and the list getters return copies
// made under the same lock, so a test may read while another thread still writes. m_document stays
// as it is, whatever is modified.
class PirlRecordingDeviceDescription : public VaskImsDeviceDescription
{
  public:
    explicit PirlRecordingDeviceDescription(int initResult = 0) : m_initResult(initResult) {}

    int Init() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_initCalls;
        return m_initResult;
    }
    // Takes no lock and lends a pointer into m_document, valid until that string is changed or
    // this object is destroyed.
    void GetBuffer(const char** buffer) const override { *buffer = m_document.c_str(); }
    int ModifyFriendlyName(const char* name) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Null is kept as a marker text, since a std::string cannot be built from a null pointer.
        m_friendlyNames.push_back(name != nullptr ? name : "(null)");
        return 0;
    }
    int ModifyUDN(const char* mac) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_udns.push_back(mac != nullptr ? mac : "(null)");
        return 0;
    }
    const char* GetFilePath() override { return "/description.xml"; }
    const char* GetDocumentRoot() override { return "/"; }

    std::vector<std::string> FriendlyNames()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_friendlyNames;
    }
    std::vector<std::string> Udns()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_udns;
    }
    int InitCalls()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_initCalls;
    }

    std::string m_document = "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\"/>";

  private:
    std::mutex m_lock;
    int m_initResult;
    int m_initCalls = 0;
    std::vector<std::string> m_friendlyNames;
    std::vector<std::string> m_udns;
};

#endif
