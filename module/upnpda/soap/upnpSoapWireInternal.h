// The fixed pieces of the three SOAP documents as this system writes them, shared by the
// writers and the readers, and the checked length arithmetic of the writers.
#ifndef UPNP_SOAP_WIRE_INTERNAL_H
#define UPNP_SOAP_WIRE_INTERNAL_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace upnpSoapWire
{

const char kEnvelopeNs[] = "http://schemas.xmlsoap.org/soap/envelope/";
const char kEncodingNs[] = "http://schemas.xmlsoap.org/soap/encoding/";
const char kControlNs[] = "urn:schemas-upnp-org:control-1-0";

const char kHead[] = "<?xml version=\"1.0\"?>"
                     "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                     "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
                     "<s:Body>";
const char kTail[] = "</s:Body></s:Envelope>";
const char kFaultHead[] = "<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring>"
                          "<detail><UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>";
const char kFaultMiddle[] = "</errorCode><errorDescription>";
const char kFaultTail[] = "</errorDescription></UPnPError></detail></s:Fault>";

template <size_t N> constexpr uint64_t Len(const char (&)[N])
{
    return N - 1;
}

// A sum of lengths that remembers an overflow instead of wrapping.
class Length
{
  public:
    Length() : m_total(0), m_overflow(false) {}
    void Add(uint64_t n, uint64_t times = 1)
    {
        uint64_t product;
        if (__builtin_mul_overflow(n, times, &product) ||
            __builtin_add_overflow(m_total, product, &m_total)) {
            m_overflow = true;
        }
    }
    // The total fits an unsigned long and, with its NUL, an allocation.
    bool Fits() const { return !m_overflow && m_total < SIZE_MAX && m_total <= (unsigned long)-1; }
    uint64_t Total() const { return m_total; }

  private:
    uint64_t m_total;
    bool m_overflow;
};

// Appends without bounds checks: the buffer was sized from the same pieces.
inline char* Put(char* out, const char* text, size_t length)
{
    memcpy(out, text, length);
    return out + length;
}
inline char* Put(char* out, const char* text)
{
    return Put(out, text, strlen(text));
}

} // namespace upnpSoapWire

#endif
