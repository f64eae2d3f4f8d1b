// AVTransport action handlers.
#include "upnpAvtActions.h"

#include <memory>

#include "UpnpAVTransport.h"
#include "UpnpCsvString.h"

namespace
{

// Turns AVTransport actions into calls on the UpnpAVTransport behind m_service. A DoAction gives
// run a table of argument names and a lambda; run locks the handler, clears the out-list, reads
// the arguments and enters the lambda only when reading succeeded. In the lambda v follows the
// order of the table, so v[0] is the InstanceID text already parsed into id and the action's own
// values start at v[1]. Setting and control actions return the service's code with an empty
// out-list; the Get actions gather results in locals that free themselves, copy them into an
// upnpRendererOutList and hand it over with Finish.
UpnpAVTransport* avt(UpnpService* service)
{
    // The downcast is unchecked, so a handler of this file must be constructed with a service that
    // really is a UpnpAVTransport; any other object gives undefined behaviour.
    return static_cast<UpnpAVTransport*>(service);
}

// run deduces its argument count from the array's bounds, here 1, so a second entry would make
// that argument mandatory for every action sharing the table.
const char* const kInstanceOnly[] = {"InstanceID"};

} // namespace

// Initialised from a literal at compile time, so the base constructor can read the name even for a
// handler built during another file's static initialisation.
const char* const upnpAvtSetAVTransportURI::m_ACTION_NAME = "SetAVTransportURI";

int upnpAvtSetAVTransportURI::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    static const char* const names[] = {"InstanceID", "CurrentURI", "CurrentURIMetaData"};
    // v[1] and v[2] point into the caller's in records and are not copied here, so they are good
    // only as long as those records live. Capturing by reference works because run calls the
    // lambda before it returns.
    return run(argc, in, outCount, out, names, [&](unsigned int id, const char* const* v) {
        return avt(m_service)->DoSetAVTransportURI(id, v[1], v[2]);
    });
}

const char* const upnpAvtSetNextAVTransportURI::m_ACTION_NAME = "SetNextAVTransportURI";

int upnpAvtSetNextAVTransportURI::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    // The order of the table ties v[1] to NextURI and v[2] to NextURIMetaData; reordering it would
    // swap the values passed to the service without a compile error.
    static const char* const names[] = {"InstanceID", "NextURI", "NextURIMetaData"};
    return run(argc, in, outCount, out, names, [&](unsigned int id, const char* const* v) {
        return avt(m_service)->DoSetNextAVTransportURI(id, v[1], v[2]);
    });
}

const char* const upnpAvtPlay::m_ACTION_NAME = "Play";

int upnpAvtPlay::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    static const char* const names[] = {"InstanceID", "Speed"};
    return run(argc, in, outCount, out, names,
               [&](unsigned int id, const char* const* v) { return avt(m_service)->DoPlay(id, v[1]); });
}

const char* const upnpAvtStop::m_ACTION_NAME = "Stop";

int upnpAvtStop::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    return run(argc, in, outCount, out, kInstanceOnly,
               [&](unsigned int id, const char* const*) { return avt(m_service)->DoStop(id); });
}

const char* const upnpAvtPause::m_ACTION_NAME = "Pause";

int upnpAvtPause::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    return run(argc, in, outCount, out, kInstanceOnly,
               [&](unsigned int id, const char* const*) { return avt(m_service)->DoPause(id); });
}

const char* const upnpAvtRecord::m_ACTION_NAME = "Record";

int upnpAvtRecord::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    return run(argc, in, outCount, out, kInstanceOnly,
               [&](unsigned int id, const char* const*) { return avt(m_service)->DoRecord(id); });
}

const char* const upnpAvtSeek::m_ACTION_NAME = "Seek";

int upnpAvtSeek::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    // Unit and Target are passed on unparsed: this layer checks only that they are present, so an
    // unsuitable unit or target has to be turned down by DoSeek.
    static const char* const names[] = {"InstanceID", "Unit", "Target"};
    return run(argc, in, outCount, out, names,
               [&](unsigned int id, const char* const* v) { return avt(m_service)->DoSeek(id, v[1], v[2]); });
}

const char* const upnpAvtNext::m_ACTION_NAME = "Next";

int upnpAvtNext::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    return run(argc, in, outCount, out, kInstanceOnly,
               [&](unsigned int id, const char* const*) { return avt(m_service)->DoNext(id); });
}

const char* const upnpAvtPrevious::m_ACTION_NAME = "Previous";

int upnpAvtPrevious::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    return run(argc, in, outCount, out, kInstanceOnly,
               [&](unsigned int id, const char* const*) { return avt(m_service)->DoPrevious(id); });
}

const char* const upnpAvtSetPlayMode::m_ACTION_NAME = "SetPlayMode";

int upnpAvtSetPlayMode::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    static const char* const names[] = {"InstanceID", "NewPlayMode"};
    return run(argc, in, outCount, out, names, [&](unsigned int id, const char* const* v) {
        return avt(m_service)->DoSetPlayMode(id, v[1]);
    });
}

const char* const upnpAvtSetRecordQualityMode::m_ACTION_NAME = "SetRecordQualityMode";

int upnpAvtSetRecordQualityMode::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    static const char* const names[] = {"InstanceID", "NewRecordQualityMode"};
    return run(argc, in, outCount, out, names, [&](unsigned int id, const char* const* v) {
        return avt(m_service)->DoSetRecordQualityMode(id, v[1]);
    });
}

const char* const upnpAvtSetBGMURI::m_ACTION_NAME = "X_SetBGMURI";

int upnpAvtSetBGMURI::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    // Four names make N 4 in run, so v[3] is the last valid index; a lambda using a higher one
    // needs a new entry here first.
    static const char* const names[] = {"InstanceID", "CurrentBGMURI", "CurrentBGMMetaData",
                                        "CurrentBGMPlayMode"};
    return run(argc, in, outCount, out, names, [&](unsigned int id, const char* const* v) {
        return avt(m_service)->DoX_SetBGMURI(id, v[1], v[2], v[3]);
    });
}

const char* const upnpAvtGetMediaInfo::m_ACTION_NAME = "GetMediaInfo";

int upnpAvtGetMediaInfo::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    return run(argc, in, outCount, out, kInstanceOnly, [&](unsigned int id, const char* const*) {
        unsigned int nrTracks = 0;
        upnpOutTexts<8> t;
        // The slots follow the parameter order of DoGetMediaInfo and the Text calls below read
        // them by the same index, so t.t[0] must stay the duration and t.t[7] the write status in
        // both places.
        int rc = avt(m_service)->DoGetMediaInfo(id, &nrTracks, &t.t[0], &t.t[1], &t.t[2], &t.t[3], &t.t[4],
                                                &t.t[5], &t.t[6], &t.t[7]);
        // Returning here still frees any texts the call had stored before failing, through the
        // destructor of t, and the out-list stays null with count 0 as run set it.
        if (rc != UPNP_AV_OK) {
            return rc;
        }
        upnpRendererOutList list;
        // One number and eight texts give nine arguments, exactly MAX_OUT; a tenth would make
        // Finish return the truncation error instead of a list.
        list.Unsigned("NrTracks", nrTracks);
        list.Text("MediaDuration", t.t[0]);
        list.Text("CurrentURI", t.t[1]);
        list.Text("CurrentURIMetaData", t.t[2]);
        list.Text("NextURI", t.t[3]);
        list.Text("NextURIMetaData", t.t[4]);
        list.Text("PlayMedium", t.t[5]);
        list.Text("RecordMedium", t.t[6]);
        list.Text("WriteStatus", t.t[7]);
        return list.Finish(outCount, out);
    });
}

const char* const upnpAvtGetTransportInfo::m_ACTION_NAME = "GetTransportInfo";

int upnpAvtGetTransportInfo::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    return run(argc, in, outCount, out, kInstanceOnly, [&](unsigned int id, const char* const*) {
        upnpOutTexts<3> t;
        int rc = avt(m_service)->DoGetTransportInfo(id, &t.t[0], &t.t[1], &t.t[2]);
        if (rc != UPNP_AV_OK) {
            return rc;
        }
        upnpRendererOutList list;
        list.Text("CurrentTransportState", t.t[0]);
        list.Text("CurrentTransportStatus", t.t[1]);
        list.Text("CurrentSpeed", t.t[2]);
        return list.Finish(outCount, out);
    });
}

const char* const upnpAvtGetPositionInfo::m_ACTION_NAME = "GetPositionInfo";

int upnpAvtGetPositionInfo::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    return run(argc, in, outCount, out, kInstanceOnly, [&](unsigned int id, const char* const*) {
        unsigned int track = 0;
        int relCount = 0;
        int absCount = 0;
        upnpOutTexts<5> t;
        int rc = avt(m_service)->DoGetPositionInfo(id, &track, &t.t[0], &t.t[1], &t.t[2], &t.t[3], &t.t[4],
                                                   &relCount, &absCount);
        if (rc != UPNP_AV_OK) {
            return rc;
        }
        upnpRendererOutList list;
        list.Unsigned("Track", track);
        list.Text("TrackDuration", t.t[0]);
        list.Text("TrackMetaData", t.t[1]);
        list.Text("TrackURI", t.t[2]);
        list.Text("RelTime", t.t[3]);
        list.Text("AbsTime", t.t[4]);
        // Signed keeps a negative count readable: -1 becomes "-1", where Unsigned would give
        // "4294967295".
        list.Signed("RelCount", relCount);
        list.Signed("AbsCount", absCount);
        return list.Finish(outCount, out);
    });
}

const char* const upnpAvtGetDeviceCapabilities::m_ACTION_NAME = "GetDeviceCapabilities";

int upnpAvtGetDeviceCapabilities::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    return run(argc, in, outCount, out, kInstanceOnly, [&](unsigned int id, const char* const*) {
        UpnpCsvString* playMedia = nullptr;
        UpnpCsvString* recMedia = nullptr;
        upnpOutTexts<1> t;
        int rc = avt(m_service)->DoGetDeviceCapabilities(id, &playMedia, &recMedia, &t.t[0]);
        // Ownership is taken before rc is checked, so a list set by a call that then fails is
        // still deleted; the pointers start null in case the call leaves them unset.
        std::unique_ptr<UpnpCsvString> play(playMedia);
        std::unique_ptr<UpnpCsvString> rec(recMedia);
        if (rc != UPNP_AV_OK) {
            return rc;
        }
        upnpRendererOutList list;
        // The list is turned into text at once, so play and rec need to live only until these
        // calls return. A null or empty list is sent as an empty text.
        list.List("PlayMedia", play.get());
        list.List("RecMedia", rec.get());
        list.Text("RecQualityModes", t.t[0]);
        return list.Finish(outCount, out);
    });
}

const char* const upnpAvtGetTransportSettings::m_ACTION_NAME = "GetTransportSettings";

int upnpAvtGetTransportSettings::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    return run(argc, in, outCount, out, kInstanceOnly, [&](unsigned int id, const char* const*) {
        upnpOutTexts<2> t;
        int rc = avt(m_service)->DoGetTransportSettings(id, &t.t[0], &t.t[1]);
        if (rc != UPNP_AV_OK) {
            return rc;
        }
        upnpRendererOutList list;
        list.Text("PlayMode", t.t[0]);
        list.Text("RecQualityMode", t.t[1]);
        return list.Finish(outCount, out);
    });
}

const char* const upnpAvtGetCurrentTransportActions::m_ACTION_NAME = "GetCurrentTransportActions";

int upnpAvtGetCurrentTransportActions::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    return run(argc, in, outCount, out, kInstanceOnly, [&](unsigned int id, const char* const*) {
        UpnpCsvString* actions = nullptr;
        int rc = avt(m_service)->DoGetCurrentTransportActions(id, &actions);
        // Wrapped before the check of rc for the same reason as in GetDeviceCapabilities: the
        // early return must not leak the list.
        std::unique_ptr<UpnpCsvString> held(actions);
        if (rc != UPNP_AV_OK) {
            return rc;
        }
        upnpRendererOutList list;
        list.List("Actions", held.get());
        return list.Finish(outCount, out);
    });
}

const char* const upnpAvtDlnaGetBytePositionInfo::m_ACTION_NAME = "X_DLNA_GetBytePositionInfo";

int upnpAvtDlnaGetBytePositionInfo::DoAction(int argc, Arguments* in, int* outCount, Arguments*** out)
{
    return run(argc, in, outCount, out, kInstanceOnly, [&](unsigned int id, const char* const*) {
        // Size and offsets are handed over as texts, so they are not bound to the range of int as
        // the counts of GetPositionInfo are.
        upnpOutTexts<3> t;
        int rc = avt(m_service)->DoX_DLNA_GetBytePositionInfo(id, &t.t[0], &t.t[1], &t.t[2]);
        if (rc != UPNP_AV_OK) {
            return rc;
        }
        upnpRendererOutList list;
        list.Text("TrackSize", t.t[0]);
        list.Text("RelByte", t.t[1]);
        list.Text("AbsByte", t.t[2]);
        return list.Finish(outCount, out);
    });
}
