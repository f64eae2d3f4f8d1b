// The control point's pool of SOAP call slots. A caller-chosen request id reserves one slot
// from SendRequest to FreeRequest, so several calls run at once and each can be cancelled
// by its id from another thread. Every SendRequest must be followed by FreeRequest with the
// same id on the same thread, whatever SendRequest returned.
#ifndef UPNP_SIMUL_SOAP_CLIENT_H
#define UPNP_SIMUL_SOAP_CLIENT_H

#include <memory>

#include "UpnpArgument.h"
#include "VaskHttpHeaderLine.h"
#include "VaskLockID.h"
#include "VaskMutex.h"
#include "VaskRefCounter.h"

class upnpSoapClientTable;

class UpnpSimulSoapClient
{
  public:
    UpnpSimulSoapClient();
    // The owner calls Finalize first; slots still there are deleted without waiting.
    virtual ~UpnpSimulSoapClient();

    // Copies sent with every later call; null clears. 0; 2002.
    int SetXAvPhysicalUnitInfo(const char* value);
    int SetXAvClientInfo(const char* value);

    // count slots: 0; 2004 when initialised already; 2002 or a slot's error.
    int Initialize(unsigned int count);
    // Cancels every call and waits until each was freed, then deletes the slots: 0; 2004.
    int Finalize();

    // As upnpSoapClient::SendRequest, plus 2004 (not initialised), 2003 (bad arguments or
    // no free slot) and 4409 (id in use). The outputs stay valid until FreeRequest.
    int SendRequest(unsigned int id, const char* host, int port, const char* path, const char* serviceType,
                    const char* actionName, const UpnpArgument* in, int inCount, UpnpArgument** out,
                    int* outCount, int* errorCode, const char** errorDescription);
    // Ends the call of that id reserved by the calling thread: frees its outputs, closes its
    // connection and releases the slot. 2003 when this thread holds no slot of that id (the
    // call is still counted as ended); 2004 without table.
    int FreeRequest(unsigned int id, UpnpArgument* out, int outCount, const char* errorDescription);
    // Makes that id's exchange end with 2007: 0; 2000 when cancelled already; 2003; 2004.
    int Cancel(unsigned int id);

    // The response head of that id's call, between SendRequest and FreeRequest.
    unsigned int GetResponseHeaderNum(unsigned int id);
    const VaskHttpHeaderLine* GetResponseHeaderLine(unsigned int id, unsigned int index);

  private:
    UpnpSimulSoapClient(const UpnpSimulSoapClient&) = delete;
    UpnpSimulSoapClient& operator=(const UpnpSimulSoapClient&) = delete;

    bool hasSync() const { return m_mutex && m_lock && m_counter; }
    int setXAv(char** field, const char* value);
    upnpSoapClientTable* table(); // under the mutex; null when not initialised

    bool m_initialised;                        // guarded by m_mutex
    std::unique_ptr<VaskMutex> m_mutex;        // the initialised flag, the table pointer, the X-AV copies
    std::unique_ptr<VaskLockID> m_lock;        // Initialize, Finalize and the X-AV setters
    std::unique_ptr<VaskRefCounter> m_counter; // calls between SendRequest and FreeRequest
    upnpSoapClientTable* m_table;              // owned while initialised
    char* m_physicalUnitInfo;                  // owned
    char* m_clientInfo;                        // owned
};

#endif
