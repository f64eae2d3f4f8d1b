// The four-field DLNA protocolInfo value, protocol:network:contentFormat:additionalInfo,
// with double-quoted parts that may hold the separator.
#ifndef VASK_PROTOCOL_INFO_H
#define VASK_PROTOCOL_INFO_H

#include "VaskCsvString.h"

class VaskProtocolInfo : public VaskCsvString
{
  public:
    enum { FIELD_COUNT = 4 };

    explicit VaskProtocolInfo(const char* text);

    // "*" stands for "*:*:*:*". Splits at ":" outside quoted parts (the quotes stay), then
    // adds empty fields up to four. 0, the parse failure, or VASK_ERR_NO_MEMORY.
    int Parse(const char* text) override;
    // Field i counted from 0.
    const char* GetElement(int i) override;
    // Field n counted from 1 (1 protocol, 2 network, 3 content format, 4 additional
    // information); null when absent.
    virtual const char* GetField(int n);
    // Not supported: always VASK_ERR_FAILURE.
    virtual int Serialize(char* buffer, int size);
    using VaskCsvString::Serialize;

  protected:
    int getMaxElements(const char* text) override;
    int getEscapedLen(const char** position, int* failure) override;
    int deescape(const char** position, char** output) override;
};

#endif
