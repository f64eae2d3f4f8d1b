// An x_srs document of the scheduled-recording service: an "xsrs" root with one item per
// record schedule or title, written in list order and read from a peer's text.
#ifndef UPNP_XSRS_RESULT_H
#define UPNP_XSRS_RESULT_H

#include "UpnpAvResult.h"
#include "UpnpXSrsObject.h"

class UpnpXSrsResult : public UpnpAvResult
{
  public:
    static const char* const HEADER; // 56 bytes with its line feed
    static const char* const FOOTER; // 8 bytes

    explicit UpnpXSrsResult(int capacity);
    // Reads text at once (at most TEXT_CAPACITY objects); Status() is the read's code.
    explicit UpnpXSrsResult(const char* text);
    ~UpnpXSrsResult() override {}

    // Appends the objects of text: 0, 2002 (no memory, or the read aborted), 2003 or 22xx.
    int Parse(const char* text) override;
    int Serialize(char* buf, int len, int escape) override;
    int Serialize(char* buf, int len, const UpnpMmFilter* filter, int escape) override;
    int GetSerializedLength(int escape, int* err) override;
    int GetSerializedLength(const UpnpMmFilter* filter, int escape, int* err) override;

    int AddObject(UpnpXSrsObject* object) { return UpnpAvResult::AddObject(object); }
    UpnpXSrsObject* GetObject(int i) const
    {
        return static_cast<UpnpXSrsObject*>(UpnpAvResult::GetObject(i));
    }
};

#endif
