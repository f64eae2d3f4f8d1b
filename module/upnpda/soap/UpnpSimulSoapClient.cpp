// The SOAP client pool. Lock order: the pool's lock, its mutex, the table's lock. Finalize
// holds the lock while it waits for the calls in flight, so no call path takes the lock.
#include "UpnpSimulSoapClient.h"

#include <new>

#include "UpnpStatus.h"
#include "VaskLock.h"
#include "VaskRef.h"
#include "VaskUtil.h"
#include "upnpSoapClientTable.h"

namespace
{
// Runs SOAP calls in slots picked by request id, using a counter to keep the slot table alive.
// SendRequest raises the counter, reserves a slot, adds the X-AV headers and runs the exchange;
// FreeRequest releases the slot and lowers the counter. Cancel and the header getters hold the
// counter only while they run. Finalize first clears the initialised flag, so that table() gives
// out no more pointers, then cancels the calls, waits for the counter to reach zero and deletes
// the table.
const int kFinalizePollMs = 50;
}

// Any of the three synchronisation objects may be null when memory is short. The constructor
// cannot report that, so the methods test hasSync and return 2002.
UpnpSimulSoapClient::UpnpSimulSoapClient()
    : m_initialised(false), m_mutex(new (std::nothrow) VaskMutex()), m_lock(new (std::nothrow) VaskLockID()),
      m_counter(new (std::nothrow) VaskRefCounter()), m_table(nullptr), m_physicalUnitInfo(nullptr),
      m_clientInfo(nullptr)
{
}

UpnpSimulSoapClient::~UpnpSimulSoapClient()
{
    // An owner that skipped Finalize has no call in flight either: nothing else may still
    // use the slots.
    delete m_table;
    delete[] m_physicalUnitInfo;
    delete[] m_clientInfo;
}

int UpnpSimulSoapClient::setXAv(char** field, const char* value)
{
    if (!hasSync()) {
        return VASK_ERR_NO_MEMORY;
    }
    // Held by Finalize during its whole wait, so a setter called meanwhile blocks until the pool
    // is shut down.
    VaskLock lock(m_lock.get());
    // The copy is made before the old text is touched, so a 2002 leaves the previous value in
    // force. A null value leaves copy null, which clears the field.
    char* copy = nullptr;
    if (value) {
        copy = vaskUtilStrDup(value);
        if (!copy) {
            return VASK_ERR_NO_MEMORY;
        }
    }
    // SendRequest reads the fields under this mutex, so the old text is not deleted while a header
    // is being set from it.
    VaskMutexGuard guard(*m_mutex);
    delete[] * field;
    *field = copy;
    return VASK_OK;
}

int UpnpSimulSoapClient::SetXAvPhysicalUnitInfo(const char* value)
{
    return setXAv(&m_physicalUnitInfo, value);
}

int UpnpSimulSoapClient::SetXAvClientInfo(const char* value)
{
    return setXAv(&m_clientInfo, value);
}

int UpnpSimulSoapClient::Initialize(unsigned int count)
{
    if (!hasSync()) {
        return VASK_ERR_NO_MEMORY;
    }
    VaskLock lock(m_lock.get());
    VaskMutexGuard guard(*m_mutex);
    if (m_initialised) {
        return VASK_ERR_STATE;
    }
    std::unique_ptr<upnpSoapClientTable> table(new (std::nothrow) upnpSoapClientTable());
    if (!table) {
        return VASK_ERR_NO_MEMORY;
    }
    int result = table->Initialize(count);
    // The members are set only after success, so a failed attempt leaves the pool uninitialised
    // and Initialize can be called again.
    if (result != VASK_OK) {
        table->Finalize();
        return result;
    }
    m_table = table.release();
    m_initialised = true;
    return VASK_OK;
}

int UpnpSimulSoapClient::Finalize()
{
    if (!hasSync()) {
        return VASK_ERR_NO_MEMORY;
    }
    VaskLock lock(m_lock.get());
    upnpSoapClientTable* current;
    {
        VaskMutexGuard guard(*m_mutex);
        if (!m_initialised) {
            return VASK_ERR_STATE;
        }
        // Clearing the flag under the mutex splits the callers in two: those that already got the
        // table had raised the counter before and are waited for, later ones get null from
        // table().
        m_initialised = false;
        current = m_table;
    }
    current->CancelAll();
    // The mutex is not held here, because FreeRequest needs it to lower the counter's last calls.
    // A thread that calls Finalize between its own SendRequest and FreeRequest would wait for
    // itself.
    m_counter->Wait(0, -1, kFinalizePollMs);
    VaskMutexGuard guard(*m_mutex);
    m_table->Finalize();
    delete m_table;
    m_table = nullptr;
    return VASK_OK;
}

upnpSoapClientTable* UpnpSimulSoapClient::table()
{
    VaskMutexGuard guard(*m_mutex);
    return m_initialised ? m_table : nullptr;
}

int UpnpSimulSoapClient::SendRequest(unsigned int id, const char* host, int port, const char* path,
                                     const char* serviceType, const char* actionName, const UpnpArgument* in,
                                     int inCount, UpnpArgument** out, int* outCount, int* errorCode,
                                     const char** errorDescription)
{
    // Counted whatever follows: FreeRequest lowers it again.
    if (m_counter) {
        // Must come before table(): raised afterwards, the counter could still read zero while
        // this thread already holds the pointer, and Finalize would delete the table under it.
        m_counter->Increase();
    }
    if (!hasSync()) {
        return VASK_ERR_NO_MEMORY;
    }
    // The table outlives this call: Finalize waits for the counter first.
    upnpSoapClientTable* slots = table();
    if (!slots) {
        return VASK_ERR_STATE;
    }
    // Ports 1 to 65535 pass; 0 and 65536 give 2003. The outputs are written only after this check,
    // so on the earlier returns they keep what the caller had in them.
    if (!host || port < 1 || port > 65535 || !path || !serviceType || !actionName || actionName[0] == '\0' ||
        inCount < 0 || !out || !outCount || !errorCode || !errorDescription) {
        return VASK_ERR_INVALID;
    }
    *errorCode = -1;
    *errorDescription = nullptr;
    *outCount = 0;
    *out = nullptr;
    upnpSoapClient* client = nullptr;
    int result = slots->AllocateSoapInstance(id, &client);
    if (result != VASK_OK) {
        return result;
    }
    {
        // The guard ends before the exchange starts. Held any longer, it would block Cancel and
        // the FreeRequest of other calls until this one had finished.
        VaskMutexGuard guard(*m_mutex);
        if (m_physicalUnitInfo) {
            result = client->SetRequestHeader("X-AV-Physical-Unit-Info", m_physicalUnitInfo);
        }
        if (result == VASK_OK && m_clientInfo) {
            result = client->SetRequestHeader("X-AV-Client-Info", m_clientInfo);
        }
    }
    // The slot stays reserved on this path too; the FreeRequest that must follow releases it.
    if (result != VASK_OK) {
        return result;
    }
    return client->SendRequest(host, port, path, serviceType, actionName, in, inCount, out, outCount,
                               errorCode, errorDescription);
}

int UpnpSimulSoapClient::FreeRequest(unsigned int id, UpnpArgument* out, int outCount, const char*)
{
    int result = VASK_OK;
    if (!hasSync()) {
        result = VASK_ERR_NO_MEMORY;
    } else {
        VaskMutexGuard guard(*m_mutex);
        upnpSoapClient* client = nullptr;
        // Uses m_table and not table(), which is null once Finalize has begun: the calls being
        // waited for must still be able to release their slots.
        if (!m_table) {
            result = VASK_ERR_STATE;
        } else if ((result = m_table->GetOwnSoapInstance(id, &client)) == VASK_OK) {
            // Only the reserving thread gets here: a call that failed with 4409 must not
            // free the outputs and the connection of the call that holds the id.
            result = client->FreeRequest(out, outCount);
            // The connection is closed and the slot released even when freeing the outputs failed.
            // The first error is the one returned.
            const int closed = client->Close();
            if (result == VASK_OK) {
                result = closed;
            }
            m_table->FreeSoapInstance(id);
        }
    }
    // Comes last, since Finalize may delete the table as soon as the count is zero. It has the
    // same null test as the increase, so both happen or neither does.
    if (m_counter) {
        m_counter->Decrease();
    }
    return result;
}

int UpnpSimulSoapClient::Cancel(unsigned int id)
{
    VaskRef ref(m_counter.get());
    if (!hasSync()) {
        return VASK_ERR_NO_MEMORY;
    }
    upnpSoapClientTable* slots = table();
    if (!slots) {
        return VASK_ERR_STATE;
    }
    return slots->CancelSoapInstance(id);
}

unsigned int UpnpSimulSoapClient::GetResponseHeaderNum(unsigned int id)
{
    VaskRef ref(m_counter.get());
    upnpSoapClientTable* slots = hasSync() ? table() : nullptr;
    upnpSoapClient* client = nullptr;
    // An unknown id and an uninitialised pool both give 0, not an error code.
    if (!slots || slots->GetSoapInstance(id, &client) != VASK_OK) {
        return 0;
    }
    return client->GetResponseHeaderNum();
}

const VaskHttpHeaderLine* UpnpSimulSoapClient::GetResponseHeaderLine(unsigned int id, unsigned int index)
{
    VaskRef ref(m_counter.get());
    upnpSoapClientTable* slots = hasSync() ? table() : nullptr;
    upnpSoapClient* client = nullptr;
    if (!slots || slots->GetSoapInstance(id, &client) != VASK_OK) {
        return nullptr;
    }
    return client->GetResponseHeaderLine(index);
}
