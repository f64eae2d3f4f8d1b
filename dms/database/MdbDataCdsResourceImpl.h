// One resource of an answer object as the media database hands it to the core and to the
// application's CDS hooks.
#ifndef MDB_DATA_CDS_RESOURCE_IMPL_H
#define MDB_DATA_CDS_RESOURCE_IMPL_H

#include "MdbDataCdsResource.h"
#include "MdbResourceAttributes.h"

namespace pirldms
{

class MdbDataCdsResourceImpl : public MdbDataCdsResource, public MdbResourceAttributes
{
  public:
    MdbDataCdsResourceImpl() { Init(); }
    void Init() override
    {
        m_path[0] = m_protocolInfo[0] = '\0';
        m_importUri[0] = '\0';
        ClearAttributes();
        m_uuid[0] = '\0';
        m_friendlyName[0] = '\0';
        m_macAddress[0] = '\0';
        m_alive[0] = '\0';
        m_codec[0] = '\0';
    }

    unsigned char m_importUri[1025];
    unsigned char m_uuid[257];
    unsigned char m_friendlyName[257];
    unsigned char m_macAddress[257];
    unsigned char m_alive[2];
    unsigned char m_codec[257];
};

} // namespace pirldms

#endif
