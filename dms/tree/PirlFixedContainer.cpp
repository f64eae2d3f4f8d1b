// The fixed container registry.
#include "PirlFixedContainer.h"

#include <string.h>

#include <mutex>
#include <new>

#include "PirlJniLog.h"

namespace pirldms
{

// Holds the table of fixed container IDs with one title for each, and translates between ID, index
// and title. Calls that take an ID first turn it into an index with indexOf, then go through the
// overload that takes the index, which checks the range and takes the mutex. The ID table is
// constant and read without the lock; m_titles is the shared state the lock protects. Entries here
// must stand in the order of the enum, since the index is the only link between an ID and its
// title.
char const* const PirlFixedContainer::m_strContainerID[COUNT] = {"0",
                                                                 "VideoRoot",
                                                                 "MusicRoot",
                                                                 "PhotoRoot",
                                                                 "VideoCalendars",
                                                                 "AllVideos",
                                                                 "MusicArtists",
                                                                 "MusicAlbums",
                                                                 "MusicGenres",
                                                                 "AllMusicTracks",
                                                                 "MusicArtistAll",
                                                                 "MusicGenreAllArtist",
                                                                 "MusicGenreAll",
                                                                 "MusicGenreArtistAll",
                                                                 "PhotoCalendars",
                                                                 "AllPhotos"};

// A failed allocation is kept too: the static is set once, so later calls return null as well and
// callers must be ready for it.
PirlFixedContainer* PirlFixedContainer::GetInstance()
{
    // Made once, never deleted: Java may set titles until the process ends.
    static PirlFixedContainer* instance = new (std::nothrow) PirlFixedContainer;
    return instance;
}

char const* PirlFixedContainer::getContainerID(int index)
{
    if (index < 0 || index >= COUNT) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "PirlFixedContainer::getContainerID(): Invalid arg=%d", index);
        return "";
    }
    return m_strContainerID[index];
}

int PirlFixedContainer::indexOf(char const* id)
{
    if (id == nullptr) {
        return -1;
    }
    // The comparison takes in the terminator of an ID shorter than 19 characters, so VideoRoot/3
    // matches nothing; the two 19-character IDs also accept longer text, such as
    // MusicGenreAllArtist/3.
    for (int i = 0; i < COUNT; ++i) {
        if (strncmp(id, m_strContainerID[i], ID_COMPARED) == 0) {
            return i;
        }
    }
    return -1;
}

android::String8 PirlFixedContainer::getTitle(int index)
{
    if (index < 0 || index >= COUNT) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "PirlFixedContainer::getTitle(%d): invalid arg", index);
        return android::String8();
    }
    VaskMutexGuard lock(m_mutex);
    // The copy is made before the guard is released; an index whose title was not set yet gives an
    // empty string.
    return m_titles[index];
}

android::String8 PirlFixedContainer::getTitle(char const* id)
{
    int index = indexOf(id);
    if (index < 0) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "PirlFixedContainer::getTitle(%s): invalid arg",
                      id != nullptr ? id : "");
        return android::String8();
    }
    return getTitle(index);
}

void PirlFixedContainer::setTitle(int index, android::String8& title)
{
    setTitle(index, title.string());
}

void PirlFixedContainer::setTitle(int index, char const* title)
{
    if (index < 0 || index >= COUNT) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "PirlFixedContainer::setTitle(%d): invalid arg", index);
        return;
    }
    android::String8 copy(title); // copied outside the lock
    VaskMutexGuard lock(m_mutex);
    m_titles[index] = copy;
}

int PirlFixedContainer::setTitle(char const* id, char const* title)
{
    int index = indexOf(id);
    if (index < 0) {
        return -1;
    }
    setTitle(index, title);
    return 0;
}

} // namespace pirldms
