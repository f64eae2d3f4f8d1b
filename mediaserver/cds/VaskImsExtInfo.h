// The per-call context that the CDS actions hand to every media-database call: the client
// details of the SOAP request being answered.
#ifndef VASK_IMS_EXT_INFO_H
#define VASK_IMS_EXT_INFO_H

#include "MdbUserData.h"

class VaskHttpAccessInfo;

class VaskImsExtInfo : public MdbUserData
{
  public:
    explicit VaskImsExtInfo(VaskHttpAccessInfo* accessInfo) : m_pAccessInfo(accessInfo) {}
    const char* GetType() const override { return "iMS"; }
    // Null outside a SOAP request; not owned.
    VaskHttpAccessInfo* GetAccessInfo() const { return m_pAccessInfo; }

  private:
    VaskHttpAccessInfo* m_pAccessInfo;
};

#endif
