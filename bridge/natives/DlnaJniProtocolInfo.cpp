// The ConnectionManager's GetProtocolInfo for Java, as DlnaJni.dlnaGetProtocolInfo (any listed
// device) and DlnaDmcJni.dlnadmcGetDmrProtocolInfo (a renderer): the Source and Sink lists in a
// ProtocolInfo object.
#include <stdio.h>

#include <memory>
#include <new>

#include <jni.h>

#include "DlnaDmcCall.h"
#include "DlnaJniLastError.h"
#include "DlnaJniResultBuilder.h"
#include "PirlJniLog.h"
#include "UpnpCpGetProtocolInfoAction.h"
#include "VaskCsvString.h"

namespace
{

const char kConnectionManager[] = "urn:schemas-upnp-org:service:ConnectionManager";

// The elements of a list as an array of texts it still owns; null without memory.
std::unique_ptr<const char* []> Entries(VaskCsvString* list, int* count) {
    *count = list != nullptr ? list->GetCount() : 0;
    std::unique_ptr<const char*[]> entries(new (std::nothrow) const char*[*count > 0 ? *count : 1]);
    for (int i = 0; entries && i < *count; ++i) {
        entries[i] = list->GetElement(i);
    }
    return entries;
}

// Runs GetProtocolInfo on the service and builds the object; the outcome is stored.
jobject ProtocolInfo(JNIEnv* env, UpnpCpService* service, const char* udn)
{
    UpnpCpGetProtocolInfoAction action(service);
    if (DlnaDmcStoreOutcome(action.Execute(), action, udn) != 0) {
        return nullptr;
    }
    std::unique_ptr<VaskCsvString> source(action.GetSource()), sink(action.GetSink());
    int sourceCount = 0, sinkCount = 0;
    std::unique_ptr<const char*[]> sources = Entries(source.get(), &sourceCount);
    std::unique_ptr<const char*[]> sinks = Entries(sink.get(), &sinkCount);
    if (!sources || !sinks) {
        return nullptr;
    }
    return dlnaCreateProtocolInfo(env, sourceCount, sources.get(), sinkCount, sinks.get());
}

} // namespace

extern "C" {

JNIEXPORT jobject JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetProtocolInfo(JNIEnv* env, jclass,
                                                                              jstring udn)
{
    DlnaDmcCall call(env, udn, DLNA_JNI_MSG_NO_MEMORY);
    UpnpCpService* service = call.Service(kConnectionManager);
    if (service == nullptr) {
        if (call.HasUdn()) {
            char text[256];
            snprintf(text, sizeof text, "GetProtocolInfo: no service(%s)", call.Udn());
            PIRL_JNI_DLOG(ANDROID_LOG_WARN, "%s", text);
            DlnaJni_SetError(-1, text, call.Udn());
        }
        return nullptr;
    }
    return ProtocolInfo(env, service, call.Udn());
}

JNIEXPORT jobject JNICALL Java_com_tavo_pirl_dlna_DlnaDmcJni_dlnadmcGetDmrProtocolInfo(JNIEnv* env, jclass,
                                                                                       jstring udn)
{
    DlnaDmcCall call(env, udn, DLNA_JNI_MSG_NO_MEMORY);
    UpnpCpService* service = call.Service(kConnectionManager);
    if (service == nullptr) {
        if (call.HasUdn()) {
            DlnaJni_SetError(-1, "Invalid MediaRenderer", call.Udn());
            PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "ERROR: Invalid MediaRender");
        }
        return nullptr;
    }
    return ProtocolInfo(env, service, call.Udn());
}

} // extern "C"
