// Natives of com/tavo/pirl/dlna/DlnaJni that run one small action on a listed device: the
// ContentDirectory's search and sort capabilities and SystemUpdateID, and the vendor
// ConnectionManager action X_StartWFD. Each holds the device-list mutex for the whole call.
#include <stdio.h>

#include <memory>

#include <jni.h>

#include "DlnaDmcCall.h"
#include "DlnaJniLastError.h"
#include "PirlJniLog.h"
#include "PirlJniUtil.h"
#include "UpnpCpGetSearchCapabilitiesAction.h"
#include "UpnpCpGetSortCapabilitiesAction.h"
#include "UpnpCpGetSystemUpdateIDAction.h"
#include "UpnpCpX_StartWFDAction.h"
#include "VaskCsvString.h"

namespace
{

// Runs one synchronous action per native call and hands its outcome back to Java. Each native puts
// a DlnaDmcCall on its stack first, looks up a service of the device through it, builds the action
// on that service and executes it. The two capability natives share one template and differ in
// action class, accessor and error texts. A failed action reaches Java as null or a negative
// number, with the details left in the stored error.
const char kContentDirectory[] = "urn:schemas-upnp-org:service:ContentDirectory";
const char kConnectionManager[] = "urn:schemas-upnp-org:service:ConnectionManager";

// The device's service, or null with the native's no-service text logged and stored.
UpnpCpService* ServiceOrReport(DlnaDmcCall& call, const char* serviceType, const char* format)
{
    UpnpCpService* service = call.Service(serviceType);
    // Null also comes back when the call has no UDN. That case is skipped here, since there is no
    // UDN to put in the text.
    if (service == nullptr && call.HasUdn()) {
        char text[256];
        // The format must hold exactly one %s. A long UDN is cut so that the text fits in 255
        // characters plus the terminator.
        snprintf(text, sizeof text, format, call.Udn());
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "%s", text);
        DlnaJni_SetError(-1, text, call.Udn());
    }
    return service;
}

// A capability list as a String[]; a failed action, a missing list or array gives null.
template <class Action>
jobjectArray Capabilities(JNIEnv* env, jstring udn, const char* noUdnText, const char* noServiceFormat,
                          VaskCsvString* (Action::*take)())
{
    // Declared before the action, so it is destroyed after it: the service pointer is used only
    // while the call object exists.
    DlnaDmcCall call(env, udn, noUdnText);
    UpnpCpService* service = ServiceOrReport(call, kContentDirectory, noServiceFormat);
    if (service == nullptr) {
        return nullptr;
    }
    Action action(service);
    int rc = action.Execute();
    if (rc != 0) {
        DlnaJni_SetError(rc, action.GetErrorDescription(), call.Udn());
        return nullptr;
    }
    // The accessor is passed in as a member pointer because its name differs per action class. The
    // list it returns is owned here and freed on return, after the array has been built from it.
    std::unique_ptr<VaskCsvString> list((action.*take)());
    jobjectArray array = list ? DlnaDmcNewStringArray(env, list.get(), false) : nullptr;
    // A missing list and a failed array creation both end here, with the same error of -1.
    if (array == nullptr) {
        DlnaJni_SetError(-1, DLNA_JNI_MSG_INTERNAL_ERROR, call.Udn());
    }
    return array;
}

} // namespace

extern "C" {

JNIEXPORT jobjectArray JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetSearchCapabilities(JNIEnv* env, jclass,
                                                                                         jstring udn)
{
    return Capabilities<UpnpCpGetSearchCapabilitiesAction>(env, udn, DLNA_JNI_MSG_INTERNAL_ERROR,
                                                           "GetSearchCapabilities: no service(%s)",
                                                           &UpnpCpGetSearchCapabilitiesAction::GetSearchCaps);
}

JNIEXPORT jobjectArray JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetSortCapabilities(JNIEnv* env, jclass,
                                                                                       jstring udn)
{
    return Capabilities<UpnpCpGetSortCapabilitiesAction>(env, udn, DLNA_JNI_MSG_NO_MEMORY,
                                                         "GetSortCapabilities: no service(%s)",
                                                         &UpnpCpGetSortCapabilitiesAction::GetSortCaps);
}

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetSystemUpdateID(JNIEnv* env, jclass, jstring udn)
{
    DlnaDmcCall call(env, udn, DLNA_JNI_MSG_NO_MEMORY);
    UpnpCpService* service = ServiceOrReport(call, kContentDirectory, "GetSystemUpdateID: no service(%s)");
    // No service gives 0, while a failed action gives -1 below.
    if (service == nullptr) {
        return 0;
    }
    UpnpCpGetSystemUpdateIDAction action(service);
    int rc = action.Execute();
    if (rc != 0) {
        DlnaJni_SetError(rc, action.GetErrorDescription(), call.Udn());
        return -1;
    }
    // SystemUpdateID is an unsigned 32-bit value in UPnP, so Java sees ids from 2147483648 up as
    // negative numbers.
    return static_cast<jint>(action.GetId());
}

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaStartWfd(
    JNIEnv* env, jclass, jstring udn, jstring objectId, jstring srcIp, jint srcPort, jint srcCp,
    jstring srcName, jint srcAudioOnly, jstring sinkIp, jint sinkPort, jint sinkCp, jstring sinkName,
    jint sinkAudioOnly, jstring secIp, jint secPort, jint secCp, jstring secName, jstring seamlessMode)
{
    DlnaDmcCall call(env, udn, DLNA_JNI_MSG_NO_MEMORY);
    // Checked before any text is copied, so a call without a UDN ends early.
    if (!call.HasUdn()) {
        return -1;
    }
    // All eight texts; a null one stays null.
    const jstring strings[] = {objectId, srcIp, srcName, sinkIp, sinkName, secIp, secName, seamlessMode};
    // Same order as the array above: texts[1] is srcIp and texts[7] is seamlessMode. The array
    // owns the copies until return, so the raw pointers given to the action outlive it.
    std::unique_ptr<char[]> texts[8];
    for (int i = 0; i < 8; ++i) {
        // A failed copy ends the call before the service is looked up; the copies already made are
        // freed with the array.
        if (!DlnaDmcCopyOrNull(env, strings[i], texts[i])) {
            return -1;
        }
    }
    UpnpCpService* service = ServiceOrReport(call, kConnectionManager, "X_StartWfd: no service(%s)");
    if (service == nullptr) {
        return -1;
    }
    UpnpCpX_StartWFDAction action(service, texts[0].get(), texts[1].get(), srcPort, srcCp, texts[2].get(),
                                  srcAudioOnly, texts[3].get(), sinkPort, sinkCp, texts[4].get(),
                                  sinkAudioOnly, texts[5].get(), secPort, secCp, texts[6].get(),
                                  texts[7].get());
    return DlnaDmcStoreOutcome(action.Execute(), action, call.Udn());
}

} // extern "C"
