// The resource record of an upload: the base's value is "res", its protocolInfo and import
// path "res@protocolInfo" and "res@importUri"; the rest are the other "res@" attributes.
#ifndef MDB_DATA_REGIST_RESOURCE_IMPL_H
#define MDB_DATA_REGIST_RESOURCE_IMPL_H

#include "MdbDataRegistResource.h"
#include "MdbResourceAttributes.h"

namespace pirldms
{

class MdbDataRegistResourceImpl : public MdbDataRegistResource, public MdbResourceAttributes
{
  public:
    MdbDataRegistResourceImpl() { Init(); }
    void Init() override
    {
        m_value[0] = m_protocolInfo[0] = m_importPath[0] = '\0';
        ClearAttributes();
    }
};

} // namespace pirldms

#endif
