// GENA device helpers.
#include "upnpGenaUtil.h"

#include <arpa/inet.h>

#include "UpnpStatus.h"

// Provides a pollable signal built on a semaphore, and two checks on text that comes from a
// request. A signal starts with count zero, upnpCondSignal raises it, and upnpCondPoll takes it
// without blocking. The timed wait is a loop of polls and sleeps over the same semaphore, so
// initialise before any other call.
int upnpCondInit(upnpCond* cond)
{
    return cond != nullptr && PplSemInit(&cond->sem, 0) == PPL_STATUS_OK ? (int)VASK_OK
                                                                         : (int)UPNP_ERR_COND_INIT;
}

int upnpCondDestroy(upnpCond* cond)
{
    return cond != nullptr && PplSemDestroy(&cond->sem) == PPL_STATUS_OK ? (int)VASK_OK
                                                                         : (int)UPNP_ERR_COND_DESTROY;
}

int upnpCondPoll(upnpCond* cond)
{
    if (cond == nullptr) {
        return UPNP_ERR_COND_WAIT;
    }
    PplStatus status = PplSemPoll(&cond->sem);
    if (status == PPL_STATUS_OK) {
        return VASK_OK;
    }
    return status == PPL_STATUS_WOULD_BLOCK ? (int)UPNP_ERR_COND_NONE : (int)UPNP_ERR_COND_WAIT;
}

int upnpCondSignal(upnpCond* cond)
{
    int value = 0;
    if (cond == nullptr || PplSemGetValue(&cond->sem, &value) != PPL_STATUS_OK) {
        return UPNP_ERR_COND_VALUE;
    }
    // A count above zero means a signal is still waiting to be taken, so repeated signals merge
    // into one wake-up.
    if (value > 0) {
        return VASK_OK;
    }
    return PplSemSignal(&cond->sem) == PPL_STATUS_OK ? (int)VASK_OK : (int)UPNP_ERR_COND_POST;
}

// Polls before looking at the time left, so a signal that arrives during the last sleep is still
// taken. With 250 ms it sleeps 100, 100 and 50 and polls four times.
int upnpCondTimedWait(upnpCond* cond, int timeoutMs)
{
    static const int kStepMs = 100;
    int left = timeoutMs;
    for (;;) {
        int result = upnpCondPoll(cond);
        if (result != UPNP_ERR_COND_NONE) {
            return result;
        }
        if (timeoutMs >= 0 && left <= 0) {
            return VASK_ERR_TIMEOUT;
        }
        int step = timeoutMs < 0 || left > kStepMs ? kStepMs : left;
        PplThreadSleep((unsigned int)step);
        left -= step;
    }
}

bool upnpCheckSocketAddress(const char* host, const sockaddr_in* peer)
{
    in_addr address;
    if (host == nullptr || peer == nullptr || inet_pton(AF_INET, host, &address) != 1) {
        return false;
    }
    // Both values are in network byte order, so they compare directly; the port plays no part.
    return address.s_addr == peer->sin_addr.s_addr;
}

bool upnpCheckControlCodes(char* text)
{
    if (text == nullptr) {
        return false;
    }
    for (char* p = text; *p != '\0'; ++p) {
        // Unsigned, so that bytes from 128 up are not negative and refused as control codes.
        unsigned char c = (unsigned char)*p;
        if (c == '\r') {
            if (p[1] != '\n') {
                return false;
            }
            // Steps over the LF of a CR LF pair; a lone LF reaches the last test and is refused.
            // Tabs already replaced stay replaced when a later character fails.
            ++p;
        } else if (c == '\t') {
            *p = ' ';
        } else if (c < 32) {
            return false;
        }
    }
    return true;
}
