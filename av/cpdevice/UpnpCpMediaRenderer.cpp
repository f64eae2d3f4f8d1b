// UpnpCpMediaRenderer: the violation check of a remote MediaRenderer.
#include "UpnpCpMediaRenderer.h"

void UpnpCpMediaRenderer::checkViolation()
{
    if (GetRCS() == nullptr) {
        addViolationCode(VIOLATION_NO_RCS);
    }
    UpnpCpAvDevice::checkViolation();
}
