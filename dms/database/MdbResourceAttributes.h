// The "res@" attributes that the answer and the upload resource records both carry, with the
// sizes of their fields (terminator included).
#ifndef MDB_RESOURCE_ATTRIBUTES_H
#define MDB_RESOURCE_ATTRIBUTES_H

namespace pirldms
{

struct MdbResourceAttributes {
    void ClearAttributes()
    {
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
