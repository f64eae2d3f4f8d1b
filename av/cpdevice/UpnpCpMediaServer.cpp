// UpnpCpMediaServer: the violation check of a remote MediaServer.
#include "UpnpCpMediaServer.h"

void UpnpCpMediaServer::checkViolation()
{
    if (GetCDS() == nullptr) {
        addViolationCode(VIOLATION_NO_CDS);
    }
    UpnpCpAvDevice::checkViolation();
}
