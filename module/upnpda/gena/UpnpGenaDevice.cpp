// The process-wide GENA device and its C-style functions.
#include "UpnpGenaDevice.h"

#include <atomic>
#include <new>

#include "UpnpStatus.h"
#include "upnpGenaDeviceImpl.h"
#include "upnpGenaDeviceTestHooks.h"

namespace
{
// Puts one process-wide device behind plain functions, using two atomics: the pointer to the
// device and a flag saying whether it takes events and requests. Init publishes the device, Start
// raises the flag, Stop lowers it, and Final withdraws and deletes the device. Event and request
// functions go through acceptingDevice and so need both; configuration functions need just the
// pointer. After these checks the work and the result are the device's own.
std::atomic<upnpGenaDevice*> g_device{nullptr};
std::atomic<bool> g_accepting{false};

upnpGenaDevice* acceptingDevice()
{
    return g_accepting.load() ? g_device.load() : nullptr;
}

// Tests only what holds for every kind of event. Whether the path is registered is left to the
// device.
int checkEvent(const char* eventPath, int count, const Arguments* args)
{
    return eventPath == nullptr || args == nullptr || count < 1 ? (int)VASK_ERR_INVALID : (int)VASK_OK;
}
} // namespace

int UpnpGenaDeviceInit(int eventPaths, int subscribersPerPath)
{
    // The sizes are checked before the existing device is looked at, so a 0 is refused even when a
    // device exists. Valid sizes are ignored in that case: the device keeps those of its first
    // Init.
    if (eventPaths < 1 || subscribersPerPath < 1) {
        return VASK_ERR_INVALID;
    }
    if (g_device.load() != nullptr) {
        return VASK_OK;
    }
    // Held here until Initialize has succeeded, so a failure deletes it and the global pointer
    // never shows a device that is not initialised.
    std::unique_ptr<upnpGenaDevice> device(new (std::nothrow) upnpGenaDevice());
    if (!device) {
        return VASK_ERR_NO_MEMORY;
    }
    int result = device->Initialize((unsigned int)eventPaths, (unsigned int)subscribersPerPath);
    if (result != VASK_OK) {
        return result;
    }
    g_device.store(device.release());
    return VASK_OK;
}

int UpnpGenaDeviceFinal()
{
    upnpGenaDevice* device = g_device.load();
    if (device == nullptr) {
        return VASK_OK;
    }
    // The result is not used, as Finalize decides whether the device can go. If it fails, the
    // pointer stays published and Final can be called again.
    device->Stop();
    int result = device->Finalize();
    if (result != VASK_OK) {
        return result;
    }
    // Flag and pointer are cleared before the delete, so calls made from then on get an error code
    // instead of the deleted device.
    g_accepting.store(false);
    g_device.store(nullptr);
    delete device;
    return VASK_OK;
}

int UpnpGenaDeviceStart()
{
    upnpGenaDevice* device = g_device.load();
    if (device == nullptr) {
        return VASK_ERR_STATE;
    }
    // Raised before the start, so that a request arriving while the device is still starting is
    // not turned away with UPNP_ERR_GENA_NOT_ACCEPTING; a failed start lowers it again.
    g_accepting.store(true);
    int result = device->Start();
    if (result != VASK_OK) {
        g_accepting.store(false);
    }
    return result;
}

int UpnpGenaDeviceStop()
{
    upnpGenaDevice* device = g_device.load();
    if (device == nullptr) {
        return VASK_ERR_STATE;
    }
    // Lowered first, so that new events and requests are refused while the device is stopping.
    g_accepting.store(false);
    return device->Stop();
}

int UpnpGenaDeviceSetXAvPhysicalUnitInfo(const char* value)
{
    upnpGenaDevice* device = g_device.load();
    return device != nullptr ? device->SetXAvPhysicalUnitInfo(value) : (int)VASK_ERR_STATE;
}

int UpnpGenaDeviceSetXAvServerInfo(const char* value)
{
    upnpGenaDevice* device = g_device.load();
    return device != nullptr ? device->SetXAvServerInfo(value) : (int)VASK_ERR_STATE;
}

int UpnpGenaDeviceRegistCallback(const char* eventPath, UpnpGenaPathCallback callback)
{
    if (eventPath == nullptr || callback == nullptr) {
        return VASK_ERR_INVALID;
    }
    upnpGenaDevice* device = g_device.load();
    // Paths can be registered between Init and Start, or again after Stop.
    if (device == nullptr || g_accepting.load()) {
        return VASK_ERR_STATE;
    }
    return device->RegisterEventPath(eventPath, callback);
}

int UpnpGenaInitialNotify(const char* eventPath, const char* sid, void*, int count, const Arguments* args)
{
    // The SID is required here because UpnpGenaNotify passes null in its place for an event that
    // is not meant for one subscriber.
    if (sid == nullptr || checkEvent(eventPath, count, args) != VASK_OK) {
        return VASK_ERR_INVALID;
    }
    upnpGenaDevice* device = acceptingDevice();
    return device != nullptr ? device->HandleNotify(eventPath, sid, args, count, 0) : (int)VASK_ERR_STATE;
}

int UpnpGenaNotify(const char* eventPath, void*, int count, const Arguments* args)
{
    if (checkEvent(eventPath, count, args) != VASK_OK) {
        return VASK_ERR_INVALID;
    }
    upnpGenaDevice* device = acceptingDevice();
    return device != nullptr ? device->HandleNotify(eventPath, nullptr, args, count, 0) : (int)VASK_ERR_STATE;
}

int UpnpGenaModeratedNotify(const char* eventPath, void*, int count, const Arguments* args,
                            unsigned int maxRateMs)
{
    // Several variables are allowed only without a rate. Two variables with a rate of 200 are
    // refused; two with a rate of 0 lead to the same device call as UpnpGenaNotify.
    if (checkEvent(eventPath, count, args) != VASK_OK || (count > 1 && maxRateMs != 0)) {
        return VASK_ERR_INVALID;
    }
    upnpGenaDevice* device = acceptingDevice();
    return device != nullptr ? device->HandleNotify(eventPath, nullptr, args, count, maxRateMs)
                             : (int)VASK_ERR_STATE;
}

int UpnpGenaDeviceHandleSubscribe(const char* eventPath, long timeout, const char* callbackHost,
                                  int callbackPort, const char* callbackPath,
                                  upnpHttpServerRequestHandler* handler)
{
    upnpGenaDevice* device = acceptingDevice();
    if (device == nullptr || handler == nullptr) {
        return UPNP_ERR_GENA_NOT_ACCEPTING;
    }
    // Turns the single URL into a list of one, so both SUBSCRIBE forms share one path through the
    // device. The struct borrows the caller's texts and lives only until HandleSubscribe returns.
    const UpnpGenaCallbackUrl url = {callbackHost, callbackPort, callbackPath};
    return device->HandleSubscribe(eventPath, timeout, &url, 1, handler);
}

int UpnpGenaDeviceHandleSubscribeUrls(const char* eventPath, long timeout, const UpnpGenaCallbackUrl* urls,
                                      int count, upnpHttpServerRequestHandler* handler)
{
    upnpGenaDevice* device = acceptingDevice();
    if (device == nullptr || handler == nullptr) {
        return UPNP_ERR_GENA_NOT_ACCEPTING;
    }
    return device->HandleSubscribe(eventPath, timeout, urls, count, handler);
}

int upnpGenaDeviceTestSetSeq(const char* eventPath, const char* sid, uint32_t seq)
{
    // Uses the pointer directly, so the sequence number can also be set while the device is not
    // accepting.
    upnpGenaDevice* device = g_device.load();
    return device != nullptr ? device->SetSubscriberSeq(eventPath, sid, seq) : (int)VASK_ERR_STATE;
}

int UpnpGenaDeviceHandleReSubscribe(const char* eventPath, const char* sid, long timeout,
                                    upnpHttpServerRequestHandler* handler)
{
    // A null handler gets the same code as a device that is not accepting, since without it no
    // answer could be sent. The path and the SID are passed on unchecked for the device to judge.
    upnpGenaDevice* device = acceptingDevice();
    if (device == nullptr || handler == nullptr) {
        return UPNP_ERR_GENA_NOT_ACCEPTING;
    }
    return device->HandleReSubscribe(eventPath, sid, timeout, handler);
}

int UpnpGenaDeviceHandleUnSubscribe(const char* eventPath, const char* sid,
                                    upnpHttpServerRequestHandler* handler)
{
    upnpGenaDevice* device = acceptingDevice();
    if (device == nullptr || handler == nullptr) {
        return UPNP_ERR_GENA_NOT_ACCEPTING;
    }
    return device->HandleUnSubscribe(eventPath, sid, handler);
}
