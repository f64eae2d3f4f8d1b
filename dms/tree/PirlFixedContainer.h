// The 16 fixed container IDs of the content tree and their display titles, which the app
// localises from Java threads while workers build pages: every access is under one mutex, a
// leaf lock, and every getter returns a copy.
#ifndef PIRL_FIXED_CONTAINER_H
#define PIRL_FIXED_CONTAINER_H

#include "PirlString8.h"
#include "VaskMutex.h"

namespace pirldms
{

class PirlFixedContainer
{
  public:
    enum {
        ROOT = 0,
        VIDEO_ROOT,
        MUSIC_ROOT,
        PHOTO_ROOT,
        VIDEO_CALENDARS,
        ALL_VIDEOS,
        MUSIC_ARTISTS,
        MUSIC_ALBUMS,
        MUSIC_GENRES,
        ALL_MUSIC_TRACKS,
        MUSIC_ARTIST_ALL,
        MUSIC_GENRE_ALL_ARTIST,
        MUSIC_GENRE_ALL,
        MUSIC_GENRE_ARTIST_ALL,
        PHOTO_CALENDARS,
        ALL_PHOTOS,
        COUNT
    };
    static constexpr size_t ID_COMPARED = 19; // the length of the two longest IDs

    static PirlFixedContainer* GetInstance(); // null when it cannot be made
    virtual ~PirlFixedContainer() = default;

    // The ID of an index; empty (never null) outside 0..15.
    static char const* getContainerID(int index);
    // The index whose ID the text matches over at most 19 characters; -1 for none.
    static int indexOf(char const* id);

    android::String8 getTitle(int index);
    android::String8 getTitle(char const* id);
    void setTitle(int index, android::String8& title);
    void setTitle(int index, char const* title);
    int setTitle(char const* id, char const* title); // 0, or -1 for an ID not in the table

    PirlFixedContainer(const PirlFixedContainer&) = delete;
    PirlFixedContainer& operator=(const PirlFixedContainer&) = delete;

  private:
    PirlFixedContainer() = default;

    static char const* const m_strContainerID[COUNT];

    VaskMutex m_mutex;
    android::String8 m_titles[COUNT];
};

} // namespace pirldms

#endif
