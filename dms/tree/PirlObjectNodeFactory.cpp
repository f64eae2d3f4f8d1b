// The object store's node factory: object IDs classified into node types, and node types made
// into nodes of their content-tree class.
#include <string.h>

#include <memory>
#include <new>

#include "ObjectList.h"
#include "PirlCacheIndexFactory.h"
#include "PirlDmsConfig.h"
#include "PirlFixedContainer.h"
#include "PirlJniLog.h"
#include "PirlMusicContainers.h"
#include "PirlPhotoVideoContainers.h"

namespace pirldms
{

namespace
{

// Turns object IDs into node types, and node types into nodes of the matching class. Creation from
// an ID classifies it with getObjectType, checks whether that medium is shared, makes the object,
// and only then wraps it in the node whose maker MakerOf picks. Creation from a type starts at
// that last step with an object the caller already has. The type numbers tie the parts together:
// they select the maker here and are the child types named in the container rows.
template <typename Node> objectNode* Make()
{
    return new (std::nothrow) Node;
}

typedef objectNode* (*Maker)();

// Never returns null, so the result can be called at once. The table must follow the node types
// without gaps: with 5 as the first music type, the value getObjectType gives for MusicArtists,
// type 13 picks entry 8, PirlMusicGenreAllArtistNode.
Maker MakerOf(int type)
{
    static const Maker makers[] = {Make<PirlMusicArtistRoot>,
                                   Make<PirlMusicArtistNode>,
                                   Make<PirlMusicArtistAll>,
                                   Make<PirlMusicArtistAlbum>,
                                   Make<PirlMusicAlbumRoot>,
                                   Make<PirlMusicAlbumNode>,
                                   Make<PirlMusicGenreRoot>,
                                   Make<PirlMusicGenreNode>,
                                   Make<PirlMusicGenreAllArtistNode>,
                                   Make<PirlMusicGenreAllArtistAlbumNode>,
                                   Make<PirlMusicGenreAll>,
                                   Make<PirlMusicGenreArtistNode>,
                                   Make<PirlMusicGenreArtistAll>,
                                   Make<PirlMusicGenreArtistAlbumNode>,
                                   Make<PirlMusicAll>,
                                   Make<PirlVideoCalendarRoot>,
                                   Make<PirlVideoCalendarNode>,
                                   Make<PirlVideoCalendarYearNode>,
                                   Make<PirlVideoCalendarMonthNode>,
                                   Make<PirlVideoAll>,
                                   Make<PirlPhotoCalendarRoot>,
                                   Make<PirlPhotoCalendarYearNode>,
                                   Make<PirlPhotoCalendarYearAll>,
                                   Make<PirlPhotoCalendarMonthNode>,
                                   Make<PirlPhotoCalendarMonthAll>,
                                   Make<PirlPhotoCalendarDayNode>,
                                   Make<PirlPhotoCalendarMonthDayNode>,
                                   Make<PirlPhotoCalendarNode>,
                                   Make<PirlPhotoAll>};
    if (type >= PIRL_NODE_MUSIC_FIRST && type <= PIRL_NODE_PHOTO_LAST) {
        return makers[type - PIRL_NODE_MUSIC_FIRST];
    }
    if (type == PIRL_NODE_SEARCH) {
        return Make<PirlSearchNode>;
    }
    // Types without a class of their own, such as the media roots 2 to 4, get the plain base node.
    return Make<objectNode>;
}

// The fixed ID and the ID agree over the shorter of their lengths, each counted up to 19.
bool PrefixMatches(char const* id, char const* fixed)
{
    // MusicArtists/7:0 is compared over 12 characters and matches MusicArtists, so a fixed ID also
    // claims the IDs below it, where indexOf would return -1.
    size_t a = strnlen(id, PirlFixedContainer::ID_COMPARED);
    size_t b = strnlen(fixed, PirlFixedContainer::ID_COMPARED);
    size_t n = a < b ? a : b;
    return strncmp(id, fixed, n) == 0;
}

bool Begins(char const* text, char const* prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

} // namespace

objectNode* ObjectList::CreateObjectNode(object* obj, _PirlNodeType type)
{
    objectNode* node = MakerOf(type)();
    if (node == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "failed to allocate pNode");
        return nullptr;
    }
    node->m_object = obj;
    return node;
}

objectNode* ObjectList::CreateObjectNode(char const* id, PropertyList* properties, bool container,
                                         char const* registId)
{
    _PirlNodeType type = getObjectType(id);
    if (type == PIRL_NODE_NONE) {
        return nullptr;
    }
    // Each media root is tested beside its range because it lies outside it: music is 2 and 5 to
    // 19. Refusing before CreateObject leaves nothing to free.
    PirlDmsConfig* config = PirlDmsConfig::GetInstance();
    if (config != nullptr) {
        if ((type == PIRL_NODE_MUSIC_ROOT ||
             (type >= PIRL_NODE_MUSIC_FIRST && type <= PIRL_NODE_MUSIC_LAST)) &&
            !config->isMusicShared()) {
            return nullptr;
        }
        if ((type == PIRL_NODE_VIDEO_ROOT ||
             (type >= PIRL_NODE_VIDEO_FIRST && type <= PIRL_NODE_VIDEO_LAST)) &&
            !config->isVideoShared()) {
            return nullptr;
        }
        if ((type == PIRL_NODE_PHOTO_ROOT ||
             (type >= PIRL_NODE_PHOTO_FIRST && type <= PIRL_NODE_PHOTO_LAST)) &&
            !config->isPhotoShared()) {
            return nullptr;
        }
    }
    // A node without its object would format a null ID: no node then.
    object* obj = CreateObject(properties, container, registId, id, -1);
    if (obj == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "create object failed!");
        return nullptr;
    }
    objectNode* node = CreateObjectNode(obj, type);
    if (node == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "create object Node failed!");
        // No node took the object over, so both are released here; m_registId goes first because
        // it is read through obj.
        delete[] obj->m_registId;
        delete obj; // the property list stays the caller's
    }
    return node;
}

_PirlNodeType ObjectList::getObjectType(char const* id)
{
    if (id == nullptr) {
        return PIRL_NODE_NONE;
    }
    size_t length = strlen(id);
    int n = 0;
    // Starting at 1 keeps a leading slash from adding a level; strrchr below starts there too, so
    // lastSlash is not null whenever n is above 0.
    for (size_t i = 1; i < length; ++i) {
        n += id[i] == '/';
    }
    char const* lastSlash = length > 0 ? strrchr(id + 1, '/') : nullptr;
    char const* last = lastSlash != nullptr ? lastSlash + 1 : id;
    auto T = [](int v) { return static_cast<_PirlNodeType>(v); };
    struct Row {
        int index;
        int byLevel[4]; // -2: decided below
    };
    // The column is the number of slashes: MusicGenres/4:2 has n = 1 and gets type 12. A -1 marks
    // a depth the table gives no type.
    static const Row rows[] = {
        {PirlFixedContainer::VIDEO_ROOT, {3, 3, 3, 3}},
        {PirlFixedContainer::MUSIC_ROOT, {2, 2, 2, 2}},
        {PirlFixedContainer::PHOTO_ROOT, {4, 4, 4, 4}},
        {PirlFixedContainer::VIDEO_CALENDARS, {20, 21, -1, -1}},
        {PirlFixedContainer::ALL_VIDEOS, {24, -1, -1, -1}},
        {PirlFixedContainer::MUSIC_ARTISTS, {5, 6, 8, -1}},
        {PirlFixedContainer::MUSIC_ALBUMS, {9, 10, -1, -1}},
        {PirlFixedContainer::MUSIC_GENRES, {11, 12, -2, -2}},
        {PirlFixedContainer::ALL_MUSIC_TRACKS, {19, -1, -1, -1}},
        {PirlFixedContainer::PHOTO_CALENDARS, {25, 26, -2, -2}},
        {PirlFixedContainer::ALL_PHOTOS, {33, -1, -1, -1}},
    };
    for (Row const& row : rows) {
        if (!PrefixMatches(id, PirlFixedContainer::getContainerID(row.index))) {
            continue;
        }
        // Tested before the depth limit because a media root row holds at whatever depth; the
        // limit then keeps n within the four columns.
        bool anyLevel = row.byLevel[0] == row.byLevel[3] && row.byLevel[0] > 0;
        if (anyLevel) {
            return T(row.byLevel[0]);
        }
        if (n > 3) {
            return PIRL_NODE_NONE;
        }
        int v = row.byLevel[n];
        if (v != -2) {
            return T(v);
        }
        if (row.index == PirlFixedContainer::MUSIC_GENRES) {
            if (n == 2) {
                return Begins(last, "0:0") ? T(13) : (Begins(last, "0:1") ? T(15) : T(16));
            }
            if (last[0] == '0') {
                return T(17);
            }
            // The segment above decides: 0 is the all-artists child, so this is an album of type
            // 14; 1 is the all-tracks child, which has no containers below it; otherwise it is an
            // artist's album, 18.
            long index = PirlCacheIndexFactory::getIndex(id, 1);
            return index == 0 ? T(14) : (index == 1 ? PIRL_NODE_NONE : T(18));
        }
        // Photo calendars.
        if (n == 2) {
            return Begins(last, "0:0") ? T(27) : T(28);
        }
        if (last[0] == '0') {
            return T(29);
        }
        // Steps back to the start of the segment before the last: in PhotoCalendars/8:1/0:0/5:2
        // prev ends on 0:0 and the ID gets no type; with 3:1 in that place it gets 30.
        char const* prev = lastSlash;
        while (prev > id && prev[-1] != '/') {
            --prev;
        }
        return Begins(prev, "0:0") ? PIRL_NODE_NONE : T(30);
    }
    if (Begins(id, "SEARCH_NODE#")) {
        return PIRL_NODE_SEARCH;
    }
    if (PrefixMatches(id, "0")) {
        return PIRL_NODE_ROOT;
    }
    // Fixed IDs that have no row, such as MusicGenreAll, end here as well.
    return PIRL_NODE_NONE;
}

} // namespace pirldms
