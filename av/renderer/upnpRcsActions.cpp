// RenderingControl action handlers.
#include "upnpRcsActions.h"

#include <memory>

#include "UpnpCsvString.h"
#include "UpnpRenderingControl.h"

namespace
{

// Carries RenderingControl actions to a UpnpRenderingControl through the run frame of the base,
// which has read the arguments before a lambda starts. The mute and volume setters turn their text
// into a bool or a bounded number first and call the service only when that worked. Getters ask
// the service, return its code on failure and otherwise build a one-argument answer.
UpnpRenderingControl* rcs(UpnpService* service)
{
    // Nothing checks the type here, so these handlers must be given a UpnpRenderingControl.
    return static_cast<UpnpRenderingControl*>(service);
}

const char* const kInstanceOnly[] = {"InstanceID"};
// The channel is v[1] and reaches the service as unchecked text.
const char* const kChannel[] = {"InstanceID", "Channel"};

} // namespace

const char* const upnpRcsListPresets::m_ACTION_NAME = "ListPresets";

int upnpRcsListPresets::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    return run(argc, in, outCount, out, kInstanceOnly, [&](unsigned int id, const char* const*) {
        UpnpCsvString* presets = nullptr;
        int rc = rcs(m_service)->DoListPresets(id, &presets);
        // Takes the list before rc is looked at, so a failing call cannot leak one it already set.
        std::unique_ptr<UpnpCsvString> held(presets);
        if (rc != UPNP_AV_OK) {
            return rc;
        }
        upnpRendererOutList list;
        list.List("CurrentPresetNameList", held.get());
        return list.Finish(outCount, out);
    });
}

const char* const upnpRcsSelectPreset::m_ACTION_NAME = "SelectPreset";

int upnpRcsSelectPreset::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    static const char* const names[] = {"InstanceID", "PresetName"};
    return run(argc, in, outCount, out, names, [&](unsigned int id, const char* const* v) {
        return rcs(m_service)->DoSelectPreset(id, v[1]);
    });
}

const char* const upnpRcsGetMute::m_ACTION_NAME = "GetMute";

int upnpRcsGetMute::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    return run(argc, in, outCount, out, kChannel, [&](unsigned int id, const char* const* v) {
        bool mute = false;
        int rc = rcs(m_service)->DoGetMute(id, v[1], &mute);
        if (rc != UPNP_AV_OK) {
            return rc;
        }
        upnpRendererOutList list;
        // The answer is "1" or "0", though SetMute also accepts words such as "yes".
        list.Unsigned("CurrentMute", mute ? 1 : 0);
        return list.Finish(outCount, out);
    });
}

const char* const upnpRcsSetMute::m_ACTION_NAME = "SetMute";

int upnpRcsSetMute::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    static const char* const names[] = {"InstanceID", "Channel", "DesiredMute"};
    return run(argc, in, outCount, out, names, [&](unsigned int id, const char* const* v) {
        bool mute = false;
        // Parsed before the service is touched: "No" gives false, "2" gives true, and "-1" ends
        // with 402 and leaves the mute state alone.
        int rc = parseMute(v[2], &mute);
        return rc != UPNP_AV_OK ? rc : rcs(m_service)->DoSetMute(id, v[1], mute);
    });
}

const char* const upnpRcsGetVolume::m_ACTION_NAME = "GetVolume";

int upnpRcsGetVolume::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    return run(argc, in, outCount, out, kChannel, [&](unsigned int id, const char* const* v) {
        unsigned int volume = 0;
        int rc = rcs(m_service)->DoGetVolume(id, v[1], &volume);
        if (rc != UPNP_AV_OK) {
            return rc;
        }
        upnpRendererOutList list;
        // 100, the top that SetVolume accepts, needs 4 of the 7 bytes Volume formats into.
        list.Volume("CurrentVolume", volume);
        return list.Finish(outCount, out);
    });
}

const char* const upnpRcsSetVolume::m_ACTION_NAME = "SetVolume";

int upnpRcsSetVolume::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    static const char* const names[] = {"InstanceID", "Channel", "DesiredVolume"};
    return run(argc, in, outCount, out, names, [&](unsigned int id, const char* const* v) {
        long volume = 0;
        // Both ends are allowed, so "0" and "100" pass and "101" gives 402. The lower bound of 0
        // also keeps the cast to unsigned from wrapping a negative number.
        int rc = parseRange(v[2], 0, 100, &volume);
        return rc != UPNP_AV_OK ? rc
                                : rcs(m_service)->DoSetVolume(id, v[1], static_cast<unsigned int>(volume));
    });
}

const char* const upnpRcsGetVolumeDB::m_ACTION_NAME = "GetVolumeDB";

int upnpRcsGetVolumeDB::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    return run(argc, in, outCount, out, kChannel, [&](unsigned int id, const char* const* v) {
        int volume = 0;
        int rc = rcs(m_service)->DoGetVolumeDB(id, v[1], &volume);
        if (rc != UPNP_AV_OK) {
            return rc;
        }
        upnpRendererOutList list;
        // The argument has the same name as in GetVolume; only the action tells the two scales
        // apart.
        list.VolumeDB("CurrentVolume", volume);
        return list.Finish(outCount, out);
    });
}

const char* const upnpRcsSetVolumeDB::m_ACTION_NAME = "SetVolumeDB";

int upnpRcsSetVolumeDB::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    static const char* const names[] = {"InstanceID", "Channel", "DesiredVolume"};
    return run(argc, in, outCount, out, names, [&](unsigned int id, const char* const* v) {
        long volume = 0;
        // The range is symmetric, so -32768 is refused. The lowest value, "-32767", takes six
        // characters and a terminator, exactly the 7 bytes VolumeDB has for reporting it.
        int rc = parseRange(v[2], -32767, 32767, &volume);
        return rc != UPNP_AV_OK ? rc : rcs(m_service)->DoSetVolumeDB(id, v[1], static_cast<int>(volume));
    });
}
