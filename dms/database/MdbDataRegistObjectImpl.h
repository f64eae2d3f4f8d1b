// The record of an object that CreateObject registers for upload; the base's import path is
// the registration ID, which the database leaves empty and the Java handler receives.
#ifndef MDB_DATA_REGIST_OBJECT_IMPL_H
#define MDB_DATA_REGIST_OBJECT_IMPL_H

#include "MdbDataRegistObject.h"

namespace pirldms
{

class MdbDataRegistObjectImpl : public MdbDataRegistObject
{
  public:
    MdbDataRegistObjectImpl() { Init(); }
    void Init() override
    {
        m_objectId[0] = m_title[0] = m_upnpClass[0] = m_restricted[0] = m_parentId[0] = m_importPath[0] =
            '\0';
        m_date[0] = '\0';
        m_dateTime[0] = '\0';
        m_creator[0] = '\0';
        m_description[0] = '\0';
        m_genre[0] = '\0';
        m_album[0] = '\0';
        m_artist[0] = '\0';
        m_channelName[0] = '\0';
        m_channelNr[0] = '\0';
        m_scheduledStartTime[0] = '\0';
        m_scheduledEndTime[0] = '\0';
        m_originalTrackNumber[0] = '\0';
        m_mediaClass[0] = '\0';
        m_containerClass[0] = '\0';
        m_objectType[0] = '\0';
    }

    unsigned char m_date[33];
    unsigned char m_dateTime[33];
    unsigned char m_creator[257];
    unsigned char m_description[1025];
    unsigned char m_genre[257];
    unsigned char m_album[257];
    unsigned char m_artist[257];
    unsigned char m_channelName[257];
    unsigned char m_channelNr[257];
    unsigned char m_scheduledStartTime[33];
    unsigned char m_scheduledEndTime[33];
    unsigned char m_originalTrackNumber[17];
    unsigned char m_mediaClass[6];
    unsigned char m_containerClass[33];
    unsigned char m_objectType[9];
};

} // namespace pirldms

#endif
