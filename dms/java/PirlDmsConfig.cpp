// The shared-media flags: set once by the set-up reader, read by the object store.
#include "PirlDmsConfig.h"

#include <new>

PirlDmsConfig* PirlDmsConfig::GetInstance()
{
    static PirlDmsConfig* instance = new (std::nothrow) PirlDmsConfig();
    return instance;
}

void PirlDmsConfig::setMediaConfig(int flags)
{
    m_music = (flags & MUSIC) != 0;
    m_photo = (flags & PHOTO) != 0;
    m_video = (flags & VIDEO) != 0;
}
