// The media server's launcher: the transition table and the actions that start, restart and
// stop the streaming server and the MediaServer device.
#include "VaskImsLauncher.h"

#include <string.h>

#include <memory>
#include <new>

#include "VaskImsInterface.h"
#include "VaskImsMediaServer.h"
#include "VaskStatus.h"
#include "VaskUtil.h"
#include "vaskImsEvFriendlyName.h"
#include "vaskImsSpec.h"

namespace
{

typedef VaskImsLauncher L;

// Lets a launcher method stand in a table typed for the base class. Calling it is defined only
// when the machine object really is a VaskImsLauncher, so m_TransTable must not be handed to
// another kind of VaskStt.
VaskStt::Action act(void (VaskImsLauncher::*member)())
{
    return static_cast<VaskStt::Action>(member);
}

// Indexed by state number. The first seven values are SR * 4 + FN * 2 + NW, so ST_SR1_FN1_NW0 is 4
// + 2 + 0 = 6. All three set would give 7, the place ST_STARTING takes.
const char* const kStateNames[VaskImsLauncher::NUMBER_OF_STATES] = {
    "ST_SR0_FN0_NW0", "ST_SR0_FN0_NW1", "ST_SR0_FN1_NW0", "ST_SR0_FN1_NW1", "ST_SR1_FN0_NW0",
    "ST_SR1_FN0_NW1", "ST_SR1_FN1_NW0", "ST_STARTING",    "ST_STARTED",     "ST_ERROR",
};

// Must keep the order of the event ids, which is also the column order of m_TransTable.
const char* const kEventNames[VaskImsLauncher::NUMBER_OF_EVENTS] = {
    "EV_NW_DOWN", "EV_NW_UPDATE", "EV_SET_FN", "EV_START", "EV_STOP", "EV_SUCCESS", "EV_FAILURE",
};

// The IP text of a device address: at most this many characters.
const size_t kIpTextMax = VASK_IMS_ADDRESS_SIZE - 1;

} // namespace

// The null action sends Dispatch to Ignore before it looks at the next state, so the 0 here is not
// a move to state 0.
#define IGN                                                                                                  \
    {                                                                                                        \
        0, nullptr                                                                                           \
    }
// This cell has an action, so its next state is assigned. Naming ST_STARTING keeps the machine
// waiting, and for that reason the macro fits row 7 only.
#define REJ                                                                                                  \
    {                                                                                                        \
        ST_STARTING, &VaskStt::CantHappen                                                                    \
    }
// Records that a condition came or went with no work to do: EV_START in state 0 leads to 4, since
// name and network are still absent.
#define NOP(s)                                                                                               \
    {                                                                                                        \
        s, &VaskStt::DoNothing                                                                               \
    }
// The state s is entered even when fn fails. Actions that lead to 7 therefore post EV_SUCCESS or
// EV_FAILURE to tell the real outcome.
#define DO(s, fn)                                                                                            \
    {                                                                                                        \
        s, act(&L::fn)                                                                                       \
    }

// clang-format off
const VaskStt::StateTransition VaskImsLauncher::m_TransTable[NUMBER_OF_STATES * NUMBER_OF_EVENTS] = {
    // columns: EV_NW_DOWN, EV_NW_UPDATE, EV_SET_FN, EV_START, EV_STOP, EV_SUCCESS, EV_FAILURE
    /* 0 */ IGN, DO(1, setNwIf), DO(2, setFN), NOP(4), IGN, IGN, IGN,
    /* 1 */ NOP(0), DO(1, setNwIf), DO(3, setFN), NOP(5), IGN, IGN, IGN,
    /* 2 */ IGN, DO(3, setNwIf), DO(2, setFN), NOP(6), IGN, IGN, IGN,
    /* 3 */ NOP(2), DO(3, setNwIf), DO(3, setFN), DO(7, startServer), IGN, IGN, IGN,
    /* 4 */ IGN, DO(5, setNwIf), DO(6, setFN), IGN, NOP(0), IGN, IGN,
    /* 5 */ NOP(4), DO(5, setNwIf), DO(7, setFN_startServer), IGN, NOP(1), IGN, IGN,
    /* 6 */ IGN, DO(7, setNwIf_startServer), DO(6, setFN), IGN, NOP(2), IGN, IGN,
    /* 7 */ REJ, REJ, REJ, REJ, REJ, NOP(8), NOP(9),
    /* 8 */ DO(6, stopServer), DO(7, setNwIf_restartServer), DO(7, setFN_restartServer),
            IGN, DO(3, stopServer), IGN, IGN,
    /* 9 */ NOP(6), DO(7, setNwIf_startServer), DO(7, setFN_startServer),
            DO(7, startServer), NOP(3), IGN, IGN,
};
// clang-format on

#undef IGN
#undef REJ
#undef NOP
#undef DO

#define EMPTY                                                                                                \
    {                                                                                                        \
        &VaskStt::DoNothing, &VaskStt::DoNothing                                                             \
    }
// No state has entry or exit work, but the table still matters: given a null one, Dispatch would
// set the new state before the action instead of after it.
const VaskStt::StateAction VaskImsLauncher::m_ActTable[NUMBER_OF_STATES] = {
    EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, EMPTY,
};
#undef EMPTY

VaskImsLauncher::VaskImsLauncher(MsDBManager* db, VaskHttpNac* nac, VaskFsmEventDispatcher* dispatcher,
                                 VaskImsDeviceDescription* description, VaskImsServiceFactory* serviceFactory,
                                 VaskImsSSLauncher* ssLauncher)
    : VaskStt(ST_SR0_FN0_NW0, NUMBER_OF_STATES, NUMBER_OF_EVENTS, m_TransTable, m_ActTable), m_database(db),
      m_nac(nac), m_dispatcher(dispatcher), m_description(description), m_serviceFactory(serviceFactory),
      m_ssLauncher(ssLauncher), m_mediaServer(nullptr), m_requested(nullptr), m_active(nullptr),
      m_streamingStarted(false)
{
}

// Takes the device down before the streaming server, as stopServer does, but without reporting
// failure codes.
VaskImsLauncher::~VaskImsLauncher()
{
    if (m_mediaServer != nullptr) {
        m_mediaServer->FinishDevice();
        delete m_mediaServer;
        m_mediaServer = nullptr;
        stopped();
    }
    // The flag is set by a start and cleared by stopServer or a failed start, so a streaming
    // server that was already finished is not stopped again.
    if (m_streamingStarted && m_ssLauncher != nullptr) {
        m_ssLauncher->Stop();
    }
    delete m_requested;
    delete m_active;
}

const char* VaskImsLauncher::GetStateName(int state)
{
    return state >= 0 && state < NUMBER_OF_STATES ? kStateNames[state] : "Unknown State";
}

const char* VaskImsLauncher::GetEventName(int event)
{
    return event >= 0 && event < NUMBER_OF_EVENTS ? kEventNames[event] : "Unknown Event";
}

// A streaming failure returns early and leaves the description uninitialised. A missing
// description is an error, while a missing streaming launcher is not.
int VaskImsLauncher::Init()
{
    int rc = initStreamingServer();
    if (rc != VASK_OK) {
        return rc;
    }
    if (m_description == nullptr) {
        return VASK_ERR_FAILURE;
    }
    return m_description->Init();
}

int VaskImsLauncher::initStreamingServer()
{
    if (m_ssLauncher == nullptr) {
        return VASK_OK;
    }
    vaskImsSpec* spec = vaskImsSpec::GetInstance(nullptr);
    if (spec == nullptr) {
        error(VASK_ERR_NO_MEMORY);
        return VASK_ERR_NO_MEMORY;
    }
    const char* os = spec->GetOsName();
    const char* osVersion = spec->GetOsVersion();
    const char* product = spec->GetProductName();
    const char* productVersion = spec->GetProductVersion();
    // These four texts are required. The server info and the contents root are passed on as they
    // come.
    if (os == nullptr || osVersion == nullptr || product == nullptr || productVersion == nullptr) {
        error(VASK_ERR_FAILURE);
        return VASK_ERR_FAILURE;
    }
    int rc = m_ssLauncher->Init(os, osVersion, product, productVersion, spec->GetX_AV_Server_Info(),
                                spec->GetContentsRoot(), m_nac);
    if (rc != VASK_OK) {
        error(rc);
    }
    return rc;
}

// Keeps its own copy because Dispatch drops the event once the action returns. A missing or wrong
// payload leaves the previous list in place.
void VaskImsLauncher::setNwIf()
{
    const VaskFsmEvent* event = GetEvent();
    if (event == nullptr || event->m_payload == nullptr ||
        event->m_payload->GetType() != VASK_IMS_PAYLOAD_NWIF_LIST) {
        return;
    }
    const vaskImsEvNwIfList* list = static_cast<const vaskImsEvNwIfList*>(event->m_payload);
    // The old list goes first, so a failed copy ends with null rather than outdated addresses, and
    // the next startStreamingServer then fails with VASK_ERR_FAILURE.
    delete m_requested;
    m_requested = new (std::nothrow) vaskImsEvNwIfList(*list);
    // A partial copy would start the servers on part of the addresses.
    if (m_requested != nullptr && !m_requested->IsValid()) {
        delete m_requested;
        m_requested = nullptr;
    }
    if (m_requested == nullptr) {
        error(VASK_ERR_NO_MEMORY);
    }
}

// Changes text that a device reads by pointer, so no device may exist here. In ST_STARTED the
// table therefore uses setFN_restartServer instead.
void VaskImsLauncher::setFN()
{
    const VaskFsmEvent* event = GetEvent();
    if (event == nullptr || event->m_payload == nullptr ||
        event->m_payload->GetType() != VASK_IMS_PAYLOAD_FRIENDLY_NAME || m_description == nullptr) {
        return;
    }
    const char* name = static_cast<const vaskImsEvFriendlyName*>(event->m_payload)->GetFriendlyName();
    if (name != nullptr) {
        m_description->ModifyFriendlyName(name);
    }
}

// The streaming server comes first because it fills m_active, which startMediaServer needs. Each
// path tries to post one outcome, since ST_STARTING is left by nothing else.
void VaskImsLauncher::startServer()
{
    if (m_mediaServer != nullptr) {
        // ST_STARTING must still receive its outcome.
        EnqueueSelf(EV_SUCCESS);
        return;
    }
    m_streamingStarted = true;
    if (startStreamingServer() == VASK_OK) {
        if (startMediaServer() == VASK_OK) {
            started();
            return;
        }
        // Without the device the streaming server is taken down too, so a retry from ST_ERROR
        // builds both again.
        finishStreamingServer();
    }
    EnqueueSelf(EV_FAILURE);
    m_streamingStarted = false;
}

// startServer runs even when the list could not be copied: the machine enters ST_STARTING
// regardless and needs the EV_FAILURE that results.
void VaskImsLauncher::setNwIf_startServer()
{
    setNwIf();
    startServer();
}

void VaskImsLauncher::setFN_startServer()
{
    setFN();
    startServer();
}

// Undoes a start in reverse order. Failure codes go to the error callbacks only, because the table
// changes state whatever they are.
void VaskImsLauncher::stopServer()
{
    finishMediaServer();
    finishStreamingServer();
    m_streamingStarted = false;
    stopped();
}

// The new list can be stored while the servers run, as they were built on m_active. stopServer
// must precede startServer, which builds nothing while m_mediaServer is set.
void VaskImsLauncher::setNwIf_restartServer()
{
    setNwIf();
    stopServer();
    startServer();
}

void VaskImsLauncher::setFN_restartServer()
{
    // The streaming server keeps running: only the device carries the name.
    finishMediaServer();
    stopped();
    // Only now is the old device deleted, so the description may change.
    setFN();
    m_streamingStarted = false;
    // Reuses m_active from the last start, so the addresses stay the same and only the device is
    // rebuilt.
    if (startMediaServer() != VASK_OK) {
        finishStreamingServer();
        EnqueueSelf(EV_FAILURE);
        return;
    }
    m_streamingStarted = true;
    started();
}

// Without a streaming launcher only the active list is taken, so that the device still starts.
int VaskImsLauncher::startStreamingServer()
{
    vaskImsSpec* spec = vaskImsSpec::GetInstance(nullptr);
    if (spec == nullptr) {
        error(VASK_ERR_NO_MEMORY);
        return VASK_ERR_NO_MEMORY;
    }
    unsigned int port = spec->GetStreamingPortNumber();
    delete m_active;
    m_active = nullptr;
    if (m_requested == nullptr) {
        error(VASK_ERR_FAILURE);
        return VASK_ERR_FAILURE;
    }
    // A separate copy, because startMediaServer overwrites the ports in it and a later
    // EV_NW_UPDATE replaces m_requested while the servers still run.
    m_active = new (std::nothrow) vaskImsEvNwIfList(*m_requested);
    if (m_active == nullptr || !m_active->IsValid()) {
        delete m_active;
        m_active = nullptr;
        error(VASK_ERR_NO_MEMORY);
        return VASK_ERR_NO_MEMORY;
    }
    if (m_ssLauncher == nullptr) {
        return VASK_OK;
    }
    // An empty list passes null, since there is no element 0 to take the address of.
    const VaskImsNwAddress* list = m_ssLauncher->SetIpAddressList(
        m_active->GetCount() > 0 ? &m_active->GetNwAddress(0) : nullptr, m_active->GetCount(), port);
    if (list == nullptr) {
        error(VASK_ERR_NO_MEMORY);
        return VASK_ERR_NO_MEMORY;
    }
    int rc = m_ssLauncher->Start(list, m_ssLauncher->GetIpAddressCount());
    if (rc != VASK_OK) {
        error(rc);
    }
    return rc;
}

int VaskImsLauncher::finishStreamingServer()
{
    if (m_ssLauncher == nullptr) {
        return VASK_OK;
    }
    int rc = m_ssLauncher->Stop();
    if (rc != VASK_OK) {
        error(rc);
    }
    return rc;
}

// Builds the device in a local owner and stores it in m_mediaServer only after StartDevice
// succeeded. Every failure path reports its code once and leaves m_mediaServer null.
int VaskImsLauncher::startMediaServer()
{
    vaskImsSpec* spec = vaskImsSpec::GetInstance(nullptr);
    if (spec == nullptr) {
        error(VASK_ERR_NO_MEMORY);
        return VASK_ERR_NO_MEMORY;
    }
    if (m_active == nullptr || m_description == nullptr) {
        error(VASK_ERR_FAILURE);
        return VASK_ERR_FAILURE;
    }
    // Written before GetBuffer, so the fetched document carries the new UDN. An empty one keeps
    // what the description has.
    const char* udn = m_active->GetUDN();
    if (udn != nullptr && udn[0] != '\0') {
        m_description->ModifyUDN(udn);
    }
    const unsigned int count = m_active->GetCount();
    const uint16_t corePort = spec->GetCorePortNumber();
    // The streaming port was passed separately to SetIpAddressList; from here the records hold the
    // device's port.
    for (unsigned int i = 0; i < count; ++i) {
        m_active->GetNwAddress(i).port = corePort;
    }
    const char* buffer = nullptr;
    m_description->GetBuffer(&buffer);
    const char* root = m_description->GetDocumentRoot();
    const char* path = m_description->GetFilePath();
    if (buffer == nullptr || root == nullptr || path == nullptr) {
        error(VASK_ERR_FAILURE);
        return VASK_ERR_FAILURE;
    }

    // Asks for at least one element, and the trailing parentheses zero them all.
    std::unique_ptr<UpnpAddress[]> addresses(new (std::nothrow) UpnpAddress[count > 0 ? count : 1]());
    std::unique_ptr<std::unique_ptr<char[]>[]> texts(new (std::nothrow) std::unique_ptr<char[]>[count + 1]);
    if (!addresses || !texts) {
        error(VASK_ERR_NO_MEMORY);
        return VASK_ERR_NO_MEMORY;
    }
    for (unsigned int i = 0; i < count; ++i) {
        const VaskImsNwAddress& record = m_active->GetNwAddress(i);
        texts[i].reset(vaskUtilStrDup(record.ipAddress != nullptr ? record.ipAddress : "", kIpTextMax));
        if (!texts[i]) {
            error(VASK_ERR_NO_MEMORY);
            return VASK_ERR_NO_MEMORY;
        }
        // Only borrowed: texts must live until createMediaServer has returned.
        addresses[i].ipAddress = texts[i].get();
        addresses[i].port = static_cast<int>(record.port);
    }

    bool initialised = false;
    std::unique_ptr<UpnpDevice> device(
        createMediaServer(addresses.get(), count, root, path, buffer, &initialised));
    addresses.reset();
    texts.reset();
    if (!device) {
        error(VASK_ERR_NO_MEMORY);
        return VASK_ERR_NO_MEMORY;
    }
    if (!initialised || !device->IsMemoryAllocated()) {
        device.reset();
        error(VASK_ERR_NO_MEMORY);
        return VASK_ERR_NO_MEMORY;
    }
    const char* os = spec->GetOsName();
    const char* osVersion = spec->GetOsVersion();
    const char* product = spec->GetProductName();
    const char* productVersion = spec->GetProductVersion();
    if (os == nullptr || osVersion == nullptr || product == nullptr || productVersion == nullptr) {
        device.reset();
        error(VASK_ERR_FAILURE);
        return VASK_ERR_FAILURE;
    }
    // Each further step runs only while rc is VASK_OK, so the first failure code is the one
    // reported. All settings are made before StartDevice.
    int rc = device->SetDeviceInfo(os, osVersion, product, productVersion);
    if (rc == VASK_OK) {
        PometDeviceInformation* info = spec->GetX_AV_Server_Info();
        if (info != nullptr) {
            rc = device->SetPometDeviceInfo(info);
        }
    }
    if (rc == VASK_OK && m_nac != nullptr) {
        rc = device->SetHttpNac(m_nac);
    }
    if (rc == VASK_OK) {
        rc = device->StartDevice();
    }
    if (rc != VASK_OK) {
        // Stops whatever the device stack started before its services go.
        device->FinishDevice();
        device.reset();
        error(rc);
        return rc;
    }
    m_mediaServer = device.release();
    return VASK_OK;
}

// The device is deleted even when FinishDevice fails, so a later start does not find it and skip
// building a new one.
int VaskImsLauncher::finishMediaServer()
{
    if (m_mediaServer == nullptr) {
        return VASK_OK;
    }
    int rc = m_mediaServer->FinishDevice();
    if (rc != VASK_OK) {
        error(rc);
    }
    delete m_mediaServer;
    m_mediaServer = nullptr;
    return rc;
}

// An override must set *initialised to true itself, or startMediaServer discards its device.
UpnpDevice* VaskImsLauncher::createMediaServer(const UpnpAddress* addresses, unsigned int count,
                                               const char* documentRoot, const char* filePath,
                                               const char* description, bool* initialised)
{
    VaskImsMediaServer* device = new (std::nothrow) VaskImsMediaServer(
        addresses, count, documentRoot, filePath, description, m_serviceFactory, m_database);
    *initialised = device != nullptr && device->GetInitResult() == VASK_OK;
    return device;
}

// Queues the outcome instead of dispatching it, because Dispatch stores ST_STARTING only after the
// running action returns. Handled earlier, the event would meet the old state's row, where it is
// ignored.
int VaskImsLauncher::EnqueueSelf(VaskImsEventId id)
{
    if (m_dispatcher == nullptr) {
        error(VASK_ERR_FAILURE);
        return VASK_ERR_FAILURE;
    }
    VaskFsmEvent* event = new (std::nothrow) VaskFsmEvent(id, nullptr, VASK_IMS_PRIORITY_OUTCOME);
    if (event == nullptr) {
        error(VASK_ERR_NO_MEMORY);
        return VASK_ERR_NO_MEMORY;
    }
    int rc = m_dispatcher->Enqueue(*event);
    if (rc != VASK_OK) {
        // A refused event still belongs to this method.
        delete event;
        error(rc);
    }
    return rc;
}

// EV_SUCCESS is queued before the callbacks run, so it does not wait for them and a stop request
// made from one is queued after it.
void VaskImsLauncher::started()
{
    EnqueueSelf(EV_SUCCESS);
    VaskImsInterface::NotifyInstanceStarted();
}

void VaskImsLauncher::stopped()
{
    VaskImsInterface::NotifyInstanceStopped();
}

// Only reports: it neither changes the state nor posts EV_FAILURE, so callers must still return
// the code or post the event.
void VaskImsLauncher::error(int code)
{
    VaskImsInterface::NotifyInstanceError(code);
}
