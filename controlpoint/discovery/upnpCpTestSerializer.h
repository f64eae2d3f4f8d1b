// A serializer that only counts: its writers add the number of characters the real writer
// would append, so a caller can size a text before writing it.
#ifndef UPNP_CP_TEST_SERIALIZER_H
#define UPNP_CP_TEST_SERIALIZER_H

#include <stdint.h>

#include "upnpCpSerializer.h"

class upnpCpTestSerializer : public upnpCpSerializer
{
  public:
    upnpCpTestSerializer() : m_count(0) {}
    ~upnpCpTestSerializer() override {}

    upnpCpSerializer& operator<<(bool value) override;
    upnpCpSerializer& operator<<(unsigned int value) override;
    upnpCpSerializer& operator<<(int value) override;
    upnpCpSerializer& operator<<(int64_t value) override;
    upnpCpSerializer& operator<<(const char* value) override;

    uint64_t Length() const { return m_count; }

  private:
    uint64_t m_count;
};

#endif
