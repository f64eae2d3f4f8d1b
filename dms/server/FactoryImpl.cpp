// The media server's factory.
#include "FactoryImpl.h"

#include <new>

#include "DeviceDescriptionImpl.h"
#include "DeviceSpecImpl.h"
#include "MediatorFactoryImpl.h"
#include "SSLauncherImpl.h"
#include "ServiceFactoryImpl.h"
#include "VaskStatus.h"

// Each creator allocates with nothrow new, so running out of memory for the object reaches the
// caller as null. The specification is built over the borrowed m_pSpec, which must therefore
// outlive it. AddMonitor and RemoveMonitor forward to the monitor in m_pMonitor and report failure
// while there is none.
VaskImsDeviceDescription* FactoryImpl::CreateDeviceDescription()
{
    return new (std::nothrow) DeviceDescriptionImpl;
}

VaskImsDeviceSpec* FactoryImpl::CreateDeviceSpec()
{
    return new (std::nothrow) DeviceSpecImpl(m_pSpec);
}

VaskImsSSLauncher* FactoryImpl::CreateSsLauncher()
{
    return new (std::nothrow) SSLauncherImpl;
}

VaskImsNwIfMonitor* FactoryImpl::CreateNwIfMonitor()
{
    // The core keeps the monitor in m_pMonitor, where AddMonitor and RemoveMonitor find it.
    return new (std::nothrow) VaskImsNwIfMonitor(MONITOR_POLL_MS);
}

VaskImsServiceFactory* FactoryImpl::CreateServiceFactory()
{
    return new (std::nothrow) ServiceFactoryImpl;
}

// The database is the one passed in by the caller, not taken from the constructor's argument.
VaskImsMediatorFactory* FactoryImpl::CreateMediatorFactory(MsDBManager* db)
{
    return new (std::nothrow) pirldms::MediatorFactoryImpl(db);
}

int FactoryImpl::AddMonitor(const char* name)
{
    return m_pMonitor != nullptr ? m_pMonitor->AddNwIf(name) : VASK_ERR_FAILURE;
}

int FactoryImpl::RemoveMonitor(const char* name)
{
    return m_pMonitor != nullptr ? m_pMonitor->RemoveNwIf(name) : VASK_ERR_FAILURE;
}
