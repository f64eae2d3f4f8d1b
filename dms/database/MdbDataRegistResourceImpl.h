// The resource record of an upload: the base's value is "res", its protocolInfo and import
// path "res@protocolInfo" and "res@importUri"; the rest are the other "res@" attributes.
#ifndef MDB_DATA_REGIST_RESOURCE_IMPL_H
#define MDB_DATA_REGIST_RESOURCE_IMPL_H

#include "MdbDataRegistResource.h"

namespace pirldms
{

class MdbDataRegistResourceImpl : public MdbDataRegistResource
{
  public:
    MdbDataRegistResourceImpl() { Init(); }
    void Init() override
    {
        m_value[0] = m_protocolInfo[0] = m_importPath[0] = '\0';
        m_size[0] = '\0';
        m_duration[0] = '\0';
        m_bitrate[0] = '\0';
        m_nrAudioChannels[0] = '\0';
        m_bitsPerSample[0] = '\0';
        m_sampleFrequency[0] = '\0';
        m_resolution[0] = '\0';
        m_ifoFileURI[0] = '\0';
    }

    unsigned char m_size[17];
    unsigned char m_duration[33];
    unsigned char m_bitrate[17];
    unsigned char m_nrAudioChannels[17];
    unsigned char m_bitsPerSample[17];
    unsigned char m_sampleFrequency[17];
    unsigned char m_resolution[17];
    unsigned char m_ifoFileURI[901];
};

} // namespace pirldms

#endif
