// The fixed set of SOAP call slots of the pool, each reserved by a request id. An entry
// remembers the thread that reserved it: only that thread releases it.
#ifndef UPNP_SOAP_CLIENT_TABLE_H
#define UPNP_SOAP_CLIENT_TABLE_H

#include <cstdint>
#include <memory>

#include "PplThread.h"
#include "VaskLockID.h"
#include "upnpSoapClient.h"

class upnpSoapClientTable
{
  public:
    upnpSoapClientTable();
    virtual ~upnpSoapClientTable();

    // count free entries, each with an initialised instance: 0; 2002 or the instance's error.
    int Initialize(unsigned int count);
    // Closes and deletes every instance: 0.
    int Finalize();

    // Reserves the first free entry for id on the calling thread: 0; 4409 when an entry in
    // use has this id; 2003 when none is free or there are no entries.
    int AllocateSoapInstance(unsigned int id, upnpSoapClient** client);
    // The instance in use with this id: 0; 2003 when none.
    int GetSoapInstance(unsigned int id, upnpSoapClient** client);
    // The instance in use with this id, reserved by the calling thread: 0; 2003.
    int GetOwnSoapInstance(unsigned int id, upnpSoapClient** client);
    // Frees the entry of this id reserved by the calling thread: 0; 2003 when none.
    int FreeSoapInstance(unsigned int id);
    // The instance's Cancel for the entry in use with this id; 2003 when none.
    int CancelSoapInstance(unsigned int id);
    int CancelAll();

  private:
    upnpSoapClientTable(const upnpSoapClientTable&) = delete;
    upnpSoapClientTable& operator=(const upnpSoapClientTable&) = delete;

    struct Entry {
        bool inUse;
        uint32_t id;
        upnpSoapClient* client; // owned
        PplThread owner;        // the reserving thread, while in use
    };
    Entry* find(unsigned int id, bool ownOnly); // under the lock

    Entry* m_entries; // owned
    uint32_t m_size;
    std::unique_ptr<VaskLockID> m_lock; // guards the entries
};

#endif
