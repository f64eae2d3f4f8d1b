// Total deadline on top of the base socket's per-operation deadline.
#include "upnpTcpSocket.h"

#include "VaskStatus.h"

namespace
{

bool isSet(const PplTime& t)
{
    return t.sec != -1 || t.usec != -1;
}

} // namespace

upnpTcpSocket::upnpTcpSocket() : upnpTcpSocket(m_DEFAULT_INTERVAL) {}

upnpTcpSocket::upnpTcpSocket(int interval) : VaskTcpSocket(interval)
{
    m_totalDeadline.sec = -1;
    m_totalDeadline.usec = -1;
}

upnpTcpSocket::~upnpTcpSocket() {}

int upnpTcpSocket::SetTotalTimeout(int ms)
{
    PplTime now;
    if (ms < 0 || PplGetTickTime(&now) != PPL_STATUS_OK) {
        return ms < 0 ? VASK_ERR_INVALID : VASK_ERR_CREATE;
    }
    m_totalDeadline = now;
    PplTimeAddMSec(&m_totalDeadline, (unsigned int)ms);
    return VASK_OK;
}

int upnpTcpSocket::setTimeout(int timeoutMs, int* slice)
{
    *slice = 0;
    int own = 0;
    int result = VaskTcpSocket::setTimeout(timeoutMs, &own);
    if (result != VASK_OK || !isSet(m_totalDeadline)) {
        *slice = own;
        return result;
    }
    // Only the total deadline is checked here: the operation's own one has just begun, and a
    // zero time-out (the peek for an early answer) must still get its one poll.
    int total = 0;
    result = VaskTcpSocket::checkTimeout(&m_totalDeadline, &total);
    if (result != VASK_OK) {
        return result;
    }
    // A negative slice means "no bound" (a socket without a polling interval).
    if (own < 0) {
        *slice = total;
    } else if (total < 0) {
        *slice = own;
    } else {
        *slice = own < total ? own : total;
    }
    return VASK_OK;
}

int upnpTcpSocket::checkTimeout(int* slice)
{
    *slice = 0;
    if (!isSet(m_totalDeadline)) {
        return VaskTcpSocket::checkTimeout(slice);
    }
    if (!isSet(m_deadline)) {
        return VaskTcpSocket::checkTimeout(&m_totalDeadline, slice);
    }
    // The earlier deadline governs; on a tie the total one.
    PplTime* governing = PplTimeCmp(&m_deadline, &m_totalDeadline) < 0 ? &m_deadline : &m_totalDeadline;
    return VaskTcpSocket::checkTimeout(governing, slice);
}
