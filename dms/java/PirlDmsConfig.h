// Which media the server shares, as the set-up files say; the object store asks before it
// creates a node of a media type.
#ifndef PIRL_DMS_CONFIG_H
#define PIRL_DMS_CONFIG_H

#include <atomic>

class PirlDmsConfig
{
  public:
    enum { MUSIC = 1, PHOTO = 2, VIDEO = 4 };

    static PirlDmsConfig* GetInstance(); // null when it cannot be made
    virtual ~PirlDmsConfig() = default;

    void setMediaConfig(int flags); // an OR of MUSIC, PHOTO, VIDEO
    bool isMusicShared() const { return m_music; }
    bool isPhotoShared() const { return m_photo; }
    bool isVideoShared() const { return m_video; }

  private:
    PirlDmsConfig() = default;
    std::atomic<bool> m_video{true};
    std::atomic<bool> m_music{true};
    std::atomic<bool> m_photo{true};
};

#endif
