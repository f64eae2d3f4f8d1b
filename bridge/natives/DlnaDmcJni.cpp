// Natives of com/tavo/pirl/dlna/DlnaDmcJni: one AVTransport, RenderingControl or
// ConnectionManager action of a listed renderer per call, run on the calling Java thread
// while the device-list mutex is held, and the generic call into a registered vendor service.
// Every outcome goes to the last-error store.
#include <stdint.h>
#include <string.h>

#include <memory>
#include <new>
#include <utility>

#include <jni.h>

#include "DlnaDmcCall.h"
#include "DlnaJniLastError.h"
#include "PirlJniLog.h"
#include "PirlJniUtil.h"
#include "UpnpCpGetCurrentTransportActionsAction.h"
#include "UpnpCpGetDeviceCapabilitiesAction.h"
#include "UpnpCpGetMediaInfoAction.h"
#include "UpnpCpGetMuteAction.h"
#include "UpnpCpGetPositionInfoAction.h"
#include "UpnpCpGetTransportInfoAction.h"
#include "UpnpCpGetTransportSettingsAction.h"
#include "UpnpCpGetVolumeAction.h"
#include "UpnpCpGetVolumeDBAction.h"
#include "UpnpCpListPresetsAction.h"
#include "UpnpCpNextAction.h"
#include "UpnpCpPauseAction.h"
#include "UpnpCpPlayAction.h"
#include "UpnpCpPreviousAction.h"
#include "UpnpCpSeekAction.h"
#include "UpnpCpSelectPresetAction.h"
#include "UpnpCpSetAVTransportURIAction.h"
#include "UpnpCpSetMuteAction.h"
#include "UpnpCpSetNextAVTransportURIAction.h"
#include "UpnpCpSetPlayModeAction.h"
#include "UpnpCpSetVolumeAction.h"
#include "UpnpCpSetVolumeDBAction.h"
#include "UpnpCpStopAction.h"
#include "UpnpCpX_PlayURIAction.h"
#include "UpnpStatus.h"
#include "VaskCsvString.h"
#include "dlnadmcGenericService.h"

namespace
{

const char kAvTransport[] = "urn:schemas-upnp-org:service:AVTransport";
const char kRenderingControl[] = "urn:schemas-upnp-org:service:RenderingControl";
const char kInvalidRenderer[] = "Invalid MediaRenderer";
// An action name that is not sent to the renderer: the generic call answers it with 0 as soon as
// the service is found.
const char kCheckServiceExist[] = "CHECK_SERVICE_EXIST";

uint32_t InstanceId(jint instanceId)
{
    return static_cast<uint32_t>(instanceId); // InstanceID is unsigned: -1 is 4294967295
}

// The AVTransport service, or null with the renderer recorded as invalid.
UpnpCpService* AvTransport(DlnaDmcCall& call)
{
    UpnpCpService* service = call.Service(kAvTransport);
    // Without a UDN there is no renderer to name, so the invalid-renderer error is stored only
    // when a UDN was read and the lookup still failed.
    if (service == nullptr && call.HasUdn()) {
        DlnaJni_SetError(-1, kInvalidRenderer, call.Udn());
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "ERROR: Invalid MediaRender");
    }
    return service;
}

// The RenderingControl service, or null (nothing stored).
UpnpCpService* RenderingControl(DlnaDmcCall& call)
{
    return call.Service(kRenderingControl);
}

using Lookup = UpnpCpService* (*)(DlnaDmcCall&);

// Runs run(service, udn) in the frame on the service lookup finds; failed when there is none.
template <class Result, class Run>
Result OnService(JNIEnv* env, jstring udn, Lookup lookup, Result failed, Run run)
{
    // The frame lives until run has returned, so the service and UDN pointers handed to run hold
    // for the whole action. Neither may be kept past that point.
    DlnaDmcCall call(env, udn, DLNA_JNI_MSG_NO_MEMORY);
    UpnpCpService* service = lookup(call);
    if (service == nullptr) {
        // The caller picks the failure value: -1 for the natives that return a jint, null for
        // those that return an object. Storing a reason is left to the lookup.
        return failed;
    }
    return run(service, call.Udn());
}

// Executes the action and stores its outcome: 0, or -1 for any failure.
template <class Action> jint ZeroOrFail(Action& action, const char* udn)
{
    // Folds every nonzero outcome into -1; the detail stays in the last-error store. Natives that
    // return DlnaDmcStoreOutcome directly hand its code to Java instead.
    return DlnaDmcStoreOutcome(action.Execute(), action, udn) == 0 ? 0 : -1;
}

// Records an argument that is invalid or cannot be copied; the natives' -1.
jint ArgFailed(const char* text, const char* udn)
{
    DlnaJni_SetError(-1, text, udn);
    return -1;
}

// An action of one instance whose result is made by fill(action, udn) once it succeeded;
// null when the service is missing or the action fails.
template <class Action, class Fill>
auto Query(JNIEnv* env, jstring udn, jint instanceId, Lookup lookup, Fill fill)
    -> decltype(fill(std::declval<Action&>(), ""))
{
    using Result = decltype(fill(std::declval<Action&>(), ""));
    // The nullptr is the result for a missing service, so Result has to be a reference type such
    // as jobject or jobjectArray.
    return OnService<Result>(env, udn, lookup, nullptr,
                             [&](UpnpCpService* service, const char* id) -> Result {
                                 Action action(service, InstanceId(instanceId));
                                 // The outcome is stored before fill runs, and fill sees only an
                                 // action that succeeded. An error that fill stores afterwards
                                 // therefore replaces the stored success.
                                 if (DlnaDmcStoreOutcome(action.Execute(), action, id) != 0) {
                                     return nullptr;
                                 }
                                 return fill(action, id);
                             });
}

// An argument-less AVTransport action whose result is 0 or -1.
template <class Action> jint SimpleAvt(JNIEnv* env, jstring udn, jint instanceId)
{
    // The action is built on the stack inside the frame, so it is gone before the frame lets go of
    // the service it points to.
    return OnService<jint>(env, udn, AvTransport, -1, [&](UpnpCpService* service, const char* id) {
        Action action(service, InstanceId(instanceId));
        return ZeroOrFail(action, id);
    });
}

// A RenderingControl action on one channel; Run(service, channel, udn) executes it and
// returns the native's result. A missing service stores nothing.
template <class Run>
jint RcsOnChannel(JNIEnv* env, jstring udn, jstring channel, const char* copyFailure, Run run)
{
    return OnService<jint>(env, udn, RenderingControl, -1, [&](UpnpCpService* service, const char* id) {
        std::unique_ptr<char[]> text;
        // The copy comes after the service lookup: with both a missing service and a bad channel,
        // the caller gets -1 with no argument error stored.
        if (!DlnaDmcCopy(env, channel, text)) {
            // The failure is stored without a UDN, unlike the argument failures of the AVTransport
            // natives, which pass it.
            return ArgFailed(copyFailure, nullptr);
        }
        // text is owned by this lambda, so run may use the pointer while it executes but must not
        // keep it.
        return run(service, text.get(), id);
    });
}

// The service of a vendor call: the type as given with any version, or, for a type that ends
// in ":<version>", that version of the type before it.
UpnpCpService* VendorService(DlnaDmcCall& call, const char* serviceType)
{
    // The type is tried exactly as given first; the version is split off only when that finds
    // nothing.
    UpnpCpService* service = call.Service(serviceType);
    if (service != nullptr) {
        return service;
    }
    const char* colon = strrchr(serviceType, ':');
    // Accepts exactly one digit from 1 to 9 after the last colon. "urn:x:service:Foo:2" passes,
    // while "Foo:10" fails on its second digit and "Foo:" on the terminator. The tests run left to
    // right, so colon[2] is read only once colon[1] is known to be a digit.
    if (colon == nullptr || colon[1] < '1' || colon[1] > '9' || colon[2] != '\0') {
        return nullptr;
    }
    // The length up to the colon plus one for the NUL. For "a:Foo:2" the last colon is at index 5,
    // so 6 bytes hold "a:Foo".
    std::unique_ptr<char[]> base(new (std::nothrow) char[colon - serviceType + 1]);
    if (!base) {
        return nullptr;
    }
    memcpy(base.get(), serviceType, static_cast<size_t>(colon - serviceType));
    base[colon - serviceType] = '\0';
    // GetService matches a version at least as high: only the exact version is taken.
    UpnpCpService* found = call.Service(base.get());
    const char* type = found != nullptr ? found->GetServiceType() : nullptr;
    // The full type of the service found is compared with the request, so asking for "Foo:2" on a
    // renderer that offers "Foo:3" gives null. A service without a type text is refused as well.
    return type != nullptr && strcmp(type, serviceType) == 0 ? found : nullptr;
}

// The texts of a Java String[], at most DLNADMC_MAX_ARGS; a null element is a null text.
struct InTexts {
    // owned holds the memory and texts the plain pointers the vendor call takes. Both have the
    // same index, so the struct must outlive every use of texts.
    std::unique_ptr<char[]> owned[DLNADMC_MAX_ARGS];
    const char* texts[DLNADMC_MAX_ARGS] = {};
    int count = 0;

    bool Read(JNIEnv* env, jobjectArray array)
    {
        // A null array counts as no arguments: count stays 0 and the read succeeds.
        if (array == nullptr) {
            return true;
        }
        const jsize n = env->GetArrayLength(array);
        if (n > DLNADMC_MAX_ARGS) {
            return false; // cutting would change the count the services check
        }
        for (jsize i = 0; i < n; ++i) {
            // The element's local reference is dropped at the end of each turn, so a long array
            // does not fill the local reference table.
            PirlLocalRef<jstring> element(env, static_cast<jstring>(env->GetObjectArrayElement(array, i)));
            // A pending exception has to be cleared before the next JNI call, and it makes the
            // whole read fail.
            if (PirlJniUtil::ClearException(env)) {
                return false;
            }
            // A null element skips the copy, leaving owned[i] empty and so texts[i] null. Only an
            // element that exists and cannot be copied is a failure.
            if (element && !DlnaDmcCopy(env, element.get(), owned[i])) {
                return false;
            }
            texts[i] = owned[i].get();
        }
        // Set last, so a read that stops halfway leaves count at 0 even though some texts are
        // already filled in.
        count = static_cast<int>(n);
        return true;
    }
};

// Used twice by the generic call: as the message given to its frame, and for arguments that cannot
// be copied or are too many.
const char kCallInvalid[] = "CallSoapAction: Invalid argument";

} // namespace

extern "C" {

// The VM finds each native by its exported name, built from the Java package, class and method.
// Renaming either side alone breaks the link at the first call. The parameter types must match the
// Java declaration too, since the VM does not check them.
JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcSetAVTransportURI(
    JNIEnv* env, jclass, jstring udn, jint instanceId, jstring uri, jstring metadata)
{
    return OnService<jint>(env, udn, AvTransport, -1, [&](UpnpCpService* service, const char* id) {
        std::unique_ptr<char[]> uriText, metaText;
        // The metadata goes through DlnaDmcCopyOrEmpty here, while the next-URI native below uses
        // the plain copy for both texts. If the first copy fails the second is not tried, and no
        // action is sent.
        if (!DlnaDmcCopy(env, uri, uriText) || !DlnaDmcCopyOrEmpty(env, metadata, metaText)) {
            return ArgFailed("SetAVTransportURI: Internal Error", id);
        }
        UpnpCpSetAVTransportURIAction action(service, InstanceId(instanceId), uriText.get(), metaText.get());
        // The stored outcome code itself is returned, not folded to -1, so Java may see other
        // nonzero values here. -1 still stands for a missing service or a failed copy.
        return DlnaDmcStoreOutcome(action.Execute(), action, id);
    });
}

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcSetNextAVTransportURI(
    JNIEnv* env, jclass, jstring udn, jint instanceId, jstring uri, jstring metadata)
{
    return OnService<jint>(env, udn, AvTransport, -1, [&](UpnpCpService* service, const char* id) {
        std::unique_ptr<char[]> uriText, metaText;
        // Both texts must be copied before the action is built; either failure ends the call with
        // -1 and the UDN in the stored error.
        if (!DlnaDmcCopy(env, uri, uriText) || !DlnaDmcCopy(env, metadata, metaText)) {
            return ArgFailed("SetNextAVTransportURI: Internal Error", id);
        }
        UpnpCpSetNextAVTransportURIAction action(service, InstanceId(instanceId), uriText.get(),
                                                 metaText.get());
        // As with the current URI, the code goes back unfolded.
        return DlnaDmcStoreOutcome(action.Execute(), action, id);
    });
}

JNIEXPORT jobject JNICALL Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetMediaInfo(JNIEnv* env, jclass,
                                                                                 jstring udn, jint instanceId)
{
    return Query<UpnpCpGetMediaInfoAction>(
        env, udn, instanceId, AvTransport, [env](UpnpCpGetMediaInfoAction& action, const char*) {
            // The texts below are the names of the Java class's fields, matched at run time. A
            // field renamed in Java has to be renamed here too, as the compiler cannot notice the
            // difference.
            DlnaDmcResult result(env, "com/tavo/pirl/dlna/MediaInfo");
            result.Int("mNrTracks", static_cast<int>(action.GetNrTracks()));
            result.TakeStr("mMediaDuration", action.GetMediaDuration());
            result.TakeStr("mCurrentURI", action.GetCurrentURI());
            result.TakeStr("mCurrentURIMetaData", action.GetCurrentURIMetaData());
            result.TakeStr("mNextURI", action.GetNextURI());
            result.TakeStr("mNextURIMetaData", action.GetNextURIMetaData());
            result.TakeStr("mPlayMedium", action.GetPlayMedium());
            result.TakeStr("mRecordMedium", action.GetRecordMedium());
            // The enum travels to Java as its number, so the Java side depends on the order of the
            // native enum.
            result.Int("mWriteStatus", static_cast<int>(action.GetWriteStatus()));
            return result.Take();
        });
}

JNIEXPORT jobject JNICALL Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetTransportInfo(JNIEnv* env, jclass,
                                                                                     jstring udn,
                                                                                     jint instanceId)
{
    return Query<UpnpCpGetTransportInfoAction>(
        env, udn, instanceId, AvTransport, [env](UpnpCpGetTransportInfoAction& action, const char*) {
            DlnaDmcResult result(env, "com/tavo/pirl/dlna/TransportInfo");
            // The state is stored as its enum number, while status and speed below stay the texts
            // the action returned.
            result.Int("mState", static_cast<int>(action.GetCurrentTransportState()));
            result.TakeStr("mStatus", action.GetCurrentTransportStatus());
            result.TakeStr("mSpeed", action.GetCurrentSpeed());
            return result.Take();
        });
}

JNIEXPORT jobject JNICALL Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetPositionInfo(JNIEnv* env, jclass,
                                                                                    jstring udn,
                                                                                    jint instanceId)
{
    return Query<UpnpCpGetPositionInfoAction>(
        env, udn, instanceId, AvTransport, [env](UpnpCpGetPositionInfoAction& action, const char*) {
            DlnaDmcResult result(env, "com/tavo/pirl/dlna/PositionInfo");
            result.Int("mTrack", static_cast<int>(action.GetTrack()));
            result.TakeStr("mTrackDuration", action.GetTrackDuration());
            result.TakeStr("mTrackMetaData", action.GetTrackMetaData());
            result.TakeStr("mTrackURI", action.GetTrackURI());
            result.TakeStr("mRelTime", action.GetRelTime());
            result.TakeStr("mAbsTime", action.GetAbsTime());
            // The two counters are handed over as plain ints, next to the relative and absolute
            // times, which remain texts.
            result.Int("mRelCount", action.GetRelCount());
            result.Int("mAbsCount", action.GetAbsCount());
            return result.Take();
        });
}

JNIEXPORT jobject JNICALL Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetDeviceCapabilities(JNIEnv* env, jclass,
                                                                                          jstring udn,
                                                                                          jint instanceId)
{
    return Query<UpnpCpGetDeviceCapabilitiesAction>(
        env, udn, instanceId, AvTransport, [env](UpnpCpGetDeviceCapabilitiesAction& action, const char*) {
            DlnaDmcResult result(env, "com/tavo/pirl/dlna/DmrDeviceCapabilities");
            // Each format takes the element's index and then its text, in that order. A changed
            // format must keep an int followed by a string.
            result.TakeStrArray("playMedia", action.GetPlayMedia(), "PlayMedia[%d]: %s");
            result.TakeStrArray("recMedia", action.GetRecMedia(), "RecMedia[%d]: %s");
            result.TakeStrArray("recQualityModes", action.GetRecQualityModes(), "RecQualityModes[%d]: %s");
            return result.Take();
        });
}

JNIEXPORT jobject JNICALL Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetTransportSettings(JNIEnv* env, jclass,
                                                                                         jstring udn,
                                                                                         jint instanceId)
{
    return Query<UpnpCpGetTransportSettingsAction>(
        env, udn, instanceId, AvTransport, [env](UpnpCpGetTransportSettingsAction& action, const char*) {
            DlnaDmcResult result(env, "com/tavo/pirl/dlna/TransportSettings");
            // Unlike the transport state, the play mode reaches Java as text, the same form in
            // which SetPlayMode takes it.
            result.TakeStr("mPlayMode", action.GetPlayMode());
            result.TakeStr("mRecQualityMode", action.GetRecQualityMode());
            return result.Take();
        });
}

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcStop(JNIEnv* env, jclass, jstring udn,
                                                                      jint instanceId)
{
    // The template argument is the only thing that differs between Stop, Pause, Next and Previous.
    // The lookup, the instance conversion, the stored outcome and the 0 or -1 result are all
    // shared in SimpleAvt.
    return SimpleAvt<UpnpCpStopAction>(env, udn, instanceId);
}

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcPause(JNIEnv* env, jclass, jstring udn,
                                                                       jint instanceId)
{
    return SimpleAvt<UpnpCpPauseAction>(env, udn, instanceId);
}

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcNext(JNIEnv* env, jclass, jstring udn,
                                                                      jint instanceId)
{
    return SimpleAvt<UpnpCpNextAction>(env, udn, instanceId);
}

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcPrevious(JNIEnv* env, jclass, jstring udn,
                                                                          jint instanceId)
{
    return SimpleAvt<UpnpCpPreviousAction>(env, udn, instanceId);
}

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcPlay(JNIEnv* env, jclass, jstring udn,
                                                                      jint instanceId, jstring speed)
{
    return OnService<jint>(env, udn, AvTransport, -1, [&](UpnpCpService* service, const char* id) {
        std::unique_ptr<char[]> text;
        // The speed is passed on as text without being parsed here; only a failed copy is caught
        // before the action goes out.
        if (!DlnaDmcCopy(env, speed, text)) {
            return ArgFailed("Play: Internal Error", id);
        }
        UpnpCpPlayAction action(service, InstanceId(instanceId), text.get());
        return ZeroOrFail(action, id);
    });
}

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcSeek(JNIEnv* env, jclass, jstring udn,
                                                                      jint instanceId, jint seekMode,
                                                                      jstring target)
{
    return OnService<jint>(env, udn, AvTransport, -1, [&](UpnpCpService* service, const char* id) {
        // The number from Java is checked against the first and last enum values before the cast
        // below, so the action gets only values inside that range. The test comes after the
        // lookup, so a missing renderer is reported ahead of a bad mode.
        if (seekMode < UPNP_AVT_SEEK_TRACK_NR || seekMode > UPNP_AVT_SEEK_X_DLNA_REL_BYTE) {
            return ArgFailed("Seek: Invalid arg", id);
        }
        std::unique_ptr<char[]> text;
        // The target is not checked against the mode: whether it fits, such as a track number or a
        // time, is not decided here.
        if (!DlnaDmcCopy(env, target, text)) {
            return ArgFailed("Seek: Internal Error", id);
        }
        UpnpCpSeekAction action(service, InstanceId(instanceId), static_cast<UpnpAvtSeekMode>(seekMode),
                                text.get());
        return ZeroOrFail(action, id);
    });
}

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcSetPlayMode(JNIEnv* env, jclass, jstring udn,
                                                                             jint instanceId, jstring mode)
{
    return OnService<jint>(env, udn, AvTransport, -1, [&](UpnpCpService* service, const char* id) {
        std::unique_ptr<char[]> text;
        if (!DlnaDmcCopy(env, mode, text)) {
            return ArgFailed("SetPlayMode: Internal Error", id);
        }
        // Only the first four characters are compared. A mode that begins with "NULL" reaches the
        // action as a null pointer, while "NORMAL" differs at its second character and goes on as
        // text.
        const char* playMode = strncmp(text.get(), "NULL", 4) == 0 ? nullptr : text.get();
        UpnpCpSetPlayModeAction action(service, InstanceId(instanceId), playMode);
        return ZeroOrFail(action, id);
    });
}

JNIEXPORT jobjectArray JNICALL Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetCurrentTransportActions(
    JNIEnv* env, jclass, jstring udn, jint instanceId)
{
    return Query<UpnpCpGetCurrentTransportActionsAction>(
        env, udn, instanceId, AvTransport,
        [env](UpnpCpGetCurrentTransportActionsAction& action, const char* id) -> jobjectArray {
            // The list belongs to this function from here on and is freed on every return path,
            // after the Java array has been made from it.
            std::unique_ptr<VaskCsvString> actions(action.GetActions());
            if (!actions) {
                // The action itself succeeded, so its stored success has to be replaced, or Java
                // would get null together with an outcome of no error.
                DlnaJni_SetError(-1, "GetCurrentTransportActions: GetActions returns NULL", id);
                return nullptr;
            }
            // A null array can have more than one cause. The flag singles out the case where the
            // array itself could not be made, the only one for which this message is stored.
            bool noArray = false;
            jobjectArray array = DlnaDmcNewStringArray(env, actions.get(), true, &noArray);
            if (noArray) {
                DlnaJni_SetError(-1, "GetCurrentTransportActions: Insuffient Memory Error", id);
            }
            return array;
        });
}

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcXPlayURI(JNIEnv* env, jclass, jstring udn,
                                                                          jint instanceId, jstring uri,
                                                                          jstring metadata,
                                                                          jstring seekParamList,
                                                                          jstring playSpeed)
{
    PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "dlnadmcXPlayURI");
    return OnService<jint>(env, udn, AvTransport, -1, [&](UpnpCpService* service, const char* id) {
        std::unique_ptr<char[]> uriText, metaText, seekText, speedText;
        // The copies are tried from left to right and stop at the first failure; all four failures
        // share one message. Only the metadata uses the OrEmpty copy. The texts made so far are
        // freed by their owners.
        if (!DlnaDmcCopy(env, uri, uriText) || !DlnaDmcCopyOrEmpty(env, metadata, metaText) ||
            !DlnaDmcCopy(env, seekParamList, seekText) || !DlnaDmcCopy(env, playSpeed, speedText)) {
            return ArgFailed("X_PlayURI: Internal Error", id);
        }
        UpnpCpX_PlayURIAction action(service, InstanceId(instanceId), uriText.get(), metaText.get(),
                                     seekText.get(), speedText.get());
        // The code is returned as it is, like the two URI setters and unlike Play, which folds it
        // to -1.
        return DlnaDmcStoreOutcome(action.Execute(), action, id);
    });
}

JNIEXPORT jobject JNICALL Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcListPreset(JNIEnv* env, jclass,
                                                                                 jstring udn, jint instanceId)
{
    return Query<UpnpCpListPresetsAction>(
        env, udn, instanceId, RenderingControl,
        [env](UpnpCpListPresetsAction& action, const char*) -> jobject {
            std::unique_ptr<VaskCsvString> presets(action.GetCurrentPresetNameList());
            // A successful action without a list is turned into an error here, so Java does not
            // get an object with its list missing.
            if (!presets) {
                DlnaJni_SetError(-1, DLNA_JNI_MSG_INTERNAL_ERROR, nullptr);
                return nullptr;
            }
            DlnaDmcResult result(env, "com/tavo/pirl/dlna/PresetNameList");
            // presets keeps ownership of the list, which is why StrArray gets a borrowed pointer
            // here instead of the Take form used for the device capabilities.
            result.StrArray("mPresetNameList", presets.get(), "PresetNameList[%d]: %s");
            return result.Take();
        });
}

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcSelectPreset(JNIEnv* env, jclass,
                                                                                jstring udn, jint instanceId,
                                                                                jstring presetName)
{
    // The preset name goes in where the other natives pass a channel. RcsOnChannel only copies
    // that text and hands it to run, so it serves for any single string argument.
    return RcsOnChannel(env, udn, presetName, DLNA_JNI_MSG_INTERNAL_ERROR,
                        [&](UpnpCpService* service, const char* name, const char* id) -> jint {
                            UpnpCpSelectPresetAction action(service, InstanceId(instanceId), name);
                            return ZeroOrFail(action, id);
                        });
}

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcGetVolume(JNIEnv* env, jclass, jstring udn,
                                                                             jint instanceId, jstring channel)
{
    // A channel that cannot be copied is stored with the no-memory message here, while the other
    // volume and mute natives store the internal-error one.
    return RcsOnChannel(env, udn, channel, DLNA_JNI_MSG_NO_MEMORY,
                        [&](UpnpCpService* service, const char* text, const char* id) -> jint {
                            UpnpCpGetVolumeAction action(service, InstanceId(instanceId), text);
                            if (DlnaDmcStoreOutcome(action.Execute(), action, id) != 0) {
                                // The volume and the failure share one return value, so -1 is kept
                                // for failure and the reason is in the last-error store.
                                return -1;
                            }
                            return static_cast<jint>(action.GetCurrentVolume());
                        });
}

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcSetVolume(JNIEnv* env, jclass, jstring udn,
                                                                             jint instanceId, jstring channel,
                                                                             jint volume)
{
    return RcsOnChannel(env, udn, channel, DLNA_JNI_MSG_INTERNAL_ERROR,
                        [&](UpnpCpService* service, const char* text, const char* id) -> jint {
                            // The volume is not range-checked here. The cast turns a negative
                            // number into a very large one, -1 into 4294967295, so it is up to the
                            // caller to pass 0 or more.
                            UpnpCpSetVolumeAction action(service, InstanceId(instanceId), text,
                                                         static_cast<uint32_t>(volume));
                            return ZeroOrFail(action, id);
                        });
}

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcGetVolumeDB(JNIEnv* env, jclass,
                                                                               jstring udn, jint instanceId,
                                                                               jstring channel)
{
    return RcsOnChannel(env, udn, channel, DLNA_JNI_MSG_INTERNAL_ERROR,
                        [&](UpnpCpService* service, const char* text, const char* id) -> jint {
                            UpnpCpGetVolumeDBAction action(service, InstanceId(instanceId), text);
                            if (DlnaDmcStoreOutcome(action.Execute(), action, id) != 0) {
                                return -1;
                            }
                            // The value is passed on with its sign. Levels below zero are ordinary
                            // on a decibel scale, so a negative result does not by itself mean
                            // failure.
                            return action.GetCurrentVolume();
                        });
}

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcSetVolumeDB(JNIEnv* env, jclass,
                                                                               jstring udn, jint instanceId,
                                                                               jstring channel, jint volume)
{
    return RcsOnChannel(env, udn, channel, DLNA_JNI_MSG_INTERNAL_ERROR,
                        [&](UpnpCpService* service, const char* text, const char* id) -> jint {
                            // The volume stays signed, unlike in the plain volume setter, so a
                            // level below zero reaches the action unchanged.
                            UpnpCpSetVolumeDBAction action(service, InstanceId(instanceId), text, volume);
                            return ZeroOrFail(action, id);
                        });
}

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcGetMute(JNIEnv* env, jclass, jstring udn,
                                                                           jint instanceId, jstring channel)
{
    return RcsOnChannel(env, udn, channel, DLNA_JNI_MSG_INTERNAL_ERROR,
                        [&](UpnpCpService* service, const char* text, const char* id) -> jint {
                            UpnpCpGetMuteAction action(service, InstanceId(instanceId), text);
                            if (DlnaDmcStoreOutcome(action.Execute(), action, id) != 0) {
                                return -1;
                            }
                            // Three results are possible: 1 for muted, 0 for not muted and -1 for
                            // failure. Java must not read the result as a plain boolean, where -1
                            // would count as muted.
                            return action.GetCurrentMute() ? 1 : 0;
                        });
}

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcRcSetMute(JNIEnv* env, jclass, jstring udn,
                                                                           jint instanceId, jstring channel,
                                                                           jboolean mute)
{
    return RcsOnChannel(env, udn, channel, DLNA_JNI_MSG_INTERNAL_ERROR,
                        [&](UpnpCpService* service, const char* text, const char* id) -> jint {
                            // Compared with JNI_FALSE, so any nonzero jboolean means mute.
                            UpnpCpSetMuteAction action(service, InstanceId(instanceId), text,
                                                       mute != JNI_FALSE);
                            return ZeroOrFail(action, id);
                        });
}

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcCallSoapAction(
    JNIEnv* env, jclass, jstring udn, jstring serviceType, jstring actionName, jobjectArray in,
    jobjectArray out)
{
    // The frame is made directly and not through OnService, because the service to look up is
    // known only once the arguments have been copied. It stays alive to the end of the native,
    // covering the vendor call.
    DlnaDmcCall call(env, udn, kCallInvalid);
    if (!call.HasUdn()) {
        return UPNP_ERR_INVALID;
    }
    std::unique_ptr<char[]> typeText, nameText;
    InTexts inTexts;
    // All inputs are copied before the service is looked up. An array with more than
    // DLNADMC_MAX_ARGS elements fails here, in Read, and is reported like a text that could not be
    // copied.
    if (!DlnaDmcCopy(env, serviceType, typeText) || !DlnaDmcCopy(env, actionName, nameText) ||
        !inTexts.Read(env, in)) {
        DlnaJni_SetError(-1, kCallInvalid, nullptr);
        return UPNP_ERR_INVALID;
    }
    UpnpCpService* service = VendorService(call, typeText.get());
    if (service == nullptr) {
        DlnaJni_SetError(-1, "CallSoapAction: Dveice not found", nullptr);
        return UPNP_ERR_INVALID;
    }
    // The check comes before the vendor lookup, so it answers 0 for a service the renderer has
    // even when no vendor class is registered for it. Neither array is used for an answer, and out
    // is left as it was.
    if (strcmp(nameText.get(), kCheckServiceExist) == 0) {
        return 0;
    }
    // The registry is asked with the type as Java gave it, version included, even when the service
    // was found through the shortened type.
    dlnadmcGenericService* vendor = dlnadmcGenericService::GetInstance(typeText.get());
    if (vendor == nullptr) {
        DlnaJni_SetError(-1, "CallSoapAction: Unknown service", nullptr);
        return UPNP_ERR_INVALID;
    }
    // All slots start as null, so the ones the vendor call leaves alone can be told from results
    // and are harmless to release.
    char* outTexts[DLNADMC_MAX_ARGS] = {};
    int outCount = 0;
    int rc = vendor->CallSoapAction(call.Udn(), service, nameText.get(), inTexts.texts, inTexts.count,
                                    outTexts, &outCount);
    // The output texts get their owners before rc is looked at, so whatever a failed call left
    // behind is freed too. All slots are taken, not just the first outCount. The vendor call must
    // therefore allocate each text with new[].
    std::unique_ptr<char[]> owned[DLNADMC_MAX_ARGS];
    for (int i = 0; i < DLNADMC_MAX_ARGS; ++i) {
        owned[i].reset(outTexts[i]);
    }
    // A vendor failure is returned with its own code, and the Java array is not touched.
    if (rc != 0) {
        return rc;
    }
    // GetArrayLength may not be called on null, so a missing out array counts as having no room:
    // the call succeeds and its results are dropped.
    const jsize room = out != nullptr ? env->GetArrayLength(out) : 0;
    // The smallest of the three limits wins. With 5 results and a Java array of 3, the first three
    // are written and the other two are dropped without an error.
    for (int i = 0; i < outCount && i < DLNADMC_MAX_ARGS && i < room; ++i) {
        // A result that was not set leaves the Java element at that index as it was, so the later
        // results keep their positions.
        if (!owned[i]) {
            continue;
        }
        PirlLocalRef<jstring> text(env, NewStringUTF8s(env, owned[i].get(), 0));
        // The comma operator stores the element first and then tests for an exception, such as the
        // one for an array that does not take strings. When the text could not be made, the store
        // is skipped.
        if (!text || (env->SetObjectArrayElement(out, i, text.get()), PirlJniUtil::ClearException(env))) {
            // Needed for the case without a text, where the exception from making it may still be
            // pending. After a failed store it finds nothing left to clear.
            PirlJniUtil::ClearException(env);
            DlnaJni_SetError(-1, DLNA_JNI_MSG_INTERNAL_ERROR, nullptr);
            // Elements written in earlier turns stay in the array, so Java should not use its
            // contents after a nonzero result.
            return UPNP_ERR_INVALID;
        }
    }
    // Success is stored only once every result has been delivered, so a failure while filling the
    // array is never covered by it.
    DlnaJni_SetError(0, nullptr, nullptr);
    return 0;
}

} // extern "C"
