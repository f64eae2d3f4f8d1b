// The media server's ConnectionManager: SourceProtocolInfo is the media database's protocolInfo
// list and follows its changes.
#ifndef VASK_IMS_CONNECTION_MANAGER_H
#define VASK_IMS_CONNECTION_MANAGER_H

#include "MsDBManager.h"
#include "UpnpConnectionManager.h"

class VaskImsConnectionManager : public UpnpConnectionManager
{
  public:
    enum { PROTOCOL_INFO_SIZE = 8192 };

    // Not owned. Registers UpdateProtocolInfo with the database's common part.
    explicit VaskImsConnectionManager(MsDBManager* db);
    // Removes the callback first.
    ~VaskImsConnectionManager() override;

    virtual int Init() { return 0; }

    // The database's protocolInfo callback; self is the service.
    static void UpdateProtocolInfo(void* self);
    // The entries joined by commas into buffer (size bytes); false (buffer empty) without a
    // common part or entries, on a database error or when the list does not fit.
    bool getProtocolInfo(unsigned size, char* buffer);
    bool IsInitialised() const { return m_initialised; }

  private:
    MsDBManager* m_pDatabase;
    bool m_initialised;
    bool m_callbackAdded;
};

#endif
