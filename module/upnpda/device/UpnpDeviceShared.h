// The thread factory and the timer that every hosted device shares: created by the first
// device constructed and stopped and deleted by that device, which is destroyed last.
// Moderated state-variable events run on this timer.
#ifndef UPNP_DEVICE_SHARED_H
#define UPNP_DEVICE_SHARED_H

#include "VaskThreadFactory.h"
#include "VaskTimerImpl.h"

// Read and written only by device constructors and destructors, on the owner's thread.
extern VaskThreadFactoryImpl* g_pthreadFactory;
extern VaskTimerImpl* g_ptimer;

#endif
