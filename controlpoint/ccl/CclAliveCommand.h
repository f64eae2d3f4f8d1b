// The alive command: on the advertisement worker it stamps the UDN's access-control entry,
// fetches the device tree of an admitted device, caches the SCPDs of its services and
// reports the outcome to the control point, which then takes the tree with GetResult.
#ifndef CCL_ALIVE_COMMAND_H
#define CCL_ALIVE_COMMAND_H

#include "CclAdvertisementCommand.h"
#include "CclAliveCommandClient.h"

class CclDevice;
class UpnpCpGenericDevice;

class CclAliveCommand : public CclAdvertisementCommand
{
  public:
    // Kind alive, keyed by the UDN; the client is not owned.
    CclAliveCommand(CclAliveCommandClient* client, const char* udn);
    // Deletes the tree it still holds.
    ~CclAliveCommand() override;

    // Does nothing: a running fetch is not interrupted.
    void Stop() override {}
    // Runs without any control-point lock. A denied or pending UDN is not fetched: the
    // command is marked stopped and reports 0 without a tree. A failed fetch reports its
    // error; a failed SCPD cache reports the cache's code (the tree then dies with the
    // command); otherwise ExecuteEx runs and 0 is reported.
    void Execute() override;
    // Hook after a successful fetch and cache; does nothing here.
    virtual void ExecuteEx();
    // With a tree: its UDN, friendly name and MAC address go into the record where they
    // differ, the record takes the tree (UpdateDeviceProfile is called) and the command
    // takes the record's old one, deleted with the command. Without a tree: nothing.
    virtual void GetResult(CclDevice& record);
    // Whether the SCPD of a service of that type is cached; true for every type here.
    virtual bool IsServiceSupported(char const* serviceType) const;

    // Owned by the command until GetResult hands it over.
    UpnpCpGenericDevice* GetRemoteDevice() const { return m_remoteDevice; }

  protected:
    CclAliveCommandClient* aliveClient() const { return static_cast<CclAliveCommandClient*>(m_client); }
    // Caches every supported SCPD; 0 or the first failure.
    int cacheScpds();

    UpnpCpGenericDevice* m_remoteDevice; // owned
};

#endif
