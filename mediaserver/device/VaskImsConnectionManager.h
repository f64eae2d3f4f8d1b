// The media server's ConnectionManager: SourceProtocolInfo is the media database's protocolInfo
// list and follows its changes.
#ifndef VASK_IMS_CONNECTION_MANAGER_H
#define VASK_IMS_CONNECTION_MANAGER_H

#include <atomic>

#include "MsDBManager.h"
#include "UpnpConnectionManager.h"

class VaskImsConnectionManager : public UpnpConnectionManager
{
  public:
    enum { PROTOCOL_INFO_SIZE = 8192 };

    // Not owned. Reads the protocolInfo list into SourceProtocolInfo.
    explicit VaskImsConnectionManager(MsDBManager* db);
    // Removes the callback first.
    ~VaskImsConnectionManager() override;
    // As VaskImsContentDirectory::RemoveCallback.
    void RemoveCallback();

    // Registers UpdateProtocolInfo with the database's common part. 0.
    virtual int Init();

    // The database's protocolInfo callback; self is the service.
    static void UpdateProtocolInfo(void* self);
    // The entries joined by commas into buffer (size bytes); false (buffer empty) without a
    // common part or entries, on a database error or when the list does not fit.
    bool getProtocolInfo(unsigned size, char* buffer);
    bool IsInitialised() const { return m_initialised.load(); }

  private:
    MsDBManager* m_pDatabase;
    // Set after the callback was registered, which may already run on a database thread.
    std::atomic<bool> m_initialised;
    bool m_callbackAdded;
    bool m_baseReady;
    bool m_listRead;
};

#endif
