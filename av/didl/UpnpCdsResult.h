// A DIDL-Lite document of ContentDirectory objects: the Result of Browse and Search and the
// Elements of CreateObject, written with the system's fixed header and read from a peer's text.
#ifndef UPNP_CDS_RESULT_H
#define UPNP_CDS_RESULT_H

#include "UpnpAvResult.h"
#include "UpnpCdsObject.h"

class UpnpCdsResult : public UpnpAvResult
{
  public:
    // Six LF-ended lines, 295 bytes; the footer is 13.
    static const char* const HEADER;
    static const char* const FOOTER;

    explicit UpnpCdsResult(int capacity);
    // Reads text at once (at most TEXT_CAPACITY objects); Status() is the read's code.
    explicit UpnpCdsResult(const char* text);
    ~UpnpCdsResult() override {}

    // Appends the objects of text: 0, 2002 (no memory, or the read aborted), 2003 or 22xx.
    int Parse(const char* text) override;
    int Serialize(char* buf, int len, int escape) override;
    int Serialize(char* buf, int len, const UpnpMmFilter* filter, int escape) override;
    int GetSerializedLength(int escape, int* err) override;
    int GetSerializedLength(const UpnpMmFilter* filter, int escape, int* err) override;

    int AddObject(UpnpCdsObject* object) { return UpnpAvResult::AddObject(object); }
    UpnpCdsObject* GetObject(int i) const { return static_cast<UpnpCdsObject*>(UpnpAvResult::GetObject(i)); }

  protected:
    int serializeObject(const UpnpAvObject* object, char** pos, unsigned long* remaining,
                        const UpnpMmFilter* filter) const override;
    int64_t objectLength(const UpnpAvObject* object, bool escaped, const UpnpMmFilter* filter) const override;
};

#endif
