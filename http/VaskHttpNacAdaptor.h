// An access control whose inner access control can be replaced while the server runs:
// each check is forwarded to the current one under a mutex; with none, every request passes.
#ifndef VASK_HTTP_NAC_ADAPTOR_H
#define VASK_HTTP_NAC_ADAPTOR_H

#include "VaskHttpNac.h"
#include "VaskMutex.h"

class VaskHttpNacAdaptor : public VaskHttpNac
{
  public:
    VaskHttpNacAdaptor();
    ~VaskHttpNacAdaptor() override;

    VaskHttpNacAdaptor(const VaskHttpNacAdaptor&) = delete;
    VaskHttpNacAdaptor& operator=(const VaskHttpNacAdaptor&) = delete;

    // Replaces the inner access control (not owned; null removes it). Returns once no check
    // runs on the old one, so the caller may delete it afterwards.
    void SetHttpNac(VaskHttpNac* nac);
    // The inner one's result, or VASK_ACCESS_ALLOWED without one.
    int CheckAccess(VaskHttpAccessInfo& info) override;

  private:
    VaskHttpNac* m_nac;
    VaskMutex m_mutex;
};

#endif
