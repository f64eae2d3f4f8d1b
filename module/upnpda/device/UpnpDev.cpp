// The process-wide device stack. Configuring calls are serialised by the module lock;
// calls from workers test the state under the state mutex and hold an in-flight reference,
// so that a finish releases the stack only after the last of them returned.
#include "UpnpDev.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "UpnpGenaDevice.h"
#include "UpnpStatus.h"
#include "VaskHttpUtil.h"
#include "VaskLock.h"
#include "VaskLockID.h"
#include "VaskMutex.h"
#include "VaskRef.h"
#include "VaskRefCounter.h"
#include "VaskUtil.h"
#include "upnpHttpServer.h"
#include "upnpSoapServer.h"
#include "upnpSsdpDevice.h"

namespace
{
constexpr size_t kServerInfoSize = 129;       // 128 characters
constexpr size_t kPhysicalUnitInfoSize = 257; // 256 characters

// Init moves the state from 0 to 1, start from 1 to 2, and finish back to 0. Configuring calls
// need state 1 and the reply calls need 2. The lock, the state mutex and the counter are raw
// pointers because finish deletes them by hand as its last step.
struct ModuleState {
    VaskLockID* lock = nullptr;
    VaskMutex* stateMutex = nullptr;
    VaskRefCounter* inFlight = nullptr;
    int32_t state = 0;   // 0 not initialised, 1 initialised, 2 started; under stateMutex
    // Differs from state 0 while a finish is still stopping the servers: the state is then already
    // 0 but this is still false, and UpnpSsdpGetMyDescription goes on answering.
    bool stopped = true; // under stateMutex
    std::unique_ptr<UpnpAddress[]> addresses;
    // Owns the strings that the ipAddress pointers in addresses refer to, so the two arrays have
    // to be released together.
    std::unique_ptr<std::unique_ptr<char[]>[]> addressTexts;
    unsigned int addressCount = 0;
    std::unique_ptr<upnpSsdpDevice> ssdp;
    std::unique_ptr<upnpSoapServer> soap;
    std::unique_ptr<upnpHttpServer> http;
    std::unique_ptr<char[]> serverName;
    char serverInfo[kServerInfoSize] = "";
    char physicalUnitInfo[kPhysicalUnitInfoSize] = "";
    unsigned int ttl = 4;
    // Borrowed, and read at start. Like the ttl and the two information texts, it is not cleared
    // by a finish and applies to the next run too.
    const char* rootDirectory = nullptr;
};

ModuleState g_module;

// For example, 80 and 8080 pass, while 443 and 1023 are refused.
bool isDevicePort(int port)
{
    return port == 80 || (port >= 1024 && port <= 65535);
}

int readState()
{
    // No mutex exists before the first init or after a finish, and both count as not initialised.
    if (g_module.stateMutex == nullptr) {
        return 0;
    }
    VaskMutexGuard guard(*g_module.stateMutex);
    return g_module.state;
}

bool started()
{
    return readState() == 2;
}

void setState(int state)
{
    VaskMutexGuard guard(*g_module.stateMutex);
    g_module.state = state;
}

void setStopped(bool stopped)
{
    VaskMutexGuard guard(*g_module.stateMutex);
    g_module.stopped = stopped;
}

// Runs with the module lock held or from the finish.
int stopStep()
{
    // All three parts are stopped before a result is looked at, so an error from one does not
    // leave the others running. VASK_ERR_STATE is not treated as a failure, which lets this run
    // after a start that broke off halfway.
    int ssdp = g_module.ssdp ? g_module.ssdp->Stop() : (int)VASK_OK;
    if (g_module.http) {
        g_module.http->Stop();
    }
    int gena = UpnpGenaDeviceStop();
    if (ssdp != VASK_OK && ssdp != VASK_ERR_STATE) {
        return ssdp;
    }
    if (gena != VASK_OK && gena != VASK_ERR_STATE) {
        return gena;
    }
    setStopped(true);
    return VASK_OK;
}

// Also undoes an init that failed partway, so any of the parts may be absent here. The HTTP server
// goes before the SOAP server it was given at start, and the servers go before the addresses and
// the server name that were handed to them.
int releaseStep()
{
    int result = UpnpGenaDeviceFinal();
    if (g_module.soap) {
        g_module.soap->Finalize();
    }
    g_module.http.reset();
    g_module.soap.reset();
    g_module.ssdp.reset();
    g_module.addresses.reset();
    g_module.addressTexts.reset();
    g_module.addressCount = 0;
    g_module.serverName.reset();
    return result;
}

// The pointers are set back to null because init creates the objects when lock is null, and
// readState takes a null mutex as state 0. Deleting null does nothing, so a partly failed creation
// can be cleaned up here as well.
void deleteSync()
{
    delete g_module.lock;
    delete g_module.stateMutex;
    delete g_module.inFlight;
    g_module.lock = nullptr;
    g_module.stateMutex = nullptr;
    g_module.inFlight = nullptr;
}

// Holds a reference on the in-flight counter for a call from a worker. The counter
// exists from the first init until the finish deletes it after waiting for every holder.
struct InFlight {
    VaskRef ref;
    // Has to be made before the state is tested. Finish sets the state to 0 first and waits for
    // the counter afterwards, so a caller either sees the 0 and leaves or is waited for. Testing
    // first would leave a gap in which the servers could be released under the caller.
    InFlight() : ref(g_module.inFlight) {}
};

// Accepts an optional sign and decimal digits that fit 32 bits, and writes value only on success.
// "401" and "+401" both give 401; "+", "4a" and " 401" are refused.
bool parseCode(const char* code, int* value)
{
    if (code == nullptr || *code == '\0') {
        return false;
    }
    const char* p = code;
    if (*p == '-' || *p == '+') {
        ++p;
    }
    if (*p == '\0') {
        return false;
    }
    // Checked by hand because strtoll would skip leading white space.
    for (const char* q = p; *q != '\0'; ++q) {
        if (*q < '0' || *q > '9') {
            return false;
        }
    }
    char* end = nullptr;
    long long n = strtoll(code, &end, 10);
    // strtoll clamps a number too large for it to the limit of long long, which this range test
    // also refuses.
    if (end == nullptr || *end != '\0' || n < std::numeric_limits<int32_t>::min() ||
        n > std::numeric_limits<int32_t>::max()) {
        return false;
    }
    *value = (int)n;
    return true;
}
} // namespace

void UpnpRegisterHttpServerRootDir(const char* dir)
{
    g_module.rootDirectory = dir;
}

int UpnpDevInit(const UpnpAddress* addresses, unsigned int count, VaskDeviceObserver* observer)
{
    // The lock has to exist before it can be taken, so these objects are made first. If a later
    // step of init fails they are kept, and the next init uses them again.
    if (g_module.lock == nullptr) {
        g_module.lock = new (std::nothrow) VaskLockID();
        g_module.stateMutex = new (std::nothrow) VaskMutex();
        g_module.inFlight = new (std::nothrow) VaskRefCounter();
        if (g_module.lock == nullptr || g_module.stateMutex == nullptr || g_module.inFlight == nullptr) {
            deleteSync();
            return VASK_ERR_NO_MEMORY;
        }
    }
    VaskLock lock(g_module.lock);
    if (readState() != 0) {
        return VASK_ERR_STATE;
    }
    if (addresses == nullptr || count == 0) {
        return VASK_ERR_INVALID;
    }
    for (unsigned int i = 0; i < count; ++i) {
        if (addresses[i].ipAddress == nullptr || !isDevicePort(addresses[i].port)) {
            return VASK_ERR_INVALID;
        }
        for (unsigned int j = 0; j < i; ++j) {
            // Only the IP addresses are compared, so the same address listed twice is refused even
            // with different ports, such as 80 and 8080.
            if (VaskUtil::IsAddressEqual(addresses[i].ipAddress, addresses[j].ipAddress)) {
                return VASK_ERR_INVALID;
            }
        }
    }
    g_module.addresses.reset(new (std::nothrow) UpnpAddress[count]);
    g_module.addressTexts.reset(new (std::nothrow) std::unique_ptr<char[]>[count]);
    int result = g_module.addresses && g_module.addressTexts ? (int)VASK_OK : (int)VASK_ERR_NO_MEMORY;
    for (unsigned int i = 0; result == VASK_OK && i < count; ++i) {
        // The texts are copied, so the caller's address array may go away after init.
        g_module.addressTexts[i].reset(vaskUtilStrDup(addresses[i].ipAddress));
        g_module.addresses[i].ipAddress = g_module.addressTexts[i].get();
        g_module.addresses[i].port = addresses[i].port;
        if (!g_module.addressTexts[i]) {
            result = VASK_ERR_NO_MEMORY;
        }
    }
    g_module.addressCount = count;
    if (result == VASK_OK) {
        g_module.ssdp.reset(new (std::nothrow) upnpSsdpDevice(observer));
        g_module.soap.reset(new (std::nothrow) upnpSoapServer());
        g_module.http.reset(new (std::nothrow)
                                upnpHttpServer(g_module.addresses.get(), count, false, observer));
        // The objects are checked together after all three creations; one that is missing or not
        // ready is reported as lack of memory.
        if (!g_module.ssdp || !g_module.ssdp->IsReady() || !g_module.soap || !g_module.http ||
            !g_module.http->IsReady()) {
            result = VASK_ERR_NO_MEMORY;
        }
    }
    if (result == VASK_OK) {
        result = g_module.soap->Initialize();
    }
    if (result == VASK_OK) {
        result = UpnpGenaDeviceInit(16, 10);
    }
    // The state is still 0 here, so after the release init can be called again.
    if (result != VASK_OK) {
        releaseStep();
        return result;
    }
    // Set last: calls that find state 1 or 2 use ssdp, soap and http without testing them for
    // null.
    setState(1);
    return VASK_OK;
}

int UpnpSsdpRegisterDeviceDescription(const char* path, const char* text)
{
    VaskLock lock(g_module.lock);
    // Descriptions are taken only between init and start; a running device refuses them.
    if (readState() != 1) {
        return VASK_ERR_STATE;
    }
    return g_module.ssdp->SetDeviceDescription(path, text);
}

int UpnpSsdpRegisterServiceDescription(const char* path, const char* text)
{
    VaskLock lock(g_module.lock);
    if (readState() != 1) {
        return VASK_ERR_STATE;
    }
    return g_module.ssdp->SetServiceDescription(path, text);
}

int UpnpSoapBindCallback(const char* controlPath, UpnpSoapActionCallback callback)
{
    VaskLock lock(g_module.lock);
    // Control paths are bound in the same window as the descriptions, before the HTTP server is
    // given the SOAP server.
    if (readState() != 1) {
        return VASK_ERR_STATE;
    }
    return g_module.soap->BindCallback(controlPath, callback);
}

int UpnpSetServerName(const char* osName, const char* osVersion, const char* productName,
                      const char* productVersion)
{
    VaskLock lock(g_module.lock);
    if (readState() != 1) {
        return VASK_ERR_STATE;
    }
    if (osName == nullptr || osVersion == nullptr || productName == nullptr || productVersion == nullptr) {
        return VASK_ERR_INVALID;
    }
    // The separators and the UPnP token add 12 characters and the terminator one, so 20 leaves
    // room to spare. Parts of 2, 1, 3 and 1 characters make a name of 19 in a buffer of 27.
    const size_t length =
        strlen(osName) + strlen(osVersion) + strlen(productName) + strlen(productVersion) + 20;
    // The four parts may have 978 characters together; 979 gives 999 and is refused.
    if (length >= 999) {
        return VASK_ERR_INVALID;
    }
    std::unique_ptr<char[]> name(new (std::nothrow) char[length]);
    if (!name) {
        return VASK_ERR_NO_MEMORY;
    }
    snprintf(name.get(), length, "%s/%s %s %s/%s", osName, osVersion, "UPnP/1.0", productName,
             productVersion);
    g_module.serverName = std::move(name);
    g_module.ssdp->SetServerName(g_module.serverName.get());
    g_module.http->SetServerName(g_module.serverName.get());
    return VASK_OK;
}

int UpnpSetHttpNac(VaskHttpNac* nac)
{
    VaskLock lock(g_module.lock);
    if (readState() != 1) {
        return VASK_ERR_STATE;
    }
    g_module.http->SetHttpNac(nac);
    // Both servers get the same object, but only the SSDP result reaches the caller.
    return g_module.ssdp->SetHttpNac(nac);
}

int UpnpSetPometDeviceInformation(PometDeviceInformation* info)
{
    // Cleared before anything can fail, so a null info or a failed build leaves both texts empty,
    // and the next start then skips the matching GENA and SSDP settings.
    g_module.serverInfo[0] = '\0';
    g_module.physicalUnitInfo[0] = '\0';
    if (info == nullptr) {
        return VASK_OK;
    }
    char* serverInfo = nullptr;
    char* physicalUnitInfo = nullptr;
    int result = VaskHttpUtil::BuildPometDeviceInformation(info, &serverInfo, &physicalUnitInfo);
    // The owners take the buffers before the result is tested, so they are freed on the error
    // return too.
    std::unique_ptr<char[]> serverOwner(serverInfo);
    std::unique_ptr<char[]> physicalOwner(physicalUnitInfo);
    if (result != VASK_OK) {
        return result;
    }
    // Longer texts are cut to fit: 128 characters here and 256 for the physical unit text.
    snprintf(g_module.serverInfo, sizeof(g_module.serverInfo), "%s", serverInfo != nullptr ? serverInfo : "");
    snprintf(g_module.physicalUnitInfo, sizeof(g_module.physicalUnitInfo), "%s",
             physicalUnitInfo != nullptr ? physicalUnitInfo : "");
    return VASK_OK;
}

void UpnpSsdpSetMulticastTtl(unsigned int ttl)
{
    // Read when SSDP is started, so a change on a running device waits for the next start.
    g_module.ttl = ttl;
}

int UpnpDevStart()
{
    if (g_module.lock == nullptr) {
        return VASK_ERR_STATE;
    }
    VaskLock lock(g_module.lock);
    if (readState() != 1) {
        return VASK_ERR_STATE;
    }
    // An empty text becomes null, which means that GENA and SSDP are not given it. The HTTP server
    // receives both texts even when they are empty.
    const char* physical = g_module.physicalUnitInfo[0] != '\0' ? g_module.physicalUnitInfo : nullptr;
    const char* server = g_module.serverInfo[0] != '\0' ? g_module.serverInfo : nullptr;
    int result = VASK_OK;
    if (physical != nullptr) {
        result = UpnpGenaDeviceSetXAvPhysicalUnitInfo(physical);
    }
    if (result == VASK_OK && server != nullptr) {
        result = UpnpGenaDeviceSetXAvServerInfo(server);
    }
    if (result == VASK_OK) {
        // The parts start in the order GENA, HTTP, SSDP. SSDP comes last because it makes the
        // device known on the network, and control points may then connect to the HTTP server at
        // once.
        result = UpnpGenaDeviceStart();
    }
    if (result == VASK_OK) {
        if (g_module.rootDirectory != nullptr) {
            g_module.http->SetRootDirectory(g_module.rootDirectory);
        }
        g_module.http->SetPometDeviceInformation(g_module.serverInfo, g_module.physicalUnitInfo);
        g_module.http->SetSoapServer(g_module.soap.get());
        result = g_module.http->Start();
    }
    if (result == VASK_OK && physical != nullptr) {
        result = g_module.ssdp->SetXAvPhysicalUnitInfo(physical);
    }
    if (result == VASK_OK && server != nullptr) {
        result = g_module.ssdp->SetXAvServerInfo(server);
    }
    if (result == VASK_OK) {
        result = g_module.ssdp->Start(g_module.addresses.get(), g_module.addressCount, g_module.ttl);
    }
    if (result != VASK_OK) {
        // Stops whatever had been started. The state stays 1, so start can be tried again or
        // finish called.
        stopStep();
        return result;
    }
    // Both fields change under one guard, so no reader sees state 2 together with stopped still
    // true.
    VaskMutexGuard guard(*g_module.stateMutex);
    g_module.stopped = false;
    g_module.state = 2;
    return VASK_OK;
}

int UpnpDevFinish()
{
    if (g_module.lock == nullptr) {
        return VASK_ERR_STATE;
    }
    {
        // Taking and dropping the lock waits for a configuring call that is under way. It is not
        // held further because deleteSync deletes it below.
        VaskLock lock(g_module.lock);
    }
    if (readState() == 0) {
        return VASK_ERR_STATE;
    }
    // Refuses new worker calls before the stop begins; those already counted are waited for below,
    // and the servers are released only after that.
    setState(0);
    int stop = stopStep();
    g_module.inFlight->Wait(0, -1, 50);
    int release = releaseStep();
    deleteSync();
    // The release runs even after a failed stop, and the error of the stop is the one reported
    // when both fail.
    return stop != VASK_OK ? stop : release;
}

// --- Calls from the running device.

int UpnpSoapReplyActionAnswer(const char* actionName, int count, Arguments** outArgs, const char* serviceType)
{
    InFlight ref;
    if (!started()) {
        return VASK_ERR_STATE;
    }
    // A count of 0 is valid with a null outArgs; SendResponse then gets a null array and 0.
    if (serviceType == nullptr || count < 0 || (count > 0 && outArgs == nullptr)) {
        return VASK_ERR_INVALID;
    }
    std::unique_ptr<UpnpArgument[]> array;
    if (count > 0) {
        array.reset(new (std::nothrow) UpnpArgument[count]);
        if (!array) {
            return VASK_ERR_NO_MEMORY;
        }
        // SendResponse takes one contiguous array, while the caller passes an array of pointers. A
        // null entry ends the call before anything is sent.
        for (int i = 0; i < count; ++i) {
            if (outArgs[i] == nullptr) {
                return VASK_ERR_INVALID;
            }
            array[i] = *outArgs[i];
        }
    }
    return g_module.soap->SendResponse(serviceType, actionName, array.get(), (unsigned int)count);
}

int UpnpSoapReplyError(const char* code, const char* description)
{
    InFlight ref;
    if (!started()) {
        return VASK_ERR_STATE;
    }
    int value = 0;
    if (!parseCode(code, &value)) {
        return VASK_ERR_INVALID;
    }
    return g_module.soap->SendErrorResponse(value, description);
}

int UpnpSoapReplyInvalidActionError()
{
    // Goes through UpnpSoapReplyError, so the state test and the in-flight reference apply here as
    // well.
    return UpnpSoapReplyError("401", "Invalid Action");
}

int UpnpSoapReplyOutOfMemoryError()
{
    return UpnpSoapReplyError("603", "Out of Memory");
}

int UpnpSoapSetResponseHeader(const char* name, const char* value)
{
    InFlight ref;
    if (!started()) {
        return VASK_ERR_STATE;
    }
    if (name == nullptr || value == nullptr) {
        return VASK_ERR_INVALID;
    }
    return g_module.soap->SetResponseHeader(name, value);
}

const char* UpnpSoapGetRequestHeader(const char* name)
{
    InFlight ref;
    return started() ? g_module.soap->GetRequestHeader(name) : nullptr;
}

VaskHttpAccessInfo* UpnpSoapGetAccessInfo()
{
    InFlight ref;
    return started() ? g_module.soap->GetAccessInfo() : nullptr;
}

const char* UpnpSoapGetClientAddress()
{
    InFlight ref;
    // Two cases give null: the device is not started, or the SOAP server has no client address.
    const VaskAddress* address = started() ? g_module.soap->GetClientAddress() : nullptr;
    return address != nullptr ? address->GetIpAddress() : nullptr;
}

const char* UpnpSoapGetLocalIpAddress()
{
    InFlight ref;
    const VaskAddress* address = started() ? g_module.soap->GetLocalAddress() : nullptr;
    return address != nullptr ? address->GetIpAddress() : nullptr;
}

PplTime UpnpSoapGetReceivedTime()
{
    InFlight ref;
    // The answer when the device is not started; the return type has no room for an error code.
    PplTime zero = {0, 0};
    return started() ? g_module.soap->GetReceivedTime() : zero;
}

int UpnpSsdpGetMyDescription(const char* path, const char** text)
{
    if (g_module.stateMutex == nullptr) {
        return VASK_ERR_STATE;
    }
    InFlight ref;
    {
        VaskMutexGuard guard(*g_module.stateMutex);
        // Wider than started(): descriptions can be read from init on, and also during a finish
        // until its stop step has set stopped.
        if (g_module.state == 0 && g_module.stopped) {
            return VASK_ERR_STATE;
        }
    }
    if (!g_module.ssdp) {
        return VASK_ERR_STATE;
    }
    return g_module.ssdp->GetDescription(path, text);
}

int UpnpSsdpNotify(UpnpSsdpNotifyCallback callback, void* userData, UpnpSsdpNotificationType type,
                   const upnpSsdpHeaderMap* headers)
{
    InFlight ref;
    // Notifications need a started device; in state 1 they are refused with VASK_ERR_STATE.
    if (!started()) {
        return VASK_ERR_STATE;
    }
    return g_module.ssdp->Notify(callback, userData, type, headers);
}
