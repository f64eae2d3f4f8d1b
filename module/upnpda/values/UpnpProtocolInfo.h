// A protocolInfo value: four ':'-separated fields (protocol, network, content format,
// additional information). A double-quoted part stays whole, quotes included.
#ifndef UPNP_PROTOCOL_INFO_H
#define UPNP_PROTOCOL_INFO_H

#include "UpnpCsvString.h"

class UpnpProtocolInfo : public UpnpCsvString
{
  public:
    enum { FIELDS = 4 };

    // Parses text (not null); the outcome is the status.
    explicit UpnpProtocolInfo(const char* text);
    ~UpnpProtocolInfo() override {}

    // "*" is read as "*:*:*:*"; fewer than four fields are padded with empty ones, more are kept.
    int Parse(const char* text) override;
    const char* GetElement(int i) const override; // field i + 1; null out of range

    virtual const char* GetField(int n) const; // n counted from 1; null out of range
    // Writing a protocolInfo value back is not supported: 7000 from both forms (the list
    // form would write quoted parts with their separators unescaped).
    int Serialize(char* buffer, long size) const override;
    virtual int Serialize(char* buffer, int size) const;

  protected:
    int getMaxElements(const char* text) const override; // at least four
    int getEscapedLen(const char** position, int* status) const override;
    int deescape(const char** source, char** destination) const override;
};

#endif
