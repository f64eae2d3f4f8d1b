// The X_StartWFD Elements document: the default namespace first and no dlna or arib
// declarations; objects written with the plain object text (properties in list order) and
// no footer hook. There is no reader: Parse does nothing.
#ifndef UPNP_CP_X_STARTWFD_RESULT_H
#define UPNP_CP_X_STARTWFD_RESULT_H

#include "UpnpAvResult.h"
#include "UpnpCpX_StartWFDObject.h"

class UpnpCpX_StartWFDResult : public UpnpAvResult
{
  public:
    static const char* const HEADER; // four LF-ended lines, 197 bytes
    static const char* const FOOTER; // 13 bytes

    explicit UpnpCpX_StartWFDResult(int capacity) : UpnpAvResult(capacity) {}
    ~UpnpCpX_StartWFDResult() override {}

    int Parse(const char*) override { return 0; }
    int Serialize(char* buf, int len, int escape) override;
    int Serialize(char* buf, int len, const UpnpMmFilter* filter, int escape) override;
    int GetSerializedLength(int escape, int* err) override;
    int GetSerializedLength(const UpnpMmFilter* filter, int escape, int* err) override;

    int AddObject(UpnpCpX_StartWFDObject* object) { return UpnpAvResult::AddObject(object); }
    UpnpCpX_StartWFDObject* GetObject(int i) const
    {
        return static_cast<UpnpCpX_StartWFDObject*>(UpnpAvResult::GetObject(i));
    }

  protected:
    int serializeObject(const UpnpAvObject* object, char** pos, unsigned long* remaining,
                        const UpnpMmFilter* filter) const override;
    int64_t objectLength(const UpnpAvObject* object, bool escaped, const UpnpMmFilter* filter) const override;
};

#endif
