// Building and tearing down a control point from its parts.
#include "CclControlPointDirector.h"

#include "CclControlPoint.h"
#include "UpnpGenericCP.h"

// Creates the five collaborators through the builder, each step depending on the one before, then
// hands them to the control point by reference. The control point is therefore the first to be
// deleted at teardown, while everything it refers to still exists. A failed construction calls the
// builder's destroy operations only for the parts that were created, so a null result leaves the
// caller nothing to release.
CclControlPoint* CclControlPointDirector::ConstructControlPoint()
{
    if (m_builder == nullptr) {
        return nullptr;
    }
    UpnpGenericCP* generic = m_builder->CreateUpnpGenericCP();
    if (generic == nullptr) {
        return nullptr;
    }
    CclNac* nac = m_builder->CreateNac();
    if (nac == nullptr) {
        m_builder->DestroyUpnpGenericCP();
        return nullptr;
    }
    CclDeviceList* list = m_builder->CreateDeviceList();
    // A null list skips this executor and a null executor skips the next, so one failure carries
    // through to cp. If this executor fails, msearch stays null and the generic control point,
    // table and list are destroyed below.
    CclThreadPoolExecutor* advertisement =
        list != nullptr ? m_builder->CreateAdvertisementExecutor() : nullptr;
    CclThreadPoolExecutor* msearch = advertisement != nullptr ? m_builder->CreateMSearchExecutor() : nullptr;
    CclControlPoint* cp = nullptr;
    if (msearch != nullptr) {
        cp = m_builder->CreateControlPoint(*generic, *nac, *list, *advertisement, *msearch,
                                           m_builder->GetPendingLimit());
    }
    if (cp != nullptr) {
        return cp;
    }
    m_builder->DestroyUpnpGenericCP();
    m_builder->DestroyNac();
    if (list != nullptr) {
        m_builder->DestroyDeviceList();
    }
    if (advertisement != nullptr) {
        m_builder->DestroyAdvertisementExecutor();
    }
    if (msearch != nullptr) {
        m_builder->DestroyMSearchExecutor();
    }
    return nullptr;
}

void CclControlPointDirector::DestructControlPoint(CclControlPoint* controlPoint)
{
    if (m_builder == nullptr) {
        return;
    }
    if (controlPoint != nullptr) {
        controlPoint->GetGenericCP().Stop();
        delete controlPoint;
    }
    m_builder->DestroyUpnpGenericCP();
    m_builder->DestroyNac();
    m_builder->DestroyDeviceList();
    m_builder->DestroyAdvertisementExecutor();
    m_builder->DestroyMSearchExecutor();
}
