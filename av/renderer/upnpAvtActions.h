// The action handlers of the AVTransport service: each reads its in-arguments, calls the
// service's Do operation with the InstanceID first and builds the out-arguments.
#ifndef UPNP_AVT_ACTIONS_H
#define UPNP_AVT_ACTIONS_H

#include "UpnpAvStatus.h"
#include "upnpRendererDevAction.h"

// Declares one handler class per AVTransport action on a shared base that supplies the
// constructor, the lock and the argument reading. The alias fixes the fault for an InstanceID that
// does not parse, 718, so the classes differ only in their name text and DoAction. Each class
// passes itself as Handler, which lets the base constructor take the action name from the class
// being built, and inherits that constructor, so it is created from a UpnpService pointer alone.
// That service must be a UpnpAVTransport, because DoAction casts it unchecked.
template <class Handler> using upnpAvtAction = upnpRendererActionOf<Handler, UPNP_AVT_ERR_INVALID_INSTANCE>;

class upnpAvtSetAVTransportURI : public upnpAvtAction<upnpAvtSetAVTransportURI>
{
  public:
    // Must stay public and keep this name: the base template reads Handler::m_ACTION_NAME and has
    // no special access to a class derived from it.
    static const char* const m_ACTION_NAME;
    using upnpRendererActionOf::upnpRendererActionOf;
    // Success gives 0 with an empty out-list, and a code from DoSetAVTransportURI is returned as
    // it is.
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

// Needs all three of InstanceID, NextURI and NextURIMetaData; without one of them the answer is
// 402 and the service is not called.
class upnpAvtSetNextAVTransportURI : public upnpAvtAction<upnpAvtSetNextAVTransportURI>
{
  public:
    static const char* const m_ACTION_NAME;
    using upnpRendererActionOf::upnpRendererActionOf;
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

// Speed is required but forwarded as text, without a check of its form.
class upnpAvtPlay : public upnpAvtAction<upnpAvtPlay>
{
  public:
    static const char* const m_ACTION_NAME;
    using upnpRendererActionOf::upnpRendererActionOf;
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpAvtStop : public upnpAvtAction<upnpAvtStop>
{
  public:
    static const char* const m_ACTION_NAME;
    using upnpRendererActionOf::upnpRendererActionOf;
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpAvtPause : public upnpAvtAction<upnpAvtPause>
{
  public:
    static const char* const m_ACTION_NAME;
    using upnpRendererActionOf::upnpRendererActionOf;
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpAvtRecord : public upnpAvtAction<upnpAvtRecord>
{
  public:
    static const char* const m_ACTION_NAME;
    using upnpRendererActionOf::upnpRendererActionOf;
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

// Forwards unit and target as two texts; only their presence is checked before DoSeek runs.
class upnpAvtSeek : public upnpAvtAction<upnpAvtSeek>
{
  public:
    static const char* const m_ACTION_NAME;
    using upnpRendererActionOf::upnpRendererActionOf;
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpAvtNext : public upnpAvtAction<upnpAvtNext>
{
  public:
    static const char* const m_ACTION_NAME;
    using upnpRendererActionOf::upnpRendererActionOf;
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpAvtPrevious : public upnpAvtAction<upnpAvtPrevious>
{
  public:
    static const char* const m_ACTION_NAME;
    using upnpRendererActionOf::upnpRendererActionOf;
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpAvtSetPlayMode : public upnpAvtAction<upnpAvtSetPlayMode>
{
  public:
    static const char* const m_ACTION_NAME;
    using upnpRendererActionOf::upnpRendererActionOf;
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpAvtSetRecordQualityMode : public upnpAvtAction<upnpAvtSetRecordQualityMode>
{
  public:
    static const char* const m_ACTION_NAME;
    using upnpRendererActionOf::upnpRendererActionOf;
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

// Takes a play mode together with URI and metadata, so one call carries all three to
// DoX_SetBGMURI.
class upnpAvtSetBGMURI : public upnpAvtAction<upnpAvtSetBGMURI>
{
  public:
    static const char* const m_ACTION_NAME;
    using upnpRendererActionOf::upnpRendererActionOf;
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

// Has the largest answer of these handlers, nine arguments, which is the full MAX_OUT.
class upnpAvtGetMediaInfo : public upnpAvtAction<upnpAvtGetMediaInfo>
{
  public:
    static const char* const m_ACTION_NAME;
    using upnpRendererActionOf::upnpRendererActionOf;
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpAvtGetTransportInfo : public upnpAvtAction<upnpAvtGetTransportInfo>
{
  public:
    static const char* const m_ACTION_NAME;
    using upnpRendererActionOf::upnpRendererActionOf;
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

// Mixes an unsigned track number, five texts and two signed counts, eight arguments in all.
class upnpAvtGetPositionInfo : public upnpAvtAction<upnpAvtGetPositionInfo>
{
  public:
    static const char* const m_ACTION_NAME;
    using upnpRendererActionOf::upnpRendererActionOf;
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

// Deletes the two media lists itself once they are serialised, also when the service fails.
class upnpAvtGetDeviceCapabilities : public upnpAvtAction<upnpAvtGetDeviceCapabilities>
{
  public:
    static const char* const m_ACTION_NAME;
    using upnpRendererActionOf::upnpRendererActionOf;
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

class upnpAvtGetTransportSettings : public upnpAvtAction<upnpAvtGetTransportSettings>
{
  public:
    static const char* const m_ACTION_NAME;
    using upnpRendererActionOf::upnpRendererActionOf;
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

// Answers with one text made from a list; when no action is available the argument is still sent,
// with an empty text.
class upnpAvtGetCurrentTransportActions : public upnpAvtAction<upnpAvtGetCurrentTransportActions>
{
  public:
    static const char* const m_ACTION_NAME;
    using upnpRendererActionOf::upnpRendererActionOf;
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

// Reports size and positions as the texts the service gives, without turning them into numbers.
class upnpAvtDlnaGetBytePositionInfo : public upnpAvtAction<upnpAvtDlnaGetBytePositionInfo>
{
  public:
    static const char* const m_ACTION_NAME;
    using upnpRendererActionOf::upnpRendererActionOf;
    int DoAction(int argc, Arguments* in, int* outCount, Arguments*** out) override;
};

#endif
