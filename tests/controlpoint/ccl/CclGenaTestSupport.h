// Shared pieces of the GENA subscription tests: a recording listener and the answers of a
// scripted GENA peer.
#ifndef CCL_GENA_TEST_SUPPORT_H
#define CCL_GENA_TEST_SUPPORT_H

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "CclGenaEventListener.h"
#include "PirlScriptedPeer.h"

// Records every call; answers StateChanged with `requeueFor` (like the application, which
// asks again only after a failed renewal).
class RecordingGenaListener : public CclGenaEventListener
{
  public:
    // Flattens an event into one text, such as "uuid:x SEQ 0 A=1 B=2", so a test can compare it
    // with a single string. The UDN and each variable's name and value must be non-null, because
    // they go straight into std::string.
    void EventOccured(const char* udn, const UpnpGenaEvent& event) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::string text = std::string(udn) + " SEQ " + std::to_string(event.seq);
        for (uint32_t i = 0; i < event.count; ++i) {
            text += std::string(" ") + event.variables[i].name + "=" + event.variables[i].value;
        }
        m_events.push_back(text);
    }
    bool StateChanged(const char*, CclGenaSubscriptionEvent code) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_codes.push_back(code);
        return code == requeueFor;
    }
    // Returns a copy made under the lock, so the caller can compare it while another thread is
    // still reporting.
    std::vector<int> Codes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_codes;
    }
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    // StateChanged reads this under the mutex but a test writes it without, so set it before an
    // exchange runs on another thread.
    int requeueFor = RENEW_FAILED;

  private:
    std::mutex m_mutex;
    std::vector<int> m_codes;
    std::vector<std::string> m_events;
};

// An empty timeout leaves out the TIMEOUT header, and withServer false leaves out SERVER, which
// gives a 200 reply that lacks a header.
inline std::string GenaGrant(const std::string& sid, const std::string& timeout, bool withServer = true)
{
    std::string reply = "HTTP/1.1 200 OK\r\n";
    if (withServer) {
        reply += "SERVER: Linux/5.0 UPnP/1.0 pirl-test/1.0\r\n";
    }
    reply += "SID: " + sid + "\r\n";
    if (!timeout.empty()) {
        reply += "TIMEOUT: " + timeout + "\r\n";
    }
    return reply + "Content-Length: 0\r\n\r\n";
}

// The request head is read before the reply goes out, so the answer cannot precede its request.
inline PirlScriptedPeer::Script GenaAnswer(const std::string& reply)
{
    return {PirlScriptedPeer::ReadHead(), PirlScriptedPeer::Send(reply)};
}

#endif
