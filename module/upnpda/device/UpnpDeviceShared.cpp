// The process-wide objects shared by the hosted devices; see UpnpDevice for their life.
#include "UpnpDeviceShared.h"

VaskThreadFactoryImpl* g_pthreadFactory = nullptr;
VaskTimerImpl* g_ptimer = nullptr;
