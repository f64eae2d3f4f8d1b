// The application-facing control point: it observes the generic control point and turns
// advertisements into alive, byebye and M-SEARCH commands on two executors, offers fetched
// devices to the access-control table and keeps the device list current. The application
// derives from it and supplies the five factory operations.
#ifndef CCL_CONTROL_POINT_H
#define CCL_CONTROL_POINT_H

#include <stdint.h>

#include <atomic>
#include <memory>

#include "CclAliveCommandClient.h"
#include "CclByebyeCommandClient.h"
#include "CclMSearchCommandClient.h"
#include "CclNacAliveHandler.h"
#include "CclNacListener.h"
#include "CclNacVisitor.h"
#include "CclRejectedExecutionListener.h"
#include "PplThread.h"
#include "UpnpCpObserver.h"
#include "VaskArrayListT.h"
#include "VaskMutex.h"

class CclAdvertisementCommand;
class CclAliveCommand;
class CclByebyeCommand;
class CclDevice;
class CclDeviceList;
class CclMSearchCommand;
class CclNac;
class CclNacEntry;
class CclNacEvent;
class CclThreadPoolExecutor;
class UpnpCpSsdpInfo;
class UpnpDevResponseInfo;
class UpnpGenericCP;

// Lock order: the table mutex, its listener mutex, the device-list mutex, the device list's
// listener mutex, then the listeners' own (the GENA manager's). The pending mutex is never
// taken with the device-list mutex held, and always before an executor's and its queue's.
//
// Before deleting it, the owner stops the generic control point (which delivers state 2 and
// fences observer calls in flight); the command executors must still run, so that queued
// commands are disposed of.
class CclControlPoint : public CclRejectedExecutionListener,
                        public UpnpCpObserver,
                        public CclNacListener,
                        public CclNacAliveHandler,
                        public CclNacVisitor,
                        public CclAliveCommandClient,
                        public CclByebyeCommandClient,
                        public CclMSearchCommandClient
{
  public:
    static constexpr int m_DEFAULT_PENDING_LIMIT = 128;

    // Registers with the table (mask 2) and as the generic control point's observer, both
    // outside the device-list mutex.
    CclControlPoint(UpnpGenericCP& genericCP, CclNac& nac, CclDeviceList& deviceList,
                    CclThreadPoolExecutor& advertisementExecutor, CclThreadPoolExecutor& msearchExecutor,
                    int pendingLimit);
    ~CclControlPoint() override;

    bool IsMemoryAllocated() const { return m_pending != nullptr; }
    // Without the mutex (it may be held by the caller).
    bool IsActivated() const { return m_activated.load(); }
    // Creates and sends an M-SEARCH command; false, and nothing sent, while deactivated.
    bool RequestMSearch(unsigned int mx, char const* target);
    // Every allowed entry of the table becomes a record in state 3.
    bool LoadNacEntries();

    // The mutex that guards the device list and its records; the owner holds it across
    // every action call and snapshot.
    VaskMutex& GetDeviceListMutex() { return m_deviceListMutex; }
    CclDeviceList& GetDeviceList() { return m_deviceList; }
    UpnpGenericCP& GetGenericCP() { return m_genericCP; }
    CclNac& GetNac() { return m_nac; }

    static int ConvertErrorCode(CclDevice* device, int code);
    static void DeleteDeviceInfo(UpnpDevResponseInfo* info);

    void RejectedExecution(VaskThreadRunnable* task, VaskThreadPoolExecutor& executor) override;
    void NotifyStateChange(int state) override;
    void NotifyAdvertisement(UpnpCpSsdpInfo* info, void* userData) override;
    void EntryChanged(CclNacEvent& event) override;
    void ModeChanged(bool autoMode) override;
    void HandleAlive(VaskString const& udn, VaskNacState state, CclNacEntry const& entry,
                     CclDevice* device) override;
    bool Visit(VaskString const& udn, CclNacEntry const& entry, VaskNacState state) override;
    void Dispose(CclAdvertisementCommand* command) override;
    void CommandPerformed(CclAliveCommand& command, int error) override;
    void CommandPerformed(CclByebyeCommand& command) override;
    void CommandPerformed(CclMSearchCommand& command) override;
    UpnpCpGenericDevice* GetCpDevice(char const* udn, int* error) override;
    VaskNacState TouchNacEntry(char const* udn) override;
    void ExecuteMSearch(CclMSearchCommand& command) override;

    virtual bool IsSupported(char const* deviceType) const = 0;
    // A new record from the entry (state 2, error 0); an empty one for null.
    virtual CclDevice* CreateDevice(CclNacEntry const* entry) = 0;
    virtual CclAdvertisementCommand* CreateAliveCommand(UpnpCpSsdpInfo const& info) = 0;
    virtual CclAdvertisementCommand* CreateByebyeCommand(UpnpCpSsdpInfo const& info) = 0;
    // A null target means the application's default search target.
    virtual CclAdvertisementCommand* CreateMSearchCommand(unsigned int mx, char const* target) = 0;

    // Waits until every command sent has been disposed of. A derived class calls it first in
    // its destructor, so that no worker calls into an object already half destroyed; the
    // base destructor waits again (then at once) for owners that do not.
    void WaitForPendingCommands();

    // Commands sent and not yet disposed of (for tests and diagnostics).
    int GetPendingCount();

  protected:
    // Sends the command to the executor unless the pending limit is reached (the command is
    // then deleted at once). False for null or a deleted command.
    bool SendCommand(CclAdvertisementCommand* command, CclThreadPoolExecutor& executor);

  private:
    CclControlPoint(const CclControlPoint&) = delete;
    CclControlPoint& operator=(const CclControlPoint&) = delete;

    void addRecord(CclDevice* device); // with the device-list mutex held; deletes a refused one

    UpnpGenericCP& m_genericCP;
    CclNac& m_nac;
    CclDeviceList& m_deviceList;
    VaskMutex m_deviceListMutex;
    CclThreadPoolExecutor& m_advertisementExecutor;
    CclThreadPoolExecutor& m_msearchExecutor;
    int32_t m_pendingLimit;
    std::unique_ptr<VaskArrayListT<CclAdvertisementCommand*>> m_pending;
    VaskMutex m_pendingMutex; // guards the pending list and the waiting flag
    // Written under the device-list mutex; read without it, so that the SSDP listener never
    // waits behind an action that holds the mutex.
    std::atomic<bool> m_activated;
    bool m_waiting;
    PplSem m_disposal;
    bool m_nacRegistered;
};

#endif
